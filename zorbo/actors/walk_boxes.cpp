// The walk boxes of a room.
//
// Box data: byte 8 of the BOXD block (header included) is the box count n; box i starts at
// 10 + 20 x i with its four corners (eight signed 16-bit values), then its z-plane byte (16), flags
// byte (17) and 16-bit scale (18). A count that claims more boxes than the block holds is damaged
// data, reported when such a box is read.
//
// Box matrix: after the BOXM header (and one more byte when that byte is 255), one list per box
// from box 0, each a run of 3-byte entries (low box, high box, next box) ended by a byte 255. A
// list cut short by the end of the block ends there.
#include "zorbo/actors/walk_boxes.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

constexpr size_t kCountOffset = 8;
constexpr size_t kFirstBoxOffset = 10;
constexpr size_t kBoxSize = 20;
constexpr size_t kZPlaneOffset = 16;
constexpr size_t kFlagsOffset = 17;
constexpr size_t kScaleOffset = 18;
constexpr uint8_t kListEnd = 255;
constexpr size_t kEntrySize = 3;

// The first pass looks at boxes near the point, the second a little farther, the last everywhere.
constexpr int32_t kSearchRadii[] = {30, 80, 0};

constexpr common::BlockId kIdBoxes = common::MakeBlockId("BOXD");
constexpr common::BlockId kIdBoxMatrix = common::MakeBlockId("BOXM");

bool BoundsNear(const BoxBounds& bounds, BoxPoint p, int64_t radius) {
  return bounds.left <= p.x + radius && bounds.right >= p.x - radius && bounds.top <= p.y + radius &&
         bounds.bottom >= p.y - radius;
}

// A boxes glob cut to the block it holds, or empty when there is none.
std::span<const uint8_t> BoxesGlob(Engine& engine, int32_t number) {
  const uint8_t* glob = GetGlobAddr(engine, kTypeBoxes, number);
  if (glob == nullptr) return {};
  const int64_t heap_size = GetGlobHeapSize(engine, kTypeBoxes, number);
  if (heap_size < static_cast<int64_t>(common::kBlockHeaderSize)) return {glob, static_cast<size_t>(std::max<int64_t>(heap_size, 0))};
  return {glob, std::min<size_t>(common::ReadBlockLength(glob), static_cast<size_t>(heap_size))};
}

}  // namespace

WalkBoxes::WalkBoxes(std::span<const uint8_t> data, std::span<const uint8_t> matrix)
    : data_(data), matrix_(matrix), has_data_(!data.empty()) {
  count_ = data.size() > kCountOffset ? data[kCountOffset] : 0;
  size_t at = std::min(matrix_.size(), common::kBlockHeaderSize);
  if (at < matrix_.size() && matrix_[at] == kListEnd) ++at;
  for (uint32_t& start : list_starts_) {
    start = static_cast<uint32_t>(at);
    while (at < matrix_.size() && matrix_[at] != kListEnd) at += kEntrySize;
    at = std::min(at + 1, matrix_.size());
  }
}

std::span<const uint8_t> WalkBoxes::Record(int32_t box) const {
  CheckRange("illegal box %d", box, 0, count_ - 1);
  const size_t start = kFirstBoxOffset + static_cast<size_t>(box) * kBoxSize;
  if (start + kBoxSize > data_.size()) ReportError("Walk box %d lies beyond the room's box data", box);
  return data_.subspan(start, kBoxSize);
}

BoxQuad WalkBoxes::Corners(int32_t box) const {
  if (!has_data_) return kScreenBox;
  common::ByteReader reader(Record(box));
  BoxQuad quad;
  for (BoxPoint& corner : quad.corners) {
    corner.x = reader.S16LE();
    corner.y = reader.S16LE();
  }
  return quad;
}

size_t WalkBoxes::FlagsOffset(int32_t box) const {
  Record(box);
  return kFirstBoxOffset + static_cast<size_t>(box) * kBoxSize + kFlagsOffset;
}

int32_t WalkBoxes::Flags(int32_t box) const { return has_data_ ? Record(box)[kFlagsOffset] : 0; }

int32_t WalkBoxes::ZPlane(int32_t box) const { return has_data_ ? Record(box)[kZPlaneOffset] : 0; }

int32_t WalkBoxes::Scale(int32_t box) const {
  if (!has_data_) return kNoBoxScale;
  const std::span<const uint8_t> record = Record(box);
  return record[kScaleOffset] | (record[kScaleOffset + 1] << 8);
}

bool WalkBoxes::IsClosedTo(int32_t box, bool actor_has_class_31) const {
  const int32_t flags = Flags(box);
  if ((flags & kBoxClosed) == 0) return false;
  return (flags & kBoxClassClosed) == 0 || actor_has_class_31;
}

bool WalkBoxes::Contains(int32_t box, BoxPoint p) const {
  if (box == 0 || !has_data_) return false;
  return PointInQuad(Corners(box), p);
}

int32_t WalkBoxes::NextBox(int32_t from, int32_t to) const {
  if (!has_data_) return 0;
  if (from == to) return to;
  if (from < 0 || from >= static_cast<int32_t>(list_starts_.size())) return 0;
  int32_t next = 0;
  for (size_t at = list_starts_[static_cast<size_t>(from)];
       at + kEntrySize <= matrix_.size() && matrix_[at] != kListEnd; at += kEntrySize) {
    if (matrix_[at] <= to && to <= matrix_[at + 1]) next = matrix_[at + 2];
  }
  return next;
}

