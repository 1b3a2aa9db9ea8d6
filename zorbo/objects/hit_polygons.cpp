// Hit polygons and the point-in-polygon test.
#include "zorbo/objects/hit_polygons.h"

#include <algorithm>

#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

// The bounding box is filled in when the polygon is defined. It is a cheap test that lets most
// points skip the crossing test.
bool InBounds(const HitPolygon& polygon, int32_t x, int32_t y) {
  return x >= polygon.min_x && x <= polygon.max_x && y >= polygon.min_y && y <= polygon.max_y;
}

bool Contains(const HitPolygon& polygon, int32_t x, int32_t y) { return InBounds(polygon, x, y) && PointInPolygon(polygon, x, y); }

}  // namespace

// A slot whose number is 0 is free. Corner i % 4 fills vertex i, so every vertex slot of the
// polygon holds one of the four corners in turn.
void DefinePolygon(ObjectState& state, int32_t number, const std::array<PolygonPoint, 4>& corners, int32_t flag) {
  const auto free = std::find_if(state.polygons.begin(), state.polygons.end(),
                                 [](const HitPolygon& polygon) { return polygon.number == 0; });
  if (free == state.polygons.end()) ReportError("Out of polygon slots, max = %d", kPolygonSlots);
  HitPolygon polygon;
  for (int32_t i = 0; i < kPolygonVertices; ++i) {
    const PolygonPoint& corner = corners[static_cast<size_t>(i % 4)];
    polygon.vertices[static_cast<size_t>(2 * i)] = corner.x;
    polygon.vertices[static_cast<size_t>(2 * i + 1)] = corner.y;
  }
  // The box starts at the first corner and widens over all four. It is inclusive at both ends, as
  // InBounds compares.
  polygon.min_x = polygon.max_x = corners[0].x;
  polygon.min_y = polygon.max_y = corners[0].y;
  for (const PolygonPoint& corner : corners) {
    polygon.min_x = std::min(polygon.min_x, corner.x);
    polygon.max_x = std::max(polygon.max_x, corner.x);
    polygon.min_y = std::min(polygon.min_y, corner.y);
    polygon.max_y = std::max(polygon.max_y, corner.y);
  }
  polygon.number = number;
  polygon.count = kPolygonVertices;
  polygon.flag = flag;
  *free = polygon;
}

void DeletePolygons(ObjectState& state, int32_t low, int32_t high) {
  for (HitPolygon& polygon : state.polygons) {
    // Free slots, with number 0, are left alone even when 0 lies in low..high.
    if (polygon.number != 0 && polygon.number >= low && polygon.number <= high) polygon = HitPolygon{};
  }
}

void DeleteRoomPolygons(ObjectState& state) {
  for (HitPolygon& polygon : state.polygons) {
    // Only slots given a nonzero flag when defined are freed; polygons defined with flag 0 survive
    // leaving the room.
    if (polygon.flag != 0) polygon = HitPolygon{};
  }
}

int32_t PolygonAtPoint(const ObjectState& state, int32_t x, int32_t y) {
  for (const HitPolygon& polygon : state.polygons) {
    if (polygon.number != 0 && Contains(polygon, x, y)) return polygon.number;
  }
  return 0;
}

bool PointInPolygon(const HitPolygon& polygon, int32_t x, int32_t y) {
  // A count from a saved game is held to the vertices a slot has.
  const int32_t count = std::clamp(polygon.count, 0, kPolygonVertices);
  if (count == 0) return false;
  const auto vertex = [&polygon](int32_t i) {
    return PolygonPoint{polygon.vertices[static_cast<size_t>(2 * i)], polygon.vertices[static_cast<size_t>(2 * i + 1)]};
  };
  bool inside = false;
  PolygonPoint previous = vertex(count - 1);
  // flag holds whether the previous vertex's y is at least the point's y, and it is carried from
  // edge to edge.
  bool flag = previous.y >= y;
  for (int32_t i = 0; i < count; ++i) {
    const PolygonPoint v = vertex(i);
    // An edge counts only when its two ends lie on opposite sides of the point's row. The
    // comparison of products then decides which side of the point the edge crosses, in 64 bits so
    // coordinate differences cannot overflow.
    if ((v.y < y) == flag) {
      const int64_t left = (int64_t{v.y} - y) * (int64_t{previous.x} - v.x);
      const int64_t right = (int64_t{previous.y} - v.y) * (int64_t{v.x} - x);
      // Example: take the square (0,0),(10,0),(10,10),(0,10) and the point (5,5). The edge from
      // (0,10) to (0,0) gives left 0 and right -50 with flag true, which turns inside on. The edge
      // from (10,0) to (10,10) gives 0 against -50 with flag false and changes nothing, so the
      // point is inside.
      if ((left < right) != flag) inside = !inside;
    }
    flag = v.y >= y;
    previous = v;
  }
  return inside;
}

std::vector<int32_t> UsedPolygonSlots(const ObjectState& state) {
  std::vector<int32_t> used;
  for (int32_t i = 0; i < kPolygonSlots; ++i) {
    // Slot indices are returned, not polygon numbers. One polygon number may occupy several slots,
    // since DefinePolygon does not look for an existing one.
    if (state.polygons[static_cast<size_t>(i)].number != 0) used.push_back(i);
  }
  return used;
}

bool ObjectHasPolygon(const ObjectState& state, const std::vector<int32_t>& used, int32_t number) {
  return std::any_of(used.begin(), used.end(),
                     [&](int32_t slot) { return state.polygons[static_cast<size_t>(slot)].number == number; });
}

bool PointInObjectPolygon(const ObjectState& state, const std::vector<int32_t>& used, int32_t number, int32_t x,
                          int32_t y) {
  return std::any_of(used.begin(), used.end(), [&](int32_t slot) {
    const HitPolygon& polygon = state.polygons[static_cast<size_t>(slot)];
    return polygon.number == number && Contains(polygon, x, y);
  });
}

}  // namespace zorbo
