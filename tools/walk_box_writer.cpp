// The walk box writer and the box matrix computation.
//
// Neighbours are found with the engine's own shared-edge test, so that the kit never routes a walk
// through two boxes the engine cannot find a gate between.
#include "tools/walk_box_writer.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/byte_writer.h"
#include "zorbo/actors/box_geometry.h"

namespace rktool {
namespace {

constexpr uint8_t kListEnd = 255;

zorbo::BoxQuad QuadOf(const WalkBoxSpec& box) {
  zorbo::BoxQuad quad;
  for (size_t i = 0; i < 4; ++i) quad.corners[i] = {box.corners[i][0], box.corners[i][1]};
  return quad;
}

std::array<double, 2> CentreOf(const WalkBoxSpec& box) {
  std::array<double, 2> centre{};
  for (const auto& corner : box.corners) {
    centre[0] += corner[0] / 4.0;
    centre[1] += corner[1] / 4.0;
  }
  return centre;
}

// The first box of the shortest way from box from to every box (0: none), by Dijkstra over the
// neighbours with the distance between box centres; boxes are numbered from 1, index 0 is unused.
std::vector<int> FirstSteps(int from, const std::vector<std::vector<std::pair<int, double>>>& neighbours) {
  const size_t count = neighbours.size();
  std::vector<double> distance(count, std::numeric_limits<double>::infinity());
  std::vector<int> first(count, 0);
  std::vector<bool> done(count, false);
  distance[static_cast<size_t>(from)] = 0;
  for (;;) {
    int nearest = 0;
    for (size_t box = 1; box < count; ++box) {
      if (!done[box] && std::isfinite(distance[box]) && (nearest == 0 || distance[box] < distance[static_cast<size_t>(nearest)])) {
        nearest = static_cast<int>(box);
      }
    }
    if (nearest == 0) return first;
    done[static_cast<size_t>(nearest)] = true;
    for (const auto& [next, length] : neighbours[static_cast<size_t>(nearest)]) {
      const double through = distance[static_cast<size_t>(nearest)] + length;
      if (through < distance[static_cast<size_t>(next)]) {
        distance[static_cast<size_t>(next)] = through;
        first[static_cast<size_t>(next)] = nearest == from ? next : first[static_cast<size_t>(nearest)];
      }
    }
  }
}

// Runs of consecutive targets with the same next box; the box itself, whose entry is never read,
// takes the next box of its neighbour so that the runs around it can join.
std::vector<BoxRoute> RoutesOf(int from, std::vector<int> next) {
  const size_t self = static_cast<size_t>(from);
  next[self] = self + 1 < next.size() ? next[self + 1] : next[self - 1];
  if (next[self] == 0 && self > 1) next[self] = next[self - 1];
  std::vector<BoxRoute> routes;
  for (size_t target = 1; target < next.size(); ++target) {
    if (next[target] == 0) continue;
    const auto box = static_cast<uint8_t>(target);
    if (!routes.empty() && routes.back().next == next[target] && routes.back().high + 1 == box) {
      routes.back().high = box;
    } else {
      routes.push_back({box, box, static_cast<uint8_t>(next[target])});
    }
  }
  return routes;
}

}  // namespace

Bytes BuildBoxData(const std::vector<WalkBoxSpec>& boxes) {
  if (boxes.size() > kMostWalkBoxes) {
    throw std::invalid_argument("a room has at most " + std::to_string(kMostWalkBoxes) + " walk boxes, not " +
                                std::to_string(boxes.size()));
  }
  common::ByteWriter out;
  out.U8(static_cast<uint8_t>(boxes.size() + 1));
  out.U8(0);
  std::vector<WalkBoxSpec> all{WalkBoxSpec{}};
  all.insert(all.end(), boxes.begin(), boxes.end());
  for (const WalkBoxSpec& box : all) {
    for (const auto& corner : box.corners) {
      out.U16LE(static_cast<uint16_t>(corner[0]));
      out.U16LE(static_cast<uint16_t>(corner[1]));
    }
    out.U8(box.zplane);
    out.U8(box.flags);
    out.U16LE(box.scale);
  }
  return out.bytes();
}

Bytes BuildBoxMatrix(const BoxMatrix& matrix) {
  Bytes out{kListEnd};
  for (const std::vector<BoxRoute>& list : matrix) {
    for (const BoxRoute& route : list) out.insert(out.end(), {route.low, route.high, route.next});
    out.push_back(kListEnd);
  }
  return out;
}

BoxMatrix ComputeBoxMatrix(const std::vector<WalkBoxSpec>& boxes) {
  const size_t count = boxes.size() + 1;
  std::vector<std::vector<std::pair<int, double>>> neighbours(count);
  for (size_t a = 1; a < count; ++a) {
    for (size_t b = 1; b < count; ++b) {
      if (a == b || !zorbo::FindSharedEdge(QuadOf(boxes[a - 1]), QuadOf(boxes[b - 1]))) continue;
      const auto ca = CentreOf(boxes[a - 1]);
      const auto cb = CentreOf(boxes[b - 1]);
      neighbours[a].emplace_back(static_cast<int>(b), std::hypot(ca[0] - cb[0], ca[1] - cb[1]));
    }
  }
  BoxMatrix matrix(count);
  for (size_t from = 1; from < count; ++from) matrix[from] = RoutesOf(static_cast<int>(from), FirstSteps(static_cast<int>(from), neighbours));
  return matrix;
}

Bytes BuildScaleSlots(const std::array<std::optional<ScaleSlot>, 4>& slots) {
  common::ByteWriter out;
  for (const std::optional<ScaleSlot>& slot : slots) {
    const ScaleSlot values = slot.value_or(ScaleSlot{});
    out.U16LE(values.scale1);
    out.U16LE(values.y1);
    out.U16LE(values.scale2);
    out.U16LE(values.y2);
  }
  return out.bytes();
}

}  // namespace rktool
