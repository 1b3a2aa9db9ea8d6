// Drawing one glyph's pixels into a screen buffer, clipped on every side, optionally setting the
// text mask under every pixel drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/text/charset_format.h"

namespace zorbo {

// Where glyphs go: a buffer with the given pitch whose visible window begins x_start bytes into
// each row. Columns 0 to clip_right and rows 0 to rows - 1 of the window are drawn.
struct GlyphCanvas {
  std::span<uint8_t> pixels;
  int32_t pitch = 640;
  int32_t x_start = 0;
  int32_t clip_right = 639;
  int32_t rows = 0;
  // The text mask: 80 bytes per row, one bit per buffer column, bit 7 leftmost; empty for none.
  std::span<uint8_t> mask;
};

// Draws the glyph with its top-left pixel at window column x and row top; rows above the window
// and columns left of it are cut. A packed pixel value v other than 0 is drawn as colours[v]
// (16 entries); an 8-bit glyph's values go through colours (256 entries).
void DrawGlyph(const Glyph& glyph, int32_t bits, const uint8_t* colours, const GlyphCanvas& canvas, int32_t x,
               int32_t top);

}  // namespace zorbo
