// The plain state of auxiliary frames: the frames costume programs queued during this frame, to
// be painted after the actors, and the areas queued to be erased before the actors are drawn.
#pragma once

#include <array>
#include <cstdint>

namespace zorbo {

inline constexpr int32_t kAuxQueueSize = 16;

struct AuxFrameEntry {
  int32_t actor = 0;
  int32_t frame = 0;
};

// A rectangle of the room view, all four sides inclusive; y1 > y2 holds nothing.
struct AuxRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  bool operator==(const AuxRect&) const = default;
};

struct AuxEraseEntry {
  int32_t actor = 0;
  AuxRect area;
};

struct AuxFrameState {
  std::array<AuxFrameEntry, kAuxQueueSize> frames{};
  int32_t frame_count = 0;
  std::array<AuxEraseEntry, kAuxQueueSize> erases{};
  int32_t erase_count = 0;
};

}  // namespace zorbo