bool WalkBoxes::RouteReaches(int32_t from, int32_t to) const {
  int32_t box = from;
  for (int32_t step = 0; step < count_ && box != to; ++step) {
    box = NextBox(box, to);
    if (box == 0) return false;
  }
  return box == to;
}

BoxPlacement WalkBoxes::Adjust(BoxPoint p, bool actor_has_class_31) const {
  if (!has_data_) return {p.x, p.y, 0};
  // Only a nearest point less than 256 pixels away in x and in y counts.
  int32_t best = kFarDistance;
  BoxPlacement found{0, 0, 0};
  for (const int32_t radius : kSearchRadii) {
    for (int32_t box = count_ - 1; box >= 1; --box) {
      if (IsClosedTo(box, actor_has_class_31)) continue;
      const BoxQuad quad = Corners(box);
      if (radius != 0 && !BoundsNear(BoundsOf(quad), p, radius)) continue;
      if (PointInQuad(quad, p)) return {p.x, p.y, box};
      const NearestPoint nearest = NearestPointInQuad(quad, p);
      if (nearest.distance < best) {
        best = nearest.distance;
        found = {nearest.point.x, nearest.point.y, box};
        if (best == 0) return found;
      }
    }
    if (radius == 0 || radius * radius >= best) break;
  }
  return found;
}

BoxPlacement WalkBoxes::NearestReachable(int32_t from, BoxPoint target, bool actor_has_class_31) const {
  const auto candidate = [this, target](int32_t box) {
    const BoxQuad quad = Corners(box);
    const BoxPoint point = PointInQuad(quad, target) ? target : NearestPointInQuad(quad, target).point;
    return std::pair{BoxPlacement{point.x, point.y, box}, SquaredDistance(point, target)};
  };
  auto [best, best_distance] = candidate(from);
  for (int32_t box = 1; box < count_ && best_distance != 0; ++box) {
    if (box == from || IsClosedTo(box, actor_has_class_31) || !RouteReaches(from, box)) continue;
    const auto [place, distance] = candidate(box);
    if (distance < best_distance) {
      best = place;
      best_distance = distance;
    }
  }
  return best;
}

WalkBoxes::Leg WalkBoxes::NextLeg(int32_t from, int32_t to, BoxPoint position, BoxPoint destination) const {
  if (from == 0 || from == to) return {destination, to, true};
  const int32_t next = NextBox(from, to);
  const PathStep step = ComputePathStep(Corners(from), Corners(next), next == to, position, destination);
  if (step.straight) return {destination, to, true};
  return {step.gate, next, false};
}

WalkPath WalkBoxes::PlanPath(BoxPoint position, int32_t from, BoxPoint destination, int32_t to,
                             bool actor_has_class_31) const {
  WalkPath path;
  // A destination in no box cannot be approached: the walk ends where it is.
  if (from != 0 && to == 0) {
    path.end_box = from;
    path.reached = false;
    return path;
  }
  if (from != 0 && !RouteReaches(from, to)) {
    const BoxPlacement nearest = NearestReachable(from, destination, actor_has_class_31);
    destination = {nearest.x, nearest.y};
    to = nearest.box;
    path.reached = false;
  }
  int32_t box = from;
  for (int32_t gates = 0; gates <= count_; ++gates) {
    const Leg leg = NextLeg(box, to, position, destination);
    if (leg.end != position) path.points.push_back(leg.end);
    position = leg.end;
    box = leg.next_box;
    if (leg.last) break;
  }
  path.end_box = box;
  return path;
}

WalkBoxes CurrentWalkBoxes(Engine& engine) {
  const std::span<const uint8_t> data = BoxesGlob(engine, kBoxDataGlob);
  return WalkBoxes(data, BoxesGlob(engine, kBoxMatrixGlob));
}

int32_t BoxCount(Engine& engine) { return CurrentWalkBoxes(engine).count(); }
int32_t GetBoxFlags(Engine& engine, int32_t box) { return CurrentWalkBoxes(engine).Flags(box); }
int32_t GetBoxZPlane(Engine& engine, int32_t box) { return CurrentWalkBoxes(engine).ZPlane(box); }
int32_t GetBoxScale(Engine& engine, int32_t box) { return CurrentWalkBoxes(engine).Scale(box); }

void SetBoxFlags(Engine& engine, int32_t box, int32_t flags) {
  const WalkBoxes boxes = CurrentWalkBoxes(engine);
  if (!boxes.has_data()) return;
  const size_t offset = boxes.FlagsOffset(box);
  GetGlobAddr(engine, kTypeBoxes, kBoxDataGlob)[offset] = static_cast<uint8_t>(flags);
}

void SelectBoxSet(Engine& engine, int32_t set) {
  const auto has_block = [&engine, set](common::BlockId id) {
    if (set < 1 || engine.room.number == 0) return false;
    const uint8_t* block = findBlock(engine, id, GetGlobAddr(engine, kTypeRoom, engine.room.number));
    for (int32_t n = 1; n < set && block != nullptr; ++n) block = findBlock(engine, id, nullptr);
    return block != nullptr;
  };
  if (!has_block(kIdBoxes) || !has_block(kIdBoxMatrix)) ReportError("Can't find boxes for set %d\n", set);
  CopyRoomBlockToBoxes(engine, kIdBoxes, set, kBoxDataGlob);
  CopyRoomBlockToBoxes(engine, kIdBoxMatrix, set, kBoxMatrixGlob);
}

BoxPlacement AdjustPointToBoxes(Engine& engine, int32_t x, int32_t y, bool actor_has_class_31) {
  return CurrentWalkBoxes(engine).Adjust({x, y}, actor_has_class_31);
}

}  // namespace zorbo
