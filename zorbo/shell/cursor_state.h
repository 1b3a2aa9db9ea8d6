// The plain state of cursor selection: the cursor library, the cursors taken from it so far, and
// which cursor the player is to see.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/pe_resources.h"
#include "zorbo/platform/platform.h"

namespace zorbo {

// The cursor groups of the library that a game may select; the first is the busy cursor.
inline constexpr int32_t kFirstCursorId = 101;
inline constexpr int32_t kLastCursorId = 164;
inline constexpr int32_t kBusyCursorId = 101;
inline constexpr size_t kCursorCount = kLastCursorId - kFirstCursorId + 1;

struct CursorState {
  // The library file read whole, and its resources, which point into those bytes. Both stay
  // empty when the game goes on without game cursors.
  std::vector<uint8_t> library_bytes;
  std::optional<common::PeResources> library;
  std::array<std::optional<CursorShape>, kCursorCount> cache;  // index = id - kFirstCursorId
  int32_t current = 0;              // the cursor a script selected last; 0 none
  bool shown = false;               // the game's cursor is on (the cursor state is above 0)
  bool warned_not_loaded = false;   // the missing library has been reported once
};

}  // namespace zorbo
