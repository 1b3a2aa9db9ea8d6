// The walk boxes of a room: box data and matrix read from hand-assembled blocks and from the kit's
// writer, fitting points into the boxes, paths through one to five boxes, unreachable targets and
// a matrix that goes round in circles; and the current room's boxes in the engine: box sets and
// the box instructions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/display/room_fixture.h"
#include "tools/block_writer.h"
#include "tools/walk_box_writer.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"

namespace {

using rktool::Bytes;
using rktool::WalkBoxSpec;
using test_support::FatalMessage;
using zorbo::BoxPlacement;
using zorbo::BoxPoint;
using zorbo::WalkBoxes;

WalkBoxSpec Rect(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t flags = 0) {
  WalkBoxSpec box;
  box.corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  box.flags = flags;
  return box;
}

// The blocks of a box set, kept alive for the view over them.
struct BoxSet {
  explicit BoxSet(const std::vector<WalkBoxSpec>& specs)
      : BoxSet(specs, rktool::BuildBoxMatrix(rktool::ComputeBoxMatrix(specs))) {}
  BoxSet(const std::vector<WalkBoxSpec>& specs, const Bytes& matrix_payload)
      : data(rktool::MakeBlock("BOXD", rktool::BuildBoxData(specs))), matrix(rktool::MakeBlock("BOXM", matrix_payload)) {}
  WalkBoxes view() const { return WalkBoxes(data, matrix); }
  Bytes data;
  Bytes matrix;
};

// Five boxes climbing to the right like stairs; neighbours share part of a vertical edge.
const std::vector<WalkBoxSpec> kStairs = {Rect(0, 100, 40, 140), Rect(40, 80, 80, 120), Rect(80, 60, 120, 100),
                                          Rect(120, 40, 160, 80), Rect(160, 20, 200, 60)};

Bytes Le16(int value) { return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)}; }

TEST(WalkBoxes, ReadsHandAssembledBoxData) {
  // Count 3 (boxes 0 to 2), an unused byte, then 20 bytes per box: four corners, z-plane, flags,
  // scale.
  Bytes data = {'B', 'O', 'X', 'D', 0, 0, 0, 8 + 2 + 60, 3, 0};
  data.resize(data.size() + 20);
  for (const int value : {10, 20, 30, 20, 30, 40, 10, 40}) rktool::Append(data, Le16(value));
  rktool::Append(data, Bytes{2, 0x91, 0x01, 0x80});
  for (const int value : {-5, -6, 7, -6, 7, 8, -5, 8}) rktool::Append(data, Le16(value));
  rktool::Append(data, Bytes{0, 0, 200, 0});
  const WalkBoxes boxes(data, {});
  EXPECT_EQ(boxes.count(), 3);
  EXPECT_EQ((std::vector{boxes.Flags(1), boxes.ZPlane(1), boxes.Scale(1)}), (std::vector{0x91, 2, 0x8001}));
  EXPECT_EQ(boxes.Corners(2).corners[0], (BoxPoint{-5, -6}));
  EXPECT_EQ(boxes.Scale(2), 200);
  EXPECT_TRUE(boxes.Contains(1, {30, 40}));
  EXPECT_FALSE(boxes.Contains(0, {0, 0})) << "box 0 holds nothing";
  EXPECT_EQ(FatalMessage([&] { boxes.Flags(3); }), "illegal box 3 (min 0, max 2)");
  EXPECT_EQ(FatalMessage([&] { boxes.Scale(-1); }), "illegal box -1 (min 0, max 2)");
  data[8] = 4;
  EXPECT_EQ(FatalMessage([&] { WalkBoxes(data, {}).Corners(3); }), "Walk box 3 lies beyond the room's box data");

  const WalkBoxes none;
  EXPECT_EQ((std::vector{none.count(), none.Flags(7), none.ZPlane(7), none.Scale(7)}), (std::vector{0, 0, 0, 255}))
      << "without box data any box reads as 0, 0 and 255";
  EXPECT_EQ(none.Corners(1), zorbo::kScreenBox);
  EXPECT_EQ(none.Adjust({900, -4}, false), (BoxPlacement{900, -4, 0}));
  EXPECT_EQ(none.NextBox(1, 2), 0);
}

