// Walking actors through a room's walk boxes, frame by frame: paths through several boxes, speed
// and scale, facing and box rules, turning to a direction at the end, unreachable targets and a
// matrix that goes round in circles, scale 0, actors outside the room or ignoring boxes, and the
// walk instructions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/actors/actor_fixture.h"
#include "tools/block_writer.h"
#include "tools/walk_box_writer.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/actors/walking.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"

namespace {

using rktool::Bytes;
using rktool::WalkBoxSpec;
using test_support::FatalMessage;

constexpr int32_t kLeft = 0, kRight = 1, kFront = 2, kBack = 3;

WalkBoxSpec Rect(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t flags = 0, uint16_t scale = 255) {
  WalkBoxSpec box;
  box.corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  box.flags = flags;
  box.scale = scale;
  box.zplane = static_cast<uint8_t>(left / 40);
  return box;
}

// Five boxes climbing to the right like stairs; neighbours share part of a vertical edge.
const std::vector<WalkBoxSpec> kStairs = {Rect(0, 100, 40, 140), Rect(40, 80, 80, 120), Rect(80, 60, 120, 100),
                                          Rect(120, 40, 160, 80), Rect(160, 20, 200, 60)};

class Walking {
 public:
  explicit Walking(const std::vector<WalkBoxSpec>& boxes, std::string script = "",
                   std::optional<Bytes> matrix = std::nullopt) {
    actor_test::ActorGame game;
    game.rooms = {room_test::RoomSpec{
        .number = 1,
        .boxes = rktool::BuildBoxData(boxes),
        .box_matrix = matrix ? *matrix : rktool::BuildBoxMatrix(rktool::ComputeBoxMatrix(boxes))}};
    if (!script.empty()) game.scripts[1] = script + "\n end-script\n";
    fixture = std::make_unique<actor_test::ActorFixture>(game);
    zorbo::EnterRoom(engine(), 1);
  }
  zorbo::Engine& engine() { return fixture->engine(); }
  zorbo::Actor& A(int32_t n) { return fixture->A(n); }
  void Put(int32_t actor, int32_t x, int32_t y) { zorbo::PutActor(engine(), actor, x, y, 1); }
  // Walks until every actor stands (or a bound): the positions of the actor after each frame.
  std::vector<zorbo::BoxPoint> Run(int32_t actor, int32_t frames = 600) {
    std::vector<zorbo::BoxPoint> trail;
    for (int32_t i = 0; i < frames && A(actor).walk_state != 0; ++i) {
      zorbo::WalkActors(engine());
      trail.push_back({A(actor).x, A(actor).y});
    }
    return trail;
  }
  std::unique_ptr<actor_test::ActorFixture> fixture;
};

TEST(Walking, PathsThroughOneToFiveBoxesEndOnTheTarget) {
  struct Case {
    zorbo::BoxPoint from, to;
    int32_t end_box;
  };
  const Case cases[] = {
      {{10, 130}, {30, 110}, 1},   // within one box
      {{10, 130}, {70, 110}, 2},   // through one gate
      {{10, 130}, {110, 65}, 3},
      {{10, 130}, {150, 45}, 4},
      {{10, 130}, {195, 25}, 5},   // through all five boxes
      {{195, 25}, {5, 135}, 1},    // and back down
  };
  for (const Case& c : cases) {
    Walking w(kStairs);
    w.Put(1, c.from.x, c.from.y);
    zorbo::StartWalk(w.engine(), 1, c.to.x, c.to.y, zorbo::kNoDirection);
    const std::vector<zorbo::BoxPoint> trail = w.Run(1);
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.back(), c.to) << c.to.x << "," << c.to.y;
    EXPECT_EQ(w.A(1).walk_state, 0);
    EXPECT_EQ(w.A(1).walk_box, c.end_box);
    EXPECT_EQ(w.A(1).box_zplane, kStairs[static_cast<size_t>(c.end_box - 1)].zplane);
    // Every position on the way lies in a box: the walk goes through the gates.
    const zorbo::WalkBoxes boxes = zorbo::CurrentWalkBoxes(w.engine());
    for (const zorbo::BoxPoint& p : trail) {
      bool inside = false;
      for (int32_t box = 1; box < boxes.count(); ++box) inside = inside || boxes.Contains(box, p);
      EXPECT_TRUE(inside) << p.x << "," << p.y << " on the way to " << c.to.x << "," << c.to.y;
    }
  }
}

