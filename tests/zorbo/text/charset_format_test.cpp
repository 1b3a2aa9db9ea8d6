// The charset block as bytes: a block assembled by hand from the format's table is what the
// writer makes and reads back as the glyph it was drawn from; damaged blocks and glyphs are told
// apart from missing glyphs; glyph pixels are drawn clipped into a buffer.
#include <gtest/gtest.h>

#include <vector>

#include "tests/zorbo/text/text_fixture.h"
#include "tools/charset_writer.h"
#include "zorbo/text/charset_format.h"
#include "zorbo/text/glyph_draw.h"

namespace {

using rktool::Bytes;
using zorbo::GlyphStatus;

// A 2-bit charset with one glyph, code 2, 3 x 2 pixels: rows 1 2 3 and 3 0 1. At 6 bits a row the
// second row starts inside the first byte: 01 10 11 | 11 00 01 -> 0x6F 0x10.
Bytes HandCharset() {
  Bytes block = {'C', 'H', 'A', 'R', 0, 0, 0, 0};
  block.insert(block.end(), 6, 0);                                  // 8..13
  for (uint8_t c = 1; c <= 15; ++c) block.push_back(static_cast<uint8_t>(200 + c));  // 14..28
  block.push_back(2);                                              // 29 bits per pixel
  block.push_back(7);                                              // 30 line height
  block.push_back(3);                                              // 31 glyph table entries
  block.push_back(0);
  block.insert(block.end(), 8, 0);                                 // codes 0 and 1: no glyph
  const uint32_t glyph_offset = 45 - 29;                           // the glyph follows the table
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(glyph_offset >> (8 * i)));
  for (const uint8_t b : {3, 2, 0xFF, 1, 0x6F, 0x10}) block.push_back(b);  // 3 x 2, offsets -1, 1
  block[7] = static_cast<uint8_t>(block.size());
  return block;
}

TEST(CharsetFormatTest, HandAssembledBlockMatchesTheWriterAndReadsBack) {
  const Bytes hand = HandCharset();
  rktool::CharsetSource source;
  source.bits = 2;
  source.line_height = 7;
  for (int c = 1; c <= 15; ++c) source.colours[static_cast<size_t>(c - 1)] = static_cast<uint8_t>(200 + c);
  source.glyphs[2] = text_test::Glyph({"123", "3.1"}, -1, 1);
  EXPECT_EQ(rktool::BuildCharset(source), hand);

  const auto charset = zorbo::ParseCharset(hand);
  ASSERT_TRUE(charset);
  EXPECT_EQ(charset->bits, 2);
  EXPECT_EQ(zorbo::CharsetLineHeight(*charset), 7);
  EXPECT_EQ(zorbo::CharsetDefaultColour(*charset, 15), 215);
  EXPECT_EQ(zorbo::FindGlyph(*charset, 1).status, GlyphStatus::Missing);
  EXPECT_EQ(zorbo::FindGlyph(*charset, 200).status, GlyphStatus::Missing);
  const auto lookup = zorbo::FindGlyph(*charset, 2);
  ASSERT_EQ(lookup.status, GlyphStatus::Present);
  EXPECT_EQ(lookup.glyph.width, 3);
  EXPECT_EQ(lookup.glyph.x_offset, -1);
  EXPECT_EQ(lookup.glyph.y_offset, 1);

  std::vector<uint8_t> buffer(4 * 8, 0);
  const uint8_t colours[16] = {0, 11, 12, 13};
  zorbo::DrawGlyph(lookup.glyph, 2, colours, {buffer, 8, 0, 7, 4, {}}, 1, 1);
  const std::vector<uint8_t> expected = {0, 0,  0,  0,  0, 0, 0, 0,   //
                                         0, 11, 12, 13, 0, 0, 0, 0,   //
                                         0, 13, 0,  11, 0, 0, 0, 0,   //
                                         0, 0,  0,  0,  0, 0, 0, 0};
  EXPECT_EQ(buffer, expected);
}

TEST(CharsetFormatTest, DamagedHeadersAndGlyphs) {
  const Bytes good = HandCharset();
  struct Case {
    const char* name;
    size_t at;           // the byte changed, or the length cut to when value < 0
    int value;
    bool header_ok;
    GlyphStatus glyph;   // of code 2
  };
  const Case cases[] = {
      {"header cut short", 30, -1, false, GlyphStatus::Missing},
      {"table past the end", 31, 200, false, GlyphStatus::Missing},
      {"table longer than 256 codes", 32, 2, false, GlyphStatus::Missing},
      {"five bits per pixel", 29, 5, false, GlyphStatus::Missing},
      {"pixels cut short", good.size() - 1, -1, true, GlyphStatus::Damaged},
      {"glyph offset past the end", 41, 0x70, true, GlyphStatus::Damaged},
      {"glyph wider than its pixels", 45, 9, true, GlyphStatus::Damaged},
  };
  for (const Case& c : cases) {
    Bytes block = good;
    if (c.value < 0) {
      block.resize(c.at);
    } else {
      block[c.at] = static_cast<uint8_t>(c.value);
    }
    const auto charset = zorbo::ParseCharset(block);
    EXPECT_EQ(charset.has_value(), c.header_ok) << c.name;
    if (charset) {
      EXPECT_EQ(zorbo::FindGlyph(*charset, 2).status, c.glyph) << c.name;
    }
  }
}

TEST(CharsetFormatTest, RunLengthGlyphsDrawThroughTheColourMapAndAreClipped) {
  rktool::CharsetSource source;
  source.bits = 8;
  source.glyphs[65] = text_test::Glyph({"1111122", "..33...", "1.1.1.1"});
  const Bytes block = rktool::BuildCharset(source);
  const auto charset = zorbo::ParseCharset(block);
  ASSERT_TRUE(charset);
  const auto lookup = zorbo::FindGlyph(*charset, 65);
  ASSERT_EQ(lookup.status, GlyphStatus::Present);

  uint8_t map[256] = {};
  map[1] = 41;
  map[2] = 42;
  map[3] = 43;
  // A 5-column, 2-row window: the glyph at x -1, row -1 loses its first column and first row, and
  // the window's right edge cuts its last column.
  std::vector<uint8_t> buffer(2 * 6, 9);
  std::vector<uint8_t> mask(2 * 80, 0);
  zorbo::DrawGlyph(lookup.glyph, 8, map, {buffer, 6, 0, 4, 2, mask}, -1, -1);
  const std::vector<uint8_t> expected = {9, 43, 43, 9, 9, 9,    //
                                         9, 41, 9,  41, 9, 9};
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(mask[0], 0x60);
  EXPECT_EQ(mask[80], 0x50);
}

}  // namespace
