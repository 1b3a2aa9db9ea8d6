// Walk box geometry.
//
// The nearest point of a segment follows the engine's own integer construction (so that actors
// stop on the very pixels a game expects), and point and box coordinates may be anything in the
// signed 32-bit range: a script's walk target is not limited. Products of coordinates in that
// construction and in the edge tests need more than 64 bits at the extremes, so they are formed
// in 128 bits; every result is back within the range of its inputs.
#include "zorbo/actors/box_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace zorbo {
namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t kFarAxis = 256;  // a distance of this much in x or in y counts as far

Wide Abs(Wide value) { return value < 0 ? -value : value; }

int32_t Narrow(Wide value) {
  return static_cast<int32_t>(std::clamp<Wide>(value, INT32_MIN, INT32_MAX));
}

// The foot of the perpendicular from p on the line through a and b (a != b, neither axis-aligned).
BoxPoint FootOnSlantedLine(BoxPoint a, BoxPoint b, BoxPoint p) {
  const Wide ax = a.x, ay = a.y, px = p.x, py = p.y;
  const Wide dx = Wide{b.x} - ax, dy = Wide{b.y} - ay;
  Wide cx = 0;
  Wide cy = 0;
  if (Abs(dy) < Abs(dx)) {
    const Wide e = dy * ax / dx;
    const Wide t = px * dx / dy - ay + py + e;
    cx = t * dy * dx / (dx * dx + dy * dy);
    cy = cx * dy / dx - e + ay;
  } else {
    const Wide g = dx * ay / dy;
    const Wide t = py * dy / dx - ax + px + g;
    cy = t * dx * dy / (dy * dy + dx * dx);
    cx = cy * dx / dy - g + ax;
  }
  return {Narrow(cx), Narrow(cy)};
}

// Whether c lies beyond a (then a) or beyond b (then b) along the segment's longer axis.
BoxPoint ClampToSegment(BoxPoint a, BoxPoint b, BoxPoint c) {
  const int64_t dx = int64_t{b.x} - a.x;
  const int64_t dy = int64_t{b.y} - a.y;
  const bool on_x = std::llabs(dy) < std::llabs(dx);
  const int64_t d = on_x ? dx : dy;
  const int32_t from = on_x ? a.x : a.y;
  const int32_t to = on_x ? b.x : b.y;
  const int32_t value = on_x ? c.x : c.y;
  if (d > 0) {
    if (value < from) return a;
    if (value > to) return b;
  } else {
    if (value > from) return a;
    if (value < to) return b;
  }
  return c;
}

// The edge a-b keeps p on its inner side (or on it): (bx - ax)(py - ay) >= (by - ay)(px - ax).
bool InsideEdge(BoxPoint a, BoxPoint b, BoxPoint p) {
  return (Wide{b.x} - a.x) * (Wide{p.y} - a.y) >= (Wide{b.y} - a.y) * (Wide{p.x} - a.x);
}

bool CollapsedToLine(const BoxQuad& box) {
  const auto& c = box.corners;
  return (c[0] == c[1] && c[2] == c[3]) || (c[0] == c[3] && c[1] == c[2]);
}

// Edge c0-c1 of a box after it has been rotated this many times (c0 taking c1's value each time).
std::pair<BoxPoint, BoxPoint> RotatedEdge(const BoxQuad& box, int rotations) {
  return {box.corners[static_cast<size_t>(rotations % 4)], box.corners[static_cast<size_t>((rotations + 1) % 4)]};
}

std::pair<int32_t, int32_t> Ascending(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

// Two ranges along a shared line meet when they overlap; meeting at one end only counts when one
// of the edges is a single point.
bool RangesMeet(std::pair<int32_t, int32_t> one, std::pair<int32_t, int32_t> two) {
  if (one.second < two.first || two.second < one.first) return false;
  const bool touch_only = one.second == two.first || two.second == one.first;
  const bool both_have_length = one.first != one.second && two.first != two.second;
  return !(touch_only && both_have_length);
}

std::optional<SharedEdge> EdgesShared(std::pair<BoxPoint, BoxPoint> edge1, std::pair<BoxPoint, BoxPoint> edge2) {
  const auto [a1, b1] = edge1;
  const auto [a2, b2] = edge2;
  if (a1.x == b1.x && a1.x == a2.x && a1.x == b2.x) {
    const auto range1 = Ascending(a1.y, b1.y);
    const auto range2 = Ascending(a2.y, b2.y);
    if (RangesMeet(range1, range2)) return SharedEdge{true, a1.x, range1.first, range1.second, range2.first, range2.second};
  }
  if (a1.y == b1.y && a1.y == a2.y && a1.y == b2.y) {
    const auto range1 = Ascending(a1.x, b1.x);
    const auto range2 = Ascending(a2.x, b2.x);
    if (RangesMeet(range1, range2)) return SharedEdge{false, a1.y, range1.first, range1.second, range2.first, range2.second};
  }
  return std::nullopt;
}

}  // namespace