TEST(Walking, SpeedFollowsTheBoxScale) {
  for (const auto& [scale, first_x] : {std::pair{255, 17}, std::pair{128, 14}}) {
    Walking w({Rect(0, 0, 639, 300, 0, static_cast<uint16_t>(scale))});
    w.Put(1, 10, 100);
    EXPECT_EQ(w.A(1).scale_x, scale);
    zorbo::StartWalk(w.engine(), 1, 110, 110, zorbo::kNoDirection);
    zorbo::WalkActors(w.engine());  // planning takes the first step
    EXPECT_EQ(w.A(1).x, first_x) << "scale " << scale;
    const std::vector<zorbo::BoxPoint> trail = w.Run(1);
    EXPECT_EQ(trail.back(), (zorbo::BoxPoint{110, 110}));
    EXPECT_EQ(trail.size(), scale == 255 ? 12u : 25u);  // after the first step
  }
}

TEST(Walking, FacingFollowsTheWayAndTheWalkEndsTurnedToItsDirection) {
  struct Case {
    zorbo::BoxPoint to;
    int32_t facing;
  };
  const Case cases[] = {{{300, 100}, kRight}, {{50, 100}, kLeft}, {{100, 200}, kFront}, {{100, 20}, kBack}};
  for (const Case& c : cases) {
    Walking w({Rect(0, 0, 639, 300)});
    w.Put(1, 100, 100);
    zorbo::StartWalk(w.engine(), 1, c.to.x, c.to.y, zorbo::kNoDirection);
    w.Run(1);
    EXPECT_EQ(w.A(1).facing, c.facing) << c.to.x << "," << c.to.y;
  }

  // A walk right that asks for the back turns a quarter a frame after arriving: right, back.
  Walking w({Rect(0, 0, 639, 300)});
  w.Put(1, 100, 100);
  zorbo::StartWalk(w.engine(), 1, 120, 100, kLeft);
  w.Run(1);
  EXPECT_EQ(w.A(1).facing, kLeft);
  zorbo::StartWalk(w.engine(), 1, 120, 100, kRight);  // already there: only the turn
  EXPECT_EQ(w.A(1).walk_state, zorbo::kWalkTurning);
  std::vector<int32_t> facings;
  while (w.A(1).walk_state != 0 && facings.size() < 10) {
    zorbo::WalkActors(w.engine());
    facings.push_back(w.A(1).facing);
  }
  EXPECT_EQ(facings, (std::vector<int32_t>{kFront, kRight, kRight}));
}

TEST(Walking, ABoxWithRuleOneFacesRightOnlyWhileGoingRight) {
  Walking w({Rect(0, 0, 639, 300, 1)});
  w.Put(1, 300, 100);
  zorbo::StartWalk(w.engine(), 1, 400, 250, zorbo::kNoDirection);  // mostly down, a little right
  zorbo::WalkActors(w.engine());
  EXPECT_EQ(w.A(1).facing, kRight);
  zorbo::StartWalk(w.engine(), 1, 300, 20, zorbo::kNoDirection);  // up and a little left
  zorbo::WalkActors(w.engine());
  EXPECT_EQ(w.A(1).facing, kLeft);
}

TEST(Walking, UnreachableTargetsAndCirclingMatricesEndNearest) {
  // Boxes 1 and 2 are neighbours; box 3 is an island.
  {
    Walking w({Rect(0, 100, 40, 140), Rect(40, 80, 80, 120), Rect(200, 80, 240, 120)});
    w.Put(1, 10, 130);
    zorbo::StartWalk(w.engine(), 1, 220, 100, zorbo::kNoDirection);
    const std::vector<zorbo::BoxPoint> trail = w.Run(1);
    EXPECT_LT(trail.size(), 600u);
    EXPECT_EQ(trail.back(), (zorbo::BoxPoint{80, 100}));
    EXPECT_EQ(w.A(1).walk_box, 2);
  }
  // A matrix that sends walks from 1 to 3 through 2 and from 2 to 3 back through 1.
  {
    const std::vector<WalkBoxSpec> three(kStairs.begin(), kStairs.begin() + 3);
    Walking w(three, "", rktool::BuildBoxMatrix({{}, {{2, 3, 2}}, {{1, 1, 1}, {3, 3, 1}}, {{1, 2, 2}}}));
    w.Put(1, 10, 130);
    zorbo::StartWalk(w.engine(), 1, 110, 65, zorbo::kNoDirection);
    const std::vector<zorbo::BoxPoint> trail = w.Run(1);
    EXPECT_LT(trail.size(), 600u);
    EXPECT_EQ(trail.back(), (zorbo::BoxPoint{80, 80}));
    EXPECT_EQ(w.A(1).walk_state, 0);
  }
}

