// The virtual screens: set-up, the dirty-strip bookkeeping as a table, box copies and restores,
// and the z-plane buffer.
#include "zorbo/display/virtual_screens.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/zorbo/display/display_test_support.h"

namespace {

using display_test::FatalMessage;
using zorbo::ScreenState;

// The dirty strips of a screen as (strip, top, bottom).
std::vector<std::tuple<int, int, int>> DirtyStrips(const zorbo::VirtualScreen& screen) {
  std::vector<std::tuple<int, int, int>> out;
  // Strips are visited in ascending order, so the result compares exactly against expected vectors
  // written in strip order.
  for (int s = 0; s < zorbo::kScreenStrips; ++s) {
    if (zorbo::StripIsDirty(screen, s)) out.emplace_back(s, screen.dirty_top[s], screen.dirty_bottom[s]);
  }
  return out;
}

// ResetVirtualScreens builds only the main and extra screens. It also clears the strip offset and
// the pending full redraw set just before it.
TEST(VirtualScreens, SetUpMakesTheFourAreas) {
  ScreenState state;
  state.first_visible_strip = 12;
  state.full_redraw = true;
  zorbo::ResetVirtualScreens(state);
  EXPECT_EQ(state.first_visible_strip, 0);
  EXPECT_FALSE(state.full_redraw);
  const auto& main = state.screens[zorbo::kMainScreen];
  EXPECT_EQ(main.x_start, 0);
  EXPECT_EQ(main.height, 480);
  // The main buffer is 2560 bytes longer than 480 full rows of 640. The restore test later reads
  // at an x_start of 16 into it.
  EXPECT_EQ(main.front.size(), size_t{480 * 640 + 2560});
  EXPECT_EQ(main.back.size(), main.front.size());
  EXPECT_TRUE(main.scrollable);
  // The front buffer starts as 0 and the back as 1. A copy between them is therefore visible in
  // every byte.
  EXPECT_EQ(main.front[1000], 0);
  EXPECT_EQ(main.back[1000], 1);
  // 80 strips cover the 640 columns at 8 columns each, since columns 8..23 fall in strips 1 and 2
  // below. A reset leaves every strip dirty.
  EXPECT_EQ(DirtyStrips(main).size(), size_t{80});
  EXPECT_TRUE(state.screens[zorbo::kTopScreen].front.empty());
  EXPECT_TRUE(state.screens[zorbo::kBottomScreen].front.empty());
  const auto& extra = state.screens[zorbo::kExtraScreen];
  EXPECT_EQ(extra.top, 80);
  EXPECT_EQ(extra.front.size(), size_t{13 * 640});

  state.screens[zorbo::kExtraScreen].front[7] = 42;
  // With a top of 40 and a bottom of 400, the main view spans rows 40..399 (height 360). The top
  // screen covers 0..39, and the bottom screen covers 400..479 with a front buffer only. The extra
  // screen keeps the 42 written just before, so it is not rebuilt.
  zorbo::SetUpVirtualScreens(state, 40, 400);
  EXPECT_EQ(state.screens[zorbo::kExtraScreen].front[7], 42) << "screen 3 is made only once";
  EXPECT_EQ(state.screens[zorbo::kMainScreen].top, 40);
  EXPECT_EQ(state.screens[zorbo::kMainScreen].height, 360);
  EXPECT_EQ(state.screens[zorbo::kTopScreen].height, 40);
  EXPECT_EQ(state.screens[zorbo::kBottomScreen].top, 400);
  EXPECT_EQ(state.screens[zorbo::kBottomScreen].front.size(), size_t{80 * 640});
  EXPECT_TRUE(state.screens[zorbo::kBottomScreen].back.empty());
  // Each screen owns its top row: row 40 is the main screen's, not the top screen's. Row 480 is
  // below every screen, so WhichScreen returns -1.
  EXPECT_EQ(zorbo::WhichScreen(state, 39), zorbo::kTopScreen);
  EXPECT_EQ(zorbo::WhichScreen(state, 40), zorbo::kMainScreen);
  EXPECT_EQ(zorbo::WhichScreen(state, 479), zorbo::kBottomScreen);
  EXPECT_EQ(zorbo::WhichScreen(state, 480), -1);

  // The bottom is checked against the given top as its minimum, and the top is checked against
  // 0..480. Both failures end through the fatal-error path with the values in the message.
  EXPECT_EQ(FatalMessage([&] { zorbo::SetUpVirtualScreens(state, 300, 200); }),
            "Room view bottom 200 out of range (min 300, max 480)");
  EXPECT_EQ(FatalMessage([&] { zorbo::SetUpVirtualScreens(state, -1, 200); }),
            "Room view top -1 out of range (min 0, max 480)");
}

// Each case gives a screen, a box, usage bits, and the expected dirty strips and room-strip usage
// entries. Columns map to strips by dividing by 8 with C++ truncation toward zero. So -20..3 gives
// strips -2..0 and keeps strip 0, right -1 gives 0 and still reaches strip 0, and right -9 gives
// -1 and marks nothing. Rows are clamped to the screen, and a box wholly above or below marks
// nothing.
TEST(VirtualScreens, MarkDirtyBoxTable) {
  struct Case {
    const char* name;
    int screen, left, right, top, bottom;
    uint32_t bits;
    std::vector<std::tuple<int, int, int>> dirty;
    std::vector<int> marked_room_strips;  // usage entries that got the bits
  };
  // Usage bits go to strip_usage at the screen strip plus first_visible_strip, so strips 2 and 3
  // mark entries 102 and 103. Columns 1840..1880 give strips 230..235. They are off the screen, so
  // no strip is dirty, yet usage is still written, clamped to entry 319. Screen 2 gets dirty
  // strips but no usage.
  const Case cases[] = {
      {"one strip", 0, 0, 7, 10, 20, 0, {{0, 10, 20}}, {}},
      {"rows clamped to the screen", 0, 8, 23, -5, 500, 0, {{1, 0, 480}, {2, 0, 480}}, {}},
      {"columns past the right edge", 0, 630, 700, 0, 1, 0, {{78, 0, 1}, {79, 0, 1}}, {}},
      {"left of the screen, rounding toward zero", 0, -20, 3, 5, 6, 0, {{0, 5, 6}}, {}},
      {"right edge -1 still reaches strip 0", 0, -20, -1, 5, 6, 0, {{0, 5, 6}}, {}},
      {"wholly left", 0, -20, -9, 5, 6, 0, {}, {}},
      {"wholly right", 0, 640, 700, 0, 10, 0, {}, {}},
      {"below the screen", 0, 0, 7, 481, 490, 0, {}, {}},
      {"above the screen", 0, 0, 7, -10, -1, 0, {}, {}},
      {"usage bits go to room strips", 0, 16, 31, 0, 10, 1u << 3, {{2, 0, 10}, {3, 0, 10}}, {102, 103}},
      {"usage bits clamped to the table", 0, 8 * 230, 8 * 235, 0, 10, 1u << 4, {}, {319}},
      {"no usage on other screens", 2, 16, 31, 0, 10, 1u << 3, {{2, 0, 10}, {3, 0, 10}}, {}},
  };
  for (const Case& c : cases) {
    ScreenState state;
    zorbo::SetUpVirtualScreens(state, 0, 400);
    // A nonzero strip offset shows that usage is indexed by room strip, not by screen strip.
    state.first_visible_strip = 100;
    auto& screen = state.screens[static_cast<size_t>(c.screen)];
    // Starting clean makes the compared strip list contain only this call's marks.
    zorbo::MakeScreenClean(screen);
    zorbo::MarkDirtyBox(state, c.screen, c.left, c.right, c.top, c.bottom, c.bits);
    auto expected = c.dirty;
    // The table is written for a full 480 rows. Here the main screen is 400 high (set up with 0
    // and 400), so an expected bottom of 480 becomes 400.
    for (auto& [s, top, bottom] : expected) bottom = std::min(bottom, screen.height);
    EXPECT_EQ(DirtyStrips(screen), expected) << c.name;
    std::vector<int> marked;
    for (int s = 0; s < zorbo::kRoomStripLimit; ++s) {
      if (state.strip_usage[static_cast<size_t>(s)] != 0) marked.push_back(s);
    }
    EXPECT_EQ(marked, c.marked_room_strips) << c.name;
  }
}

// The box is inclusive: left -5 clips to 0, so columns 0..10 and rows 2..3 are copied from back to
// front starting at x_start. Columns 0..10 touch strips 0 and 1. Their dirty range is rows 2 up to
// 4, one past the last copied row.
TEST(VirtualScreens, RestoreBackgroundBoxCopiesAtTheWindowStart) {
  ScreenState state;
  zorbo::SetUpVirtualScreens(state, 0, 100);
  auto& screen = state.screens[zorbo::kMainScreen];
  screen.x_start = 16;
  // A position-dependent back pattern makes a copy from a wrong offset show up as a mismatch.
  for (size_t i = 0; i < screen.back.size(); ++i) screen.back[i] = static_cast<uint8_t>(i * 7);
  zorbo::MakeScreenClean(screen);
  zorbo::RestoreBackgroundBox(state, -5, 2, 10, 3);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 14; ++x) {
      const size_t at = 16 + static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
      const bool inside = y >= 2 && y <= 3 && x <= 10;
      EXPECT_EQ(screen.front[at], inside ? screen.back[at] : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(DirtyStrips(screen), (std::vector<std::tuple<int, int, int>>{{0, 2, 4}, {1, 2, 4}}));

  zorbo::MakeScreenClean(screen);
  // The screen is 100 rows high here, so row 100 is below it. Column 640 is past its right edge
  // and right -1 is left of it. None of these boxes marks a strip.
  zorbo::RestoreBackgroundBox(state, 0, 100, 10, 120);
  zorbo::RestoreBackgroundBox(state, 640, 0, 700, 10);
  zorbo::RestoreBackgroundBox(state, -10, 0, -1, 10);
  EXPECT_TRUE(DirtyStrips(screen).empty());
}

// The arguments are destination, offset, source, offset, width and height, at a pitch of 640. A 3
// by 2 box at offset 5 writes columns 5..7 of rows 0 and 1 and leaves column 8 and row 2 alone.
TEST(VirtualScreens, CopyBufferBoxRefusesBadDimensions) {
  std::vector<uint8_t> a(640 * 3, 1);
  std::vector<uint8_t> b(640 * 3, 2);
  zorbo::CopyBufferBox(a, 5, b, 5, 3, 2);
  EXPECT_EQ(a[5], 2);
  EXPECT_EQ(a[640 + 7], 2);
  EXPECT_EQ(a[8], 1);
  EXPECT_EQ(a[2 * 640 + 5], 1);
  // Width must be 1..640 and height 1..480. Each bad size is reported with both values.
  EXPECT_EQ(FatalMessage([&] { zorbo::CopyBufferBox(a, 0, b, 0, 0, 5); }),
            "Invalid dimension (0,5) passed to CopyBufferBox()");
  EXPECT_EQ(FatalMessage([&] { zorbo::CopyBufferBox(a, 0, b, 0, 641, 1); }),
            "Invalid dimension (641,1) passed to CopyBufferBox()");
  EXPECT_EQ(FatalMessage([&] { zorbo::CopyBufferBox(a, 0, b, 0, 1, 481); }),
            "Invalid dimension (1,481) passed to CopyBufferBox()");
  // From offset 640 in a three-row buffer, three rows would reach past the end. The call ends
  // through the fatal-error path with a non-empty message.
  EXPECT_NE(FatalMessage([&] { zorbo::CopyBufferBox(a, 640, b, 0, 8, 3); }), "");
}

TEST(VirtualScreens, ZPlaneBufferHoldsTheTextMaskAndThePlanes) {
  ScreenState state;
  // A plane is 80 bytes per row for 200 rows plus 320 more, and two room planes get one extra
  // plane, three in all. PlaneOffset(2, 5, 3) is two whole planes, then byte 5 of row 3: 2 * 16320
  // + 5 + 240.
  zorbo::MakeZPlaneBuffer(state, 2, 200);
  EXPECT_EQ(state.plane_size, 200 * 80 + 320);
  EXPECT_EQ(state.zplanes.size(), size_t{3} * (200 * 80 + 320));
  EXPECT_EQ(zorbo::PlaneOffset(state, 2, 5, 3), size_t{2} * (200 * 80 + 320) + 5 + 3 * 80);
  // At most three planes are accepted. Four is refused, with the range in the message.
  EXPECT_EQ(FatalMessage([&] { zorbo::MakeZPlaneBuffer(state, 4, 200); }),
            "Room z-plane count 4 out of range (min 0, max 3)");
}

}  // namespace