int64_t SquaredDistance(BoxPoint a, BoxPoint b) {
  const Wide dx = Wide{a.x} - b.x;
  const Wide dy = Wide{a.y} - b.y;
  const Wide sum = dx * dx + dy * dy;
  return sum > INT64_MAX ? INT64_MAX : static_cast<int64_t>(sum);
}

int32_t CappedDistance(BoxPoint a, BoxPoint b) {
  const int64_t dx = std::llabs(int64_t{a.x} - b.x);
  const int64_t dy = std::llabs(int64_t{a.y} - b.y);
  if (dx >= kFarAxis || dy >= kFarAxis) return kFarDistance;
  return static_cast<int32_t>(std::min<int64_t>(dx * dx + dy * dy, kFarDistance));
}

bool PointInQuad(const BoxQuad& box, BoxPoint p) {
  const BoxBounds bounds = BoundsOf(box);
  if (p.x < bounds.left || p.x > bounds.right || p.y < bounds.top || p.y > bounds.bottom) return false;
  const auto& c = box.corners;
  if (CollapsedToLine(box)) return NearestPointOnSegment(c[0], c[2], p).distance <= 4;
  for (size_t i = 0; i < 4; ++i) {
    if (!InsideEdge(c[i], c[(i + 1) % 4], p)) return false;
  }
  return true;
}

NearestPoint NearestPointOnSegment(BoxPoint a, BoxPoint b, BoxPoint p) {
  BoxPoint candidate;
  if (a.x == b.x) {
    candidate = {a.x, p.y};
  } else if (a.y == b.y) {
    candidate = {p.x, a.y};
  } else {
    candidate = FootOnSlantedLine(a, b, p);
  }
  const BoxPoint nearest = ClampToSegment(a, b, candidate);
  return {nearest, CappedDistance(p, nearest)};
}

NearestPoint NearestPointInQuad(const BoxQuad& box, BoxPoint p) {
  NearestPoint best = NearestPointOnSegment(box.corners[0], box.corners[1], p);
  for (size_t i = 1; i < 4; ++i) {
    const NearestPoint edge = NearestPointOnSegment(box.corners[i], box.corners[(i + 1) % 4], p);
    if (edge.distance < best.distance) best = edge;
  }
  return best;
}

BoxBounds BoundsOf(const BoxQuad& box) {
  BoxBounds bounds{box.corners[0].x, box.corners[0].y, box.corners[0].x, box.corners[0].y};
  for (const BoxPoint& corner : box.corners) {
    bounds.left = std::min(bounds.left, corner.x);
    bounds.right = std::max(bounds.right, corner.x);
    bounds.top = std::min(bounds.top, corner.y);
    bounds.bottom = std::max(bounds.bottom, corner.y);
  }
  return bounds;
}

std::optional<SharedEdge> FindSharedEdge(const BoxQuad& box1, const BoxQuad& box2) {
  for (int rotations2 = 0; rotations2 < 4; ++rotations2) {
    for (int rotations1 = 0; rotations1 < 4; ++rotations1) {
      if (auto edge = EdgesShared(RotatedEdge(box1, rotations1), RotatedEdge(box2, rotations2))) return edge;
    }
  }
  return std::nullopt;
}

PathStep ComputePathStep(const BoxQuad& box1, const BoxQuad& box2, bool box2_is_destination, BoxPoint position,
                         BoxPoint destination) {
  const std::optional<SharedEdge> edge = FindSharedEdge(box1, box2);
  if (!edge) return {false, PointInQuad(box2, position) ? position : NearestPointInQuad(box2, position).point};

  // Along the edge: where the walk stands, or where the straight line to the destination crosses
  // the edge's line when box2 is the last box.
  const Wide along = edge->vertical ? position.y : position.x;
  const Wide across = edge->vertical ? position.x : position.y;
  const Wide to_along = Wide{edge->vertical ? destination.y : destination.x} - along;
  const Wide to_across = Wide{edge->vertical ? destination.x : destination.y} - across;
  Wide crossing = along;
  if (box2_is_destination && to_across != 0) {
    const Wide product = (edge->at - across) * to_along;
    Wide shift = product / to_across;
    // Crossing a vertical edge, a line that would meet it level with the walk is nudged one up
    // unless it truly runs that way.
    if (edge->vertical && shift == 0 && !((product > 0 && to_across > 0) || (product < 0 && to_across < 0))) shift = -1;
    crossing = along + shift;
  }
  const Wide gate = std::clamp<Wide>(std::clamp<Wide>(crossing, edge->low2, edge->high2), edge->low1, edge->high1);
  if (gate == crossing && box2_is_destination) return {true, destination};
  const auto gate_along = static_cast<int32_t>(gate);
  return {false, edge->vertical ? BoxPoint{edge->at, gate_along} : BoxPoint{gate_along, edge->at}};
}

}  // namespace zorbo
