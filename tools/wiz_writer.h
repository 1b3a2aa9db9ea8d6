// Writing wiz images (AWIZ blocks): the rows in the fewest bytes the row codes allow, the header,
// the image's own palette and remap table; and the converter with which `rktool pack` makes a wiz
// resource from an indexed PNG.
//
// The row codes (the interpreter's zorbo/display/wiz_codec.h reads them): each row is a 16-bit
// little-endian count and its codes; a code c skips c >> 1 pixels when bit 0 is set, else draws
// the next byte (c >> 2) + 1 times when bit 1 is set, else draws the next (c >> 2) + 1 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/block_writer.h"
#include "tools/indexed_png.h"
#include "tools/manifest.h"
#include "tools/room_image_writer.h"

namespace rktool {

// The largest width and height the interpreter draws.
inline constexpr int32_t kWizLargestSide = 4096;

struct WizImageSpec {
  IndexedPicture picture;
  std::optional<uint8_t> transparent;  // pixels of this colour are skipped, the target shows
  std::vector<PaletteEntry> palette;   // the RGBS block, padded with black to 256 colours; empty: none
  bool remap = false;                  // an RMAP block: stamp 0 (never built) and the identity table
};

// One row's codes in the fewest bytes: transparent pixels are skipped (trailing ones are left out,
// since a row that ends early leaves the rest unchanged), the others drawn with the cheapest mix of
// runs and literal stretches. A row made only of transparent pixels has no codes.
Bytes EncodeWizRow(std::span<const uint8_t> row, std::optional<uint8_t> transparent);

// The WIZD payload of a picture: every row's count and codes, top to bottom.
Bytes EncodeWizRows(const IndexedPicture& picture, std::optional<uint8_t> transparent);

// The AWIZ block: WIZH (compression 1, width, height), RGBS, RMAP and WIZD. Throws
// std::invalid_argument for a picture outside 1 to 4096 pixels either way, a palette of more than
// 256 colours, or pixels that do not match the size.
Bytes BuildWizImage(const WizImageSpec& spec);

// The converter `rktool pack` uses for wiz resources given as indexed PNGs (".png"): the picture
// with its palette as RGBS, an RMAP, and the colour the PNG marks transparent (tRNS) skipped.
std::vector<ConverterEntry> WizConverters();

}  // namespace rktool
