// The actor table: initialising, placing, showing, hiding and dressing actors, variables, scale
// tables and scale, the spoken-line slots, the actor at a point and the drawing order; and the
// actor instructions run as byte code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/byte_writer.h"
#include "tests/support/fatal_message.h"
#include "tests/zorbo/actors/actor_fixture.h"
#include "tests/zorbo/text/text_fixture.h"
#include "tools/charset_writer.h"
#include "tools/object_writer.h"
#include "tools/walk_box_writer.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/text/charsets.h"
#include "zorbo/store/resource_table.h"

namespace {

using actor_test::ActorFixture;
using actor_test::ActorGame;
using test_support::FatalMessage;

// Costume 1 has cues for animations 1 (init) and 3 facing front, each on layer 0.
rktool::Bytes PlainCostume() {
  // Cue keys are animation * 4 + direction, so key 6 is animation 1 and key 14 is animation 3,
  // both in direction 2, the front. Both cues run from the three sequence bytes given here.
  rktool::CostumeSource costume =
      actor_test::ProgramCostume({0x01, 0x02, 0x03}, {{1 * 4 + 2, {2, 0, 0}}, {3 * 4 + 2, {2, 1, 1}}});
  return rktool::BuildCostume(costume);
}

// Rooms 1 and 2, costume 1, and script 1 running the code given.
std::unique_ptr<ActorFixture> Fixture(const std::string& code = "", std::vector<room_test::RoomSpec> rooms = {}) {
  // With no rooms given, the game has rooms 1 and 2. A test that passes its own rooms gets only
  // those.
  if (rooms.empty()) rooms = {room_test::RoomSpec{.number = 1}, room_test::RoomSpec{.number = 2}};
  // Designated initialisers must follow the order in which ActorGame declares its fields, so every
  // field is named in that order, including the empty ones.
  ActorGame game{.rooms = rooms, .scripts = {}, .costumes = {{1, PlainCostume()}}, .objects = {}, .charsets = {}};
  // Each script needs its end-script. With empty code there is no script 1 at all.
  if (!code.empty()) game.scripts[1] = code + "\n end-script\n";
  auto f = std::make_unique<ActorFixture>(game);
  // This variable is the upper bound every actor number check reports, which is why the fatal
  // messages below read "max 29".
  f->G(zorbo::kHighestActorNumber) = 29;
  // Room 1 is the current room from the start. Actors placed in room 1 are shown, and actors
  // placed elsewhere are hidden.
  zorbo::EnterRoom(f->engine(), 1);
  return f;
}

TEST(Actors, InitModesResetWhatTheySay) {
  const auto f = Fixture();
  zorbo::Engine& engine = f->engine();
  // Each case starts from the same state, with every field it checks set away from what InitActor
  // gives. A field that InitActor leaves alone therefore shows up as a mismatch.
  const auto dirty = [&] {
    zorbo::Actor& a = f->A(3);
    a.costume = 1;
    a.costume_hidden = 1;
    a.room = 2;
    a.x = 40;
    a.facing = 0;
    a.scale_x = 10;
    a.talk_colour = 3;
    a.walk_animation = 9;
    a.width = 1;
    a.variables[5] = 7;
    a.clip = {1, 2, 3, 4};
    // Actor 3's class bits sit at index 3 of the master object class list, so initialising the
    // actor clears that entry.
    engine.store.index.MasterObjectClassList[3] = 0xFF;
  };
  // The default clip is set before InitActor runs. Every mode copies it into the actor's own clip,
  // replacing {1, 2, 3, 4}.
  engine.actors.default_clip = {10, 20, 300, 400};
  struct Case {
    int mode;
    int costume, hidden, room, x;
  };
  // Mode 0 keeps the costume, its hidden flag, the room and x. Mode 2 keeps all of them but clears
  // the hidden flag. Mode 1 zeroes all four. Everything else checked below is reset the same way
  // in all three modes.
  for (const Case c : {Case{0, 1, 1, 2, 40}, Case{2, 1, 0, 2, 40}, Case{1, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.mode);
    dirty();
    zorbo::InitActor(engine, 3, c.mode);
    const zorbo::Actor& a = f->A(3);
    EXPECT_EQ(a.costume, c.costume);
    EXPECT_EQ(a.costume_hidden, c.hidden);
    EXPECT_EQ(a.room, c.room);
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(a.facing, zorbo::kFront) << "every mode faces front";
    EXPECT_EQ(a.scale_x, 255);
    EXPECT_EQ(a.talk_colour, 15);
    EXPECT_EQ(a.walk_animation, 2);
    EXPECT_EQ(a.width, 24);
    EXPECT_EQ(a.variables[5], 7) << "variables are the costume's business";
    EXPECT_EQ(a.clip, (zorbo::ClipRect{10, 20, 300, 400})) << "from the default clip rectangle";
    EXPECT_EQ(engine.store.index.MasterObjectClassList[3], 0u);
  }
  // Actor 0 lies below the lowest actor number, 1, so InitActor stops with a fatal message.
  EXPECT_EQ(FatalMessage([&] { zorbo::InitActor(engine, 0, 1); }), "Actor 0 out of range (min 1, max 29)");
}

TEST(Actors, PlacingShowsAndHidesAsActorsComeAndGo) {
  const auto f = Fixture();
  zorbo::Engine& engine = f->engine();
  // Actor 2 is the player, so placing it in the current room sets room.player_placed. That flag
  // was cleared just before, so the check sees PutActor set it.
  f->G(zorbo::kPlayerActor) = 2;
  zorbo::SetCostume(engine, 2, 1);
  // This line occupies spoken line slot 0, the slot that is checked again after the actor leaves.
  zorbo::SetActorTalkLine(engine, 2, 3, "Hello");

  engine.room.player_placed = false;
  zorbo::PutActor(engine, 2, 100, 200, 1);
  EXPECT_TRUE(f->A(2).visible);
  EXPECT_TRUE(engine.room.player_placed);
  // SetCostume left costume_changed set. Showing the actor starts animation 1 and clears the flag.
  EXPECT_EQ(f->A(2).current_animation, 1) << "a changed costume starts its init animation when shown";
  EXPECT_EQ(f->A(2).costume_changed, 0);
  // Actor 7 was never placed, yet it is flagged too. This shows the flags reach every actor, not
  // only the one placed.
  EXPECT_TRUE(f->A(7).needs_redraw && f->A(7).needs_restore) << "an actor coming in redraws every actor";

  // Room 2 is not the current room (room 1), so the actor is hidden and its talk lines are
  // released.
  zorbo::PutActor(engine, 2, 5, 6, 2);
  EXPECT_FALSE(f->A(2).visible) << "an actor leaving the room is hidden";
  EXPECT_EQ(f->A(2).talk_lines[3], -1) << "its talk lines are freed";
  EXPECT_FALSE(engine.actors.spoken_lines[0].in_use);

  // Actor 2 is put back in room 1 so that the room changes below have a visible actor to hide and
  // show again.
  zorbo::PutActor(engine, 2, 8, 9, 1);
  zorbo::EnterRoom(engine, 2);
  EXPECT_FALSE(f->A(2).visible) << "leaving a room hides its actors";
  zorbo::EnterRoom(engine, 1);
  EXPECT_TRUE(f->A(2).visible) << "entering a room shows the actors in it";
  // Actor 30 is one past the highest actor number set by the fixture.
  EXPECT_EQ(FatalMessage([&] { zorbo::PutActor(engine, 30, 0, 0, 1); }), "PutActor 30 out of range (min 1, max 29)");
}

TEST(Actors, CostumesVariablesAndPalette) {
  const auto f = Fixture();
  zorbo::Engine& engine = f->engine();
  zorbo::Actor& a = f->A(4);
  // All variables are filled with 9, so the checks below show which ones SetCostume clears: 15 is
  // cleared and 16 is kept.
  a.variables.fill(9);
  // Actor 4 is the talking actor, and the costume change resets that global to 0.
  f->G(zorbo::kTalkingActor) = 4;
  zorbo::SetCostume(engine, 4, 1);
  EXPECT_EQ(a.variables[15], 0);
  EXPECT_EQ(a.variables[16], 9) << "variable 16 survives a costume change";
  EXPECT_EQ(f->G(zorbo::kTalkingActor), 0);
  EXPECT_TRUE(a.costume_changed);

  // A costume of -1 hides the costume without changing its number. A costume of -2 below shows it
  // again.
  zorbo::SetCostume(engine, 4, -1);
  EXPECT_EQ(a.costume_hidden, 1);
  EXPECT_EQ(a.costume, 1);
  zorbo::SetCostume(engine, 4, -2);
  EXPECT_EQ(a.costume_hidden, 0);

  zorbo::SetActorPaletteEntry(engine, 4, 2, 77);  // costume palette {0, 1, 2, 3}: entry 2
  EXPECT_EQ(a.palette_overrides[2], 77);
  // Colour 9 is not in the costume palette {0, 1, 2, 3}, so no override entry takes 78.
  zorbo::SetActorPaletteEntry(engine, 4, 9, 78);
  EXPECT_EQ(std::count(a.palette_overrides.begin(), a.palette_overrides.end(), 78), 0) << "no match, no change";

  // Variable 16 is the highest one allowed. Variable 17 is fatal, as the next line shows.
  zorbo::SetActorVariable(engine, 4, 16, 5);
  EXPECT_EQ(zorbo::GetActorVariable(engine, 4, 16), 5);
  EXPECT_EQ(FatalMessage([&] { zorbo::GetActorVariable(engine, 4, 17); }), "Actor 4 var 17 out of range (min 0, max 16)");
  // Costume numbers run from 0 to 19, so 20 is fatal.
  EXPECT_EQ(FatalMessage([&] { zorbo::SetCostume(engine, 4, 20); }), "Costume 20 out of range (min 0, max 19)");
  // Sound entries run from 0 to 7, so index 8 is fatal.
  EXPECT_EQ(FatalMessage([&] { zorbo::GetActorSoundEntry(engine, 4, 8); }),
            "GetActorSoundEntry():index 8 out of range (min 0, max 7)");
}

TEST(Actors, SpokenLineSlots) {
  const auto f = Fixture();
  zorbo::Engine& engine = f->engine();
  // Sixteen actors with one line each hold every slot.
  for (int actor = 1; actor <= 16; ++actor) zorbo::SetActorTalkLine(engine, actor, 1, "line " + std::to_string(actor));
  EXPECT_EQ(FatalMessage([&] { zorbo::SetActorTalkLine(engine, 17, 1, "one more"); }),
            "Tried to allocate more then 16 talkie slots");
  // A slot whose actor let go of it is the lowest one not referred to: it is reused.
  f->A(4).talk_lines[1] = -1;
  zorbo::SetActorTalkLine(engine, 17, 1, "one more");
  // Actors 1 to 16 took slots 0 to 15 in turn, so actor 4 held slot 3. Slot 3 is now free and is
  // the lowest free slot.
  EXPECT_EQ(f->A(17).talk_lines[1], 3);
  const zorbo::SpokenLine* line = zorbo::FindSpokenLine(engine, 3);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text.data(), "one more");
  EXPECT_EQ(line->y, -80) << "the actor's talk position";

  // A line of exactly 128 characters is already refused, so a stored line holds at most 127
  // characters.
  EXPECT_EQ(FatalMessage([&] { zorbo::NewSpokenLine(engine, std::string(128, 'x'), 0, 0, 0); }),
            "Talkie line longer than 128 characters.");
  // -1, the value an actor's talk line holds when it has none, passes through FreeSpokenLine
  // without a fatal error. Slot 16, one past the last, is fatal.
  zorbo::FreeSpokenLine(engine, -1);
  EXPECT_EQ(FatalMessage([&] { zorbo::FreeSpokenLine(engine, 16); }), "Talkie slot 16 out of range (min 0, max 15)");
  // FindSpokenLine returns null for a slot outside 0 to 15 instead of stopping.
  EXPECT_EQ(zorbo::FindSpokenLine(engine, -1), nullptr);
  EXPECT_EQ(zorbo::FindSpokenLine(engine, 16), nullptr);
  EXPECT_EQ(f->platform().messages.size(), 1u) << "an illegal slot warns";
  // An actor's talk line index must lie between 1 and 15, so index 16 is fatal.
  EXPECT_EQ(FatalMessage([&] { zorbo::SetActorTalkLine(engine, 1, 16, "x"); }), "Talkie slot out of range (min 1, max 15)");
}

TEST(Actors, ScaleTablesAndTheScaleOfTheWalkBox) {
  // SCAL: table 1 from (y 100, scale 50) to (y 300, scale 250); table 2 with equal y values;
  // tables 3 and 4 absent. Box 0 uses scale table 1, box 1 a fixed scale of 300.
  common::ByteWriter scales;
  // Each table is four little-endian words: scale, y, scale, y. The eight values fill tables 1 and
  // 2.
  for (const uint16_t value : {50, 100, 250, 300, 70, 200, 90, 200}) scales.U16LE(value);
  // Tables 3 and 4 are left as zeros, eight bytes each.
  scales.Zeros(16);
  // The box data starts with the box count as a little-endian word. Each box is 16 zero bytes, two
  // more zero bytes, then its scale word. The 0x8000 word is the one the comment above gives as
  // scale table 1.
  rktool::Bytes boxes = {2, 0};
  for (const uint16_t scale : {0x8000, 300}) {
    boxes.insert(boxes.end(), 16, 0);
    boxes.push_back(0);
    boxes.push_back(0);
    boxes.push_back(static_cast<uint8_t>(scale));
    boxes.push_back(static_cast<uint8_t>(scale >> 8));
  }
  const auto f = Fixture("", {room_test::RoomSpec{.number = 1, .boxes = boxes, .scales = scales.bytes()}});
  zorbo::Engine& engine = f->engine();
  const uint8_t* table = zorbo::GetGlobAddr(engine, zorbo::kTypeScaleTable, 1);
  ASSERT_NE(table, nullptr);
  // For y 0: 50 + (250 - 50) * (0 - 100) / (300 - 100) = -50, which is raised to 1. For y 200 the
  // same formula gives 150, and for y 479 it gives 429, which is cut to 255.
  EXPECT_EQ(table[0], 1) << "-50 limited to 1";
  EXPECT_EQ(table[200], 150);
  EXPECT_EQ(table[479], 255);
  // Both points of table 2 have y 200, so there is no slope to follow and every entry takes the
  // first scale, 70.
  EXPECT_EQ(zorbo::GetGlobAddr(engine, zorbo::kTypeScaleTable, 2)[7], 70) << "equal y values: the first scale throughout";
  EXPECT_EQ(zorbo::GetRawGlobAddr(engine, zorbo::kTypeScaleTable, 3), nullptr);

  zorbo::Actor& a = f->A(1);
  struct Case {
    int y, box;
    int scale;
  };
  // Box 0 reads scale table 1 at the actor's y. A y of -5 lies before the table and gets the
  // lowest value, 1. A y of 600 lies past it and gets 255.
  for (const Case c : {Case{200, 0, 150}, Case{-5, 0, 1}, Case{600, 0, 255}}) {
    a.y = c.y;
    a.walk_box = static_cast<uint8_t>(c.box);
    zorbo::UpdateActorScale(engine, 1);
    EXPECT_EQ(a.scale_x, c.scale) << c.y;
    EXPECT_EQ(a.scale_y, c.scale);
  }
  a.walk_box = 1;
  // Box 1's fixed scale of 300 does not fit a byte scale. The actor's y is still 600 from the last
  // case.
  EXPECT_EQ(FatalMessage([&] { zorbo::UpdateActorScale(engine, 1); }), "Actor 1 at 600, scale 300 out of range");
  // With ignore_boxes set, the scale is not looked up at all, so it stays at 255 from the y 600
  // case.
  a.ignore_boxes = 1;
  zorbo::UpdateActorScale(engine, 1);
  EXPECT_EQ(a.scale_x, 255) << "an actor that ignores boxes keeps its scale";
  // Once table 1 is freed, box 0's reference to it is fatal.
  zorbo::FreeGlob(engine, zorbo::kTypeScaleTable, 1);
  a.ignore_boxes = 0;
  a.walk_box = 0;
  EXPECT_EQ(FatalMessage([&] { zorbo::UpdateActorScale(engine, 1); }), "Scale table 1 not defined");
  // Only boxes 0 and 1 exist, so box 2 is out of range.
  a.walk_box = 2;
  EXPECT_EQ(FatalMessage([&] { zorbo::UpdateActorScale(engine, 1); }), "illegal box 2 (min 0, max 1)");
  EXPECT_EQ(FatalMessage([&] { zorbo::PutActor(engine, 1, 10, 10, 1); }), "Actor 1 at 0, scale 300 out of range")
      << "placed into the nearest box, box 1 at (0, 0), whose scale is out of range";
}

TEST(Actors, PlacingFitsTheActorIntoTheWalkBoxes) {
  // Box 1 is open; box 2, on z-plane 1, is closed to actors of class 31 only.
  rktool::WalkBoxSpec open{.corners = {{{100, 100}, {200, 100}, {200, 150}, {100, 150}}}, .zplane = 0, .flags = 0, .scale = 200};
  rktool::WalkBoxSpec closed{.corners = {{{300, 100}, {400, 100}, {400, 150}, {300, 150}}}, .zplane = 1, .flags = 128 | 32, .scale = 100};
  const auto f = Fixture("", {room_test::RoomSpec{.number = 1, .boxes = rktool::BuildBoxData({open, closed}), .zplanes = 1}});
  zorbo::Engine& engine = f->engine();
  zorbo::EnterRoom(engine, 1);
  struct Case {
    bool class_31, ignores_boxes;
    int x, box, zplane, scale;
  };
  // Point (350, 120) lies inside box 2. An actor of class 31 is refused by box 2 and lands on the
  // nearest edge of box 1, x 200, taking box 1's z-plane and scale. Any other actor stays in box
  // 2. An actor ignoring boxes keeps x 350 with box 0 and scale 255.
  for (const Case c : {Case{true, false, 200, 1, 0, 200}, Case{false, false, 350, 2, 1, 100}, Case{false, true, 350, 0, 0, 255}}) {
    SCOPED_TRACE(testing::Message() << c.class_31 << c.ignores_boxes);
    // Mode 1 clears the actor's position and room before every case, so no case inherits the box
    // of the last one.
    zorbo::InitActor(engine, 1, 1);
    zorbo::putClass(engine, 1, 31, c.class_31);
    f->A(1).ignore_boxes = c.ignores_boxes ? 1 : 0;
    zorbo::PutActor(engine, 1, 350, 120, 1);
    const zorbo::Actor& a = f->A(1);
    EXPECT_EQ(std::vector({a.x, a.y, int{a.walk_box}, int{a.box_zplane}, int{a.scale_x}}),
              std::vector({c.x, 120, c.box, c.zplane, c.scale}));
  }
}

TEST(Actors, ActorAtPointAndDrawingOrder) {
  const auto f = Fixture();
  zorbo::Engine& engine = f->engine();
  auto& usage = engine.screens.strip_usage;
  // The lambda records the rows the actor was drawn over and its y, and marks the actor's bit in
  // strip 12's usage. That is the strip ActorAtPoint looks in for x 100, since 100 / 8 = 12.
  const auto drawn = [&](int actor, int top, int bottom, int y) {
    zorbo::Actor& a = f->A(actor);
    a.drawn_top = top;
    a.drawn_bottom = bottom;
    a.y = y;
    usage[12] |= 1u << actor;
  };
  drawn(3, 10, 50, 40);
  drawn(5, 30, 90, 80);
  drawn(6, 30, 90, 80);
  // At row 20 only actor 3, drawn over rows 10 to 50, covers the point.
  EXPECT_EQ(zorbo::ActorAtPoint(engine, 100, 20), 3);
  // At row 45 actors 3, 5 and 6 all cover the point. Actors 5 and 6 share the greatest y, 80, and
  // 5 is found first.
  EXPECT_EQ(zorbo::ActorAtPoint(engine, 100, 45), 5) << "the greatest y wins; an equal one does not replace";
  EXPECT_EQ(zorbo::ActorAtPoint(engine, 100, 95), 0);
  // x 90 falls in strip 11, where no actor bit is set.
  EXPECT_EQ(zorbo::ActorAtPoint(engine, 90, 45), 0) << "another strip";
  engine.store.index.MasterObjectClassList[5] = 1u << 31;  // class 32
  // Class 32 on actor 5 keeps it from being found, which leaves actor 6.
  EXPECT_EQ(zorbo::ActorAtPoint(engine, 100, 45), 6);
  EXPECT_EQ(zorbo::ActorAtPoint(engine, -4, 45), 0);

  // Actors 1 (y 5), 2 (y 7), 3 (y 5), 4 (y 5), 5 (y 1) are drawn 5, 3, 4, 1, 2.
  const int ys[] = {5, 7, 5, 5, 1};
  // PutActor sets each y and places the actor in room 1, the current room, so all five are shown
  // and take part in the order.
  for (int actor = 1; actor <= 5; ++actor) {
    zorbo::PutActor(engine, actor, 10, ys[actor - 1], 1);
  }
  EXPECT_EQ(zorbo::ActorDrawingOrder(engine), (std::vector<int32_t>{5, 3, 4, 1, 2}));
  zorbo::HideActor(engine, 3);
  EXPECT_EQ(zorbo::ActorDrawingOrder(engine), (std::vector<int32_t>{5, 4, 1, 2})) << "hidden actors are not drawn";
}

// ---- The instructions ----

TEST(ActorInstructions, SettingsQueriesAndPlacing) {
  struct Case {
    const char* code;
    std::function<void(ActorFixture&)> check;
  };
  // Operands are pushed before the instruction that takes them. "actor-command select" picks the
  // actor that the following actor-commands change.
  const Case cases[] = {
      {"push-byte 3\n actor-command select\n push-byte 1\n actor-command costume\n push-byte 5\n push-byte 6\n"
       " actor-command walk-speed\n push-word -2\n actor-command elevation\n push-byte 99\n actor-command scale\n"
       " push-byte 2\n push-byte 4\n actor-command talk-animations\n push-byte 12\n push-byte 13\n"
       " actor-command talk-position\n push-byte 1\n push-byte 7\n actor-command variable\n actor-command ignore-turns-on",
       [](ActorFixture& f) {
         const zorbo::Actor& a = f.A(3);
         EXPECT_EQ(a.costume, 1);
         EXPECT_EQ(a.walk_speed_x, 5);
         EXPECT_EQ(a.walk_speed_y, 6);
         EXPECT_EQ(a.elevation, -2);
         EXPECT_EQ(a.scale_x, 99);
         EXPECT_EQ(a.scale_y, 99);
         EXPECT_EQ(a.talk_start_animation, 2);
         EXPECT_EQ(a.talk_stop_animation, 4);
         EXPECT_EQ(a.talk_x, 12);
         EXPECT_EQ(a.talk_y, 13);
         EXPECT_EQ(a.variables[1], 7);
         EXPECT_EQ(a.ignore_turns, 1);
       }},
      {"push-byte 3\n actor-command select\n push-word 500\n actor-command scale\n push-word -9\n actor-command plane",
       [](ActorFixture& f) {
         EXPECT_EQ(f.A(3).scale_x, 255) << "byte fields take 0 to 255";
         // The plane is a byte field too, so -9 is raised to 0.
         EXPECT_EQ(f.A(3).forced_zplane, 0);
       }},
      {"push-byte 1\n push-byte 2\n push-byte 3\n push-byte 4\n actor-command clip\n push-byte 3\n"
       " actor-command select\n actor-command init",
       [](ActorFixture& f) { EXPECT_EQ(f.A(3).clip, (zorbo::ClipRect{1, 2, 3, 4})) << "the default, taken by init"; }},
      {"push-byte 2\n actor-command select\n push-string \"Hopper\"\n push-word -1\n actor-command name",
       [](ActorFixture& f) {
         const uint8_t* name = zorbo::GetGlobAddr(f.engine(), zorbo::kTypeActorName, 2);
         ASSERT_NE(name, nullptr);
         // In the actor name block, the name text starts at byte 20.
         EXPECT_STREQ(reinterpret_cast<const char*>(name + 20), "Hopper");
       }},
      {"push-byte 2\n actor-command select\n push-byte 4\n push-string \"Hi there\"\n push-word -1\n"
       " actor-command talk-line",
       [](ActorFixture& f) {
         const zorbo::SpokenLine* line = zorbo::FindSpokenLine(f.engine(), f.A(2).talk_lines[4]);
         ASSERT_NE(line, nullptr);
         EXPECT_STREQ(line->text.data(), "Hi there");
       }},
      {"push-byte 4\n push-word 120\n push-byte 90\n push-byte 1\n place-actor\n push-byte 4\n push-byte 7\n"
       " push-byte 8\n push-byte 255\n place-actor\n push-byte 4\n x-of\n write-var G100\n push-byte 4\n room-of\n"
       " write-var G101\n push-byte 4\n facing-of\n write-var G102",
       [](ActorFixture& f) {
         // The second place-actor, with room 255, moves actor 4 to (7, 8) in its present room,
         // room 1.
         EXPECT_EQ(f.G(100), 7);
         EXPECT_EQ(f.G(101), 1) << "room 255 is the actor's present room";
         EXPECT_EQ(f.G(102), 2);
         EXPECT_TRUE(f.A(4).visible);
       }},
      {"push-byte 4\n push-byte 7\n push-byte 8\n push-byte 2\n place-actor\n push-byte 4\n push-byte 7\n"
       " push-byte 8\n push-byte 0\n place-actor",
       [](ActorFixture& f) { EXPECT_EQ(f.A(4).room, 0) << "room 0 keeps the stored room but puts it in room 0"; }},
      {"push-byte 5\n actor-command select\n push-byte 1\n actor-command costume\n push-byte 5\n push-word 100\n"
       " push-word 100\n push-byte 1\n place-actor\n push-byte 5\n push-byte 249\n start-actor-animation\n"
       " push-byte 5\n facing-of\n write-var G100\n push-byte 5\n push-byte 3\n start-actor-animation\n push-byte 5\n"
       " actor-frame-counter\n write-var G101",
       [](ActorFixture& f) {
         // Start-actor-animation with 249 turns the actor instead of animating it. The later start
         // with 3 sets the current animation.
         EXPECT_EQ(f.G(100), 1) << "249 faces right";
         EXPECT_EQ(f.A(5).current_animation, 3);
         EXPECT_EQ(f.G(101), 0);
       }},
      {"push-byte 6\n push-byte 16\n actor-variable\n write-var G100\n push-byte 6\n actor-walk-state\n"
       " push-byte 6\n actor-costume\n add\n push-byte 6\n actor-scale\n add\n push-byte 6\n actor-width\n add\n"
       " write-var G101",
       [](ActorFixture& f) { EXPECT_EQ(f.G(101), 255 + 24); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto f = Fixture(c.code);
    f->Start(1);
    c.check(*f);
    // Every case must pop all it pushes. A value left over, or one popped too many, shows as a
    // nonzero stack top.
    EXPECT_EQ(f->engine().script.stack_top, 0);
  }
}

TEST(ActorInstructions, ActorNumbersAreCheckedEverywhere) {
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"push-byte 30\n actor-command select", "Actor stuff 30 out of range (min 1, max 29)"},
      {"push-byte 2\n actor-command costume", "Actor stuff 0 out of range (min 1, max 29)"},
      {"push-byte 0\n x-of", "Actor 0 out of range (min 1, max 29)"},
      {"push-byte 29\n push-byte 17\n actor-variable", "Actor 29 var 17 out of range (min 0, max 16)"},
      {"push-byte 31\n actor-scale", "Actor 31 out of range (min 1, max 29)"},
      {"push-byte 30\n push-byte 1\n start-actor-animation", "StartAnim Illegal Actor 30 (min 1, max 29)"},
      {"push-byte 30\n push-byte 0\n push-byte 0\n push-byte 1\n place-actor", "PutActor 30 out of range (min 1, max 29)"},
      {"push-byte 30\n wait actor 0", "Actor 30 out of range (min 1, max 29)"},
      {"push-byte 0\n room-of", "Actor 0 out of range (min 1, max 29)"},
      {"push-byte 30\n push-byte 10\n push-byte 10\n walk-to-point", "Illegal StartWalk actor 30 (min 1, max 29)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto f = Fixture(c.code);
    zorbo::PutActor(f->engine(), 3, 10, 10, 1);
    // Each message names the instruction that checked the number. The costume case reads actor 0
    // because no actor was selected first.
    EXPECT_EQ(FatalMessage([&] { f->Start(1); }), c.message);
  }
}

TEST(ActorInstructions, WaitForAnActorAndFollowIt) {
  // Script 1 waits while actor 2 walks, then counts in G100; the camera follows actor 3 in room 2.
  const auto f = Fixture("again:\n push-byte 2\n wait actor again\n push-byte 1\n write-var G100");
  f->A(2).walk_state = zorbo::kWalkTurning;
  // Actor 2 is turning, so the wait jumps back to "again" and the script yields before writing
  // G100.
  f->Start(1);
  EXPECT_EQ(f->G(100), 0);
  f->A(2).walk_state = 0;
  // With the walk state cleared, the resumed script passes the wait and writes 1.
  zorbo::RunAllScripts(f->engine());
  EXPECT_EQ(f->G(100), 1);

  const auto g = Fixture("push-byte 3\n camera-follow");
  // Actor 3 is placed in room 2 while room 1 is current, so it is hidden until the camera follows
  // it there.
  zorbo::PutActor(g->engine(), 3, 1000, 100, 2);
  g->G(35) = 0;
  g->Start(1);
  EXPECT_EQ(g->engine().room.number, 2) << "following an actor enters its room";
  EXPECT_EQ(g->engine().camera.mode, zorbo::CameraMode::Following);
  EXPECT_EQ(g->engine().camera.followed_actor, 3);
  EXPECT_TRUE(g->A(3).visible);
}

TEST(ActorInstructions, AFollowedActorMovesTheCameraOnlyBeyondTheMargins) {
  // Room 1 is 1280 wide; the view shows strips 0 to 79 with the camera at 320.
  const auto f = Fixture("push-byte 3\n camera-follow", {room_test::RoomSpec{.number = 1, .width = 1280}});
  zorbo::Engine& engine = f->engine();
  zorbo::PutActor(engine, 3, 400, 100, 1);
  f->Start(1);
  for (int frame = 0; frame < 5; ++frame) zorbo::UpdateCamera(engine);
  // The camera at x 320 shows strips 0 to 79. The actor's strip, 400 / 8 = 50, lies within the
  // margins 10 and 70, so the camera stays.
  EXPECT_EQ(engine.camera.x, 320) << "strip 50 lies within the margins 10 and 70";
  f->A(3).x = 572;  // strip 71
  zorbo::UpdateCamera(engine);
  // Strip 71 is past margin 70, so the camera starts moving, one strip of 8 pixels per update.
  EXPECT_EQ(engine.camera.x, 328);
  EXPECT_TRUE(engine.camera.follow_needed);
  int frames = 1;
  // The cap of 100 updates keeps the loop finite should the follow never end.
  while (engine.camera.follow_needed && frames < 100) {
    zorbo::UpdateCamera(engine);
    ++frames;
  }
  EXPECT_EQ(engine.camera.x / 8, 572 / 8) << "the follow ends on the actor's strip";
  // The follow ends when the camera reaches strip 71 at x 568. That takes (568 - 320) / 8 = 31
  // updates, counting the one that began the follow.
  EXPECT_EQ(frames, (568 - 320) / 8);
}

}  // namespace

namespace {

// Room 2 holds object 35: a 16 x 16 box at (200, 240) whose hot spot (8, 16) makes its position
// (208, 256), its direction right; its entry code runs the code given.
std::unique_ptr<ActorFixture> ObjectRoomFixture(const std::string& script, const std::string& entry_code = "") {
  // The position (200, 240) plus the hot spot (8, 16) gives the object's position, (208, 256).
  rktool::ObjectCodeSpec code{.number = 35, .x = 200, .y = 240, .width = 16, .height = 16, .direction = 1};
  rktool::ObjectImageSpec image{.number = 35, .width = 16, .height = 16, .hotspots = {{8, 16}}};
  room_test::RoomSpec room2{.number = 2, .entry_code = entry_code};
  room2.objects = {rktool::BuildObjectCode(code), rktool::BuildObjectImage(image)};
  // Per the test comments, object 35 lies in room 2 and object 36 in room 1.
  ActorGame game{.rooms = {room_test::RoomSpec{.number = 1}, room2},
                 .scripts = {{1, script + "\n end-script\n"}},
                 .costumes = {{1, PlainCostume()}},
                 .objects = {{35, 1, 15, 2, 0}, {36, 1, 15, 1, 0}},
                 .charsets = {}};
  auto f = std::make_unique<ActorFixture>(game);
  f->G(zorbo::kHighestActorNumber) = 29;
  // Actor 3 is the player, the actor that enter-room-with-actor moves and the camera follows.
  f->G(zorbo::kPlayerActor) = 3;
  zorbo::EnterRoom(f->engine(), 1);
  return f;
}

TEST(ActorInstructions, EnteringARoomWithTheActorAtAnObject) {
  const auto f = ObjectRoomFixture("push-byte 35\n push-byte 2\n push-word -1\n push-byte 0\n enter-room-with-actor");
  f->Start(1);
  const zorbo::Actor& actor = f->A(3);
  EXPECT_EQ(f->engine().room.number, 2);
  EXPECT_EQ(actor.x, 208);
  EXPECT_EQ(actor.y, 256);
  EXPECT_TRUE(actor.visible);
  // The object's direction is right, so the actor is turned to face left.
  EXPECT_EQ(actor.facing, zorbo::kLeft) << "facing away from the object's direction";
  EXPECT_EQ(f->G(4), 0);
  EXPECT_EQ(f->engine().camera.followed_actor, 3);
  EXPECT_EQ(f->engine().camera.mode, zorbo::CameraMode::Following);

  // When the entry code places the player, the actor is not put back at the object.
  const auto g = ObjectRoomFixture("push-byte 35\n push-byte 2\n push-word -1\n push-byte 0\n enter-room-with-actor",
                                   "push-byte 3\n push-word 400\n push-word 300\n push-byte 2\n place-actor\n end-script");
  g->Start(1);
  EXPECT_EQ(g->A(3).x, 400);

  const auto h = ObjectRoomFixture("push-byte 36\n push-byte 2\n push-word -1\n push-byte 0\n enter-room-with-actor");
  // Object 36 belongs to room 1, so entering room 2 at it is fatal.
  EXPECT_EQ(FatalMessage([&] { h->Start(1); }), "Object 36 not in room 2");
}

TEST(ActorInstructions, PlacingAnActorAtAnObject) {
  // Object 36 lies in room 1 but has no blocks there; object 35 lies in room 2.
  const auto f = ObjectRoomFixture(
      "push-byte 2\n enter-room\n push-byte 3\n push-byte 35\n push-byte 255\n place-actor-at-object\n"
      "push-byte 4\n push-byte 36\n push-byte 2\n place-actor-at-object");
  // Actor 3 starts in room 2 at (1, 1), so room 255 in the script resolves to room 2.
  zorbo::PutActor(f->engine(), 3, 1, 1, 2);
  f->Start(1);
  EXPECT_EQ(f->A(3).x, 208) << "room 255 is the actor's present room";
  EXPECT_EQ(f->A(3).room, 2);
  // Object 36 is not in room 2, where actor 4 is put, so the actor falls back to (160, 120).
  EXPECT_EQ(f->A(4).x, 160) << "an object not in the room puts the actor at (160, 120)";
  EXPECT_EQ(f->A(4).y, 120);
}

}  // namespace

namespace {

TEST(ActorInstructions, TalkingAnimatesTheActorAndCostumesSpeakTheirLines) {
  // Animation 3 speaks talk line 2; 4 and 5 are the talk animations; the text charset is 1.
  rktool::CostumeSource costume = actor_test::ProgramCostume(
      {0x00, 0xC0, 0xA0, 0x02, 0x00, 0x01, 0x02}, {{1 * 4 + 2, {2, 0, 0}}, {3 * 4 + 2, {6, 0, 6}}, {4 * 4 + 2, {2, 5, 0}},
                                                   {5 * 4 + 2, {2, 6, 0}}});
  ActorGame game{.rooms = {room_test::RoomSpec{.number = 1}},
                 .scripts = {{1, "push-byte 2\n speak-actor \"Hello\"\n end-script\n"},
                             {2, "end-speech\n end-script\n"}},
                 .costumes = {{1, rktool::BuildCostume(costume)}},
                 .objects = {},
                 .charsets = {{1, rktool::BuildCharset(text_test::TestCharset())}}};
  ActorFixture f(game);
  zorbo::Engine& engine = f.engine();
  zorbo::EnterRoom(engine, 1);
  // Charset 1 is selected so that the spoken text can be printed.
  zorbo::SelectCharset(engine, 1);
  zorbo::SetCostume(engine, 2, 1);
  zorbo::PutActor(engine, 2, 300, 200, 1);

  f.Start(1);
  // speak-actor marks actor 2 as talking, starts its talk-start animation, 4, and makes it the
  // talking actor.
  EXPECT_EQ(f.A(2).talking, 1);
  EXPECT_EQ(f.A(2).current_animation, 4) << "the talk-start animation";
  EXPECT_EQ(f.G(zorbo::kTalkingActor), 2);
  f.Start(2);
  // end-speech clears talking and starts the talk-stop animation, 5.
  EXPECT_EQ(f.A(2).talking, 0);
  EXPECT_EQ(f.A(2).current_animation, 5) << "the talk-stop animation";

  // A costume speaks a talk line: the line's text becomes the actor's message.
  zorbo::SetActorTalkLine(engine, 2, 2, "From the costume");
  zorbo::StartAnimation(engine, 2, 3, zorbo::kFront);
  zorbo::AnimateActor(engine, 2);
  // The message text only changes once RunAnimationQueue runs the queued speak command, as the
  // direct QueueAnimationCommand below also shows.
  zorbo::RunAnimationQueue(engine);
  EXPECT_STREQ(reinterpret_cast<const char*>(engine.messages.text.data()), "From the costume");
  EXPECT_EQ(f.G(zorbo::kTalkingActor), 2);

  // A line the actor does not have warns and speaks the warning instead.
  f.A(2).talk_lines[2] = -1;
  zorbo::QueueAnimationCommand(engine, zorbo::kCommandSpeak, 2, 2);
  zorbo::RunAnimationQueue(engine);
  EXPECT_STREQ(reinterpret_cast<const char*>(engine.messages.text.data()), "TARSKWARNING: Invalid talkie slot");
  ASSERT_FALSE(f.platform().messages.empty());
  EXPECT_NE(f.platform().messages.back().find("Actor 2 invalid talkie slot 2 (-1)"), std::string::npos);

  // An actor leaving the room while it talks stops its talk first.
  zorbo::PutActor(engine, 2, 0, 0, 2);
  // Leaving the room while talking stops the talk first: the printer goes idle and talking is
  // cleared.
  EXPECT_EQ(engine.messages.state, zorbo::kPrinterIdle);
  EXPECT_EQ(f.A(2).talking, 0);
}

}  // namespace
