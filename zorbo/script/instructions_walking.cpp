// Instructions of walking: walking actors to points, objects and other actors, turning them to
// face something, and the walk boxes' flags and sets.
#include <array>
#include <optional>

#include "zorbo/actors/actors.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/actors/walking.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"

namespace zorbo::op {
namespace {

constexpr int32_t kLowestObjectTarget = 17;  // walk-to-object targets below this are actors

bool InCurrentRoom(const Engine& engine, const Actor& actor) {
  return engine.room.number != 0 && actor.room == engine.room.number;
}

// Game arithmetic wraps at 32 bits.
int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

}  // namespace

void WalkToPoint(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  StartWalk(engine, zorbo::Pop(engine), x, y, kNoDirection);
}

// Towards an actor the walk stops beside it, on the side the walker comes from, at the given
// distance or, for 0, at about one and a half times its scaled width.
void WalkToObject(Engine& engine) {
  int64_t distance = zorbo::Pop(engine);
  const int32_t target = zorbo::Pop(engine);
  const int32_t number = zorbo::Pop(engine);
  if (target < kLowestObjectTarget) {
    const Actor& walker = ActorAt(engine, number, "Illegal StartWalk actor %d");
    const Actor& other = ActorAt(engine, target);
    if (!InCurrentRoom(engine, walker) || !InCurrentRoom(engine, other)) return;
    if (distance == 0) {
      const int64_t width = int64_t{other.width} * other.scale_x;
      distance = width / 255 + width / 510;
    }
    const int64_t x = other.x < walker.x ? int64_t{other.x} + distance : int64_t{other.x} - distance;
    StartWalk(engine, number, Wrapped(x), other.y, kNoDirection);
    return;
  }
  if (!IsObjectInRoom(engine, target)) return;
  if (const std::optional<ObjectPosition> position = PositionOf(engine, target)) {
    StartWalk(engine, number, position->x, position->y, position->direction);
  }
}

void TurnActorTo(Engine& engine) {
  const int32_t target = zorbo::Pop(engine);
  const int32_t number = zorbo::Pop(engine);
  const Actor& actor = ActorAt(engine, number);
  const std::optional<ObjectPosition> position = PositionOf(engine, target);
  if (!position) return;
  TurnActor(engine, number, actor.x < position->x ? 1 : 0);
}

void BoxFlags(Engine& engine) {
  const int32_t flags = zorbo::Pop(engine);
  std::array<int32_t, 65> boxes{};
  const int32_t count = PopList(engine, boxes);
  for (int32_t i = 0; i < count; ++i) SetBoxFlags(engine, boxes[static_cast<size_t>(i)], flags);
}

void SelectBoxSet(Engine& engine) { zorbo::SelectBoxSet(engine, zorbo::Pop(engine)); }

// 1 when the actor's feet lie in the box; box 0, and any box of a room without box data, holds
// nobody. A box the room does not have is fatal, as for the other box instructions.
void ActorInBox(Engine& engine) {
  const int32_t box = zorbo::Pop(engine);
  const Actor& actor = ActorAt(engine, zorbo::Pop(engine));
  const WalkBoxes boxes = CurrentWalkBoxes(engine);
  Push(engine, boxes.Contains(box, BoxPoint{actor.x, actor.y}) ? 1 : 0);
}

}  // namespace zorbo::op
