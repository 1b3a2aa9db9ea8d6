// The plain state of the current room: what room set-up extracts from the room and room image
// globs, and the flags the frame reads after a room change.
#pragma once

#include <cstdint>

namespace zorbo {

// Global variables that entering a room reads and writes.
enum RoomVariable : int32_t {
  kCurrentRoom = 21,
  kRoomWidth = 22,          // in pixels
  kRoomHeight = 23,
  kLoadedRoom = 27,
  kEntryScriptBefore = 29,  // global scripts run before and after the room's entry code
  kEntryScriptAfter = 30,
  kExitScriptBefore = 31,   // and before and after its exit code
  kExitScriptAfter = 32,
  kRoomBeingEntered = 59,
};

struct RoomState {
  int32_t number = 0;             // the current room; 0 is no room
  int32_t object_count = 0;
  int32_t width_strips = 0;       // the room's width in 8-pixel strips
  int32_t height = 0;             // in pixels
  // Byte offsets of blocks from the start of the room glob (0 when absent) and of IM00 from the
  // start of the room image glob.
  uint32_t exit_code_offset = 0;
  uint32_t entry_code_offset = 0;
  uint32_t palettes_offset = 0;
  uint32_t image_offset = 0;
  // Set when a room was entered; the frame clears it after the room was first drawn and shown.
  bool room_entered = false;
  // Set while a script has placed the player actor during the entry code.
  bool player_placed = false;
};

}  // namespace zorbo
