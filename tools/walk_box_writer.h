// Writing a room's walk boxes: the box data (BOXD), the box matrix (BOXM) given outright or
// computed from which boxes share an edge, and the scale slots (SCAL) that boxes can name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

struct WalkBoxSpec {
  // Corners in order around the box, clockwise as the screen shows them (y grows downwards).
  std::array<std::array<int16_t, 2>, 4> corners{};
  uint8_t zplane = 0;   // the z-plane of actors standing in the box
  uint8_t flags = 0;    // bits 0-2 direction rule, 8 and 16 reversals, 128 closed (with 32: to class 31)
  uint16_t scale = 255; // 1 to 255 (0 draws nothing), or 0x8000 | (slot - 1) for a scale slot
};

// One matrix entry: from its box, targets low to high go through box next.
struct BoxRoute {
  uint8_t low = 0;
  uint8_t high = 0;
  uint8_t next = 0;
  bool operator==(const BoxRoute&) const = default;
};
// The entries of each box from box 0 (whose list the engine never reads).
using BoxMatrix = std::vector<std::vector<BoxRoute>>;

inline constexpr size_t kMostWalkBoxes = 254;  // box numbers are bytes; 255 ends a matrix list

// The BOXD payload of boxes 1, 2, ... (box 0, "no box", is written first: no corners, scale 255).
// Throws std::invalid_argument for more than 254 boxes.
Bytes BuildBoxData(const std::vector<WalkBoxSpec>& boxes);
// The BOXM payload: a leading 255, then every box's list ended by 255.
Bytes BuildBoxMatrix(const BoxMatrix& matrix);

// The matrix of boxes 1, 2, ...: two boxes are neighbours when they share an edge the engine can
// walk through (a vertical or horizontal stretch of both boxes' edges); each route goes to the
// neighbour that starts the shortest way, measured between the boxes' centres. Targets a box
// cannot reach get no entry. Box 0 has an empty list.
BoxMatrix ComputeBoxMatrix(const std::vector<WalkBoxSpec>& boxes);

// A scale slot: the scale at y1 and at y2 and straight between (the engine makes scale table K
// from slot K).
struct ScaleSlot {
  uint16_t scale1 = 0;
  uint16_t y1 = 0;
  uint16_t scale2 = 0;
  uint16_t y2 = 0;
};
// The SCAL payload of slots 1 to 4; a slot left empty is four zeros, which makes no table.
Bytes BuildScaleSlots(const std::array<std::optional<ScaleSlot>, 4>& slots);

}  // namespace rktool