TEST(WalkBoxes, NextBoxTakesTheLastMatchingEntry) {
  const Bytes data = BoxSet({Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(20, 0, 30, 10)}).data;
  // A leading 255, box 0's empty list, box 1's three entries, box 2's empty list, box 3's entry.
  const Bytes led = {'B', 'O', 'X', 'M', 0, 0, 0, 8 + 15, 255, 255, 2, 2, 2, 1, 3, 9, 2, 3, 2, 255, 255, 1, 2, 2, 255};
  // Without the leading byte, box 0's list must not be empty.
  const Bytes unled = {'B', 'O', 'X', 'M', 0, 0, 0, 8 + 14, 1, 3, 1, 255, 2, 2, 2, 1, 3, 9, 2, 3, 2, 255, 255, 7};
  for (const Bytes& matrix : {led, unled}) {
    const WalkBoxes boxes(data, matrix);
    EXPECT_EQ(boxes.NextBox(1, 2), 2);
    EXPECT_EQ(boxes.NextBox(1, 3), 2) << "(2, 3, 2) comes after (1, 3, 9)";
    EXPECT_EQ(boxes.NextBox(1, 1), 1);
    EXPECT_EQ(boxes.NextBox(2, 1), 0) << "an empty list";
    EXPECT_EQ(boxes.NextBox(1, 4), 0) << "no entry matches";
  }
  EXPECT_EQ(WalkBoxes(data, led).NextBox(3, 1), 2);
  EXPECT_EQ(WalkBoxes(data, unled).NextBox(3, 1), 0) << "a list cut short by the block's end";
}

TEST(WalkBoxes, AdjustFindsTheContainingBoxOrTheNearestPointOfAnOpenBox) {
  // Box 5 lies to the right of box 3, farther from the points below; box 1 is closed, box 2 closed
  // to class 31 only.
  const BoxSet set({Rect(0, 0, 40, 40, zorbo::kBoxClosed), Rect(0, 200, 40, 240, zorbo::kBoxClosed | zorbo::kBoxClassClosed),
                    Rect(100, 100, 140, 140), Rect(300, 300, 340, 340), Rect(215, 100, 255, 140)});
  const WalkBoxes boxes = set.view();
  struct Case {
    BoxPoint point;
    bool class_31;
    BoxPlacement expected;
  };
  const Case cases[] = {
      {{120, 120}, false, {120, 120, 3}},
      {{140, 100}, false, {140, 100, 3}},  // a corner is inside
      {{165, 120}, false, {140, 120, 3}},  // 25 from box 3, 50 from box 5: the first pass
      {{120, 200}, false, {120, 140, 3}},  // 60 from box 3: the second pass, radius 80
      {{170, 250}, false, {140, 140, 3}},  // more than 80 from every box: the pass without radius
      {{20, 20}, false, {100, 100, 3}},    // in a closed box: the nearest open one
      {{20, 220}, false, {20, 220, 2}},    // closed to class 31 only
      {{20, 220}, true, {100, 140, 3}},
      {{700, 20}, false, {0, 0, 0}},       // every open box 256 or more away
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boxes.Adjust(c.point, c.class_31), c.expected) << c.point.x << "," << c.point.y;
  }
}

TEST(WalkBoxes, PathsThroughOneToFiveBoxes) {
  const BoxSet set(kStairs);
  const WalkBoxes boxes = set.view();
  struct Case {
    BoxPoint destination;
    int32_t box;
    std::vector<BoxPoint> points;
  };
  const Case cases[] = {
      {{30, 110}, 1, {{30, 110}}},
      {{70, 85}, 2, {{70, 85}}},  // the straight line crosses the shared edge
      {{110, 65}, 3, {{40, 120}, {110, 65}}},
      {{150, 45}, 4, {{40, 120}, {80, 100}, {150, 45}}},
      {{190, 30}, 5, {{40, 120}, {80, 100}, {120, 80}, {190, 30}}},
  };
  for (const Case& c : cases) {
    const zorbo::WalkPath path = boxes.PlanPath({10, 130}, 1, c.destination, c.box, false);
    EXPECT_EQ(path.points, c.points) << "to box " << c.box;
    EXPECT_EQ(path.end_box, c.box);
    EXPECT_TRUE(path.reached);
  }
  const zorbo::WalkPath back = boxes.PlanPath({190, 30}, 5, {10, 130}, 1, false);
  EXPECT_EQ(back.points, (std::vector<BoxPoint>{{160, 40}, {120, 60}, {80, 80}, {10, 130}}));
}

