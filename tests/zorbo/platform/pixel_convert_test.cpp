// The lookup-table conversion against a one-pixel-at-a-time reference, on random pictures and
// rectangles of every alignment, with guard pixels around the destination.
#include "zorbo/platform/pixel_convert.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace zorbo {
namespace {

// Each pixel index and each palette channel takes the low byte of the next mt19937 draw, so the
// seeded generator in the caller makes every round's picture the same from run to run.
std::unique_ptr<Picture> RandomPicture(std::mt19937& random) {
  auto picture = std::make_unique<Picture>();
  for (auto& pixel : picture->pixels) pixel = static_cast<uint8_t>(random());
  for (auto& color : picture->palette) {
    color = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
  }
  return picture;
}

// Only entries 0 and 255 are set, so entry 1 shows that an untouched entry of the
// value-initialised palette comes out as 0. The expected words show the packing: red in bits
// 16-23, green in 8-15, blue in 0-7, top byte zero.
TEST(PixelConvert, LutHoldsXrgbOfEachEntry) {
  PaletteColors palette{};
  palette[0] = {0x12, 0x34, 0x56};
  palette[255] = {0xFF, 0x00, 0x80};
  const ScreenLut lut = MakeScreenLut(palette);
  EXPECT_EQ(lut.colors[0], 0x00123456u);
  EXPECT_EQ(lut.colors[255], 0x00FF0080u);
  EXPECT_EQ(lut.colors[1], 0u);
}

TEST(PixelConvert, MatchesReferenceForRandomRectangles) {
  std::mt19937 random(1234);
  constexpr uint32_t kGuard = 0xDEADBEEF;
  for (int round = 0; round < 300; ++round) {
    const auto picture = RandomPicture(random);
    const ScreenLut lut = MakeScreenLut(picture->palette);
    // Rectangles reach past every edge now and then; conversion clips them to the picture.
    Rect rect;
    // Left runs from -30 to 669 and top from -20 to 499, with widths 0-79 and heights 0-39, so
    // rectangles may start before the picture, run past its right or bottom edge, lie wholly
    // outside, or be empty.
    rect.left = static_cast<int>(random() % 700) - 30;
    rect.top = static_cast<int>(random() % 520) - 20;
    rect.right = rect.left + static_cast<int>(random() % 80);
    rect.bottom = rect.top + static_cast<int>(random() % 40);
    if (round == 0) rect = kWholePicture;
    // The buffer is sized from the clipped rectangle but ConvertRect gets the unclipped one, so
    // any disagreement in clipping shows up as a wrong pixel or an overwritten guard.
    const Rect clipped = ClipToPicture(rect);

    const size_t width = static_cast<size_t>(clipped.right - clipped.left);
    const size_t height = static_cast<size_t>(clipped.bottom - clipped.top);
    const size_t pitch = width + 3;  // pixels; three guard pixels end every row
    // With width 10 and height 2 the pitch is 13 and the vector holds 27 words: row 0 in 0-9,
    // guards 10-12, row 1 in 13-22, guards 23-25, and one last guard at 26. An empty rectangle
    // leaves a single guard word. The pitch is passed in bytes.
    std::vector<uint32_t> out(pitch * height + 1, kGuard);
    ConvertRect(*picture, lut, rect, out.data(), pitch * sizeof(uint32_t));

    for (size_t y = 0; y < height; ++y) {
      const uint8_t* source = picture->Row(clipped.top + static_cast<int>(y)) + clipped.left;
      for (size_t x = 0; x < width; ++x) {
        const Rgb color = picture->palette[source[x]];
        // The expected word is built from the palette directly, not from the lookup table, so a
        // wrong table entry cannot go unnoticed.
        const uint32_t expected = (uint32_t{color.r} << 16) | (uint32_t{color.g} << 8) | color.b;
        ASSERT_EQ(out[y * pitch + x], expected) << "round " << round << " at " << x << "," << y;
      }
      for (size_t x = width; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], kGuard) << "row overrun";
    }
    ASSERT_EQ(out.back(), kGuard);
  }
}

// Negative sides are raised to 0, right and bottom are cut to 640 and 480, a rectangle wholly
// right of the picture comes out empty, and so does one whose right is less than its left.
TEST(PixelConvert, ClipToPictureKeepsInsideAndEmptiesOutside) {
  EXPECT_EQ(ClipToPicture({-5, -5, 10, 10}), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(ClipToPicture({630, 470, 700, 500}), (Rect{630, 470, 640, 480}));
  EXPECT_TRUE(ClipToPicture({700, 10, 800, 20}).Empty());
  EXPECT_TRUE(ClipToPicture({10, 10, 5, 20}).Empty());
}

}  // namespace
}  // namespace zorbo
