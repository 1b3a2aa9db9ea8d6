// The cel codecs: byte vectors assembled by hand from the codec descriptions, then randomised round
// trips through the kit's encoders, drawn as stored and mirrored, cut by the clip rectangle,
// masked, and scaled.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "tools/costume_writer.h"
#include "zorbo/actors/cel_codecs.h"

namespace {

using zorbo::CelCanvas;
using zorbo::CelDrawResult;
using zorbo::CelPalette;
using zorbo::CelPlacement;
using zorbo::ClipRect;
using Bytes = std::vector<uint8_t>;

constexpr int kRows = 120;
constexpr uint8_t kBackground = 0xEE;

// A screen of 640 x 120 pixels and two mask planes.
struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * kRows, kBackground);
  std::vector<uint8_t> masks = std::vector<uint8_t>(2 * 80 * kRows, 0);

  CelCanvas Canvas(ClipRect clip = {0, 0, 639, kRows - 1}, int mask_count = 0) {
    CelCanvas canvas;
    canvas.pixels = pixels;
    canvas.clip = clip;
    canvas.masks = masks;
    canvas.mask_count = mask_count;
    canvas.mask_origin = {0, 80 * kRows};
    return canvas;
  }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * 640 + x)]; }
  void Mask(int plane, int x, int y) {
    masks[static_cast<size_t>(plane * 80 * kRows + y * 80 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  bool Masked(int x, int y) const {
    for (int plane = 0; plane < 2; ++plane) {
      if (masks[static_cast<size_t>(plane * 80 * kRows + y * 80 + x / 8)] & (0x80 >> (x % 8))) return true;
    }
    return false;
  }
};

CelPalette Palette(int size) {
  CelPalette palette;
  palette.size = size;
  for (int i = 0; i < 64; ++i) palette.colours[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
  return palette;
}

CelPlacement At(int x, int y, bool mirrored = false, int offset_x = 0, int offset_y = 0) {
  return CelPlacement{x, y, offset_x, offset_y, mirrored, 255, 255};
}

TEST(CelCodecs, ColumnRunBytesSplitByPaletteSize) {
  // 32 entries: 0x2B is colour 5 for 3 pixels; 0x28 is colour 5 for the next byte's count.
  Screen screen;
  const std::vector<uint8_t> column32 = {0x2B, 0x28, 0x05};
  CelDrawResult result = DrawColumnCel(screen.Canvas(), 1, 8, column32, At(10, 0), Palette(32));
  EXPECT_EQ(result.status, 2);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(screen.At(10, y), 105) << y;
  EXPECT_EQ(screen.At(10, 8), kBackground);

  // 64 entries: colour = byte >> 2, length = byte & 3; any other size: colour = byte >> 4.
  const std::vector<uint8_t> column64 = {0x2B, 0x00, 0x01};  // colour 10 x 3, colour 0 (transparent) x 1
  result = DrawColumnCel(screen.Canvas(), 1, 4, column64, At(20, 0), Palette(64));
  EXPECT_EQ(screen.At(20, 2), 110);
  EXPECT_EQ(screen.At(20, 3), kBackground) << "colour 0 is transparent";
  const std::vector<uint8_t> column16 = {0x2B};  // colour 2 x 11
  DrawColumnCel(screen.Canvas(), 1, 11, column16, At(30, 0), Palette(16));
  EXPECT_EQ(screen.At(30, 10), 102);
}

TEST(CelCodecs, ColumnCelCutOnTheLeftStartsThreeColumnsIn) {
  // A 10 x 10 cel, one colour per column; with its left 3 columns off the screen the first drawn
  // column is the fourth, reached after 30 pixels of the stream, and the cut cel returns 1.
  std::vector<uint8_t> data;
  for (int column = 0; column < 10; ++column) data.push_back(static_cast<uint8_t>(((column + 1) << 4) | 10));
  Screen screen;
  const CelDrawResult result = DrawColumnCel(screen.Canvas(), 10, 10, data, At(-3, 5), Palette(16));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.area, (ClipRect{0, 5, 6, 14}));
  for (int x = 0; x < 7; ++x) EXPECT_EQ(screen.At(x, 5), 100 + x + 4) << x;

  // Mirrored at the same place the cel is reflected about x: its last columns fall off the left.
  Screen mirrored;
  DrawColumnCel(mirrored.Canvas(), 10, 10, data, At(6, 5, true), Palette(16));
  for (int x = 0; x < 7; ++x) EXPECT_EQ(mirrored.At(x, 5), 100 + 7 - x) << x;

  // Wholly outside the clip rectangle: nothing drawn, but the column codec still returns 1.
  Screen outside;
  EXPECT_EQ(DrawColumnCel(outside.Canvas(), 10, 10, data, At(700, 5), Palette(16)).status, 1);
  EXPECT_FALSE(DrawColumnCel(outside.Canvas(), 10, 10, data, At(700, 5), Palette(16)).drawn);
}

TEST(CelCodecs, BitPackedCodesFromTheirTable) {
  // b = 4, colour 2; codes: stay; set 7; add -1; repeat 3 (two pixels without codes); add +1.
  const std::vector<uint8_t> data = {4, 2, 0xBA, 0x37, 0x07, 0x2E};
  Screen screen;
  const CelDrawResult result = DrawBitPackedCel(screen.Canvas(), 8, 1, data, At(0, 0), 0);
  EXPECT_EQ(result.status, 2);
  const std::vector<int> expected = {2, 2, 7, 6, 6, 6, 6, 7};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(screen.At(x, 0), expected[static_cast<size_t>(x)]) << x;

  // The value of the costume's first palette entry is transparent.
  Screen transparent;
  DrawBitPackedCel(transparent.Canvas(), 8, 1, data, At(0, 0), 6);
  EXPECT_EQ(transparent.At(3, 0), kBackground);
  EXPECT_EQ(transparent.At(2, 0), 7);

  // A repeat count of 1 never ends: the colour runs on to the end of the cel.
  const std::vector<uint8_t> endless = {4, 9, 0x33, 0x00};  // codes 1,1 d=4 n=1
  Screen run;
  DrawBitPackedCel(run.Canvas(), 20, 3, endless, At(0, 0), 0);
  EXPECT_EQ(run.At(19, 2), 9);

  // Data that ends before the last pixel is damaged; unread look-ahead is not.
  Screen damaged;
  EXPECT_TRUE(DrawBitPackedCel(damaged.Canvas(), 40, 1, Bytes{4, 2, 0xFF, 0xFF}, At(0, 0), 0).damaged);
  EXPECT_FALSE(DrawBitPackedCel(damaged.Canvas(), 2, 1, Bytes{4, 2, 0x00, 0x00}, At(0, 0), 0).damaged);
}

TEST(CelCodecs, RowRunLengthCodesAndLoneRows) {
  // Row: skip 2, three of colour 9, the literals 4 and 5.
  const std::vector<uint8_t> data = {0x06, 0x00, 0x05, 0x0A, 0x09, 0x04, 0x04, 0x05, 0x00, 0x00};
  Screen screen;
  const CelDrawResult result = DrawRowRunLengthCel(screen.Canvas(), 7, 2, data, At(1, 0));
  EXPECT_EQ(result.status, 2);
  const std::vector<int> expected = {kBackground, kBackground, kBackground, 9, 9, 9, 4, 5};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(screen.At(x, 0), expected[static_cast<size_t>(x)]) << x;
  EXPECT_EQ(screen.At(3, 1), kBackground) << "an empty row draws nothing";

  // Cut on the left, the runs are split at the first visible column; with a colour table.
  std::vector<uint8_t> row(5, 0);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  ASSERT_TRUE(zorbo::DecodeRowRunLength({&data[2], 6}, 3, row, table));
  EXPECT_EQ(row, (std::vector<uint8_t>{246, 246, 251, 250, 0}));
  std::vector<uint8_t> wide(8, 0);
  EXPECT_FALSE(zorbo::DecodeRowRunLength({&data[2], 4}, 0, wide)) << "a literal run whose bytes are missing";
}

TEST(CelCodecs, ScaleStepTable) {
  const auto& steps = zorbo::kScaleSteps;
  EXPECT_EQ(steps[0], 0xFF);
  EXPECT_EQ(steps[1], 0xFD);
  EXPECT_EQ(steps[16], 0x0D);
  EXPECT_EQ(steps[127], 0x7F);
  EXPECT_EQ(steps[128], 0x00) << "128 + i holds i bit-reversed";
  EXPECT_EQ(steps[129], 0x80);
  EXPECT_EQ(steps[131], 0xC0);
  EXPECT_EQ(steps[255], 0xFE);
}

TEST(CelCodecs, ScaledHalfKeepsTheColumnsAndRowsWhoseStepIsBelow128) {
  // From index 128 the steps are the bit-reversed 0, 1, 2, ...: below 128 for even source rows
  // and columns. Columns 1, 3, ... share a screen column with the next one; the last (9) lands
  // one column beyond the five counted, and the area reports it.
  std::vector<uint8_t> by_column;
  for (int column = 0; column < 10; ++column) by_column.push_back(static_cast<uint8_t>(((column + 1) << 4) | 10));
  Screen screen;
  CelPlacement placement = At(100, 50);
  placement.scale_x = placement.scale_y = 128;
  const CelDrawResult result = DrawScaledColumnCel(screen.Canvas(), 10, 10, by_column, placement, Palette(16));
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.area, (ClipRect{100, 50, 105, 54}));
  const std::vector<int> shown_column = {0, 2, 4, 6, 8, 9};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(screen.At(100 + x, 50), 101 + shown_column[static_cast<size_t>(x)]) << x;
  EXPECT_EQ(screen.At(100, 55), kBackground) << "five of the ten rows";

  // Each row its own colour (a 64-entry palette: colour = byte >> 2): rows 0, 2, 4, ... are kept.
  std::vector<uint8_t> by_row;
  for (int row = 0; row < 10; ++row) by_row.push_back(static_cast<uint8_t>(((row + 1) << 2) | 1));
  Screen rows;
  DrawScaledColumnCel(rows.Canvas(), 1, 10, by_row, placement, Palette(64));
  for (int y = 0; y < 5; ++y) EXPECT_EQ(rows.At(100, 50 + y), 101 + 2 * y) << y;

  // Mirrored, the scaled cel is the reflection of the unmirrored one about x.
  Screen mirrored;
  placement.mirrored = true;
  DrawScaledColumnCel(mirrored.Canvas(), 10, 10, by_column, placement, Palette(16));
  for (int x = 0; x < 6; ++x) EXPECT_EQ(mirrored.At(200 - 100 - x, 50), screen.At(100 + x, 50)) << x;
}

// ---- Randomised round trips ----

rktool::CelPixels MakeCel(std::mt19937& random, int colours, int max_size) {
  rktool::CelPixels cel;
  cel.width = 1 + static_cast<int>(random() % static_cast<unsigned>(max_size));
  cel.height = 1 + static_cast<int>(random() % static_cast<unsigned>(max_size));
  uint8_t value = 0;
  for (int i = 0; i < cel.width * cel.height; ++i) {
    if (random() % 5 == 0) value = static_cast<uint8_t>(random() % static_cast<unsigned>(colours));
    cel.pixels.push_back(value);
  }
  return cel;
}

ClipRect RandomClip(std::mt19937& random) {
  const int left = static_cast<int>(random() % 200);
  const int top = static_cast<int>(random() % 40);
  return {left, top, left + 100 + static_cast<int>(random() % 300), top + 30 + static_cast<int>(random() % 49)};
}

void RandomMasks(std::mt19937& random, Screen& screen) {
  for (int i = 0; i < 400; ++i) screen.Mask(static_cast<int>(random() % 2), static_cast<int>(random() % 640), static_cast<int>(random() % kRows));
}

// The unscaled reference: every non-transparent pixel at its place, reflected when mirrored,
// inside the clip rectangle and not masked.
Screen Expected(const rktool::CelPixels& cel, int left, int top, bool mirrored, const ClipRect& clip, const Screen& masks,
                bool masked, auto colour_of) {
  Screen expected;
  for (int y = 0; y < cel.height; ++y) {
    for (int x = 0; x < cel.width; ++x) {
      const auto colour = colour_of(cel.pixels[static_cast<size_t>(y * cel.width + x)]);
      if (!colour) continue;
      const int sx = mirrored ? left + cel.width - 1 - x : left + x;
      const int sy = top + y;
      if (sx < clip.left || sx > clip.right || sy < clip.top || sy > clip.bottom) continue;
      if (masked && masks.Masked(sx, sy)) continue;
      expected.pixels[static_cast<size_t>(sy * 640 + sx)] = *colour;
    }
  }
  return expected;
}

TEST(CelCodecs, RandomCelsRoundTripThroughEachEncoder) {
  std::mt19937 random(1994);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const bool mirrored = round % 2 == 1;
    const ClipRect clip = RandomClip(random);
    const int x = static_cast<int>(random() % 760) - 60;
    const int y = static_cast<int>(random() % 150) - 20;
    const int offset_x = static_cast<int>(random() % 41) - 20;
    const int offset_y = static_cast<int>(random() % 41) - 20;
    const int left = mirrored ? x - offset_x : x + offset_x;  // before the width is known
    Screen masks;
    RandomMasks(random, masks);

    // Column codec, each palette size.
    const int palette_size = std::vector<int>{16, 32, 64, 7}[static_cast<size_t>(round % 4)];
    const rktool::CelPixels column_cel = MakeCel(random, rktool::ColumnCodecColours(palette_size), 60);
    Screen drawn = masks;
    std::fill(drawn.pixels.begin(), drawn.pixels.end(), kBackground);
    const CelDrawResult column = DrawColumnCel(drawn.Canvas(clip, 2), column_cel.width, column_cel.height,
                                               rktool::EncodeColumnCel(column_cel, palette_size),
                                               At(x, y, mirrored, offset_x, offset_y), Palette(palette_size));
    ASSERT_FALSE(column.damaged);
    const int column_left = mirrored ? left - column_cel.width + 1 : left;
    const Screen column_expected =
        Expected(column_cel, column_left, y + offset_y, mirrored, clip, masks, true,
                 [](uint8_t v) { return v == 0 ? std::optional<uint8_t>() : std::optional<uint8_t>(100 + v); });
    ASSERT_EQ(drawn.pixels, column_expected.pixels);

    // Bit-packed codec: screen colours, one of them transparent.
    const rktool::CelPixels packed_cel = MakeCel(random, 1 + static_cast<int>(random() % 255), 80);
    const uint8_t transparent = static_cast<uint8_t>(random() % 4);
    std::fill(drawn.pixels.begin(), drawn.pixels.end(), kBackground);
    const CelDrawResult packed = DrawBitPackedCel(drawn.Canvas(clip, 1), packed_cel.width, packed_cel.height,
                                                  rktool::EncodeBitPackedCel(packed_cel),
                                                  At(x, y, mirrored, offset_x, offset_y), transparent);
    ASSERT_FALSE(packed.damaged);
    Screen plane0 = masks;
    std::fill(plane0.masks.begin() + 80 * kRows, plane0.masks.end(), 0);
    const Screen packed_expected = Expected(
        packed_cel, mirrored ? left - packed_cel.width + 1 : left, y + offset_y, mirrored, clip, plane0, true,
        [&](uint8_t v) { return v == transparent ? std::optional<uint8_t>() : std::optional<uint8_t>(v); });
    ASSERT_EQ(drawn.pixels, packed_expected.pixels);

    // Row run-length codec: never mirrored or masked.
    const rktool::CelPixels row_cel = MakeCel(random, 200, 100);
    std::fill(drawn.pixels.begin(), drawn.pixels.end(), kBackground);
    const CelDrawResult rows = DrawRowRunLengthCel(drawn.Canvas(clip, 2), row_cel.width, row_cel.height,
                                                   rktool::EncodeRowRunLengthCel(row_cel, transparent),
                                                   At(x, y, false, offset_x, offset_y));
    ASSERT_FALSE(rows.damaged);
    const Screen rows_expected = Expected(row_cel, x + offset_x, y + offset_y, false, clip, masks, false, [&](uint8_t v) {
      return v == transparent ? std::optional<uint8_t>() : std::optional<uint8_t>(v);
    });
    ASSERT_EQ(drawn.pixels, rows_expected.pixels);
  }
}

