// Turns the 8-bit picture and its palette into the 32-bit screen format (XRGB8888) through a
// 256-entry lookup table. This is the hot path of every presented frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zorbo/platform/picture.h"

namespace zorbo {

// One screen pixel: 0x00RRGGBB.
using ScreenPixel = uint32_t;

struct ScreenLut {
  std::array<ScreenPixel, 256> colors{};
};

ScreenLut MakeScreenLut(const PaletteColors& palette);

inline constexpr ScreenPixel ToScreenPixel(Rgb color) {
  return (ScreenPixel{color.r} << 16) | (ScreenPixel{color.g} << 8) | ScreenPixel{color.b};
}

// The part of a rectangle that lies inside the picture (empty when none does).
Rect ClipToPicture(Rect rect);

// Converts the picture's pixels inside `rect`, clipped to the picture first. Pixel (x, y) goes to
// destination + (y - top) * pitch_bytes + (x - left) * 4, with left and top of the clipped
// rectangle, so the destination may be a whole-picture buffer (pass its pixel at left, top) or a
// locked piece of a texture.
void ConvertRect(const Picture& picture, const ScreenLut& lut, Rect rect, ScreenPixel* destination,
                 size_t pitch_bytes);

// Converts one row of `count` palette indexes.
void ConvertRow(const uint8_t* source, const ScreenLut& lut, size_t count, ScreenPixel* destination);

}  // namespace zorbo
