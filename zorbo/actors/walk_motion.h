// The arithmetic of walking, apart from the actor table: which way an actor faces while it turns
// and walks (the direction table, the boxes' facing rules and reversals), the steps of a leg at
// the actor's walk speed, and one step along a leg at the actor's scale.
//
// Positions on a leg are 16.16 fixed point and computed in 64 bits; a step is shifted
// arithmetically, so that walking left or up moves exactly as far as walking right or down.
#pragma once

#include <cstdint>

#include "zorbo/actors/box_geometry.h"

namespace zorbo {

// The next facing when turning from facing towards target: one quarter turn at a time, through
// the front or back (left to right turns by the front, front to back by the right).
int32_t NextFacingToward(int32_t facing, int32_t target);

// The facing that a walk's steps point in: front or back when the walk goes more than a third as
// far up or down as across, else left or right.
int32_t TravelFacing(int32_t step_x, int32_t step_y);

// What the facing of an actor depends on: its facing and the facing it turns or walks towards,
// the flags of its walk box (0 for an actor that ignores boxes), whether its object has classes
// 30 (reverse left and right) and 29 (reverse front and back), and its leg's steps.
struct FacingInputs {
  int32_t facing = 0;
  int32_t target = 0;
  int32_t box_flags = 0;
  bool reverse_left_right = false;
  bool reverse_front_back = false;
  int32_t step_x = 0;
  int32_t step_y = 0;
};

// The facing the actor takes next. The box's direction rule (flags bits 0-2) wins over the turn:
// 1 faces the way the walk goes across (left or right; when standing, right only when turning
// right), 2 up or down likewise, 3 to 6 always left, right, back and front.
int32_t DesiredFacing(const FacingInputs& inputs, bool walking);

// The steps (16.16) of a leg from `from` to `to` at walk speed (speed_x, speed_y): the larger
// of the two axes moves at its full speed, the other in proportion. Speeds are taken within
// -32767 to 32767, so that a step always fits its 32-bit field.
struct LegSteps {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const LegSteps&) const = default;
};
LegSteps ComputeLegSteps(BoxPoint from, BoxPoint to, int32_t speed_x, int32_t speed_y);

// A leg under way: where it started and ends, its steps and the fractions of the position.
struct LegMotion {
  BoxPoint start;
  BoxPoint end;
  int32_t step_x = 0;
  int32_t step_y = 0;
  int32_t fraction_x = 0;
  int32_t fraction_y = 0;
};

// Whether the position has come as far as the leg end on both axes.
bool LegEnded(const LegMotion& leg, BoxPoint position);

// One step along the leg at scale (255 is full size): the new position, which never overshoots
// the leg end, and the new fractions in the leg. A scale of 0 draws the actor nowhere; a step at
// scale 0 reaches the leg end at once, so that such a walk still ends (and in a few frames, not
// after thousands of invisible sub-pixel steps).
BoxPoint StepAlongLeg(LegMotion& leg, BoxPoint position, int32_t scale);

}  // namespace zorbo