// The scaled reference, written out plainly: offsets scaled by the steps from 128 - |offset|, a
// source column advancing the screen column when its step lies below the scale, a source row
// drawn only when its step does; mirrored cels reflected about x.
Screen ScaledExpected(const rktool::CelPixels& cel, const CelPlacement& p, const ClipRect& clip) {
  const auto keeps = [](int scale, int index) { return zorbo::kScaleSteps[static_cast<size_t>(index & 255)] < scale; };
  const auto offset = [&](int scale, int value) {
    int moved = 0;
    for (int i = 128 - std::abs(value); i < 128; ++i) moved += keeps(scale, i);
    return value >= 0 ? moved : -moved;
  };
  const int start_x = 128 - std::abs(p.offset_x);
  const int start_y = 128 - std::abs(p.offset_y);
  Screen expected;
  int sx = p.x + offset(p.scale_x, p.offset_x);
  for (int c = 0; c < cel.width; ++c) {
    int sy = p.y + offset(p.scale_y, p.offset_y);
    for (int r = 0; r < cel.height; ++r) {
      if (!keeps(p.scale_y, start_y + r)) continue;
      const uint8_t v = cel.pixels[static_cast<size_t>(r * cel.width + c)];
      const int x = p.mirrored ? 2 * p.x - sx : sx;
      if (v != 0 && x >= clip.left && x <= clip.right && sy >= clip.top && sy <= clip.bottom) {
        expected.pixels[static_cast<size_t>(sy * 640 + x)] = static_cast<uint8_t>(100 + v);
      }
      ++sy;
    }
    if (keeps(p.scale_x, start_x + c)) ++sx;
  }
  return expected;
}

