// The charset resource (block CHAR), read through bounds-checked views. Offsets count from the
// block's first byte, header included; numbers are little-endian:
//
//   14       15 bytes   default colours of pixel values 1 to 15
//   29       byte       bits per pixel: 1 to 4 packed, 8 run-length rows
//   30       byte       line height in pixels (0: the tallest glyph's height)
//   31       16 bits    entries of the glyph table (at most 256)
//   33 + 4c  32 bits    glyph of character code c, counted from offset 29; 0: no glyph
//
// A glyph is its width, height (bytes), x offset and y offset (signed bytes), then its pixels:
// packed values of b bits, most significant bits first, each row following the previous one bit
// by bit; or, at 8 bits, one run-length row per glyph row (zorbo/display/row_codec.h), whose
// values go through the text colour map.
//
// Line height and table length have no other home in the format, so they take the bytes after
// the bit depth; the table length keeps a short charset from having its table read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorbo {

inline constexpr size_t kCharsetColoursOffset = 14;
inline constexpr size_t kCharsetBitsOffset = 29;
inline constexpr size_t kCharsetLineHeightOffset = 30;
inline constexpr size_t kCharsetGlyphCountOffset = 31;
inline constexpr size_t kCharsetTableOffset = 33;
inline constexpr int32_t kCharsetCodes = 256;
inline constexpr size_t kGlyphHeaderSize = 4;

struct CharsetView {
  std::span<const uint8_t> block;  // the whole block
  int32_t bits = 0;
  int32_t line_height = 0;         // as stored; see CharsetLineHeight
  int32_t glyph_count = 0;
};

struct Glyph {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  std::span<const uint8_t> pixels;  // exactly the glyph's packed bytes, or its run-length rows
};

enum class GlyphStatus : uint8_t { Missing, Present, Damaged };

struct GlyphLookup {
  GlyphStatus status = GlyphStatus::Missing;
  Glyph glyph;
};

// The header of a charset block, or nothing when the block is too short for its header and
// table, or its bit depth is not 1 to 4 or 8.
std::optional<CharsetView> ParseCharset(std::span<const uint8_t> block);

// The glyph of a character code. Damaged: its header or pixels lie outside the block.
GlyphLookup FindGlyph(const CharsetView& charset, uint8_t code);

// The stored line height, or the tallest glyph's height when none is stored.
int32_t CharsetLineHeight(const CharsetView& charset);

// The default colour of pixel value v (1 to 15).
uint8_t CharsetDefaultColour(const CharsetView& charset, int32_t value);

}  // namespace zorbo
