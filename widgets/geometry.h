// Geometry and colour of the widget set: points, sizes and rectangles in canvas pixels, and the
// 24-bit colour of a canvas pixel.
#pragma once

#include <algorithm>
#include <cstdint>

namespace widgets {

// One canvas pixel: 0x00RRGGBB.
using Pixel = uint32_t;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const Rect&) const = default;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Inset(int by) const { return {left + by, top + by, right - by, bottom - by}; }
  // The part that lies inside other (empty when none does).
  Rect Intersect(const Rect& other) const {
    Rect out{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
             std::min(bottom, other.bottom)};
    if (out.Empty()) return {};
    return out;
  }
};

namespace colors {
inline constexpr Pixel kBlack = 0x000000;
inline constexpr Pixel kWhite = 0xFFFFFF;
inline constexpr Pixel kFace = 0xC0C0C0;
inline constexpr Pixel kShadow = 0x808080;
inline constexpr Pixel kTitle = 0x000080;
}  // namespace colors

}  // namespace widgets
