// The lookup-table conversion of palette indexes to screen pixels.
//
// A row is read eight indexes at a time as one 64-bit word and written two pixels at a time as
// 64-bit words: fewer loads and stores than one pixel per step, and the table (1 KB) stays in
// the first-level cache.
#include "zorbo/platform/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zorbo {

namespace {

inline uint64_t PixelPair(const ScreenPixel* table, uint64_t indexes, int shift) {
  const uint64_t first = table[(indexes >> shift) & 0xFF];
  const uint64_t second = table[(indexes >> (shift + 8)) & 0xFF];
  if constexpr (std::endian::native == std::endian::little) {
    return first | (second << 32);
  } else {
    return (first << 32) | second;
  }
}

inline void ConvertEight(const uint8_t* source, const ScreenPixel* table, ScreenPixel* destination) {
  uint64_t indexes;
  std::memcpy(&indexes, source, sizeof indexes);
  if constexpr (std::endian::native == std::endian::big) indexes = __builtin_bswap64(indexes);
  const uint64_t pairs[4] = {PixelPair(table, indexes, 0), PixelPair(table, indexes, 16),
                             PixelPair(table, indexes, 32), PixelPair(table, indexes, 48)};
  std::memcpy(destination, pairs, sizeof pairs);
}

}  // namespace

ScreenLut MakeScreenLut(const PaletteColors& palette) {
  ScreenLut lut;
  for (size_t i = 0; i < palette.size(); ++i) lut.colors[i] = ToScreenPixel(palette[i]);
  return lut;
}

Rect ClipToPicture(Rect rect) {
  rect.left = std::clamp(rect.left, 0, kPictureWidth);
  rect.right = std::clamp(rect.right, rect.left, kPictureWidth);
  rect.top = std::clamp(rect.top, 0, kPictureHeight);
  rect.bottom = std::clamp(rect.bottom, rect.top, kPictureHeight);
  return rect;
}

void ConvertRow(const uint8_t* source, const ScreenLut& lut, size_t count, ScreenPixel* destination) {
  const ScreenPixel* table = lut.colors.data();
  size_t x = 0;
  for (; x + 8 <= count; x += 8) ConvertEight(source + x, table, destination + x);
  for (; x < count; ++x) destination[x] = table[source[x]];
}

void ConvertRect(const Picture& picture, const ScreenLut& lut, Rect rect, ScreenPixel* destination,
                 size_t pitch_bytes) {
  rect = ClipToPicture(rect);
  if (rect.Empty()) return;
  const auto width = static_cast<size_t>(rect.right - rect.left);
  auto* row_out = reinterpret_cast<uint8_t*>(destination);
  for (int y = rect.top; y < rect.bottom; ++y, row_out += pitch_bytes) {
    ConvertRow(picture.Row(y) + rect.left, lut, width, reinterpret_cast<ScreenPixel*>(row_out));
  }
}

}  // namespace zorbo
