// Bringing changed strips into the picture: the merging of dirty strips into rectangles as a
// table, and the copy from the front buffers at the window start.
#include "zorbo/display/screen_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "zorbo/display/virtual_screens.h"

namespace {

using zorbo::Rect;

struct StripRange {
  // These are one strip's dirty rows, top and bottom, as stored before the rectangles are taken.
  int strip, top, bottom;
};

TEST(ScreenCopy, DirtyStripsBecomeMergedRectangles) {
  struct Case {
    const char* name;
    std::vector<StripRange> strips;
    std::vector<Rect> rects;
  };
  // Rectangles run 8 pixels per strip. A strip joins while its ends move at most 7 rows inward or
  // grow at most 12 rows in total. In the allowance case the top goes 100 → 95 (5) → 88 (12,
  // joins), 87 would be 13 so it starts anew, and 86 does too. Below, 150 → 160 → 162 is within
  // 12, and 163 splits.
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"equal ranges join", {{5, 0, 480}, {6, 0, 480}, {7, 0, 480}}, {{40, 0, 64, 480}}},
      {"ends at most 7 rows inside join", {{0, 100, 151}, {1, 103, 149}}, {{0, 100, 16, 151}}},
      {"ends further inside start a new rectangle", {{0, 100, 150}, {1, 110, 150}}, {{0, 100, 8, 150}, {8, 110, 16, 150}}},
      {"growing by more than 12 rows splits", {{0, 100, 150}, {1, 60, 150}}, {{0, 100, 8, 150}, {8, 60, 16, 150}}},
      {"allowances are used up and kept",
       {{0, 100, 150}, {1, 95, 150}, {2, 88, 150}, {3, 87, 150}, {4, 86, 150}},
       {{0, 88, 24, 150}, {24, 87, 32, 150}, {32, 86, 40, 150}}},
      {"growth below up to 12 rows", {{10, 100, 150}, {11, 100, 160}, {12, 100, 162}, {13, 100, 163}},
       {{80, 100, 104, 162}, {104, 100, 112, 163}}},
      {"a clean strip closes the rectangle", {{0, 10, 20}, {2, 10, 20}}, {{0, 10, 8, 20}, {16, 10, 24, 20}}},
      {"the last strip", {{79, 0, 1}}, {{632, 0, 640, 1}}},
  };
  for (const Case& c : cases) {
    zorbo::VirtualScreen screen;
    screen.height = 480;
    // The screen is cleaned first so that only the strips listed in the case are dirty.
    zorbo::MakeScreenClean(screen);
    for (const StripRange& s : c.strips) {
      screen.dirty_top[static_cast<size_t>(s.strip)] = s.top;
      screen.dirty_bottom[static_cast<size_t>(s.strip)] = s.bottom;
    }
    EXPECT_EQ(zorbo::TakeDirtyStripRects(screen), c.rects) << c.name;
    // Taking the rectangles resets the strips, so a second call returns nothing.
    EXPECT_TRUE(zorbo::TakeDirtyStripRects(screen).empty()) << c.name << ": strips are reset";
  }
}

TEST(ScreenCopy, ChangedStripsAreCopiedFromTheWindowStart) {
  zorbo::ScreenState state;
  // The main screen starts at picture row 40, which is why box row 10 appears at row 50.
  zorbo::SetUpVirtualScreens(state, 40, 400);
  zorbo::VideoState video;
  video.dirty_rects.clear();
  for (auto& screen : state.screens) zorbo::MakeScreenClean(screen);
  auto& main = state.screens[zorbo::kMainScreen];
  // Copies read from the front buffer at this window offset, as the expected pixels use 24 + …
  main.x_start = 24;
  for (size_t i = 0; i < main.front.size(); ++i) main.front[i] = static_cast<uint8_t>(i % 251);
  // Pixels 8 to 15 and rows 10 to 12 become the rectangle {8, 50, 16, 52}, with exclusive right
  // and bottom edges.
  zorbo::MarkDirtyBox(state, zorbo::kMainScreen, 8, 15, 10, 12, 0);
  auto& bottom = state.screens[zorbo::kBottomScreen];
  bottom.front.assign(bottom.front.size(), 9);
  // The bottom screen starts at picture row 400, so its rows 0 to 80 land at 400 to 480.
  zorbo::MarkDirtyBox(state, zorbo::kBottomScreen, 0, 7, 0, 80, 0);

  zorbo::CopyScreensToPicture(video, state);
  EXPECT_EQ(video.dirty_rects, (std::vector<Rect>{{8, 50, 16, 52}, {0, 400, 8, 480}}));
  for (int y = 49; y <= 52; ++y) {
    for (int x = 7; x <= 16; ++x) {
      // A one-pixel border around the box is checked too, and must stay 0 in the picture.
      const bool inside = y >= 50 && y < 52 && x >= 8 && x < 16;
      const uint8_t expected = inside ? main.front[static_cast<size_t>(24 + (y - 40) * 640 + x)] : 0;
      EXPECT_EQ(video.picture.Row(y)[x], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(video.picture.Row(479)[7], 9);
  // Only the 8 marked columns of the bottom screen are copied; column 8 stays 0.
  EXPECT_EQ(video.picture.Row(479)[8], 0);
}

}  // namespace
