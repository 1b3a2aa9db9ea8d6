// Verbs: hit testing at the edges of plain, centred and overlapping verbs, picture verbs drawn
// from an object's image (clipped at both screen edges), text verbs in their colours with the
// highlight under the mouse, the verb-command and stash-verbs instructions, and the verbs the
// input script is told about.
#include "zorbo/objects/verbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/objects/object_fixture.h"
#include "tests/zorbo/text/text_fixture.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/text/charsets.h"

namespace {

using object_test::Filled;
using object_test::ObjectFixture;
using object_test::TestObject;
using object_test::TestRoom;
using room_test::RoomSpec;
using test_support::FatalMessage;

// An on-mode verb whose hit box runs from (x, y) up to, but not including, (right, bottom).
zorbo::VerbSlot ActiveVerb(int32_t id, int32_t x, int32_t y, int32_t right, int32_t bottom) {
  zorbo::VerbSlot verb;
  verb.id = static_cast<uint8_t>(id);
  verb.mode = zorbo::kVerbOn;
  verb.x = x;
  verb.y = y;
  verb.hit_right = right;
  verb.hit_bottom = bottom;
  return verb;
}

TEST(Verbs, HitTestingAtTheEdges) {
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}}});
  zorbo::Engine& e = f.engine();
  std::vector<zorbo::VerbSlot>& verbs = e.verbs.Verbs;
  verbs[1] = ActiveVerb(7, 0, 0, 50, 10);
  verbs[2] = ActiveVerb(8, 100, 10, 140, 20);
  verbs[2].centred = 1;
  verbs[3] = ActiveVerb(9, 30, 0, 60, 10);   // overlaps verb 7 from x 30
  verbs[4] = ActiveVerb(10, 200, 0, 250, 10);
  verbs[4].mode = zorbo::kVerbDim;
  verbs[5] = ActiveVerb(11, 300, 0, 350, 10);
  // A verb with a save id is put aside and skipped even though its mode is on.
  verbs[5].save_id = 3;
  struct Case {
    int32_t x, y, slot;
  };
  // Verb 7 reaches x 49, but slot 3 takes x 30 on; verb 2 is centred, so its box starts at x −
  // (right − x) = 100 − 40 = 60, still ends before 140, and covers rows 10 to 19.
  const Case cases[] = {
      {0, 0, 1},   {29, 9, 1},   {5, 10, 0},   {5, -1, 0},                 // a plain verb's edges
      {60, 10, 2}, {59, 10, 0},  {139, 19, 2}, {140, 15, 0}, {100, 20, 0}, // centred at 100, ending at 140
      {35, 5, 3},  {49, 9, 3},   {59, 9, 3},   {60, 5, 0},                 // the higher slot wins
      {210, 5, 0}, {310, 5, 0},                                            // dim, put aside
  };
  // VerbAtPoint answers with the slot, while the hooks below answer with the verb id.
  for (const Case& c : cases) EXPECT_EQ(zorbo::VerbAtPoint(e, c.x, c.y), c.slot) << c.x << "," << c.y;
  EXPECT_EQ(e.script.hooks.verb_at_point(35, 5), 9) << "the input script is told the verb number";
  verbs[1].key = 'w';
  EXPECT_EQ(e.script.hooks.verb_with_key('w'), 7);
  verbs[1].mode = zorbo::kVerbOff;
  EXPECT_EQ(e.script.hooks.verb_with_key('w'), 0) << "an off verb has no key";
}

// A room whose object 10's state 1 picture is 24 pixels wide, strip j in colour 60 + j, with a
// header that makes it 20 pixels wide; object 11 has only a state 2 picture.
std::vector<TestObject> VerbPictures() {
  rktool::IndexedPicture striped = Filled(24, 16, 0);
  // i modulo 24 is the column, so column / 8 gives strip 0, 1 or 2 and colours 60, 61, 62.
  for (size_t i = 0; i < striped.pixels.size(); ++i) striped.pixels[i] = static_cast<uint8_t>(60 + (i % 24) / 8);
  return {TestObject{.number = 10, .width = 24, .height = 16, .pictures = {{1, striped}}},
          TestObject{.number = 11, .pictures = {{2, Filled(8, 8, 70)}}}};
}

uint8_t ScreenPixel(const zorbo::Engine& e, int32_t screen, int32_t x, int32_t y) {
  // Reads a screen's front buffer at row stride 640 without any x_start offset; screen 1 holds the
  // verbs here.
  return e.screens.screens[static_cast<size_t>(screen)].front[static_cast<size_t>(y * 640 + x)];
}

