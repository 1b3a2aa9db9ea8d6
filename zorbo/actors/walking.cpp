// Walking actors.
//
// A walk is a small state machine in the actor's walk state: bit 1 asks for a route to be
// planned, bit 2 means a leg is under way, bit 4 that the actor is turning, bit 8 that the leg
// under way is the last. Planning takes the next box from the box matrix and the gate into it;
// each frame one step moves the actor along the leg; at the end of a leg into a gate the next box
// becomes the walk box and planning follows at once; at the end of the last leg the actor stands
// and, when the walk asked for a direction, turns to it one quarter a frame.
//
// Choices where the behaviour is open:
// - A target whose box the walk box's routes never reach (the matrix leads nowhere or round in
//   circles) is replaced when the walk starts by the point nearest to it that the routes reach,
//   so the actor walks as close as it can and stops there. Planning repeats at most once per box
//   in one frame, so damaged matrices cannot hold the frame.
// - Steps at scale 0 (an actor drawn nowhere) end their leg at once (see walk_motion.h).
#include "zorbo/actors/walking.h"

#include <algorithm>

#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/actors/walk_motion.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr int32_t kReverseLeftRightClass = 30;
constexpr int32_t kReverseFrontBackClass = 29;
constexpr int32_t kBoxOpenerClass = 31;

uint8_t Byte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

bool InCurrentRoom(const Engine& engine, const Actor& actor) {
  return engine.room.number != 0 && actor.room == engine.room.number;
}

BoxPoint PositionOf(const Actor& actor) { return {actor.x, actor.y}; }

// The actor stands in a new walk box: its z-plane and scale follow the box.
void EnterWalkBox(Engine& engine, int32_t number, Actor& actor, int32_t box) {
  actor.walk_box = Byte(box);
  actor.box_zplane = Byte(GetBoxZPlane(engine, box));
  UpdateActorScale(engine, number);
}

// One step along the leg: the walk animation follows the facing, the walk box follows the
// position. True when the leg has ended.
bool TakeStep(Engine& engine, int32_t number, Actor& actor) {
  actor.needs_redraw = 1;
  actor.needs_restore = 1;
  WalkRecord& walk = actor.walk;
  actor.target_facing = Byte(TravelFacing(walk.step_x, walk.step_y));
  const int32_t facing = ActorDesiredFacing(engine, number, true);
  if ((actor.walk_state & kWalkLegUnderWay) == 0 || actor.facing != facing) {
    if (actor.current_animation != actor.walk_animation || actor.facing != facing) {
      StartAnimation(engine, number, actor.walk_animation, facing);
    }
    actor.walk_state |= kWalkLegUnderWay;
  }
  if (walk.next_box != actor.walk_box && CurrentWalkBoxes(engine).Contains(walk.next_box, PositionOf(actor))) {
    EnterWalkBox(engine, number, actor, walk.next_box);
  }
  LegMotion leg{{walk.leg_start_x, walk.leg_start_y}, {walk.leg_end_x, walk.leg_end_y},
                walk.step_x, walk.step_y, walk.fraction_x, walk.fraction_y};
  if (LegEnded(leg, PositionOf(actor))) {
    actor.walk_state &= static_cast<uint8_t>(~kWalkLegUnderWay);
    return true;
  }
  const BoxPoint at = StepAlongLeg(leg, PositionOf(actor), actor.scale_x);
  actor.x = at.x;
  actor.y = at.y;
  walk.fraction_x = leg.fraction_x;
  walk.fraction_y = leg.fraction_y;
  if (at != leg.end) return false;
  actor.walk_state &= static_cast<uint8_t>(~kWalkLegUnderWay);
  return true;
}

