// Magnified cursor pixels and the nearest palette colour.
#include "zorbo/platform/cursor_pixels.h"

#include <algorithm>
#include <cstddef>

namespace zorbo {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0;

uint32_t Argb(CursorPixel pixel) {
  switch (pixel) {
    // Inverting pixels become opaque black, as the header describes for colour cursors.
    case CursorPixel::Transparent: return kClear;
    case CursorPixel::White: return kOpaqueWhite;
    case CursorPixel::Black:
    case CursorPixel::Inverted: return kOpaqueBlack;
  }
  // Reached only for a value outside the listed enumerators, which then counts as clear.
  return kClear;
}

int Distance(Rgb a, Rgb b) {
  const int r = a.r - b.r;
  const int g = a.g - b.g;
  const int bl = a.b - b.b;
  // The squared distance, so no square root is needed; with 0..255 components it stays below 3 *
  // 255 * 255 = 195075.
  return r * r + g * g + bl * bl;
}

}  // namespace

std::vector<uint32_t> CursorArgb(const CursorShape& shape, int zoom_x, int zoom_y) {
  if (!shape.Valid()) return {};
  // Zoom factors below 1 count as 1, so the result is never smaller than the shape.
  zoom_x = std::max(1, zoom_x);
  zoom_y = std::max(1, zoom_y);
  const size_t width = static_cast<size_t>(shape.width) * static_cast<size_t>(zoom_x);
  const size_t height = static_cast<size_t>(shape.height) * static_cast<size_t>(zoom_y);
  std::vector<uint32_t> argb(width * height);
  for (size_t y = 0; y < height; ++y) {
    const size_t source_row = (y / static_cast<size_t>(zoom_y)) * static_cast<size_t>(shape.width);
    for (size_t x = 0; x < width; ++x) {
      // Each output pixel takes the source pixel (x / zoom_x, y / zoom_y): a 2x3 shape with zoom 2
      // by 1 becomes 4x3, each source pixel twice across.
      argb[y * width + x] = Argb(shape.pixels[source_row + x / static_cast<size_t>(zoom_x)]);
    }
  }
  return argb;
}

uint8_t NearestPaletteIndex(const PaletteColors& palette, Rgb colour) {
  size_t best = 0;
  // The palette must have at least one entry, since entry 0 is the starting guess.
  int best_distance = Distance(palette[0], colour);
  // The search stops early on an exact match, and the strict comparison below keeps the lowest
  // index among equally close entries.
  for (size_t i = 1; i < palette.size() && best_distance != 0; ++i) {
    const int distance = Distance(palette[i], colour);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace zorbo
