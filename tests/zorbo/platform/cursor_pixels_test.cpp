// Cursor shapes as magnified true-colour pixels, and the nearest palette colour.
#include "zorbo/platform/cursor_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorbo {
namespace {

// A zero value is a fully transparent pixel: its top (alpha) byte is 0, as in the other ARGB
// constants.
constexpr uint32_t kClear = 0;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST(CursorPixels, EachPixelBecomesABlockOfTheZoom) {
  CursorShape shape{2, 2, 1, 0,
                    {CursorPixel::Transparent, CursorPixel::Black, CursorPixel::White, CursorPixel::Inverted}};
  // An Inverted pixel comes out as opaque black, the same as Black.
  EXPECT_EQ(CursorArgb(shape, 1, 1), (std::vector<uint32_t>{kClear, kBlack, kWhite, kBlack}));
  // Zoom 3 across and 2 down: 6 x 4 pixels.
  const std::vector<uint32_t> zoomed = CursorArgb(shape, 3, 2);
  ASSERT_EQ(zoomed.size(), 24u);
  const std::vector<uint32_t> row_one = {kClear, kClear, kClear, kBlack, kBlack, kBlack};
  const std::vector<uint32_t> row_two = {kWhite, kWhite, kWhite, kBlack, kBlack, kBlack};
  for (int y = 0; y < 4; ++y) {
    // Each output row is 2 source columns × zoom 3 = 6 pixels wide. Rows 0–1 repeat source row 0,
    // and rows 2–3 repeat source row 1.
    const std::vector<uint32_t> row(zoomed.begin() + y * 6, zoomed.begin() + y * 6 + 6);
    EXPECT_EQ(row, y < 2 ? row_one : row_two) << "row " << y;
  }
  // Zoom values of 0 and -1 are both raised to 1.
  EXPECT_EQ(CursorArgb(shape, 0, -1), CursorArgb(shape, 1, 1));  // no zoom below 1
}

TEST(CursorPixels, ShapesWhosePixelsDoNotFitTheirSizeGiveNothing) {
  // A 2 x 2 shape needs 4 pixels, so a single pixel gives nothing. A zero size gives nothing even
  // with a matching empty list, and so does a negative size.
  EXPECT_TRUE(CursorArgb(CursorShape{2, 2, 0, 0, {CursorPixel::Black}}, 1, 1).empty());
  EXPECT_TRUE(CursorArgb(CursorShape{0, 0, 0, 0, {}}, 1, 1).empty());
  EXPECT_TRUE(CursorArgb(CursorShape{-1, -1, 0, 0, {CursorPixel::Black}}, 1, 1).empty());
}

TEST(CursorPixels, NearestPaletteEntryPrefersTheLowestIndexAmongEquals) {
  PaletteColors palette{};
  for (auto& entry : palette) entry = {128, 128, 128};
  palette[9] = {250, 250, 250};
  palette[7] = {10, 0, 0};
  palette[8] = {0, 10, 0};
  EXPECT_EQ(NearestPaletteIndex(palette, {255, 255, 255}), 9);
  // Entries 7 and 8 are both 10 away from black on one channel, a tie that goes to the lower
  // index, 7.
  EXPECT_EQ(NearestPaletteIndex(palette, {0, 0, 0}), 7);
  // Every grey entry matches exactly, so index 0 wins.
  EXPECT_EQ(NearestPaletteIndex(palette, {128, 128, 128}), 0);
}

}  // namespace
}  // namespace zorbo