TEST(Verbs, PictureVerbsShowWholeStripsAndAreClippedAtTheScreenEdges) {
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}, VerbPictures()}, TestRoom{RoomSpec{.number = 2}}});
  zorbo::Engine& e = f.engine();
  f.Enter(2);
  zorbo::SetUpVirtualScreens(e.screens, 80, 480);  // screen 1 above the room view: rows 0 to 79
  const int32_t slot = zorbo::NewVerb(e, 5);
  zorbo::SetVerbPicture(e, slot, 10);
  zorbo::VerbSlot& verb = e.verbs.Verbs[static_cast<size_t>(slot)];
  EXPECT_EQ(verb.kind, zorbo::kPictureVerb);
  EXPECT_EQ(verb.picture_object, 10);
  verb.mode = zorbo::kVerbOn;
  verb.x = 8;
  verb.y = 8;
  // The header says 20 pixels: two strips are drawn and clickable.
  zorbo::GetGlobAddr(e, zorbo::kTypeVerb, slot)[8 + 8 + 12] = 20;
  zorbo::DisplayVerb(e, slot, false);
  EXPECT_EQ((std::vector<int32_t>{ScreenPixel(e, 1, 8, 8), ScreenPixel(e, 1, 23, 23), ScreenPixel(e, 1, 24, 8)}),
            (std::vector<int32_t>{60, 61, 0}));
  // The box ends at 8 + 16 = 24 across and 8 + 16 = 24 down, the picture's 16 rows.
  EXPECT_EQ((std::vector<int32_t>{verb.hit_right, verb.hit_bottom}), (std::vector<int32_t>{24, 24}));
  EXPECT_EQ(zorbo::VerbAtPoint(e, 23, 8), slot);
  EXPECT_EQ(zorbo::VerbAtPoint(e, 24, 8), 0);

  zorbo::MakeScreenClean(e.screens.screens[1]);
  // 24 pixels: all three strips.
  zorbo::GetGlobAddr(e, zorbo::kTypeVerb, slot)[8 + 8 + 12] = 24;
  verb.x = -12;
  verb.y = 40;
  zorbo::DisplayVerb(e, slot, false);
  EXPECT_EQ(ScreenPixel(e, 1, 0, 40), 62) << "only the third strip lies on the screen";
  EXPECT_EQ(ScreenPixel(e, 1, 639, 39), 0) << "nothing was written before the row";
  // At x 632 only the first strip fits before column 640; the rest must not run into row 61.
  verb.x = 632;
  verb.y = 60;
  zorbo::DisplayVerb(e, slot, false);
  EXPECT_EQ(ScreenPixel(e, 1, 632, 60), 60);
  EXPECT_EQ(ScreenPixel(e, 1, 0, 61), 0) << "nothing was written past the row";

  // Slot 1 is taken, so this verb gets slot 2; object 11 has no state 1 picture, so drawing it is
  // fatal.
  const int32_t broken = zorbo::NewVerb(e, 6);
  zorbo::SetVerbPicture(e, broken, 11);
  e.verbs.Verbs[static_cast<size_t>(broken)].mode = zorbo::kVerbOn;
  EXPECT_EQ(FatalMessage([&] { zorbo::DisplayVerb(e, broken, false); }), "No image for verb 6, slot 2");
  EXPECT_EQ(FatalMessage([&] { zorbo::SetVerbPicture(e, broken, 12); }), "Image 12 not found in room 0");
}

