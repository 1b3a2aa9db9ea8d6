// Writing Windows bitmap files.
#include "tools/bitmap_writer.h"

#include <algorithm>
#include <stdexcept>

#include "common/byte_writer.h"

namespace rktool {

std::vector<uint8_t> WriteBitmapFile(int width, int height, const std::vector<uint32_t>& pixels, bool paletted) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    throw std::invalid_argument("a bitmap needs width x height pixels");
  }
  // Built only for paletted output; it stays empty for 24 bits.
  std::vector<uint32_t> table;
  if (paletted) {
    // Colours enter the table in order of first appearance; lookups are linear, both here and once
    // per pixel below.
    for (uint32_t pixel : pixels) {
      if (std::find(table.begin(), table.end(), pixel) == table.end()) table.push_back(pixel);
    }
    if (table.size() > 256) throw std::invalid_argument("a paletted bitmap holds at most 256 colours");
  }
  const int bits = paletted ? 8 : 24;
  // Each row is padded to a multiple of four bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 =
  // 12 bytes, nine of pixels and three of padding.
  const size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
  // Pixel data follows the 14-byte file header, the 40-byte information header and four bytes per
  // table entry.
  const uint32_t offset = static_cast<uint32_t>(14 + 40 + table.size() * 4);
  const uint32_t image_size = static_cast<uint32_t>(stride * static_cast<size_t>(height));
  common::ByteWriter out;
  out.Text("BM");
  out.U32LE(offset + image_size);
  out.U32LE(0);
  out.U32LE(offset);
  out.U32LE(40);
  out.U32LE(static_cast<uint32_t>(width));
  out.U32LE(static_cast<uint32_t>(height));
  out.U16LE(1);
  out.U16LE(static_cast<uint16_t>(bits));
  out.U32LE(0);  // no compression
  out.U32LE(image_size);
  out.U32LE(2835);  // 72 dots per inch
  out.U32LE(2835);
  // Colours used is the table size, 0 for a 24-bit picture; the next field, important colours, is
  // 0.
  out.U32LE(static_cast<uint32_t>(table.size()));
  out.U32LE(0);
  for (uint32_t colour : table) out.U32LE(colour & 0xFFFFFF);  // blue, green, red, 0 in file order
  // A positive height in the header means rows are stored from the bottom up, so the last input
  // row is written first.
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      if (paletted) {
        out.U8(static_cast<uint8_t>(std::find(table.begin(), table.end(), pixel) - table.begin()));
      } else {
        // Each 24-bit pixel is stored blue, green, red.
        out.U8(static_cast<uint8_t>(pixel));
        out.U8(static_cast<uint8_t>(pixel >> 8));
        out.U8(static_cast<uint8_t>(pixel >> 16));
      }
    }
    // Pads the row to the stride.
    out.Zeros(stride - (out.size() - start));
  }
  return out.bytes();
}

}  // namespace rktool
