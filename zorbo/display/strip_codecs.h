// The strip codecs of room and object images: the codec byte, then raw, byte run-length or one of
// three bit methods, drawn into a buffer with a 640-byte pitch. Every read and write is bounded.
//
// Choices where the data format leaves a detail open (the encoders in tools/ follow them):
// - The bit methods read one stream of bits that begins with the strip's second byte (method A)
//   or second to fourth bytes (methods B and C: the "three bytes little-endian" that fill the bit
//   buffer are the same stream). Bits are taken from the lowest bit of each byte upward. A field
//   of several bits (a literal colour, a difference d, a run length n) is read as one number
//   whose lowest bit is the first bit taken.
// - Method A's delta starts at 1 at the beginning of every strip.
// - Decoding stops as soon as the last pixel is written: no code is read after it, so a strip
//   needs no trailing bits. Data that ends before the last pixel is an error; bits beyond the
//   data that the decoder only looked ahead at are not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorbo {

inline constexpr int32_t kBufferPitch = 640;

enum class DecodeResult : uint8_t {
  Ok,
  DataEnds,        // the data ended before every pixel (or row) was produced
  OutsideTarget,   // the area does not fit into the target buffer
};

// The pixel order and transparency of a codec byte.
enum class StripMethod : uint8_t { None, Raw, RunLength, BitA, BitB, BitC };

struct StripCodec {
  StripMethod method = StripMethod::None;
  bool columns = false;      // column order (method A's codecs 14-18 and 34-38)
  bool transparent = false;  // pixels of the transparent colour are not written
  int32_t bits = 0;          // bits of a literal colour (methods A, B, C)
};

// What a codec byte means; a byte outside the table gives StripMethod::None (draws nothing).
StripCodec ClassifyCodec(uint8_t codec_byte);

// An area of width x height pixels inside a buffer with the given pitch, starting at offset.
struct PixelArea {
  std::span<uint8_t> buffer;
  size_t offset = 0;
  int32_t width = 8;
  int32_t height = 0;
  int32_t pitch = kBufferPitch;
};

// Whether every pixel of the area lies inside its buffer.
bool AreaFits(const PixelArea& area);

// Decodes one strip (codec byte first) into an 8-pixel-wide area. An unknown codec byte leaves
// the area as it was and is not an error.
DecodeResult DecodeStrip(std::span<const uint8_t> source, const PixelArea& area, uint8_t transparent_colour);

// One strip to decode, as DecodeStrip does, and what came of it.
struct StripJob {
  std::span<const uint8_t> source;
  PixelArea area;
  DecodeResult result = DecodeResult::Ok;
};

// Decodes every job's strip as DecodeStrip does, each job's result in the job. Neighbouring jobs
// of the byte run-length codec are decoded several at a time, which is faster than one after
// another.
void DecodeStrips(std::span<StripJob> jobs, uint8_t transparent_colour);

// Decodes a whole-screen BMAP picture (codec byte first) into an area of any width: method C,
// without transparency. A codec byte other than 134-138 or 144-148 draws nothing.
DecodeResult DecodeBmap(std::span<const uint8_t> source, const PixelArea& area);

}  // namespace zorbo
