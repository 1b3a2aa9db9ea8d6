// Reading Windows bitmap files.
#include "setup/bitmap_file.h"

#include "common/byte_reader.h"

namespace setup {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t{1} << 24;

// Pixels are packed from the high bits down. For example, with 4 bits and x = 3: two pixels fit in
// a byte, the byte index is 1 and the shift is 8 - 4 * 2 = 0, so the low nibble of the second byte
// is used.
uint32_t RowIndex(std::span<const uint8_t> row, int x, int bits) {
  const int per_byte = 8 / bits;
  const uint8_t byte = row[static_cast<size_t>(x / per_byte)];
  const int shift = 8 - bits * (x % per_byte + 1);
  return (byte >> shift) & ((1u << bits) - 1);
}

}  // namespace

std::optional<Picture> ReadBitmapFile(std::span<const uint8_t> bytes) {
  common::ByteReader in(bytes);
  if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
  in.Skip(8);  // file size and reserved words, which writers do not always fill in
  const uint32_t bits_offset = in.U32LE();
  const uint32_t header_size = in.U32LE();
  const int64_t width = in.S32LE();
  const int64_t signed_height = in.S32LE();
  const uint16_t planes = in.U16LE();
  const uint16_t bit_count = in.U16LE();
  const uint32_t compression = in.U32LE();
  in.Skip(12);  // image size (computed below) and resolution
  uint32_t colours = in.U32LE();
  in.Skip(4);
  // This one failed() check also covers a buffer too short for the header fields read above.
  if (in.failed() || header_size != kInfoHeaderSize || planes != 1 || compression != 0) return std::nullopt;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) return std::nullopt;
  // A negative height marks rows stored top-down; only its magnitude sets the size. Held in
  // int64_t, so negating the smallest 32-bit value does not overflow.
  const int64_t height = signed_height < 0 ? -signed_height : signed_height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    return std::nullopt;
  }
  std::vector<uint32_t> table;
  if (bit_count < 24) {
    // A stated count of zero means a full table, for example 256 entries for 8 bits. For 24 bits
    // no table is read and the count is ignored.
    if (colours == 0) colours = 1u << bit_count;
    if (colours > 256) return std::nullopt;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t blue = in.U8(), green = in.U8(), red = in.U8();
      in.Skip(1);
      table.push_back(uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
    }
    if (in.failed()) return std::nullopt;
  }
  // Rows are padded to a multiple of 4 bytes. For example, width 10 at 4 bits gives (40 + 31) / 32
  // * 4 = 8 bytes.
  const size_t stride = static_cast<size_t>((width * bit_count + 31) / 32 * 4);
  // A zero pixel offset means the rows follow the colour table directly: 14 + 40 + 4 bytes per
  // table entry.
  const size_t start = bits_offset != 0 ? bits_offset : kFileHeaderSize + kInfoHeaderSize + table.size() * 4;
  // Dividing instead of multiplying stride by height checks that every row is held without risking
  // overflow.
  if (!in.Seek(start) || in.remaining() / stride < static_cast<size_t>(height)) return std::nullopt;

  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<size_t>(width * height));
  for (int64_t file_row = 0; file_row < height; ++file_row) {
    std::span<const uint8_t> row = in.Bytes(stride);
    // Rows run from the bottom up unless the height is negative.
    const int64_t y = signed_height < 0 ? file_row : height - 1 - file_row;
    uint32_t* out = picture.pixels.data() + y * width;
    for (int x = 0; x < picture.width; ++x) {
      if (bit_count == 24) {
        const size_t at = static_cast<size_t>(x) * 3;
        // 24-bit pixels are stored in blue, green, red order.
        out[x] = uint32_t{row[at + 2]} << 16 | uint32_t{row[at + 1]} << 8 | row[at];
      } else {
        const uint32_t index = RowIndex(row, x, bit_count);
        out[x] = index < table.size() ? table[index] : 0;
      }
    }
  }
  return picture;
}

}  // namespace setup
