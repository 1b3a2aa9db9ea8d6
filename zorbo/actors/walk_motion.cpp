// The arithmetic of walking: facing, leg steps and one step along a leg.
#include "zorbo/actors/walk_motion.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace zorbo {
namespace {

__extension__ typedef __int128 Wide;

constexpr int64_t kOne = 65536;       // 1.0 in 16.16 fixed point
constexpr int32_t kMaxSpeed = 32767;  // a step of this many pixels still fits 32 bits in 16.16

enum Facing : int32_t { kFaceLeft = 0, kFaceRight = 1, kFaceFront = 2, kFaceBack = 3 };

// Next facing when turning from facing f towards target t, entry f x 4 + t.
constexpr std::array<int32_t, 16> kDirectionTable = {
    kFaceLeft,  kFaceFront, kFaceFront, kFaceBack,  // from left
    kFaceFront, kFaceRight, kFaceFront, kFaceBack,  // from right
    kFaceLeft,  kFaceRight, kFaceFront, kFaceRight,  // from the front
    kFaceLeft,  kFaceRight, kFaceLeft,  kFaceBack,  // from the back
};

constexpr int32_t kReverseLeftRightFlag = 8;
constexpr int32_t kReverseFrontBackFlag = 16;
constexpr int32_t kDirectionRuleMask = 7;

int64_t Abs64(int64_t value) { return value < 0 ? -value : value; }

// A coordinate of the position after a step: never farther from the leg start than the leg end.
int32_t KeepWithinLeg(int64_t value, int32_t start, int32_t end) {
  if (Abs64(value - start) > Abs64(int64_t{end} - start)) return end;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Facings outside 0 to 3 come only from damaged data or odd scripts; they turn as their low two
// bits, which keeps every lookup inside the table.
int32_t NextFacingToward(int32_t facing, int32_t target) {
  return kDirectionTable[static_cast<size_t>((facing & 3) * 4 + (target & 3))];
}

int32_t TravelFacing(int32_t step_x, int32_t step_y) {
  if (3 * Abs64(step_y) > Abs64(step_x)) return step_y > 0 ? kFaceFront : kFaceBack;
  return step_x > 0 ? kFaceRight : kFaceLeft;
}

int32_t DesiredFacing(const FacingInputs& in, bool walking) {
  int32_t target = in.target;
  int32_t across = in.step_x > 0 ? 1 : 0;  // 1: the walk goes right
  int32_t down = in.step_y > 0 ? 1 : 0;    // 1: the walk goes towards the viewer
  if ((in.box_flags & kReverseLeftRightFlag) != 0 || in.reverse_left_right) {
    if (target == kFaceLeft || target == kFaceRight) target ^= 1;
    across = 1 - across;
  }
  if ((in.box_flags & kReverseFrontBackFlag) != 0 || in.reverse_front_back) {
    if (target == kFaceFront || target == kFaceBack) target ^= 1;
    down = 1 - down;
  }
  switch (in.box_flags & kDirectionRuleMask) {
    case 1:
      if (walking) return across;
      return target == kFaceRight ? kFaceRight : kFaceLeft;
    case 2:
      if (walking) return kFaceBack - down;
      return target == kFaceBack ? kFaceBack : kFaceFront;
    case 3: return kFaceLeft;
    case 4: return kFaceRight;
    case 5: return kFaceBack;
    case 6: return kFaceFront;
    // Rule 0 turns freely; rule 7 names no constraint and turns freely as well.
    default: return NextFacingToward(in.facing, target);
  }
}

// The axis with the longer way moves at its full speed. A leg straight across moves at the speed
// across (even for an actor whose speed up and down is 0, which would otherwise never arrive).
LegSteps ComputeLegSteps(BoxPoint from, BoxPoint to, int32_t speed_x, int32_t speed_y) {
  const Wide speed_across = std::clamp(speed_x, -kMaxSpeed, kMaxSpeed);
  const Wide speed_down = std::clamp(speed_y, -kMaxSpeed, kMaxSpeed);
  const Wide diff_x = Wide{to.x} - from.x;
  const Wide diff_y = Wide{to.y} - from.y;
  Wide sy = diff_y < 0 ? -speed_down * kOne : speed_down * kOne;
  Wide sx = 0;
  if (diff_y != 0) {
    sx = diff_x * sy / diff_y;
  } else {
    sx = diff_x < 0 ? -speed_across * kOne : speed_across * kOne;
    sy = 0;
  }
  const Wide whole_x = sx / kOne;
  if ((whole_x < 0 ? -whole_x : whole_x) > speed_across) {
    sx = diff_x < 0 ? -speed_across * kOne : speed_across * kOne;
    if (diff_x != 0) {
      sy = sx * diff_y / diff_x;
    } else {
      sy = sx * diff_y;
      sx = 0;
    }
  }
  return {static_cast<int32_t>(sx), static_cast<int32_t>(sy)};
}

bool LegEnded(const LegMotion& leg, BoxPoint position) {
  return Abs64(int64_t{position.x} - leg.start.x) >= Abs64(int64_t{leg.end.x} - leg.start.x) &&
         Abs64(int64_t{position.y} - leg.start.y) >= Abs64(int64_t{leg.end.y} - leg.start.y);
}

// Both axes move by the scale x: the walk speed is given for a full-size actor. The fraction is
// what the truncation toward zero left over, so that the sub-pixel part carries into the next step
// the same way on either side of 0.
BoxPoint StepAlongLeg(LegMotion& leg, BoxPoint position, int32_t scale) {
  if (scale == 0) {
    leg.fraction_x = 0;
    leg.fraction_y = 0;
    return leg.end;
  }
  const int64_t x = int64_t{position.x} * kOne + leg.fraction_x + int64_t{scale} * (leg.step_x >> 8);
  const int64_t y = int64_t{position.y} * kOne + leg.fraction_y + int64_t{scale} * (leg.step_y >> 8);
  leg.fraction_x = static_cast<int32_t>(x % kOne);
  leg.fraction_y = static_cast<int32_t>(y % kOne);
  return {KeepWithinLeg(x / kOne, leg.start.x, leg.end.x), KeepWithinLeg(y / kOne, leg.start.y, leg.end.y)};
}

}  // namespace zorbo
