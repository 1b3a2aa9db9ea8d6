// Windows bitmap files, the pictures of the setup window: a "BM" file header, a 40-byte
// information header, a colour table and uncompressed rows of 1, 4, 8 or 24 bits per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace setup {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row from the top
};

// The picture, or nullopt when the bytes are not such a bitmap: another header size or
// compression, a bit count other than 1, 4, 8 or 24, rows that the file does not hold whole, or
// a size past 16384 pixels a side or 16 million pixels in all. A colour table holds the stated
// number of colours, or 2 to the bit count when none is stated; an index past it is black.
std::optional<Picture> ReadBitmapFile(std::span<const uint8_t> bytes);

}  // namespace setup
