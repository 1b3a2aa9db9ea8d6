// The redraw bookkeeping of actors.
//
// Choices where the behaviour is open:
// - An actor's extent in a strip holds the rows it drew, both inclusive, so an extent is empty
//   only when its bottom lies above its top: a cel one row high is restored like any other.
// - Extents are kept per screen strip. When the camera has scrolled since they were recorded,
//   they are moved along by the strips it scrolled before they are used, so that each still
//   describes the room strip it was recorded for.
// - Actors use bits 1 to 29 of the strip usage table; bit 0 is no actor's. Bit 15 is also the
//   background's strip redraw mark: where it is set, the passes see actor 15 drawn there.
#include "zorbo/actors/actor_redraw.h"

#include <algorithm>
#include <bit>

#include "zorbo/actors/actors.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"

namespace zorbo {
namespace {

constexpr uint32_t kActorBits = 0x3FFFFFFE;       // bits 1 to 29
constexpr uint32_t kRedrawnBits = 0xC0000000;     // bits 30 and 31: an object or erased text
constexpr int32_t kLastRow = 479;

int32_t FloorDiv8(int32_t value) { return value >= 0 ? value / kStripWidth : -((-value + kStripWidth - 1) / kStripWidth); }

// The room strip of screen strip s, or -1 outside the strip usage table.
int32_t RoomStrip(const Engine& engine, int32_t screen_strip) {
  const int32_t strip = engine.screens.first_visible_strip + screen_strip;
  return strip >= 0 && strip < kRoomStripLimit ? strip : -1;
}

Actor& ActorRecord(Engine& engine, int32_t number) { return engine.actors.actors[static_cast<size_t>(number)]; }

bool ExtentsOverlap(const Actor& a, const Actor& b, size_t strip) {
  return a.strip_bottom[strip] >= b.strip_top[strip] && b.strip_bottom[strip] >= a.strip_top[strip];
}

bool AnyFlag(const Actor& actor) { return actor.needs_redraw != 0 || actor.needs_restore != 0; }

void SetBothFlags(Actor& actor) {
  actor.needs_redraw = 1;
  actor.needs_restore = 1;
}

// Moves every actor's extents along with a camera that scrolled by delta strips.
void FollowCamera(Engine& engine) {
  ActorState& state = engine.actors;
  const int32_t delta = engine.screens.first_visible_strip - state.extents_first_strip;
  state.extents_first_strip = engine.screens.first_visible_strip;
  if (delta == 0) return;
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    Actor& actor = ActorRecord(engine, number);
    std::array<int32_t, kActorStrips> top = FilledArray<kActorStrips>(kNoExtentTop);
    std::array<int32_t, kActorStrips> bottom{};
    for (int32_t s = 0; s < kActorStrips; ++s) {
      const int64_t from = int64_t{s} + delta;
      if (from < 0 || from >= kActorStrips) continue;
      top[static_cast<size_t>(s)] = actor.strip_top[static_cast<size_t>(from)];
      bottom[static_cast<size_t>(s)] = actor.strip_bottom[static_cast<size_t>(from)];
    }
    actor.strip_top = top;
    actor.strip_bottom = bottom;
  }
}

// One propagation pass over the visible strips; true when an actor got its flags.
bool PropagateOnce(Engine& engine) {
  bool changed = false;
  for (int32_t s = 0; s < kScreenStrips; ++s) {
    const int32_t strip = RoomStrip(engine, s);
    if (strip < 0) continue;
    const uint32_t entry = engine.screens.strip_usage[static_cast<size_t>(strip)];
    if ((entry & kActorBits) == 0) continue;
    for (int32_t j = kFirstActor; j <= kLastActor; ++j) {
      Actor& actor = ActorRecord(engine, j);
      const uint32_t bit = 1u << j;
      if ((actor.needs_redraw && actor.needs_restore) || (entry & bit) == 0 || entry == bit) continue;
      if ((entry & kRedrawnBits) != 0) {
        SetBothFlags(actor);
        changed = true;
        continue;
      }
      for (int32_t k = kFirstActor; k <= kLastActor; ++k) {
        if (k == j || (entry & (1u << k)) == 0) continue;
        const Actor& other = ActorRecord(engine, k);
        if (!ExtentsOverlap(other, actor, static_cast<size_t>(s)) || !(AnyFlag(actor) || AnyFlag(other))) continue;
        SetBothFlags(actor);
        changed = true;
        break;
      }
    }
  }
  return changed;
}

}  // namespace

void RecordActorExtent(Engine& engine, int32_t number, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Actor& actor = ActorRecord(engine, number);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, kLastRow);
  const int32_t first = std::max(FloorDiv8(x1), 0);
  const int32_t last = std::min(FloorDiv8(x2), kActorStrips - 1);
  if (y1 > y2) return;
  for (int32_t s = first; s <= last; ++s) {
    auto& top = actor.strip_top[static_cast<size_t>(s)];
    auto& bottom = actor.strip_bottom[static_cast<size_t>(s)];
    top = std::min(top, y1);
    bottom = std::max(bottom, y2);
  }
}

void ResetActorExtents(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  actor.strip_top.fill(kNoExtentTop);
  actor.strip_bottom.fill(0);
}

void PropagateActorRedraw(Engine& engine) {
  FollowCamera(engine);
  while (PropagateOnce(engine)) {
  }
}

void RestoreActorBackgrounds(Engine& engine) {
  FollowCamera(engine);
  ScreenState& screens = engine.screens;
  const int32_t height = screens.screens[kMainScreen].height;
  for (int32_t s = 0; s < kScreenStrips; ++s) {
    const int32_t strip = RoomStrip(engine, s);
    if (strip < 0) continue;
    uint32_t& entry = screens.strip_usage[static_cast<size_t>(strip)];
    entry &= ~kRedrawnBits;
    for (uint32_t bits = entry & kActorBits; bits != 0; bits &= bits - 1) {
      const int32_t number = std::countr_zero(bits);
      const Actor& actor = ActorRecord(engine, number);
      if (!actor.needs_restore) continue;
      entry &= ~(1u << number);
      const int32_t top = actor.strip_top[static_cast<size_t>(s)];
      const int32_t bottom = std::min(actor.strip_bottom[static_cast<size_t>(s)], height - 1);
      if (bottom >= top) RestoreScreenStrip(screens, s, top, bottom);
    }
  }
  for (Actor& actor : engine.actors.actors) actor.needs_restore = 0;
}

void MarkOverlappingActors(Engine& engine) {
  for (int32_t s = 0; s < kScreenStrips; ++s) {
    const int32_t strip = RoomStrip(engine, s);
    if (strip < 0) continue;
    const uint32_t entry = engine.screens.strip_usage[static_cast<size_t>(strip)];
    if ((entry & kActorBits) == 0) continue;
    for (uint32_t bits = entry & kActorBits; bits != 0; bits &= bits - 1) {
      const int32_t number = std::countr_zero(bits);
      if ((entry & ~(1u << number)) != 0) ActorRecord(engine, number).needs_redraw = 1;
    }
  }
}

}  // namespace zorbo
