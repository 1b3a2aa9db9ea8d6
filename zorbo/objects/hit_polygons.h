// Hit polygons: four-cornered areas that scripts give objects, so that a click is tested against
// the object's real outline instead of its box.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zorbo/objects/object_state.h"

namespace zorbo {

struct PolygonPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Takes the first free slot for the object's polygon; fatal "Out of polygon slots, max = %d".
void DefinePolygon(ObjectState& state, int32_t number, const std::array<PolygonPoint, 4>& corners, int32_t flag);
// Frees every slot whose object number lies in low..high.
void DeletePolygons(ObjectState& state, int32_t low, int32_t high);
// Leaving a room: frees every slot whose flag is set.
void DeleteRoomPolygons(ObjectState& state);
// The number of the first slot in slot order containing the point, or 0.
int32_t PolygonAtPoint(const ObjectState& state, int32_t x, int32_t y);

// The crossing test over the vertices (the last joined to the first).
bool PointInPolygon(const HitPolygon& polygon, int32_t x, int32_t y);

// The slots in use, for the lookups below that visit them many times.
std::vector<int32_t> UsedPolygonSlots(const ObjectState& state);
bool ObjectHasPolygon(const ObjectState& state, const std::vector<int32_t>& used, int32_t number);
bool PointInObjectPolygon(const ObjectState& state, const std::vector<int32_t>& used, int32_t number, int32_t x,
                          int32_t y);

}  // namespace zorbo
