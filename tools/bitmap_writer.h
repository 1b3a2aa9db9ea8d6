// Writing Windows bitmap files (the pictures an install script shows): a "BM" file header, a
// 40-byte information header, a colour table for 8-bit pictures, and rows from the bottom up.
#pragma once

#include <cstdint>
#include <vector>

namespace rktool {

// pixels: 0x00RRGGBB, row after row from the top. A paletted picture is written with 8 bits per
// pixel and a colour table of its colours in the order they first appear; it throws
// std::invalid_argument when there are more than 256. Otherwise the picture has 24 bits per pixel.
std::vector<uint8_t> WriteBitmapFile(int width, int height, const std::vector<uint32_t>& pixels, bool paletted);

}  // namespace rktool