// Starts a leg towards the point and takes its first step; false when the actor stands there
// already (which the caller takes as arrival).
bool StartLeg(Engine& engine, int32_t number, Actor& actor, BoxPoint to) {
  if (PositionOf(actor) == to) return false;
  const LegSteps steps = ComputeLegSteps(PositionOf(actor), to, actor.walk_speed_x, actor.walk_speed_y);
  WalkRecord& walk = actor.walk;
  walk.leg_start_x = actor.x;
  walk.leg_start_y = actor.y;
  walk.leg_end_x = to.x;
  walk.leg_end_y = to.y;
  walk.step_x = steps.x;
  walk.step_y = steps.y;
  walk.fraction_x = 0;
  walk.fraction_y = 0;
  TakeStep(engine, number, actor);
  return true;
}

void StartLastLeg(Engine& engine, int32_t number, Actor& actor) {
  actor.walk_state |= kWalkLastLeg;
  StartLeg(engine, number, actor, {actor.walk.destination_x, actor.walk.destination_y});
}

void PlanRoute(Engine& engine, int32_t number, Actor& actor) {
  WalkRecord& walk = actor.walk;
  const int32_t boxes = std::max(BoxCount(engine), 1);
  for (int32_t gates = 0; gates <= boxes; ++gates) {
    actor.walk_state &= static_cast<uint8_t>(~kWalkPlanRoute);
    if (actor.walk_box == 0) {
      actor.walk_box = walk.destination_box;
      walk.next_box = walk.destination_box;
      StartLastLeg(engine, number, actor);
      return;
    }
    if (actor.walk_box == walk.destination_box) {
      StartLastLeg(engine, number, actor);
      return;
    }
    const WalkBoxes map = CurrentWalkBoxes(engine);
    const int32_t next = map.NextBox(actor.walk_box, walk.destination_box);
    if (next == 0) {
      walk.destination_box = actor.walk_box;
      actor.walk_state |= kWalkLastLeg;
      return;
    }
    walk.next_box = Byte(next);
    const PathStep step = ComputePathStep(map.Corners(actor.walk_box), map.Corners(next),
                                          next == walk.destination_box, PositionOf(actor),
                                          {walk.destination_x, walk.destination_y});
    if (step.straight) {
      StartLastLeg(engine, number, actor);
      return;
    }
    if (StartLeg(engine, number, actor, step.gate)) return;
    EnterWalkBox(engine, number, actor, next);
  }
  // A matrix that keeps sending the walk through gates it already stands on: it ends here.
  walk.destination_box = actor.walk_box;
  actor.walk_state |= kWalkLastLeg;
}

// The last leg has ended: the actor stands, then turns when the walk asked for a direction.
void FinishWalk(Engine& engine, int32_t number, Actor& actor) {
  const WalkRecord& walk = actor.walk;
  actor.walk_state = 0;
  if (walk.destination_box != 0) {
    actor.walk_box = walk.destination_box;
    actor.box_zplane = Byte(GetBoxZPlane(engine, walk.destination_box));
  }
  StartAnimation(engine, number, actor.stand_animation, actor.facing);
  if (walk.destination_direction != kNoDirection && walk.destination_direction != actor.target_facing &&
      actor.ignore_turns == 0) {
    actor.target_facing = walk.destination_direction;
    actor.walk_state = kWalkTurning;
  }
}

void Turn(Engine& engine, int32_t number, Actor& actor) {
  if (actor.ignore_turns == 0) {
    const int32_t facing = ActorDesiredFacing(engine, number, false);
    if (facing != actor.facing) {
      StartAnimation(engine, number, kAnimationChangeDirection, facing);
      return;
    }
  }
  actor.walk_state = 0;
}

}  // namespace

int32_t ActorDesiredFacing(Engine& engine, int32_t number, bool walking) {
  const Actor& actor = ActorAt(engine, number);
  if (actor.ignore_turns != 0) return actor.facing;
  FacingInputs in;
  in.facing = actor.facing;
  in.target = actor.target_facing;
  in.box_flags = actor.ignore_boxes != 0 ? 0 : GetBoxFlags(engine, actor.walk_box);
  in.reverse_left_right = ActorHasClass(engine, number, kReverseLeftRightClass);
  in.reverse_front_back = ActorHasClass(engine, number, kReverseFrontBackClass);
  in.step_x = actor.walk.step_x;
  in.step_y = actor.walk.step_y;
  return DesiredFacing(in, walking);
}

