// Walking's speed: the whole path of a walk through a room of 60 walk boxes (a 12 x 5 floor of
// boxes whose edges meet only in part, so that every route passes gates), from a point fitted into
// the boxes to another, in microseconds per path; and the same with a target that the matrix cannot
// reach, which searches the reachable boxes for the nearest point. The time of one iteration is
// the time of one path.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/block_writer.h"
#include "tools/walk_box_writer.h"
#include "zorbo/actors/walk_boxes.h"

namespace {

constexpr int kColumns = 12;
constexpr int kRows = 5;
constexpr int kBoxWidth = 100;
constexpr int kBoxHeight = 40;

// Boxes in a grid; each row is shifted a little, so that a box shares only part of its top and
// bottom edges. Box 60 is cut off from the rest when isolate is set.
std::vector<rktool::WalkBoxSpec> Floor(bool isolate) {
  std::vector<rktool::WalkBoxSpec> boxes;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const auto left = static_cast<int16_t>(column * kBoxWidth + (row % 2) * 30);
      const auto top = static_cast<int16_t>(240 + row * kBoxHeight);
      const auto right = static_cast<int16_t>(left + kBoxWidth);
      const auto bottom = static_cast<int16_t>(top + kBoxHeight);
      rktool::WalkBoxSpec box;
      box.corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
      boxes.push_back(box);
    }
  }
  if (isolate) {
    for (auto& corner : boxes.back().corners) corner[1] = static_cast<int16_t>(corner[1] + 100);
  }
  return boxes;
}

struct Room {
  explicit Room(bool isolate) {
    const std::vector<rktool::WalkBoxSpec> boxes = Floor(isolate);
    data = rktool::MakeBlock("BOXD", rktool::BuildBoxData(boxes));
    matrix = rktool::MakeBlock("BOXM", rktool::BuildBoxMatrix(rktool::ComputeBoxMatrix(boxes)));
  }
  rktool::Bytes data;
  rktool::Bytes matrix;
};

void WalkPaths(benchmark::State& state, bool unreachable) {
  const Room room(unreachable);
  const zorbo::WalkBoxes boxes(room.data, room.matrix);
  std::mt19937 random(11);
  std::vector<std::pair<zorbo::BoxPlacement, zorbo::BoxPlacement>> walks;
  for (int i = 0; i < 64; ++i) {
    const zorbo::BoxPlacement from = boxes.Adjust({static_cast<int32_t>(random() % 400), static_cast<int32_t>(240 + random() % 200)}, false);
    const zorbo::BoxPoint far{static_cast<int32_t>(800 + random() % 400), static_cast<int32_t>(240 + random() % 200)};
    const zorbo::BoxPlacement to = unreachable ? zorbo::BoxPlacement{1150, 470, 60} : boxes.Adjust(far, false);
    walks.emplace_back(from, to);
  }
  size_t legs = 0;
  size_t next = 0;
  for (auto _ : state) {
    const auto& [from, to] = walks[next++ % walks.size()];
    const zorbo::WalkPath path = boxes.PlanPath({from.x, from.y}, from.box, {to.x, to.y}, to.box, false);
    legs += path.points.size();
    benchmark::DoNotOptimize(path.points.data());
  }
  state.counters["legs per path"] = benchmark::Counter(static_cast<double>(legs) / static_cast<double>(state.iterations()));
}

void BM_PathOver60Boxes(benchmark::State& state) { WalkPaths(state, false); }
void BM_UnreachableTargetOver60Boxes(benchmark::State& state) { WalkPaths(state, true); }

BENCHMARK(BM_PathOver60Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreachableTargetOver60Boxes)->Unit(benchmark::kMicrosecond);

}  // namespace
