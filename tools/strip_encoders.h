// Encoders for the strip codecs of room and object images and for z-plane strips. They follow the
// bit order of the interpreter's decoders: one stream of bits, lowest bit of each byte first, and
// fields of several bits stored lowest bit first; method A's delta starts at 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tools/block_writer.h"

namespace rktool {

// Pixels of an area, row by row (index y * width + x).
struct PixelBlock {
  std::span<const uint8_t> pixels;
  int32_t width = 8;
  int32_t height = 0;
};

// The encoding with this codec byte (codec byte first); nothing when the codec cannot hold these
// pixels (a literal colour wider than its bits, a byte outside the codec table, raw data of a
// transparent kind). A transparent codec is encoded like its opaque twin: the pixels of the
// transparent colour decode to that colour and are therefore left unwritten.
std::optional<Bytes> EncodeStrip(uint8_t codec, const PixelBlock& block);

// The smallest encoding among all codecs of the kind asked for: opaque codecs (raw, byte
// run-length, the three bit methods with 4 to 8 bits) or their transparent variants.
Bytes EncodeStripSmallest(const PixelBlock& block, bool transparent = false);

// A whole-screen BMAP picture: the smallest method C encoding.
Bytes EncodeBmap(const PixelBlock& block);

// One z-plane strip: one byte per row, in runs and literal groups.
Bytes EncodeZPlaneStrip(std::span<const uint8_t> rows);

}  // namespace rktool
