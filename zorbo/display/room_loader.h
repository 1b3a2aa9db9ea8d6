// Entering rooms: the old room's exit code, tearing down what belonged to it, loading the new room
// and its image, room set-up (the room state every other part reads), and the new room's entry
// code. The new background is drawn by the next engine frame.
#pragma once

#include <array>
#include <cstdint>

#include "common/data_format.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/script/script_state.h"

namespace zorbo {

struct Engine;

// Leaves the current room and enters room (0: no room). When a room-local script or object code
// calls it, that script is stopped first; fatal when it has an active cutscene or override.
// With an actor, the actor is put at the object (which must lie in the new room) facing away from
// it, before the entry code; when the entry code does not place the player, the actor is put at
// the object again afterwards.
void EnterRoom(Engine& engine, int32_t room, int32_t actor = 0, int32_t object = 0);

// The global script of variable 31, the room's exit code (EXCD) nested as script 10001, then the
// global script of variable 32.
void RunExitCode(Engine& engine);
// The same with variables 29 and 30 around the entry code (ENCD) as script 10002.
void RunEntryCode(Engine& engine);

// What room set-up takes from a room's room and room image globs (fetched, so loaded when
// needed); the room state is not changed. Fatal as room set-up is for missing and damaged blocks.
struct RoomLayout {
  int32_t object_count = 0;
  int32_t width_strips = 0;
  int32_t height = 0;
  uint32_t exit_code_offset = 0;
  uint32_t entry_code_offset = 0;
  uint32_t palettes_offset = 0;
  uint32_t image_offset = 0;
  std::array<int32_t, kLocalScriptEntries> local_scripts{};
  uint8_t transparent_colour = 255;
  int32_t zplane_count = 0;
};
RoomLayout ReadRoomLayout(Engine& engine, int32_t room);

// Extracts the room state from the loaded room and room image globs of the current room: header,
// exit and entry code, walk boxes (copied into boxes globs 2 and 1), local scripts, palette 0,
// transparent colour and the z-plane buffer. Fatal for a missing image, IM00, RMIH, RMHD or PALS
// block and for damaged blocks.
void RoomSetup(Engine& engine);

// Copies the ordinal-th (from 1) block with the ID of the current room, header included, into
// boxes glob boxes_number; false, with nothing changed, when the room has fewer such blocks.
bool CopyRoomBlockToBoxes(Engine& engine, common::BlockId id, int32_t ordinal, int32_t boxes_number);

// The current room's image glob as the background redraw reads it.
RoomImageView CurrentRoomImage(Engine& engine);

// Engine reset: no current room, no exit or entry code, no objects. The store learns from here which
// room is current and which of its globs are in use, so that purging spares them.
void ResetRoom(Engine& engine);

}  // namespace zorbo
