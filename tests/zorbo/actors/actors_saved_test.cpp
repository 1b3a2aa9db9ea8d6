// The actors' share of a saved game: an actor saved while it walks and has a spoken line comes back
// whole and walks on as it did after the save; what a game can give an actor is taken, and what no
// game could is refused without changing anything.
#include "zorbo/actors/actors_saved.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "tests/zorbo/actors/actor_fixture.h"
#include "tools/walk_box_writer.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/walking.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/store/saved_games.h"

namespace {

using Bytes = std::vector<uint8_t>;

rktool::WalkBoxSpec Box(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  rktool::WalkBoxSpec box;
  box.corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  box.scale = 255;
  return box;
}

// Three boxes climbing to the right; costume 1 walks in every direction with three cels on a loop.
std::unique_ptr<actor_test::ActorFixture> Game() {
  const std::vector<rktool::WalkBoxSpec> boxes = {Box(0, 100, 40, 140), Box(40, 80, 80, 120), Box(80, 60, 120, 100)};
  std::map<int32_t, rktool::CueLayer> cues = {{1 * 4 + 2, {2, 0, 0}}};
  for (int32_t direction = 0; direction < 4; ++direction) cues[2 * 4 + direction] = {2, 0, 2};
  for (int32_t direction = 0; direction < 4; ++direction) cues[3 * 4 + direction] = {3, 1, 0};
  actor_test::ActorGame game;
  game.rooms = {room_test::RoomSpec{.number = 1,
                                    .boxes = rktool::BuildBoxData(boxes),
                                    .box_matrix = rktool::BuildBoxMatrix(rktool::ComputeBoxMatrix(boxes))},
                room_test::RoomSpec{.number = 2}};
  game.costumes = {{1, rktool::BuildCostume(actor_test::ProgramCostume({0x01, 0x02, 0x03}, cues))}};
  auto f = std::make_unique<actor_test::ActorFixture>(game);
  f->G(zorbo::kHighestActorNumber) = 29;
  zorbo::ResetVerbs(f->engine());  // a save holds the verb table too
  zorbo::EnterRoom(f->engine(), 1);
  f->engine().palette.room_shown = true;  // as the frame's fade leaves it, and every restore
  return f;
}

// Actor 1 halfway up the boxes, with a spoken line; actor 2 waits in room 2.
void Play(actor_test::ActorFixture& f) {
  zorbo::Engine& e = f.engine();
  e.actors.default_clip = {5, 6, 600, 400};
  zorbo::PutActor(e, 1, 10, 130, 1);
  zorbo::SetCostume(e, 1, 1);
  zorbo::SetActorTalkLine(e, 1, 2, "Up we go");
  zorbo::PutActor(e, 2, 50, 60, 2);
  e.actors.selected_actor = 2;
  zorbo::StartWalk(e, 1, 110, 65, zorbo::kBack);
  for (int i = 0; i < 6; ++i) {
    zorbo::WalkActors(e);
    f.Frame();
  }
}

// Where actor 1 is and what it shows, frame after frame.
using Trail = std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>>;
Trail PlayOn(actor_test::ActorFixture& f, int frames) {
  Trail trail;
  for (int i = 0; i < frames; ++i) {
    zorbo::WalkActors(f.engine());
    f.Frame();
    const zorbo::Actor& a = f.A(1);
    trail.emplace_back(a.x, a.y, a.facing, a.walk_state, a.walk_box, a.animation.current[0]);
  }
  return trail;
}

size_t AreaOffset(const zorbo::Engine& e, zorbo::ImageArea area) {
  size_t offset = 16;
  for (const zorbo::ImageAreaInfo& info : zorbo::kImageAreas) {
    if (info.area == area) return offset;
    offset += zorbo::ImageAreaSize(e, info);
  }
  return offset;
}

TEST(ActorsSaved, AWalkingActorComesBackAndWalksOnAlike) {
  const auto f = Game();
  zorbo::Engine& e = f->engine();
  Play(*f);
  ASSERT_NE(f->A(1).walk_state, 0);
  const Bytes saved = zorbo::BuildSaveFile(e);
  const Trail after_save = PlayOn(*f, 40);
  ASSERT_EQ(f->A(1).walk_state, 0) << "the walk ends meanwhile";

  zorbo::SetActorTalkLine(e, 1, 2, "Down again");
  zorbo::PutActor(e, 2, 0, 0, 0);
  e.actors.default_clip = zorbo::kScreenClip;
  e.actors.selected_actor = 1;
  zorbo::SetActorDrawingFrozen(e, true);
  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved));
  EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved) << "the actors are saved again as they were";
  EXPECT_EQ(zorbo::FindSpokenLine(e, f->A(1).talk_lines[2])->text.data(), std::string("Up we go"));
  EXPECT_EQ(e.actors.selected_actor, 2);
  EXPECT_EQ(f->A(2).room, 2);
  EXPECT_FALSE(e.actors.drawing_frozen);
  EXPECT_EQ(PlayOn(*f, 40), after_save) << "the walk goes on as it did after the save";
}

void PutAt(Bytes& bytes, size_t at, int32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST(ActorsSaved, WhatAGameCanGiveAnActorIsTakenWhatNoneCanIsRefused) {
  const auto f = Game();
  zorbo::Engine& e = f->engine();
  Play(*f);
  // A box of scale 0 shrinks its actors to nothing, and an aux frame by the screen's edge erases
  // partly off it.
  f->A(1).scale_x = f->A(1).scale_y = 0;
  f->A(1).aux_erase_pending = 1;
  f->A(1).aux_erase = {-20, 470, 10, 500};
  zorbo::SetActorDrawingFrozen(e, true);
  const Bytes saved = zorbo::BuildSaveFile(e);
  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved));
  EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved);
  EXPECT_TRUE(e.actors.drawing_frozen);

  const size_t actor1 = AreaOffset(e, zorbo::ImageArea::Actors) + 1660;
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    size_t width = 4;
  };
  const Case cases[] = {
      {"talking 2", actor1 + 1060, 2},
      {"drawn rows above the screen", actor1 + 76, -1},
      {"a visible actor in another room", actor1 + 1172, 2},
      {"a walk state past its bits", actor1 + 1197, 16, 1},
      {"a talk charset that cannot be chosen", actor1 + 1200, 11, 1},
      {"a costume position past 16-bit offsets", actor1 + 1208 + 24, 0x20000},
      {"a negative frame table offset", actor1 + 1208 + 24 + 4 * 64, -1},
      {"a walk's end direction past 3", actor1 + 1616 + 9, 4, 1},
      {"a walk fraction past 16 bits", actor1 + 1616 + 36, 0x10000},
      {"drawing frozen 2", AreaOffset(e, zorbo::ImageArea::ActorsFrozen), 2, 1},
  };
  for (const Case& c : cases) {
    Bytes damaged = saved;
    PutAt(damaged, c.at, c.value, c.width);
    EXPECT_FALSE(zorbo::RestoreFromBytes(e, damaged)) << c.what;
    EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved) << c.what << ": the game is left as it was";
  }
}

}  // namespace
