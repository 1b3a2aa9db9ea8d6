// Glyph pixels into a screen buffer.
#include "zorbo/text/glyph_draw.h"

#include <algorithm>
#include <array>
#include <optional>

#include "zorbo/display/row_codec.h"

namespace zorbo {
namespace {

inline constexpr size_t kMaskPitch = 80;

// The visible part of a glyph: columns [first_column, end_column) and rows [first_row, end_row)
// of the glyph.
struct Visible {
  int32_t first_column = 0;
  int32_t end_column = 0;
  int32_t first_row = 0;
  int32_t end_row = 0;
};

Visible VisiblePart(const Glyph& glyph, const GlyphCanvas& canvas, int32_t x, int32_t top) {
  Visible v;
  v.first_column = std::max(0, -x);
  v.end_column = std::min(glyph.width, canvas.clip_right + 1 - x);
  v.first_row = std::max(0, -top);
  v.end_row = std::min(glyph.height, canvas.rows - top);
  return v;
}

// The offset of window pixel (x, row) when the whole span [x, x + count) lies in the buffer.
std::optional<size_t> RowOffset(const GlyphCanvas& canvas, int32_t row, int32_t x, int32_t count) {
  const int64_t at = int64_t{row} * canvas.pitch + canvas.x_start + x;
  if (at < 0 || at + count > static_cast<int64_t>(canvas.pixels.size())) return std::nullopt;
  return static_cast<size_t>(at);
}

// The text mask's bytes of a row when the row's span [x, x + count) of window columns lies inside
// the mask; null otherwise (and when there is no mask). Index it with the buffer column of a pixel
// (x_start + window column) divided by 8.
uint8_t* MaskRow(const GlyphCanvas& canvas, int32_t row, int32_t x, int32_t count) {
  if (canvas.mask.empty() || count <= 0) return nullptr;
  const int64_t first_column = int64_t{canvas.x_start} + x;
  const int64_t last_column = first_column + count - 1;
  const int64_t row_start = int64_t{row} * int64_t{kMaskPitch};
  if (first_column < 0 || row_start < 0 || row_start + last_column / 8 >= static_cast<int64_t>(canvas.mask.size())) {
    return nullptr;
  }
  return canvas.mask.data() + row_start;
}

inline void SetMaskBit(uint8_t* mask_row, int32_t column) {
  mask_row[column >> 3] |= static_cast<uint8_t>(0x80 >> (column & 7));
}

// Reads packed values of a fixed number of bits, most significant bits first, from a bit position
// on; past the data it reads zeros.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> data, uint64_t bit, int32_t bits)
      : at_(data.data() + std::min<uint64_t>(bit >> 3, data.size())), end_(data.data() + data.size()), bits_(bits) {
    if ((bit & 7) != 0) Take(static_cast<int32_t>(bit & 7));
  }

  uint32_t Next() { return Take(bits_); }

 private:
  uint32_t Take(int32_t count) {
    while (held_ < count) {
      held_value_ = (held_value_ << 8) | (at_ < end_ ? *at_++ : 0u);
      held_ += 8;
    }
    held_ -= count;
    return (held_value_ >> held_) & ((1u << count) - 1);
  }

  const uint8_t* at_;
  const uint8_t* end_;
  int32_t bits_;
  uint32_t held_value_ = 0;
  int32_t held_ = 0;
};

// The common one-bit glyphs a bit at a time, without a general reader.
void DrawOneBitRow(std::span<const uint8_t> data, uint64_t first_bit, int32_t width, uint8_t colour, uint8_t* out,
                   uint8_t* mask_row, int32_t column) {
  if (((first_bit + static_cast<uint64_t>(width) - 1) >> 3) >= data.size()) return;
  const uint8_t* byte = data.data() + (first_bit >> 3);
  uint32_t bit = 0x80u >> (first_bit & 7);
  for (int32_t i = 0; i < width; ++i) {
    if ((*byte & bit) != 0) {
      out[i] = colour;
      if (mask_row != nullptr) SetMaskBit(mask_row, column + i);
    }
    bit >>= 1;
    if (bit == 0) {
      bit = 0x80;
      ++byte;
    }
  }
}

void DrawPacked(const Glyph& glyph, int32_t bits, const uint8_t* colours, const GlyphCanvas& canvas, int32_t x,
                int32_t top, const Visible& v) {
  const int32_t width = v.end_column - v.first_column;
  for (int32_t gy = v.first_row; gy < v.end_row; ++gy) {
    const int32_t row = top + gy;
    const auto offset = RowOffset(canvas, row, x + v.first_column, width);
    if (!offset) continue;
    uint8_t* out = canvas.pixels.data() + *offset;
    uint8_t* mask_row = MaskRow(canvas, row, x + v.first_column, width);
    const int32_t column = canvas.x_start + x + v.first_column;
    const uint64_t first_bit = (uint64_t(gy) * uint64_t(glyph.width) + uint64_t(v.first_column)) * uint64_t(bits);
    if (bits == 1) {
      DrawOneBitRow(glyph.pixels, first_bit, width, colours[1], out, mask_row, column);
      continue;
    }
    BitReader reader(glyph.pixels, first_bit, bits);
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t value = reader.Next();
      if (value == 0) continue;
      out[i] = colours[value];
      if (mask_row != nullptr) SetMaskBit(mask_row, column + i);
    }
  }
}

void DrawRunLength(const Glyph& glyph, const uint8_t* colours, const GlyphCanvas& canvas, int32_t x, int32_t top,
                   const Visible& v) {
  const int32_t width = v.end_column - v.first_column;
  std::array<uint8_t, 256> drawn{};
  size_t at = 0;
  for (int32_t gy = 0; gy < v.end_row; ++gy) {
    const auto next = NextRunLengthRow(glyph.pixels, at);
    if (!next) return;
    at = next->next;
    if (gy < v.first_row) continue;
    const int32_t row = top + gy;
    const auto offset = RowOffset(canvas, row, x + v.first_column, width);
    if (!offset) continue;
    uint8_t* mask_row = MaskRow(canvas, row, x + v.first_column, width);
    if (mask_row != nullptr) std::fill_n(drawn.begin(), width, uint8_t{0});
    DrawRunLengthRow(next->codes, canvas.pixels.subspan(*offset, static_cast<size_t>(width)), v.first_column, colours,
                     mask_row != nullptr ? drawn.data() : nullptr);
    if (mask_row == nullptr) continue;
    const int32_t column = canvas.x_start + x + v.first_column;
    for (int32_t i = 0; i < width; ++i) {
      if (drawn[static_cast<size_t>(i)] != 0) SetMaskBit(mask_row, column + i);
    }
  }
}

}  // namespace

void DrawGlyph(const Glyph& glyph, int32_t bits, const uint8_t* colours, const GlyphCanvas& canvas, int32_t x,
               int32_t top) {
  const Visible v = VisiblePart(glyph, canvas, x, top);
  if (v.first_column >= v.end_column || v.first_row >= v.end_row) return;
  if (bits == 8) {
    DrawRunLength(glyph, colours, canvas, x, top, v);
  } else {
    DrawPacked(glyph, bits, colours, canvas, x, top, v);
  }
}

}  // namespace zorbo