TEST(Walking, AtScaleZeroAWalkEndsWithinAFewFrames) {
  Walking w({Rect(0, 0, 300, 300, 0, 0), Rect(300, 0, 639, 300, 0, 0)});
  w.Put(1, 10, 10);
  EXPECT_EQ(w.A(1).scale_x, 0);
  zorbo::StartWalk(w.engine(), 1, 600, 250, zorbo::kNoDirection);
  const std::vector<zorbo::BoxPoint> trail = w.Run(1);
  EXPECT_LE(trail.size(), 4u);
  EXPECT_EQ(trail.back(), (zorbo::BoxPoint{600, 250}));
  EXPECT_EQ(w.A(1).walk_box, 2);
}

TEST(Walking, ActorsOutsideTheRoomOrIgnoringBoxes) {
  Walking w(kStairs);
  // An actor of another room is put at the adjusted target at once, facing the direction.
  zorbo::PutActor(w.engine(), 2, 0, 0, 5);
  zorbo::StartWalk(w.engine(), 2, 100, 200, kBack);
  EXPECT_EQ((zorbo::BoxPoint{w.A(2).x, w.A(2).y}), (zorbo::BoxPoint{80, 120}));
  EXPECT_EQ(w.A(2).facing, kBack);
  EXPECT_EQ(w.A(2).walk_state, 0);

  // An actor that ignores boxes walks straight to the very point.
  w.Put(3, 10, 130);
  w.A(3).ignore_boxes = 1;
  zorbo::StartWalk(w.engine(), 3, 300, 300, zorbo::kNoDirection);
  EXPECT_EQ(w.A(3).walk_box, 0);
  EXPECT_EQ(w.Run(3).back(), (zorbo::BoxPoint{300, 300}));

  EXPECT_EQ(FatalMessage([&] { zorbo::StartWalk(w.engine(), 30, 0, 0, 0); }),
            "Illegal StartWalk actor 30 (min 1, max 29)");
}

TEST(Walking, WalkInstructions) {
  Walking w({Rect(0, 0, 639, 300)},
            "push-var G100\n jump-unless turn\n"
            "push-byte 1\n push-word 200\n push-byte 150\n walk-to-point\n"
            "push-byte 2\n push-byte 1\n push-byte 0\n walk-to-object\n"
            "jump done\n turn:\n push-byte 2\n push-byte 1\n turn-actor-to\n done:");
  w.Put(1, 100, 100);
  w.Put(2, 400, 150);
  w.A(1).scale_x = 255;
  w.fixture->G(100) = 1;
  w.fixture->Start(1);
  w.Run(1);
  EXPECT_EQ((zorbo::BoxPoint{w.A(1).x, w.A(1).y}), (zorbo::BoxPoint{200, 150}));
  // Actor 2 makes for actor 1 where it stood when the walk began, stopping on its own side at one
  // and a half times 24 pixels.
  w.Run(2);
  EXPECT_EQ((zorbo::BoxPoint{w.A(2).x, w.A(2).y}), (zorbo::BoxPoint{136, 100}));
  EXPECT_EQ(w.A(2).facing, kLeft);

  w.fixture->G(100) = 0;
  w.fixture->Start(1);  // 1 is an object number while the game's highest actor number is below it
  EXPECT_EQ(w.A(2).walk_state, 0);
  w.fixture->G(10) = 29;
  w.fixture->Start(1);  // actor 2 turns to actor 1, which stands to its right
  EXPECT_EQ(w.A(2).walk_state, zorbo::kWalkTurning);
  EXPECT_EQ(w.A(2).target_facing, kRight);
}

TEST(Walking, ActorInBoxAsksTheBoxesGeometry) {
  // G100 = whether actor 1 stands in box G101.
  Walking w(kStairs, "push-byte 1\n push-var G101\n actor-in-box\n write-var G100");
  w.Put(1, 40, 100);  // on the edge that boxes 1 and 2 share
  struct Case {
    int32_t box;
    int32_t in;
  };
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 0}, Case{0, 0}}) {
    w.fixture->G(101) = c.box;
    w.fixture->Start(1);
    EXPECT_EQ(w.fixture->G(100), c.in) << "box " << c.box;
  }
  w.fixture->G(101) = 9;
  EXPECT_EQ(FatalMessage([&] { w.fixture->Start(1); }), "illegal box 9 (min 0, max 5)");
}

}  // namespace
