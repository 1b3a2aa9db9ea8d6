// The walk boxes of a room: the box data (BOXD: corners, z-plane, flags and scale of each box) and
// the box matrix (BOXM: for any two boxes, the neighbour to enter next on the way), finding the box
// of a point, fitting a point into the boxes, routes through the matrix and the path of a walk.
//
// WalkBoxes reads both blocks from spans, so the tests, the fuzz target and the benchmark use it
// directly; the engine's functions below read the current room's copies in boxes globs 2 and 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zorbo/actors/box_geometry.h"

namespace zorbo {

struct Engine;

inline constexpr int32_t kBoxDataGlob = 2;    // the room's BOXD block, header included
inline constexpr int32_t kBoxMatrixGlob = 1;  // its BOXM block

// The flags, z-plane and scale of a box that does not exist, and of every box of a room without
// box data.
inline constexpr int32_t kNoBoxScale = 255;

// Box flags: bits 0-2 the direction rule; the left/right and front/back reversals; closed, or with
// kBoxClassClosed also set, closed only to actors whose object has class 31.
enum BoxFlag : int32_t {
  kBoxDirectionRule = 7,
  kBoxReverseLeftRight = 8,
  kBoxReverseFrontBack = 16,
  kBoxClassClosed = 32,
  kBoxClosed = 128,
};
inline constexpr int32_t kBoxScaleTableFlag = 0x8000;  // the scale names scale table (value & 0x7FFF) + 1

struct BoxPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t box = 0;
  bool operator==(const BoxPlacement&) const = default;
};

// A walk's way from a point in one box to a point in another: the points where its legs end (the
// gates, then the destination) and the box it ends in. When the matrix leads nowhere or round in
// circles, the walk goes to the point nearest to the destination that its route reaches instead.
struct WalkPath {
  std::vector<BoxPoint> points;
  int32_t end_box = 0;
  bool reached = true;  // false: the destination was unreachable
};

class WalkBoxes {
 public:
  WalkBoxes() = default;  // a room without box data
  // data: the BOXD block with its header, matrix: the BOXM block (either may be empty). A box
  // count that claims more boxes than the block holds is found when such a box is read.
  WalkBoxes(std::span<const uint8_t> data, std::span<const uint8_t> matrix);

  bool has_data() const { return has_data_; }
  // Boxes 1 to count - 1 exist; box 0 means no box. 0 without box data.
  int32_t count() const { return count_; }

  // Each is fatal ("illegal box %d") for a box outside 0 to count - 1 of the room's box data.
  // Without box data the box is the whole screen and its flags, z-plane and scale read 0, 0, 255.
  BoxQuad Corners(int32_t box) const;
  int32_t Flags(int32_t box) const;
  int32_t ZPlane(int32_t box) const;
  int32_t Scale(int32_t box) const;
  // Where the box's flags byte lies in the box data (for changing it).
  size_t FlagsOffset(int32_t box) const;
  // Closed boxes are not walked into; a box closed by class is closed only to actors of class 31.
  bool IsClosedTo(int32_t box, bool actor_has_class_31) const;

  // False for box 0 and without box data.
  bool Contains(int32_t box, BoxPoint p) const;

  // The neighbour of box from to enter next on the way to box to: to when from = to, 0 without
  // box data or when the matrix has no entry for it.
  int32_t NextBox(int32_t from, int32_t to) const;
  // Whether following the matrix from box from arrives at box to within count steps.
  bool RouteReaches(int32_t from, int32_t to) const;

  // The point of the open boxes nearest to p and its box (see AdjustPointToBoxes).
  BoxPlacement Adjust(BoxPoint p, bool actor_has_class_31) const;
  // The point nearest to target among box from and the open boxes its routes reach.
  BoxPlacement NearestReachable(int32_t from, BoxPoint target, bool actor_has_class_31) const;

  // The leg a walk standing at position in box from takes towards destination in box to, as the
  // walk plans it: its end point, and the box the walk enters there (to for the last leg).
  struct Leg {
    BoxPoint end;
    int32_t next_box = 0;
    bool last = false;
  };
  Leg NextLeg(int32_t from, int32_t to, BoxPoint position, BoxPoint destination) const;

  // The whole path from (position, box from) to (destination, box to), leg after leg as a walk
  // takes them. At most count legs lead through gates.
  WalkPath PlanPath(BoxPoint position, int32_t from, BoxPoint destination, int32_t to, bool actor_has_class_31) const;

 private:
  // The box's 20-byte record, after the range check.
  std::span<const uint8_t> Record(int32_t box) const;

  std::span<const uint8_t> data_;
  std::span<const uint8_t> matrix_;
  bool has_data_ = false;
  int32_t count_ = 0;
  // Where each box's list of matrix entries starts in the matrix payload (end: no list).
  std::array<uint32_t, 256> list_starts_{};
};

// ---- The current room's boxes ----

// A view of the boxes globs; valid until the next operation that can allocate.
WalkBoxes CurrentWalkBoxes(Engine& engine);

int32_t BoxCount(Engine& engine);
int32_t GetBoxFlags(Engine& engine, int32_t box);
int32_t GetBoxZPlane(Engine& engine, int32_t box);
// The scale word: bit 15 set names scale table (value & 0x7FFF) + 1, else the scale itself.
int32_t GetBoxScale(Engine& engine, int32_t box);
// Fatal "illegal box %d" as the readers; nothing without box data.
void SetBoxFlags(Engine& engine, int32_t box, int32_t flags);

// Copies the set-th BOXD and the set-th BOXM block (from 1, in block order) of the current room
// into the boxes globs; fatal "Can't find boxes for set %d\n" when the room has fewer.
void SelectBoxSet(Engine& engine, int32_t set);

// Fits a point into the open boxes: the first box, from the last to box 1, that contains it, else
// the nearest point of the nearest box within a search radius of 30, then 80 pixels, then of any
// box. Only nearest points less than 256 pixels away in x and in y count; when there is none the
// result is (0, 0, 0). Without box data the point stays, with box 0.
BoxPlacement AdjustPointToBoxes(Engine& engine, int32_t x, int32_t y, bool actor_has_class_31);

}  // namespace zorbo
