// The plain state of text drawing: the charset colour tables, the current charset and colours,
// the pen, the right margin and the extent of the text drawn since the last first character.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

inline constexpr int32_t kCharsetColourCount = 16;
// Charsets 1 to 10 have colour tables: loading any other number is refused.
inline constexpr int32_t kColourTableCharsets = 10;
inline constexpr int32_t kNoCharset = 0;

using CharsetColourMap = std::array<int32_t, kCharsetColourCount>;

struct TextState {
  // One table per charset number (as many as the game has charsets); loading a charset fills
  // entries 1 to 15 of its table, and only scripts ever set entry 0. The low byte of an entry is
  // the colour.
  std::vector<CharsetColourMap> CharsetColorArray;

  int32_t current_charset = kNoCharset;
  // The current charset's colours; entry 1 gives way to text_colour whenever a glyph is drawn.
  CharsetColourMap colours{};
  int32_t text_colour = 15;
  // The colours of 8-bit glyphs' pixel values: entries 0 to 3 from the colour table, the rest 0.
  std::array<uint8_t, 256> colour_map{};

  // The pen, in window coordinates: the left edge of the next glyph and the top of the line.
  int32_t x = 0;
  int32_t y = 0;
  int32_t right_margin = 639;
  bool ignore_x_offset = false;  // the next glyph's x offset counts as 0

  // What the text drawn since the first-character flag was last set covers (window coordinates,
  // right and bottom exclusive).
  bool first_character = true;
  Rect extent{};

  uint8_t erase_colour = 0;  // fills text areas that no background can restore
};

}  // namespace zorbo
