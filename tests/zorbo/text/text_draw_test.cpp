// Drawing characters into the virtual screens: colours, the right margin, clipping at every screen
// edge, dirty boxes, the text mask and room-text box, erasing, filling and reading pixels, and the
// charset operations with their range checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/text/text_fixture.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"

namespace {

using test_support::FatalMessage;

// Each test gets a fresh TextFixture with charset 1 in the game. The member is built before the
// constructor body runs, so the body can already select from the loaded store.
class TextDrawTest : public testing::Test {
 protected:
  // Selecting charset 1 here is required: drawing or measuring with no charset selected is fatal
  // ("Printing with bad charset 0"). Colour 7 is what every pixel of value 1 draws as.
  TextDrawTest() {
    zorbo::SelectCharset(engine(), 1);
    engine().text.text_colour = 7;
  }
  zorbo::Engine& engine() { return fixture_.engine(); }
  zorbo::TextState& text() { return engine().text; }
  zorbo::VirtualScreen& Screen(int n) { return engine().screens.screens[static_cast<size_t>(n)]; }

  // Each DrawCharacter advances text().x, so the characters follow one another from the given pen
  // position. The cast to uint8_t keeps codes above 127 from turning negative.
  void DrawAt(int32_t x, int32_t y, const std::string& characters) {
    text().x = x;
    text().y = y;
    for (const char c : characters) zorbo::DrawCharacter(engine(), static_cast<uint8_t>(c));
  }