TEST(WalkBoxes, AnUnreachableTargetEndsAtTheNearestReachablePoint) {
  // Boxes 1 and 2 are neighbours; box 3 is an island.
  const BoxSet islands({Rect(0, 100, 40, 140), Rect(40, 80, 80, 120), Rect(200, 80, 240, 120)});
  const zorbo::WalkPath path = islands.view().PlanPath({10, 130}, 1, {220, 100}, 3, false);
  EXPECT_EQ(path.points, (std::vector<BoxPoint>{{80, 100}}));
  EXPECT_EQ(path.end_box, 2);
  EXPECT_FALSE(path.reached);
  EXPECT_FALSE(islands.view().RouteReaches(1, 3));

  // A matrix that sends walks from 1 to 3 through 2 and from 2 to 3 back through 1.
  const std::vector<WalkBoxSpec> three(kStairs.begin(), kStairs.begin() + 3);
  const BoxSet circle(three, rktool::BuildBoxMatrix({{}, {{2, 3, 2}}, {{1, 1, 1}, {3, 3, 1}}, {{1, 2, 2}}}));
  const WalkBoxes boxes = circle.view();
  EXPECT_FALSE(boxes.RouteReaches(1, 3));
  EXPECT_TRUE(boxes.RouteReaches(3, 1));
  const zorbo::WalkPath round = boxes.PlanPath({10, 130}, 1, {110, 65}, 3, false);
  EXPECT_EQ(round.points, (std::vector<BoxPoint>{{80, 80}}));
  EXPECT_EQ(round.end_box, 2);
  EXPECT_FALSE(round.reached);

  const zorbo::WalkPath nowhere = boxes.PlanPath({10, 130}, 1, {0, 0}, 0, false);
  EXPECT_TRUE(nowhere.points.empty()) << "a destination in no box: the walk ends where it is";
  EXPECT_EQ(nowhere.end_box, 1);
}

// ---- The current room's boxes in the engine ----

std::unique_ptr<room_test::RoomFixture> RoomWithTwoBoxSets(const std::string& script) {
  const BoxSet first(kStairs);
  const BoxSet second({Rect(0, 0, 100, 100)});
  const auto payload = [](const Bytes& block) { return Bytes(block.begin() + 8, block.end()); };
  auto f = std::make_unique<room_test::RoomFixture>(
      std::vector<room_test::RoomSpec>{room_test::RoomSpec{
          .number = 1, .boxes = payload(first.data), .box_matrix = payload(first.matrix),
          .more_box_sets = {{payload(second.data), payload(second.matrix)}}}},
      std::map<int32_t, std::string>{{1, script + "\n end-script\n"}});
  zorbo::EnterRoom(f->engine(), 1);
  return f;
}

TEST(WalkBoxes, BoxInstructionsChangeFlagsAndSwitchSets) {
  auto f = RoomWithTwoBoxSets(
      "push-byte 2\n push-byte 4\n push-byte 2\n push-word 128\n box-flags\n"  // boxes 2 and 4 closed
      "push-var G100\n jump-unless done\n push-byte 2\n select-box-set\n done:");
  zorbo::Engine& e = f->engine();
  EXPECT_EQ(zorbo::BoxCount(e), 6);
  f->Start(1);
  EXPECT_EQ((std::vector{zorbo::GetBoxFlags(e, 1), zorbo::GetBoxFlags(e, 2), zorbo::GetBoxFlags(e, 4)}),
            (std::vector{0, 128, 128}));
  EXPECT_EQ(zorbo::AdjustPointToBoxes(e, 60, 100, false), (BoxPlacement{80, 100, 3})) << "box 2 is closed now";

  f->G(100) = 1;
  f->Start(1);
  EXPECT_EQ(zorbo::BoxCount(e), 2) << "box set 2 has one box";
  EXPECT_EQ(zorbo::AdjustPointToBoxes(e, 150, 50, false), (BoxPlacement{100, 50, 1}));
  EXPECT_EQ(FatalMessage([&] { zorbo::SelectBoxSet(e, 3); }), "Can't find boxes for set 3\n");
  EXPECT_EQ(FatalMessage([&] { zorbo::SetBoxFlags(e, 2, 0); }), "illegal box 2 (min 0, max 1)");
  zorbo::EnterRoom(e, 1);
  EXPECT_EQ(zorbo::BoxCount(e), 6) << "entering the room again starts with its first set";
  EXPECT_EQ(zorbo::GetBoxFlags(e, 2), 0);
}

}  // namespace
