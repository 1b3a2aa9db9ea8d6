// Indexed (palette) PNG files of any room size, as the authoring kit reads its art and writes
// the pictures it extracts: palette indexes row by row and the file's palette in its own order.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "tools/block_writer.h"
#include "tools/room_image_writer.h"

namespace rktool {

using PaletteEntry = std::array<uint8_t, 3>;  // red, green, blue

struct IndexedImage {
  IndexedPicture picture;
  std::vector<PaletteEntry> palette;  // 1 to 256 entries, as the file stores them
  std::optional<uint8_t> transparent;  // the entry the file marks fully transparent
};

// The largest picture the kit reads: the widest room, and a height no room needs to exceed.
inline constexpr int32_t kLargestImageWidth = 2560;
inline constexpr int32_t kLargestImageHeight = 4096;

// A PNG that cannot be read, or is not an indexed one; the message says why.
class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an indexed PNG of bit depth 1 to 8 (one index per pixel in the result). Throws PngError
// for a damaged file, another colour type ("not an indexed PNG ..."), interlacing or a picture
// larger than the limits above.
IndexedImage DecodeIndexedImage(std::span<const uint8_t> bytes);
IndexedImage ReadIndexedImage(const std::filesystem::path& file);

// The PNG of the image: 8 bits per pixel and its palette. Throws PngError when the image is
// inconsistent (pixel count, an empty or oversized palette) or libpng fails.
Bytes EncodeIndexedImage(const IndexedImage& image);
void WriteIndexedImage(const std::filesystem::path& file, const IndexedImage& image);

}  // namespace rktool