TEST(CelCodecs, RandomScaledCelsMatchTheStepTableAtSeveralScales) {
  std::mt19937 random(31337);
  const int scales[] = {1, 37, 128, 200, 254, 255};
  for (int round = 0; round < 240; ++round) {
    SCOPED_TRACE(round);
    const rktool::CelPixels cel = MakeCel(random, 16, 90);
    CelPlacement placement = At(static_cast<int>(random() % 700) - 30, static_cast<int>(random() % 130) - 10,
                                round % 2 == 1, static_cast<int>(random() % 301) - 150, static_cast<int>(random() % 61) - 30);
    placement.scale_x = scales[round % 6];
    placement.scale_y = scales[(round / 6) % 6];
    const ClipRect clip = RandomClip(random);
    Screen drawn;
    const CelDrawResult result =
        DrawScaledColumnCel(drawn.Canvas(clip), cel.width, cel.height, rktool::EncodeColumnCel(cel, 16), placement, Palette(16));
    ASSERT_FALSE(result.damaged);
    ASSERT_EQ(drawn.pixels, ScaledExpected(cel, placement, clip).pixels);
    // Every pixel written lies in the area reported.
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (drawn.At(x, y) == kBackground) continue;
        ASSERT_TRUE(result.drawn);
        ASSERT_TRUE(x >= result.area.left && x <= result.area.right && y >= result.area.top && y <= result.area.bottom)
            << x << "," << y;
      }
    }
  }
}

TEST(CelCodecs, DataThatEndsEarlyIsDamagedAndNeverReadPast) {
  const rktool::CelPixels cel{20, 20, std::vector<uint8_t>(400, 3)};
  rktool::Bytes column = rktool::EncodeColumnCel(cel, 16);
  column.pop_back();
  Screen screen;
  EXPECT_TRUE(DrawColumnCel(screen.Canvas(), 20, 20, column, At(5, 5), Palette(16)).damaged);
  CelPlacement scaled = At(5, 5);
  scaled.scale_x = 100;
  EXPECT_TRUE(DrawScaledColumnCel(screen.Canvas(), 20, 20, column, scaled, Palette(16)).damaged);
  rktool::Bytes rows = rktool::EncodeRowRunLengthCel(cel, 0);
  rows.resize(rows.size() - 2);
  EXPECT_TRUE(DrawRowRunLengthCel(screen.Canvas(), 20, 20, rows, At(5, 5)).damaged);
  EXPECT_TRUE(DrawBitPackedCel(screen.Canvas(), 20, 20, Bytes{9, 1, 0, 0}, At(5, 5), 0).damaged) << "more than 8 bits per colour";
}

}  // namespace
