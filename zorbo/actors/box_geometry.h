// The geometry of walk boxes: four-cornered boxes whose corners go clockwise on the screen, the
// point-in-box test, the nearest point of a segment and of a box, and the gate through which a
// walk passes from a box into its neighbour. Pure functions of coordinates: the walk boxes of a
// room (walk_boxes.h), the kit's box matrix and the tests share them.
//
// Everything is computed in 64 bits, so that coordinates anywhere in the signed 32-bit range give
// defined results; divisions truncate toward zero.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zorbo {

struct BoxPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const BoxPoint&) const = default;
};

// Corners c0 to c3 in order around the box.
struct BoxQuad {
  std::array<BoxPoint, 4> corners{};
  bool operator==(const BoxQuad&) const = default;
};

// The one box of a room without box data: the whole screen.
inline constexpr BoxQuad kScreenBox{{{{0, 0}, {640, 0}, {640, 480}, {0, 480}}}};

// Squared distances are capped: 65535 stands for "256 pixels or more away in x or in y".
inline constexpr int32_t kFarDistance = 65535;

struct NearestPoint {
  BoxPoint point;
  int32_t distance = kFarDistance;  // squared, capped at kFarDistance
  bool operator==(const NearestPoint&) const = default;
};

// The capped squared distance between two points.
int32_t CappedDistance(BoxPoint a, BoxPoint b);
// The exact squared distance.
int64_t SquaredDistance(BoxPoint a, BoxPoint b);

// A point on an edge is inside. A box whose corners collapse to a line (c0 = c1 and c2 = c3, or
// c0 = c3 and c1 = c2) holds the points within 2 pixels of its segment c0-c2.
bool PointInQuad(const BoxQuad& box, BoxPoint p);

// The point of segment a-b nearest to p, by the engine's integer construction.
NearestPoint NearestPointOnSegment(BoxPoint a, BoxPoint b, BoxPoint p);
// The nearest point over the edges c0-c1, c1-c2, c2-c3, c3-c0; an earlier edge wins a tie.
NearestPoint NearestPointInQuad(const BoxQuad& box, BoxPoint p);

// The smallest rectangle holding the corners, all sides inclusive.
struct BoxBounds {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
BoxBounds BoundsOf(const BoxQuad& box);

// An edge that two neighbouring boxes share: vertical (at x = at) or horizontal (at y = at), with
// the ranges both edges cover along it (low <= high).
struct SharedEdge {
  bool vertical = true;
  int32_t at = 0;
  int32_t low1 = 0;
  int32_t high1 = 0;
  int32_t low2 = 0;
  int32_t high2 = 0;
};

// The first shared edge over the sixteen arrangements of the two boxes' edges: box2's corners are
// rotated in the outer loop and box1's in the inner one, each starting unrotated, and in each
// arrangement edge c0-c1 of both is tested, as a vertical edge first, then as a horizontal one.
// Edges that only touch at one end share nothing unless one of them is a single point.
std::optional<SharedEdge> FindSharedEdge(const BoxQuad& box1, const BoxQuad& box2);

// Where a walk standing at position in box1 goes next on its way into box2: either straight to
// the destination (only when box2 is the destination's box and the line to it crosses the shared
// edge) or to a gate point on the shared edge.
//
// Boxes the data names as neighbours may share no edge that the gate construction understands
// (they overlap, or meet at a slant). Then the gate is the position itself when it lies in box2
// already, else the point of box2 nearest to it, so that the walk still moves into box2 by the
// shortest way.
struct PathStep {
  bool straight = false;
  BoxPoint gate;
  bool operator==(const PathStep&) const = default;
};
PathStep ComputePathStep(const BoxQuad& box1, const BoxQuad& box2, bool box2_is_destination, BoxPoint position,
                         BoxPoint destination);

}  // namespace zorbo
