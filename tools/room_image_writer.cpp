// Building room images: strips, BMAP pictures and z-plane blocks.
#include "tools/room_image_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/byte_writer.h"
#include "tools/strip_encoders.h"

namespace rktool {
namespace {

// Strips are 8 pixels wide; a z-plane row of a strip is therefore one byte.
constexpr int32_t kStripWidth = 8;
constexpr int32_t kMaxRoomWidth = 2560;
constexpr int32_t kBitmapWidth = 640;
// The block header's size; strip offsets count from the block's first byte, so they include it.
constexpr size_t kHeaderSize = 8;

// For example, a width of 644 fails (not a multiple of 8), as does a pixel count other than width
// times height.
void CheckPicture(const IndexedPicture& picture) {
  if (picture.width < kStripWidth || picture.width > kMaxRoomWidth || picture.width % kStripWidth != 0) {
    throw std::invalid_argument("room width must be a multiple of 8 from 8 to 2560: " + std::to_string(picture.width));
  }
  if (picture.height < 1 || picture.height > 0xFFFF) {
    throw std::invalid_argument("room height must be 1 to 65535: " + std::to_string(picture.height));
  }
  if (picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    throw std::invalid_argument("room picture has the wrong number of pixels");
  }
}

// Returns 8 x height bytes, row by row; strip 2 covers x from 16 to 23.
std::vector<uint8_t> StripPixels(const IndexedPicture& picture, int32_t strip) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(kStripWidth * picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    const auto row = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width + strip * kStripWidth;
    pixels.insert(pixels.end(), row, row + kStripWidth);
  }
  return pixels;
}

// One byte per row of the strip: bit 7 for its leftmost pixel.
std::vector<uint8_t> PlaneStripRows(const IndexedPicture& picture, const PlaneMask& mask, int32_t strip) {
  // Any non-zero mask byte sets its bit: x = 3 in the strip gives 0x80 >> 3 = 0x10.
  std::vector<uint8_t> rows(static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t bits = 0;
    for (int32_t x = 0; x < kStripWidth; ++x) {
      if (mask[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(strip * kStripWidth + x)]) {
        bits |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    rows[static_cast<size_t>(y)] = bits;
  }
  return rows;
}

// A block whose payload is one offset per strip (measured from the block's first byte), then
// the strips' data.
Bytes OffsetTableBlock(std::string_view id, const std::vector<Bytes>& strips, size_t entry_size) {
  common::ByteWriter payload;
  // The first strip starts after the header and the table: 80 strips with 2-byte entries start at
  // 8 + 160 = 168.
  size_t offset = kHeaderSize + strips.size() * entry_size;
  for (const Bytes& strip : strips) {
    // Only the offsets where strips start are limited to 0xFFFF; the last strip's data may run
    // beyond it.
    if (entry_size == 2 && offset > 0xFFFF) {
      throw std::invalid_argument(std::string(id) + " block too large for its 16-bit offsets");
    }
    if (entry_size == 2) {
      payload.U16LE(static_cast<uint16_t>(offset));
    } else {
      payload.U32LE(static_cast<uint32_t>(offset));
    }
    offset += strip.size();
  }
  for (const Bytes& strip : strips) payload.Bytes(strip);
  return MakeBlock(id, payload.bytes());
}

}  // namespace

// Whether a strip is see-through is decided per strip, by whether the transparent colour appears
// in it at all.
Bytes BuildStripMap(const IndexedPicture& picture, std::optional<uint8_t> transparent) {
  CheckPicture(picture);
  std::vector<Bytes> strips;
  for (int32_t strip = 0; strip < picture.width / kStripWidth; ++strip) {
    const std::vector<uint8_t> pixels = StripPixels(picture, strip);
    const bool see_through = transparent && std::find(pixels.begin(), pixels.end(), *transparent) != pixels.end();
    strips.push_back(EncodeStripSmallest({pixels, kStripWidth, picture.height}, see_through));
  }
  return OffsetTableBlock("SMAP", strips, 4);
}

// The plane number gives the id: plane 1 makes "ZP01".
Bytes BuildZPlaneBlock(const IndexedPicture& picture, const PlaneMask& mask, int32_t plane) {
  CheckPicture(picture);
  if (mask.size() != picture.pixels.size()) throw std::invalid_argument("z-plane mask size differs from the picture");
  std::vector<Bytes> strips;
  for (int32_t strip = 0; strip < picture.width / kStripWidth; ++strip) {
    strips.push_back(EncodeZPlaneStrip(PlaneStripRows(picture, mask, strip)));
  }
  return OffsetTableBlock("ZP0" + std::to_string(plane), strips, 2);
}

// RMIH holds the z-plane count; IM00 holds the picture block followed by ZP01 to ZP03 in mask
// order. The strips here are built without a transparent colour.
Bytes BuildRoomImage(const IndexedPicture& picture, std::span<const PlaneMask> masks, const RoomImageOptions& options) {
  CheckPicture(picture);
  if (masks.size() > 3) throw std::invalid_argument("a room has at most 3 z-planes");
  std::vector<Bytes> image_blocks;
  if (options.bitmap) {
    if (picture.width != kBitmapWidth) throw std::invalid_argument("a BMAP picture must be 640 pixels wide");
    image_blocks.push_back(MakeBlock("BMAP", EncodeBmap({picture.pixels, picture.width, picture.height})));
  } else {
    image_blocks.push_back(BuildStripMap(picture));
  }
  for (size_t i = 0; i < masks.size(); ++i) {
    image_blocks.push_back(BuildZPlaneBlock(picture, masks[i], static_cast<int32_t>(i + 1)));
  }
  common::ByteWriter header;
  header.U16LE(static_cast<uint16_t>(masks.size()));
  const Bytes children[] = {MakeBlock("RMIH", header.bytes()), MakeContainer("IM00", image_blocks)};
  return MakeContainer("RMIM", children);
}

}  // namespace rktool
