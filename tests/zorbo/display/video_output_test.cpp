// Video output: frames without changes leave the window alone, the dirty-rectangle list's limit
// never loses a change, palette changes repaint everything, and the back end is recorded.
#include "zorbo/display/video_output.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/video_reset.h"

namespace {

using zorbo::Rect;

zorbo::HeadlessOptions Quiet() {
  zorbo::HeadlessOptions options;
  options.quiet = true;
  return options;
}

class VideoOutputTest : public ::testing::Test {
 protected:
  // The members are built in declaration order, so dir_ exists before engine_ is constructed with
  // a root at its path. The settings file is then placed in the same temporary folder, which keeps
  // the start-up test's settings write out of any real location.
  VideoOutputTest()
      : platform_(Quiet()),
        engine_(platform_, zorbo::EngineConfig{}, common::WinRoot::AtFolder(dir_.path())) {
    engine_.settings.ini_path = dir_.path() / "rkgames.ini";
    // The first copy takes the initial palette; the tests start after it.
    zorbo::CopyScreensToWindow(engine_);
  }

  zorbo::VideoState& video() { return engine_.video; }
  // Counts the frames the headless platform has shown. A test takes this count before it acts, so
  // only the frames its own calls produce are compared.
  size_t presents() const { return platform_.presents(); }

  test_support::TempDir dir_;
  zorbo::HeadlessPlatform platform_;
  zorbo::Engine engine_;
};

// Rectangles are given as left, top, right and bottom. The picture is 640 by 480, so marking clips
// to that area or drops a rectangle outright.
TEST_F(VideoOutputTest, OnlyFramesWithChangesReachTheWindow) {
  const size_t before = presents();
  zorbo::CopyScreensToWindow(engine_);
  // Nothing is marked and the palette is unchanged, so the copy must leave the present count as it
  // was.
  EXPECT_EQ(presents(), before) << "a frame without changes";

  video().picture.Row(5)[6] = 9;
  zorbo::MarkRectDirty(video(), {6, 5, 7, 6});
  zorbo::MarkRectDirty(video(), {-20, 470, 3, 500});  // clipped to the picture
  zorbo::MarkRectDirty(video(), {700, 0, 800, 10});   // wholly outside: nothing
  // The second rectangle shows the clip: left -20 becomes 0 and bottom 500 becomes 480. The third
  // starts at column 700, past the picture's right edge, so it adds no entry.
  EXPECT_EQ(video().dirty_rects, (std::vector<Rect>{{6, 5, 7, 6}, {0, 470, 3, 480}}));
  zorbo::CopyScreensToWindow(engine_);
  EXPECT_EQ(presents(), before + 1);
  EXPECT_EQ(platform_.LastPicture().Row(5)[6], 9);
  // A copy consumes the list: after the frame is presented the dirty list is empty again.
  EXPECT_TRUE(video().dirty_rects.empty());
}

TEST_F(VideoOutputTest, BeyondTheListLimitTheWholePictureIsRepainted) {
  // All 128 marks are kept, and the last one is at the back. The list therefore holds exactly
  // kMaxDirtyRects entries before it overflows.
  for (int i = 0; i < 128; ++i) zorbo::MarkRectDirty(video(), {i, 0, i + 1, 1});
  EXPECT_EQ(video().dirty_rects.size(), zorbo::kMaxDirtyRects);
  EXPECT_EQ(video().dirty_rects.back(), (Rect{127, 0, 128, 1}));

  // The 129th change lies far from the others and must still reach the window.
  video().picture.Row(400)[600] = 42;
  zorbo::MarkRectDirty(video(), {600, 400, 601, 401});
  // Rather than drop the 129th rectangle, the whole list collapses into the single kWholePicture
  // entry, so the far pixel at (600, 400) is still copied.
  EXPECT_EQ(video().dirty_rects, std::vector<Rect>{zorbo::kWholePicture});
  zorbo::MarkRectDirty(video(), {1, 1, 2, 2});
  EXPECT_EQ(video().dirty_rects.size(), 1u) << "nothing to add to a whole-picture repaint";
  zorbo::CopyScreensToWindow(engine_);
  EXPECT_EQ(platform_.LastPicture().Row(400)[600], 42);

  zorbo::MarkRectDirty(video(), {1, 1, 2, 2});
  // After the copy the list starts empty, so the next mark is stored as an ordinary rectangle
  // again.
  EXPECT_EQ(video().dirty_rects, (std::vector<Rect>{{1, 1, 2, 2}})) << "the next frame starts a new list";
}

TEST_F(VideoOutputTest, PaletteChangeRepaintsEverything) {
  // The pixel is never marked dirty. Only the palette change below can bring it to the window.
  video().picture.Row(300)[300] = 5;  // changed without being marked
  const zorbo::Rgb red{255, 0, 0};
  // The first and last indices are both 5, so exactly one colour, the one at &red, is set.
  zorbo::SetPaletteColors(video(), 5, 5, &red);
  const size_t before = presents();
  zorbo::CopyScreensToWindow(engine_);
  EXPECT_EQ(presents(), before + 1);
  EXPECT_EQ(platform_.LastPicture().palette[5], red);
  EXPECT_EQ(platform_.LastPicture().Row(300)[300], 5);
}

TEST_F(VideoOutputTest, TheDefaultPaletteIsTheGamePaletteAndReachesTheWindow) {
  // The default palette is set from a vector of 200 entries. The expectations below show four
  // 64-entry ramps: grey in 0..63, then red, green and blue, each ramp value equal to its offset,
  // and entry 255 white.
  engine_.script.TarskVariables.assign(200, 0);
  zorbo::SetDefaultPaletteAndTestVideo(engine_);
  const zorbo::PaletteColors& palette = engine_.palette.current;
  EXPECT_EQ(palette[0], (zorbo::Rgb{0, 0, 0}));
  EXPECT_EQ(palette[63], (zorbo::Rgb{63, 63, 63}));
  EXPECT_EQ(palette[64 + 5], (zorbo::Rgb{5, 0, 0}));
  EXPECT_EQ(palette[128 + 6], (zorbo::Rgb{0, 6, 0}));
  EXPECT_EQ(palette[192 + 7], (zorbo::Rgb{0, 0, 7}));
  EXPECT_EQ(palette[255], (zorbo::Rgb{255, 255, 255}));
  EXPECT_EQ(platform_.LastPicture().palette, palette);
  // The pending range is left inverted (high below low), meaning no palette entries still wait to
  // be handed to the window.
  EXPECT_LT(engine_.palette.pending_high, engine_.palette.pending_low) << "nothing left to hand over";
}

TEST_F(VideoOutputTest, StartUpRecordsTheSurfaceBackEnd) {
  zorbo::InitDisplay(engine_);
  // The default of 0 would come back if nothing were written, so reading 3 shows that InitDisplay
  // stored the value under GDIAPI in the kMyComputer section.
  EXPECT_EQ(zorbo::ReadSettingInt(engine_.settings, zorbo::kMyComputer, "GDIAPI", 0), 3);
}

}  // namespace
