// The headless platform's mouse cursor: drawn into the shown picture at the scripted mouse
// position with its hot spot there, in the palette's nearest black and white, and the built-in
// system cursors.
#include <gtest/gtest.h>

#include <memory>

#include "zorbo/platform/headless/headless_platform.h"

namespace zorbo {
namespace {

constexpr uint8_t kGround = 1;

std::unique_ptr<HeadlessPlatform> Make(const char* events) {
  HeadlessOptions options;
  options.events = ParseEvents(events, "events");
  return std::make_unique<HeadlessPlatform>(std::move(options));
}

// A plain picture whose palette has its black and white at the given entries.
void PresentWith(HeadlessPlatform& platform, uint8_t black, uint8_t white) {
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(kGround);
  for (auto& entry : picture->palette) entry = {100, 100, 100};
  picture->palette[black] = {0, 0, 0};
  picture->palette[white] = {255, 255, 255};
  platform.Present(*picture, {});
}

size_t CountNot(const Picture& picture, uint8_t index) {
  size_t count = 0;
  for (const uint8_t pixel : picture.pixels) count += pixel != index ? 1 : 0;
  return count;
}

// 2 x 2, hot spot at the bottom-right pixel: white, clear / black, inverting.
const CursorShape kShape{2, 2, 1, 1,
                         {CursorPixel::White, CursorPixel::Transparent, CursorPixel::Black, CursorPixel::Inverted}};

TEST(HeadlessCursor, FollowsTheMouseInThePalettesOwnBlackAndWhite) {
  auto platform = Make("0 move 100 50\n10 move 639 0\n");
  PresentWith(*platform, 5, 6);
  platform->SetCursor(kShape);
  // The mouse starts at the screen's corner, outside the centred picture: nothing is drawn.
  EXPECT_EQ(CountNot(platform->LastPicture(), kGround), 0u);

  ASSERT_TRUE(platform->PollEvent());
  const Picture& shown = platform->LastPicture();
  EXPECT_EQ(shown.Row(49)[99], 6);
  EXPECT_EQ(shown.Row(49)[100], kGround);
  EXPECT_EQ(shown.Row(50)[99], 5);
  EXPECT_EQ(shown.Row(50)[100], 5);  // inverting pixels are drawn black
  EXPECT_EQ(CountNot(shown, kGround), 3u);

  PresentWith(*platform, 7, 8);  // a new palette: new entries for black and white
  EXPECT_EQ(platform->LastPicture().Row(49)[99], 8);
  EXPECT_EQ(platform->LastPicture().Row(50)[100], 7);

  platform->SleepMs(10);
  ASSERT_TRUE(platform->PollEvent());
  // At the top edge only the cursor's lower row is on the picture.
  EXPECT_EQ(platform->LastPicture().Row(0)[638], 7);
  EXPECT_EQ(platform->LastPicture().Row(0)[639], 7);
  EXPECT_EQ(CountNot(platform->LastPicture(), kGround), 2u);
}

TEST(HeadlessCursor, StaysOnItsScreenSpotWhenTheZoomChanges) {
  auto platform = Make("0 move 100 50\n");
  PresentWith(*platform, 5, 6);
  platform->SetCursor(kShape);
  ASSERT_TRUE(platform->PollEvent());
  int x = 0;
  int y = 0;
  platform->PointerPosition(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  // Full screen 1280 x 1024: at zoom 1 the picture starts at (320, 272), at zoom 2 at (0, 32).
  platform->ApplyWindowLayout({WindowMode::FullScreen, {1280, 1024}, 2, 2});
  platform->PointerPosition(x, y);
  EXPECT_EQ(x, 210);
  EXPECT_EQ(y, 145);
  EXPECT_EQ(platform->LastPicture().Row(145)[210], 5);
  EXPECT_EQ(platform->LastPicture().Row(50)[100], kGround);
}

TEST(HeadlessCursor, SystemCursorsAreSmallBuiltInImages) {
  auto platform = Make("0 move 300 200\n");
  PresentWith(*platform, 0, 255);
  ASSERT_TRUE(platform->PollEvent());
  for (const SystemCursor cursor : {SystemCursor::Arrow, SystemCursor::Wait}) {
    platform->SetSystemCursor(cursor);
    ASSERT_TRUE(platform->pointer());
    const CursorShape& shape = *platform->pointer();
    EXPECT_TRUE(shape.Valid());
    EXPECT_LE(shape.width, 16);
    EXPECT_LE(shape.height, 24);
    EXPECT_GT(CountNot(platform->LastPicture(), kGround), 20u);
  }
  platform->SetSystemCursor(SystemCursor::Arrow);
  EXPECT_EQ(platform->LastPicture().Row(200)[300], 0);  // the arrow's tip is its hot spot
  EXPECT_EQ(platform->LastPicture().Row(199)[300], kGround);
  EXPECT_EQ(platform->LastPicture().Row(200)[299], kGround);
}

}  // namespace
}  // namespace zorbo