  text_test::TextFixture fixture_;
};

TEST_F(TextDrawTest, PixelValueOneIsTheTextColourAndTheOthersComeFromTheTable) {
  fixture_.Paint(0, 0);
  DrawAt(10, 20, "C");
  // 'C' is 1 2 3 over 3 2 1; the charset's own colour for 1 (101) is never used.
  EXPECT_EQ(fixture_.Front(10, 20), 7);
  EXPECT_EQ(fixture_.Front(11, 20), 102);
  EXPECT_EQ(fixture_.Front(12, 20), 103);
  EXPECT_EQ(fixture_.Front(10, 21), 103);
  EXPECT_EQ(fixture_.Front(12, 21), 7);
  // The pen advances by the glyph's width of 3, from 10 to 13; y is unchanged.
  EXPECT_EQ(text().x, 13);
  EXPECT_EQ(text().y, 20);
  // Right and bottom are exclusive: 10 + 3 = 13 and 20 + 2 rows = 22.
  EXPECT_EQ(text().extent, (zorbo::Rect{10, 20, 13, 22}));
  // Columns 10 to 12 lie in strip 10 / 8 = 1, so only that strip's dirty range records rows 20 to
  // 22.
  EXPECT_EQ(Screen(0).dirty_top[1], 20);
  EXPECT_EQ(Screen(0).dirty_bottom[1], 22);
}

TEST_F(TextDrawTest, TheRightMarginSkipsACharacterButMovesThePen) {
  fixture_.Paint(0, 0);
  text().right_margin = 12;
  // The margin is inclusive: a glyph whose last column equals right_margin is still drawn.
  DrawAt(10, 20, "a");  // columns 10 to 12 end at the margin: drawn
  EXPECT_EQ(fixture_.Front(12, 20), 7);
  text().right_margin = 11;
  DrawAt(20, 20, "a");  // one pixel past it: skipped
  EXPECT_EQ(fixture_.Front(20, 20), 0);
  EXPECT_EQ(text().x, 23);
  // '@' is never drawn and does not move the pen; nor does a code without a glyph.
  text().right_margin = 639;
  DrawAt(30, 20, "@#");
  EXPECT_EQ(fixture_.Front(30, 20), 0);
  EXPECT_EQ(text().x, 30);
  // Scripts may give any position and margin.
  text().right_margin = INT32_MAX;
  // INT32_MAX - 1 plus an advance of 3 would overflow, so the pen stops at INT32_MAX instead of
  // wrapping.
  DrawAt(INT32_MAX - 1, 20, "a");
  EXPECT_EQ(text().x, INT32_MAX);
  DrawAt(INT32_MIN, 20, "a");
  EXPECT_EQ(text().x, INT32_MIN + 3);
  // Bounds at the extremes of int32 cover every column of rows 20 to 23, so the 'a' drawn at
  // column 10 earlier is erased too.
  zorbo::EraseTextArea(engine(), INT32_MIN, 20, INT32_MAX, 23, 0);
  EXPECT_EQ(fixture_.Front(12, 20), 0);
}

TEST_F(TextDrawTest, GlyphsAreClippedAtEveryScreenEdgeNeverMoved) {
  // The cases treat row 100 as the top edge and row 300 as the first row past the bottom of the
  // screen each glyph starts on. Pixels beyond those rows must be left to the neighbouring
  // screens.
  zorbo::SetUpVirtualScreens(engine().screens, 100, 300);
  fixture_.Paint(0, 0);
  struct Case {
    const char* edge;
    int32_t x, y;
    char code;
    int32_t margin;
    std::vector<std::pair<int32_t, int32_t>> drawn;      // window pixels that get the colour
    std::vector<std::pair<int32_t, int32_t>> untouched;  // pixels that keep theirs
    int32_t pen_x;
  };
  const std::vector<Case> cases = {
      {"left", -1, 150, 'a', 639, {}, {{0, 150}, {1, 150}}, 2},
      {"top", 50, 100, 'q', 639, {{50, 100}, {52, 102}}, {{50, 98}, {50, 99}, {50, 103}}, 53},
      {"right", 638, 150, 'a', 700, {{638, 150}, {639, 153}}, {{0, 151}, {1, 151}}, 641},
      {"bottom", 60, 298, 'a', 639, {{60, 298}, {62, 299}}, {{60, 300}, {60, 301}}, 63},
  };
  for (const Case& c : cases) {
    text().right_margin = c.margin;
    DrawAt(c.x, c.y, std::string(1, c.code));
    for (const auto& [x, y] : c.drawn) EXPECT_EQ(fixture_.Front(x, y), 7) << c.edge << " " << x << "," << y;
    for (const auto& [x, y] : c.untouched) EXPECT_EQ(fixture_.Front(x, y), 0) << c.edge << " " << x << "," << y;
    EXPECT_EQ(text().x, c.pen_x) << c.edge;
  }
}

TEST_F(TextDrawTest, TheDirtyBoxCoversEveryRowOfAGlyphWithANegativeOffset) {
  fixture_.Paint(0, 0);
  // 'q' has y offset -2, so it covers rows 148 to 152. Its columns 40 to 42 fall in strip 5, and
  // the dirty range ends exclusively at 153.
  DrawAt(40, 150, "q");  // 5 rows from 148
  EXPECT_EQ(Screen(0).dirty_top[5], 148);
  EXPECT_EQ(Screen(0).dirty_bottom[5], 153);
  EXPECT_EQ(text().extent, (zorbo::Rect{40, 148, 43, 153}));
}

TEST_F(TextDrawTest, TextOnTheRoomScreenSetsTheMaskAndIsErasedFromTheBackground) {
  fixture_.EnterRoom();
  fixture_.Paint(0, 50);
  // 'A' rows are .1., 1.1, 111 and 1.1, so the mask has bit (17,30) set and (16,30) clear.
  DrawAt(16, 30, "A");
  EXPECT_TRUE(fixture_.MaskBit(17, 30));   // the top of 'A'
  EXPECT_FALSE(fixture_.MaskBit(16, 30));
  EXPECT_TRUE(fixture_.MaskBit(16, 31));
  const zorbo::ScreenState& screens = engine().screens;
  EXPECT_TRUE(screens.room_text_shown);
  EXPECT_EQ(screens.room_text_box, (zorbo::Rect{16, 30, 19, 34}));

  // Erase coordinates are inclusive here. Restoring the room background also clears the mask bits
  // and the room-text flag.
  zorbo::EraseTextArea(engine(), 16, 30, 18, 33, 0);
  EXPECT_EQ(fixture_.Front(17, 30), 50);
  EXPECT_EQ(fixture_.Front(16, 31), 50);
  EXPECT_FALSE(fixture_.MaskBit(16, 31));
  EXPECT_FALSE(screens.room_text_shown);
  // Column 16 lies in strip 2, whose usage word must gain this bit from the erase.
  EXPECT_NE(screens.strip_usage[2] & 0x40000000u, 0u);
}

TEST_F(TextDrawTest, ErasingFollowsTheScrollAndFillsWhereNoBackgroundExists) {
  fixture_.EnterRoom();
  fixture_.Paint(0, 50);
  DrawAt(40, 30, "a");
  // The camera moved one strip right since: the text now shows 8 pixels further left.
  Screen(0).x_start += 8;
  engine().screens.first_visible_strip = 1;
  EXPECT_EQ(fixture_.Front(32, 30), 7);
  // The erase is given the coordinates the text was drawn at and still restores window x 32, so it
  // follows the scroll.
  zorbo::EraseTextArea(engine(), 40, 30, 42, 33, 0);
  EXPECT_EQ(fixture_.Front(32, 30), 50);

  // Without a room nothing can be restored: the area takes the erase colour.
  engine().room.number = 0;
  engine().text.erase_colour = 66;
  DrawAt(100, 30, "a");
  zorbo::EraseTextArea(engine(), 100, 30, 102, 33, Screen(0).x_start);
  EXPECT_EQ(fixture_.Front(100, 30), 66);
  // Column 103 was never drawn, so it must keep its 0 rather than take the erase colour.
  EXPECT_EQ(fixture_.Front(103, 30), 0);
  // An empty area erases nothing.
  DrawAt(200, 30, "a");
  // An area whose left and right are both 200 counts as empty.
  zorbo::EraseTextArea(engine(), 200, 30, 200, 33, Screen(0).x_start);
  EXPECT_EQ(fixture_.Front(200, 30), 7);
}

TEST(TextDrawDepths, EightBitGlyphsAreDrawnOnTheMainBufferAndMasked) {
  rktool::CharsetSource source = text_test::TestCharset(8);
  text_test::TextFixture fixture({{1, source}});
  zorbo::Engine& engine = fixture.engine();
  fixture.EnterRoom();
  fixture.Paint(0, 50);
  zorbo::SelectCharset(engine, 1);
  engine.text.text_colour = 7;
  engine.text.x = 20;
  engine.text.y = 40;
  zorbo::DrawCharacter(engine, 'C');
  EXPECT_EQ(fixture.Front(20, 40), 7);
  EXPECT_EQ(fixture.Front(21, 40), 102);
  EXPECT_EQ(fixture.Front(22, 40), 103);
  // The glyph goes only to the front buffer, so the background keeps its 50.
  EXPECT_EQ(fixture.Back(21, 40), 50);
  EXPECT_TRUE(fixture.MaskBit(22, 41));
  zorbo::EraseTextArea(engine, 20, 40, 22, 41, 0);
  EXPECT_EQ(fixture.Front(21, 40), 50);

  engine.text.x = 30;
  // With the third argument true, the glyph lands in the back buffer: column 31 is pixel value 2,
  // which is 102.
  zorbo::DrawCharacter(engine, 'C', true);
  EXPECT_EQ(fixture.Back(31, 40), 102);
}

TEST_F(TextDrawTest, FillBoxAndReadPixel) {
  zorbo::SetUpVirtualScreens(engine().screens, 100, 300);
  fixture_.Paint(0, 50);
  zorbo::FillBox(engine(), 10, 120, 5, 115, 33);  // corners in any order; right and bottom included
  EXPECT_EQ(fixture_.Front(5, 115), 33);
  EXPECT_EQ(fixture_.Front(10, 120), 33);
  EXPECT_EQ(fixture_.Front(11, 120), 0);
  EXPECT_EQ(fixture_.Front(10, 121), 0);
  EXPECT_EQ(fixture_.Back(5, 115), 50);
  // Rows are relative to the screen's top of 100: 115 - 100 = 15, and the bottom is exclusive, 120
  // - 100 + 1 = 21. Columns 5 to 10 span strips 0 and 1.
  EXPECT_EQ(Screen(0).dirty_top[0], 15);
  EXPECT_EQ(Screen(0).dirty_bottom[1], 21);

  // With 0x8000 set, the back buffer is filled as well as the front.
  zorbo::FillBox(engine(), 630, 290, 700, 400, 0x8000 | 44);  // clipped at x 639 and the screen's bottom
  EXPECT_EQ(fixture_.Front(639, 299), 44);
  EXPECT_EQ(fixture_.Back(639, 299), 44);
  EXPECT_EQ(fixture_.Front(639, 300), 0);

  // Colour -1 copies the back buffer into the front, and this is allowed only on the main window.
  zorbo::FillBox(engine(), 5, 115, 6, 116, -1);  // the background copied back
  EXPECT_EQ(fixture_.Front(5, 115), 50);
  EXPECT_EQ(FatalMessage([&] { zorbo::FillBox(engine(), 0, 310, 5, 320, -1); }),
            "Can only copy background to main window");
  zorbo::FillBox(engine(), 0, 310, 5, 320, 9);
  EXPECT_EQ(fixture_.Front(5, 320), 9);

  struct Case {
    bool background;
    int32_t x, y;
    int32_t pixel;
  };
  const Case cases[] = {
      {false, 10, 120, 33}, {true, 10, 120, 50}, {false, -1, 120, -1}, {false, 640, 120, -1},
      {false, 0, -1, -1},   {false, 0, 480, -1}, {false, 5, 320, 9},    {true, 5, 320, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::ReadPixel(engine(), c.background, c.x, c.y), c.pixel) << c.x << "," << c.y;
  }
}

TEST(CharsetTest, LoadingSelectingAndTheirRangeChecks) {
  // With the default charset_count of 12, the fatal messages give a charset maximum of 11 while
  // the colour array allows only 1 to 10. The game holds only charsets 1 and 11, so loading 2 is
  // undefined.
  text_test::TextFixture fixture({{1, text_test::TestCharset()}, {11, text_test::TestCharset()}});
  zorbo::Engine& engine = fixture.engine();
  EXPECT_EQ(FatalMessage([&] { zorbo::LoadCharset(engine, 11); }), "CharsetColorArray fixed size  11 (min 1, max 10)");
  EXPECT_EQ(FatalMessage([&] { zorbo::LoadCharset(engine, 0); }), "CharsetColorArray fixed size  0 (min 1, max 10)");
  EXPECT_EQ(FatalMessage([&] { zorbo::LoadCharset(engine, 2); }), "charset 2 undefined");
  EXPECT_EQ(FatalMessage([&] { zorbo::DiscardCharset(engine, 12); }), "Nuking illegal charset 12 (min 1, max 11)");
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawCharacter(engine, 'a'); }), "Printing with bad charset 0 (min 1, max 11)");

  zorbo::LoadCharset(engine, 1);
  // Load fills colour slots 1 to 15 of the charset with 101 to 115 and leaves slot 0 at 0.
  EXPECT_EQ(engine.text.CharsetColorArray[1][1], 101);
  EXPECT_EQ(engine.text.CharsetColorArray[1][15], 115);
  EXPECT_EQ(engine.text.CharsetColorArray[1][0], 0);
  zorbo::SelectCharset(engine, 1);
  std::array<int32_t, 16> colours{};
  colours.fill(3);
  zorbo::SetCharsetColours(engine, colours);
  // Selecting a charset that is in memory keeps the colours scripts gave it.
  zorbo::SelectCharset(engine, 1);
  EXPECT_EQ(engine.text.colours[15], 3);
  zorbo::DiscardCharset(engine, 1);
  // Once discarded, selecting reloads the charset's own colours, so slot 15 is back to 115.
  zorbo::SelectCharset(engine, 1);
  EXPECT_EQ(engine.text.colours[15], 115);

  // A charset_count of 4 gives a maximum of 4 - 1 = 3, so charset 5 is refused.
  text_test::TextFixture few({{1, text_test::TestCharset()}}, 4);
  EXPECT_EQ(FatalMessage([&] { zorbo::LoadCharset(few.engine(), 5); }), "Loading illegal charset 5 (min 1, max 3)");
}

}  // namespace
