// The arithmetic of walking: turning, the facing rules of boxes and classes, the steps of a leg
// and stepping along it at a scale.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "zorbo/actors/walk_motion.h"

namespace {

using zorbo::BoxPoint;
using zorbo::FacingInputs;
using zorbo::LegMotion;

constexpr int32_t kLeft = 0, kRight = 1, kFront = 2, kBack = 3;

// The facings a turn passes through, one quarter turn per frame, until it arrives.
std::vector<int32_t> TurnPath(int32_t from, int32_t to) {
  std::vector<int32_t> path;
  for (int32_t facing = from; facing != to && path.size() < 8;) {
    facing = zorbo::NextFacingToward(facing, to);
    path.push_back(facing);
  }
  return path;
}

TEST(WalkMotion, TurnsAQuarterAtATime) {
  EXPECT_EQ(TurnPath(kLeft, kRight), (std::vector<int32_t>{kFront, kRight}));
  EXPECT_EQ(TurnPath(kRight, kLeft), (std::vector<int32_t>{kFront, kLeft}));
  EXPECT_EQ(TurnPath(kFront, kBack), (std::vector<int32_t>{kRight, kBack}));
  EXPECT_EQ(TurnPath(kBack, kFront), (std::vector<int32_t>{kLeft, kFront}));
  EXPECT_EQ(TurnPath(kLeft, kBack), (std::vector<int32_t>{kBack}));
  EXPECT_EQ(TurnPath(kFront, kFront), (std::vector<int32_t>{}));
}

TEST(WalkMotion, FacingAfterEachDirectionOfTravel) {
  struct Case {
    int32_t step_x, step_y, facing;
  };
  // Up or down wins only when it is more than a third of the way across.
  const Case cases[] = {
      {65536, 0, kRight},      {-65536, 0, kLeft},     {0, 65536, kFront},     {0, -65536, kBack},
      {3 * 65536, 65536, kRight}, {3 * 65536, 65537, kFront}, {-3 * 65536, -65537, kBack},
      {-3 * 65536, 65536, kLeft},
  };
  for (const Case& c : cases) {
    const int32_t target = zorbo::TravelFacing(c.step_x, c.step_y);
    EXPECT_EQ(target, c.facing) << c.step_x << "," << c.step_y;
    // In a box without rules a walk turns straight to its travel facing from any facing but the
    // opposite one, which goes through the front or the right.
    const FacingInputs in{.facing = target, .target = target, .step_x = c.step_x, .step_y = c.step_y};
    EXPECT_EQ(zorbo::DesiredFacing(in, true), target);
  }
}

TEST(WalkMotion, BoxRulesAndReversalsDecideTheFacing) {
  struct Case {
    const char* what;
    FacingInputs in;
    bool walking;
    int32_t facing;
  };
  const int32_t right = 65536, left = -65536, down = 65536, up = -65536;
  const Case cases[] = {
      {"rule 1, walking right", {.facing = kFront, .target = kFront, .box_flags = 1, .step_x = right, .step_y = down}, true, kRight},
      {"rule 1, walking left", {.facing = kRight, .target = kFront, .box_flags = 1, .step_x = left, .step_y = down}, true, kLeft},
      {"rule 1, walking straight down", {.facing = kRight, .target = kFront, .box_flags = 1, .step_y = down}, true, kLeft},
      {"rule 1, turning right", {.facing = kLeft, .target = kRight, .box_flags = 1}, false, kRight},
      {"rule 1, turning to the back", {.facing = kRight, .target = kBack, .box_flags = 1}, false, kLeft},
      {"rule 2, walking down", {.facing = kLeft, .target = kLeft, .box_flags = 2, .step_x = left, .step_y = down}, true, kFront},
      {"rule 2, walking up", {.facing = kLeft, .target = kLeft, .box_flags = 2, .step_x = left, .step_y = up}, true, kBack},
      {"rule 2, turning to the back", {.facing = kLeft, .target = kBack, .box_flags = 2}, false, kBack},
      {"rule 2, turning left", {.facing = kBack, .target = kLeft, .box_flags = 2}, false, kFront},
      {"rule 3", {.facing = kRight, .target = kRight, .box_flags = 3}, true, kLeft},
      {"rule 4", {.facing = kLeft, .target = kLeft, .box_flags = 4}, false, kRight},
      {"rule 5", {.facing = kFront, .target = kFront, .box_flags = 5}, true, kBack},
      {"rule 6", {.facing = kBack, .target = kBack, .box_flags = 6}, false, kFront},
      {"rule 7 turns freely", {.facing = kLeft, .target = kRight, .box_flags = 7}, false, kFront},
      {"reversed left and right by the box", {.facing = kRight, .target = kRight, .box_flags = 8}, true, kFront},
      {"reversed left and right by class 30", {.facing = kLeft, .target = kRight, .reverse_left_right = true}, true, kLeft},
      {"reversed front and back by the box", {.facing = kBack, .target = kFront, .box_flags = 16}, true, kBack},
      {"reversed front and back by class 29", {.facing = kBack, .target = kBack, .reverse_front_back = true}, true, kLeft},
      {"rule 1 reversed: walking right faces left", {.facing = kLeft, .target = kRight, .box_flags = 1 | 8, .step_x = right}, true, kLeft},
      {"rule 2 reversed: walking down faces the back", {.facing = kBack, .target = kFront, .box_flags = 2 | 16, .step_y = down}, true, kBack},
  };
  for (const Case& c : cases) EXPECT_EQ(zorbo::DesiredFacing(c.in, c.walking), c.facing) << c.what;
}

TEST(WalkMotion, LegStepsMoveTheLongerAxisAtFullSpeed) {
  struct Case {
    BoxPoint to;
    int32_t speed_x, speed_y;
    zorbo::LegSteps steps;
  };
  const Case cases[] = {
      {{100, 10}, 8, 2, {8 * 65536, 52428}},     // across wins: 8 across, 0.8 down
      {{-100, -10}, 8, 2, {-8 * 65536, -52428}}, // the same to the left and up
      {{10, 100}, 8, 2, {13107, 2 * 65536}},     // down wins: 2 down, 0.2 across
      {{0, -50}, 8, 2, {0, -2 * 65536}},         // straight up
      {{-30, 0}, 8, 2, {-8 * 65536, 0}},         // straight across
      {{40, 0}, 8, 0, {8 * 65536, 0}},           // an actor that cannot move up or down still walks across
      {{1, 0}, 8, 2, {8 * 65536, 0}},            // a short leg still gets the full step (stepping stops at its end)
      // Speeds are held within 16.16; the vertical way is a little longer here, so it sets the pace.
      {{INT32_MAX, INT32_MIN}, INT32_MAX, INT32_MAX, {2147418111, -32767 * 65536}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::ComputeLegSteps({0, 0}, c.to, c.speed_x, c.speed_y), c.steps) << c.to.x << "," << c.to.y;
  }
}

// Walks the leg from `from` to `to` to its end; the positions after each step.
std::vector<BoxPoint> WalkLeg(BoxPoint from, BoxPoint to, int32_t scale) {
  const zorbo::LegSteps steps = zorbo::ComputeLegSteps(from, to, 8, 2);
  LegMotion leg{from, to, steps.x, steps.y, 0, 0};
  std::vector<BoxPoint> positions;
  BoxPoint at = from;
  while (!zorbo::LegEnded(leg, at) && positions.size() < 10000) {
    at = zorbo::StepAlongLeg(leg, at, scale);
    positions.push_back(at);
  }
  return positions;
}

TEST(WalkMotion, StepsFollowTheScaleAndStopAtTheLegEnd) {
  const std::vector<BoxPoint> full = WalkLeg({0, 0}, {100, 10}, 255);
  ASSERT_GE(full.size(), 2u);
  EXPECT_EQ(full[0], (BoxPoint{7, 0}));   // 255 / 256 of 8 pixels
  EXPECT_EQ(full[1], (BoxPoint{15, 1}));  // the fractions carry over
  EXPECT_EQ(full.back(), (BoxPoint{100, 10}));
  EXPECT_EQ(full.size(), 13u);

  const std::vector<BoxPoint> half = WalkLeg({0, 0}, {100, 10}, 128);
  EXPECT_EQ(half[0], (BoxPoint{4, 0}));
  EXPECT_EQ(half.back(), (BoxPoint{100, 10}));
  EXPECT_EQ(half.size(), 26u);  // the way down, at 0.4 a step, takes one step more

  // Walking left and up takes as many steps as walking right and down, ending on the point.
  const std::vector<BoxPoint> back = WalkLeg({100, 10}, {0, 0}, 255);
  EXPECT_EQ(back.size(), full.size());
  EXPECT_EQ(back.back(), (BoxPoint{0, 0}));
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_LE(back[i].x, 100 - full[i].x + 1) << i;
    EXPECT_GE(back[i].x, 100 - full[i].x - 1) << i;
  }
}

TEST(WalkMotion, AStepAtScaleZeroEndsTheLeg) {
  const std::vector<BoxPoint> positions = WalkLeg({10, 10}, {300, 90}, 0);
  EXPECT_EQ(positions, (std::vector<BoxPoint>{{300, 90}}));
}

TEST(WalkMotion, ALegAtTheFarEndsOfTheCoordinatesStaysOnIt) {
  const std::vector<BoxPoint> positions = WalkLeg({INT32_MAX - 20, INT32_MIN + 5}, {INT32_MAX, INT32_MIN}, 255);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), (BoxPoint{INT32_MAX, INT32_MIN}));
  for (const BoxPoint& p : positions) EXPECT_GE(p.x, INT32_MAX - 20);
}

}  // namespace