TEST(Verbs, InstructionsMakeVerbsAndPutThemAside) {
  // Script 20 builds verb 40 as an on picture verb of object 10 at (16, 24) with byte-33 7,
  // byte-36 8 and key 107, then verb 41 as dim; scripts 21 to 23 save, restore and delete verbs 40
  // to 41 under save id 3; 24 stores the verb at (17, 25) in G100; with three slots and slot 0
  // unused, two verbs fit.
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}, VerbPictures()}},
                  {{20, "push-byte 40\n verb-command select\n verb-command new\n push-byte 10\n verb-command image\n"
                        " push-byte 16\n push-byte 24\n verb-command at\n push-byte 7\n verb-command byte-33\n"
                        " push-byte 8\n verb-command byte-36\n push-byte 107\n verb-command key\n verb-command on\n"
                        " push-byte 41\n verb-command select\n verb-command new\n verb-command dim\n end-script\n"},
                   {21, "push-byte 40\n push-byte 41\n push-byte 3\n stash-verbs save\n end-script\n"},
                   {22, "push-byte 40\n push-byte 41\n push-byte 3\n stash-verbs restore\n end-script\n"},
                   {23, "push-byte 41\n verb-command delete\n push-byte 40\n push-byte 41\n push-byte 3\n"
                        " stash-verbs delete\n end-script\n"},
                   {24, "push-byte 17\n push-byte 25\n verb-at-point\n write-var G100\n end-script\n"}},
                  {.verbs = 3});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  f.Start(20);
  const zorbo::VerbSlot& first = e.verbs.Verbs[1];
  const zorbo::VerbSlot& second = e.verbs.Verbs[2];
  EXPECT_EQ((std::vector<int32_t>{first.id, first.x, first.y, first.colour, first.background_colour, first.key, first.mode,
                                  first.kind, first.picture_object}),
            (std::vector<int32_t>{40, 16, 24, 7, 8, 107, zorbo::kVerbOn, zorbo::kPictureVerb, 10}));
  // A new verb given no colours starts with colour and dim colour 1.
  EXPECT_EQ((std::vector<int32_t>{second.id, second.colour, second.dim_colour, second.mode}),
            (std::vector<int32_t>{41, 1, 1, zorbo::kVerbDim}));
  f.Start(24);
  EXPECT_EQ(f.G(100), 0) << "not drawn yet: nothing to click";
  // Drawing sets the hit box, so (17, 25) now falls on verb 40.
  zorbo::DisplayVerb(e, 1, false);
  f.Start(24);
  EXPECT_EQ(f.G(100), 40);

  f.Start(21);
  // Saving gives both the save id 3 and marks the first as undrawn with drawn_left −1.
  EXPECT_EQ((std::vector<int32_t>{first.save_id, second.save_id, first.drawn_left}), (std::vector<int32_t>{3, 3, -1}));
  f.Start(24);
  EXPECT_EQ(f.G(100), 0) << "a verb put aside is not under any point";
  f.Start(22);
  EXPECT_EQ((std::vector<int32_t>{first.save_id, first.colour, first.x, first.drawn_left}), (std::vector<int32_t>{0, 7, 16, 16}))
      << "brought back as it was, and drawn";
  // Put aside again so stash-verbs delete, after verb 41 is deleted directly, has verbs under save
  // id 3 to kill.
  f.Start(21);
  f.Start(23);
  EXPECT_EQ((std::vector<int32_t>{first.id, second.id}), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(zorbo::GetGlobAddr(e, zorbo::kTypeVerb, 1), nullptr) << "a killed verb's picture is freed";

  // Selecting verbs no slot holds takes free slots, never slot 0, until none is left.
  EXPECT_EQ(zorbo::SelectVerb(e, 50), 1);
  EXPECT_EQ(zorbo::SelectVerb(e, 51), 2);
  // Slot 0 stays empty even though both selections needed a free slot.
  EXPECT_EQ(e.verbs.Verbs[0].id, 0);
  EXPECT_EQ(FatalMessage([&] { zorbo::SelectVerb(e, 52); }), "Too many verbs");
  EXPECT_EQ(FatalMessage([&] { zorbo::NewVerb(e, 53); }), "Too many verbs");
}

TEST(Verbs, TextVerbsInTheirColoursAndTheHighlightFollowsTheMouse) {
  // The text fixture's charset, whose letters are three pixels wide and four high.
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}}}, {}, {.charsets = {{1, text_test::TestCharset()}}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  zorbo::SetUpVirtualScreens(e.screens, 80, 480);
  zorbo::SelectCharset(e, 1);
  const int32_t slot = zorbo::NewVerb(e, 5);
  zorbo::SetVerbText(e, slot, "go");
  zorbo::VerbSlot& verb = e.verbs.Verbs[static_cast<size_t>(slot)];
  verb.x = 10;
  verb.y = 20;
  verb.colour = 30;
  verb.highlight_colour = 40;
  verb.dim_colour = 50;
  verb.background_colour = 9;
  verb.mode = zorbo::kVerbOn;
  zorbo::DisplayVerb(e, slot, false);
  EXPECT_EQ(ScreenPixel(e, 1, 10, 20), 30);
  // Two letters: 10 + 2 × 3 = 16 across and 20 + 4 = 24 down.
  EXPECT_EQ((std::vector<int32_t>{verb.drawn_left, verb.drawn_top, verb.hit_right, verb.hit_bottom}),
            (std::vector<int32_t>{10, 20, 16, 24}))
      << "two letters three pixels wide and four high";

  // (12, 21) lies in the box 10 to 15 by 20 to 23, so with the cursor variable at 1 the verb is
  // highlighted and redrawn in colour 40.
  e.input.mouse_x = 12;
  e.input.mouse_y = 21;
  f.G(zorbo::kCursorState) = 1;
  zorbo::HighlightVerbUnderMouse(e);
  EXPECT_EQ(e.verbs.highlighted, slot);
  EXPECT_EQ(ScreenPixel(e, 1, 10, 20), 40);
  // x 100 is outside every verb, so the highlight is dropped and the verb redrawn in colour 30.
  e.input.mouse_x = 100;
  zorbo::HighlightVerbUnderMouse(e);
  EXPECT_EQ(e.verbs.highlighted, 0);
  EXPECT_EQ(ScreenPixel(e, 1, 10, 20), 30);
  verb.mode = zorbo::kVerbDim;
  zorbo::DisplayVerb(e, slot, true);
  EXPECT_EQ(ScreenPixel(e, 1, 10, 20), 50) << "a dim verb keeps its dim colour when highlighted";

  // KillVerb clears only the verb's box with its background colour; column 16 is just past
  // hit_right.
  zorbo::KillVerb(e, slot);
  EXPECT_EQ(ScreenPixel(e, 1, 10, 20), 9) << "erased with its background colour";
  EXPECT_EQ(ScreenPixel(e, 1, 16, 20), 0) << "and no further";
  // Drawing and erasing verb text leaves the selected charset at 1.
  EXPECT_EQ(e.text.current_charset, 1);
}

}  // namespace
