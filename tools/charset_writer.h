// Writing charset blocks (CHAR) from glyph pictures: the header with the default colours, bit
// depth, line height and glyph table, then each glyph packed at 1 to 4 bits per pixel or as
// run-length rows at 8 (the layout is described in zorbo/text/charset_format.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

struct CharsetGlyph {
  int32_t width = 0;     // 0 to 255
  int32_t height = 0;    // 0 to 255
  int32_t x_offset = 0;  // -128 to 127
  int32_t y_offset = 0;  // -128 to 127
  std::vector<uint8_t> pixels;  // width * height values, row by row; 0 is transparent
};

struct CharsetSource {
  int32_t bits = 1;          // 1, 2, 3, 4 or 8
  int32_t line_height = 0;   // 0 to 255; 0 leaves it to the tallest glyph
  std::array<uint8_t, 15> colours{};  // default colours of pixel values 1 to 15
  std::map<int32_t, CharsetGlyph> glyphs;  // by character code, 0 to 255
};

// Throws std::invalid_argument naming the problem (a depth, a size or offset out of range, a pixel
// value that does not fit the depth, a code outside 0..255).
Bytes BuildCharset(const CharsetSource& charset);

// One row of 8-bit glyph pixels as a run-length row: its byte count, then skips for 0 values,
// repeats for runs of equal values and literals for the rest.
Bytes EncodeRunLengthRow(std::span<const uint8_t> values);

}  // namespace rktool