void StartWalk(Engine& engine, int32_t number, int32_t x, int32_t y, int32_t direction) {
  Actor& actor = ActorAt(engine, number, "Illegal StartWalk actor %d");
  const bool opens_boxes = ActorHasClass(engine, number, kBoxOpenerClass);
  // The range is checked before the target is adjusted; an actor that ignores boxes keeps it.
  BoxPlacement target{x, y, 0};
  if (actor.ignore_boxes == 0) target = AdjustPointToBoxes(engine, x, y, opens_boxes);
  if (!InCurrentRoom(engine, actor)) {
    actor.x = target.x;
    actor.y = target.y;
    if (direction != kNoDirection && actor.ignore_turns == 0) actor.facing = Byte(direction);
    return;
  }
  if (actor.ignore_boxes != 0) {
    actor.walk_box = 0;
  } else {
    const WalkBoxes map = CurrentWalkBoxes(engine);
    if (map.Contains(actor.walk.destination_box, {target.x, target.y})) target.box = actor.walk.destination_box;
    if (actor.walk_box != 0 && target.box != 0 && !map.RouteReaches(actor.walk_box, target.box)) {
      target = map.NearestReachable(actor.walk_box, {target.x, target.y}, opens_boxes);
    }
  }
  WalkRecord& walk = actor.walk;
  if (actor.walk_state != 0 && walk.destination_x == target.x && walk.destination_y == target.y &&
      walk.destination_direction == Byte(direction)) {
    return;
  }
  if (actor.x != target.x || actor.y != target.y) {
    walk.destination_x = target.x;
    walk.destination_y = target.y;
    walk.destination_box = Byte(target.box);
    walk.destination_direction = Byte(direction);
    actor.walk_state = static_cast<uint8_t>((actor.walk_state & kWalkLegUnderWay) | kWalkPlanRoute);
    walk.next_box = actor.walk_box;
  } else if (direction != kNoDirection && direction != actor.facing && actor.ignore_turns == 0) {
    actor.target_facing = Byte(direction);
    actor.walk_state = kWalkTurning;
  }
}

void TurnActor(Engine& engine, int32_t number, int32_t direction) {
  Actor& actor = ActorAt(engine, number);
  if (actor.ignore_turns != 0) return;
  actor.walk_state = kWalkTurning;
  actor.target_facing = Byte(direction);
}

void WalkActor(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if (actor.walk_state == 0) return;
  if ((actor.walk_state & kWalkPlanRoute) != 0) {
    PlanRoute(engine, number, actor);
    return;
  }
  if ((actor.walk_state & kWalkLegUnderWay) != 0 && !TakeStep(engine, number, actor)) return;
  if ((actor.walk_state & kWalkLastLeg) != 0) {
    FinishWalk(engine, number, actor);
    return;
  }
  if ((actor.walk_state & kWalkTurning) != 0) {
    Turn(engine, number, actor);
    return;
  }
  // A leg into a gate has ended: the actor goes on from the next box.
  EnterWalkBox(engine, number, actor, actor.walk.next_box);
  actor.walk_state = static_cast<uint8_t>((actor.walk_state & kWalkLegUnderWay) | kWalkPlanRoute);
  PlanRoute(engine, number, actor);
}

void WalkActors(Engine& engine) {
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    if (InCurrentRoom(engine, actor)) WalkActor(engine, number);
  }
}

void RestartWalkLeg(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if ((actor.walk_state & kWalkLegUnderWay) == 0) return;
  StartLeg(engine, number, actor, {actor.walk.leg_end_x, actor.walk.leg_end_y});
}

}  // namespace zorbo
