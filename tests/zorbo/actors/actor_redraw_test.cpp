// The redraw bookkeeping: after every frame the screen shows the room with the actors painted over
// it in their drawing order, however they move, overlap, scroll and leave; and the passes in
// detail: still actors are left alone, overlaps spread, objects redraw the actors in their strips.
#include <gtest/gtest.h>

#include <memory>

#include "tests/zorbo/actors/actor_fixture.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"

namespace {

using actor_test::ActorFixture;

constexpr int kWidth = 16;
constexpr int kHeight = 24;
constexpr int kRoomWidth = 1280;

// A costume that shows one solid cel of the colour, its feet at the actor's position; its
// animation 3 facing front runs that cel.
rktool::Bytes SolidCostume(uint8_t colour, int height = kHeight) {
  rktool::CelPixels pixels{kWidth, height, std::vector<uint8_t>(static_cast<size_t>(kWidth * height), 1)};
  rktool::CostumeSource costume = actor_test::ProgramCostume(
      {0x00}, {{1 * 4 + 2, {2, 0, 0}}, {3 * 4 + 2, {2, 0, 0}}},
      {{kWidth, height, -kWidth / 2, -height, 0, 0, rktool::EncodeColumnCel(pixels, 16)}});
  costume.palette = {0, colour};
  return rktool::BuildCostume(costume);
}

std::unique_ptr<ActorFixture> Scene() {
  actor_test::ActorGame game;
  game.rooms = {room_test::RoomSpec{.number = 1, .width = kRoomWidth}};
  // The scripts' way to freeze (kludge 24) and thaw (kludge 25) actor drawing.
  game.scripts = {{1, "push-byte 24\n push-byte 1\n kludge\n end-script\n"},
                  {2, "push-byte 25\n push-byte 1\n kludge\n end-script\n"}};
  game.costumes = {{1, SolidCostume(200)}, {2, SolidCostume(201)}, {3, SolidCostume(202, 1)}};
  auto f = std::make_unique<ActorFixture>(game);
  zorbo::EnterRoom(f->engine(), 1);
  return f;
}

void Dress(ActorFixture& f, int actor, int costume, int x, int y) {
  zorbo::SetCostume(f.engine(), actor, costume);
  zorbo::PutActor(f.engine(), actor, x, y, 1);
}

// Screen pixels that differ from the room with the visible actors painted in drawing order.
int Mismatches(ActorFixture& f) {
  const zorbo::Engine& engine = f.engine();
  const zorbo::VirtualScreen& screen = engine.screens.screens[zorbo::kMainScreen];
  const rktool::IndexedPicture room = room_test::RoomPicture(kRoomWidth, 480);
  const int left = engine.screens.first_visible_strip * 8;
  std::vector<uint8_t> expected(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) expected[static_cast<size_t>(y * 640 + x)] = room.pixels[static_cast<size_t>(y * kRoomWidth + left + x)];
  }
  for (const int32_t number : zorbo::ActorDrawingOrder(engine)) {
    const zorbo::Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    const int height = actor.costume == 3 ? 1 : kHeight;
    for (int y = actor.y - height; y < actor.y; ++y) {
      for (int x = actor.x - left - kWidth / 2; x < actor.x - left + kWidth / 2; ++x) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480) expected[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(199 + actor.costume);
      }
    }
  }
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      wrong += screen.front[static_cast<size_t>(screen.x_start + y * 640 + x)] != expected[static_cast<size_t>(y * 640 + x)];
    }
  }
  return wrong;
}

TEST(ActorRedraw, TheScreenAlwaysShowsTheRoomAndTheActorsInOrder) {
  const auto f = Scene();
  Dress(*f, 5, 1, 300, 200);
  Dress(*f, 2, 2, 200, 190);
  Dress(*f, 7, 3, 600, 100);
  f->Frame();
  ASSERT_EQ(Mismatches(*f), 0);
  // Actor 2 walks across actor 5, passing in front of it on the way, while a one-row actor moves
  // down; then the camera pans a few strips, one at a time, and jumps.
  for (int step = 0; step < 50; ++step) {
    SCOPED_TRACE(step);
    zorbo::PutActor(f->engine(), 2, 200 + 4 * step, 190 + step / 2, 1);
    zorbo::PutActor(f->engine(), 7, 600, 100 + step, 1);
    f->Frame();
    ASSERT_EQ(Mismatches(*f), 0);
  }
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    f->engine().camera.x += 8;
    zorbo::PutActor(f->engine(), 2, 250 + 9 * step, 230, 1);
    f->Frame();
    ASSERT_EQ(Mismatches(*f), 0);
  }
  f->engine().camera.x = 900;
  zorbo::PutActor(f->engine(), 2, 700, 230, 1);
  f->Frame();
  EXPECT_EQ(Mismatches(*f), 0);
  zorbo::PutActor(f->engine(), 2, 0, 0, 2);
  f->Frame();
  EXPECT_EQ(Mismatches(*f), 0) << "an actor that left is restored away";
}

TEST(ActorRedraw, StillActorsAreLeftAloneAndOverlapsSpread) {
  const auto f = Scene();
  zorbo::Engine& engine = f->engine();
  Dress(*f, 5, 1, 300, 200);
  Dress(*f, 9, 2, 100, 200);
  f->Frame();
  f->Frame();
  EXPECT_FALSE(f->A(5).needs_redraw || f->A(5).needs_restore) << "standing still alone";
  EXPECT_FALSE(f->A(9).needs_redraw || f->A(9).needs_restore);

  // A redraw of one actor spreads to another only where their extents meet in a shared strip;
  // extents that touch at one row meet.
  const auto strip = static_cast<size_t>(300 / 8);
  engine.screens.strip_usage[strip] |= 1u << 9;
  f->A(9).strip_top[strip] = 200;
  f->A(9).strip_bottom[strip] = 220;
  f->A(5).needs_redraw = 1;
  zorbo::PropagateActorRedraw(engine);
  EXPECT_FALSE(f->A(9).needs_redraw) << "actor 5 covers rows 176 to 199";
  f->A(9).strip_top[strip] = 199;
  zorbo::PropagateActorRedraw(engine);
  EXPECT_TRUE(f->A(9).needs_redraw && f->A(9).needs_restore);

  // An object drawn into a strip (bit 30) redraws every actor drawn there.
  f->A(5).needs_redraw = 0;
  f->A(5).needs_restore = 0;
  engine.screens.strip_usage[strip] = (1u << 5) | 0x40000000;
  zorbo::PropagateActorRedraw(engine);
  EXPECT_TRUE(f->A(5).needs_redraw && f->A(5).needs_restore);
  zorbo::RestoreActorBackgrounds(engine);
  EXPECT_EQ(engine.screens.strip_usage[strip], 0u) << "restored: bits 30, 31 and the actor's bit cleared";
}

TEST(ActorRedraw, FrozenDrawingDrawsNothingUntilThawed) {
  const auto f = Scene();
  Dress(*f, 5, 1, 300, 200);
  f->Start(1);
  f->Frame();
  EXPECT_NE(Mismatches(*f), 0);
  f->Start(2);
  f->Frame();
  EXPECT_EQ(Mismatches(*f), 0);
}

}  // namespace
