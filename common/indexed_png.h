// Indexed (palette) PNG files of any size: palette indexes row by row and the file's palette in
// its own order. The interpreter's screenshots and the authoring kit's art both go through here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common {

using PaletteColour = std::array<uint8_t, 3>;  // red, green, blue

// An indexed image of any size, with the palette as the file stores it (1 to 256 colours).
struct IndexedImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // row by row, one index per pixel
  std::vector<PaletteColour> palette;
  // The palette entry the file marks fully transparent (the first one, when it marks several).
  std::optional<uint8_t> transparent;
};

// The PNG bytes of the image: 8 bits per pixel and its palette (with the transparent entry's alpha
// 0 and every other entry opaque). Returns an empty vector and sets
// error for an inconsistent image (pixel count, an empty or oversized palette) or when libpng fails.
std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image, std::string& error);

// Reads an indexed PNG of bit depth 1 to 8, at most max_width x max_height. nullopt with error
// (saying why: damaged, "not an indexed PNG (its colour type is ...)", interlaced, too large).
std::optional<IndexedImage> DecodeIndexedPng(std::span<const uint8_t> bytes, int32_t max_width, int32_t max_height,
                                             std::string& error);

}  // namespace common
