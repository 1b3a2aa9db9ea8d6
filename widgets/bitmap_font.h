// The dialogs' own 8 x 8 bitmap font for the printable ASCII characters; every other code is
// drawn as an empty box.
#pragma once

#include <array>
#include <cstdint>

namespace widgets {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 8;

// Eight rows of one character; bit 7 of a row is its leftmost pixel.
using GlyphRows = std::array<uint8_t, kGlyphHeight>;

const GlyphRows& Glyph(uint8_t code);

}  // namespace widgets
