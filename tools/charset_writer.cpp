// Charset blocks from glyph pictures.
#include "tools/charset_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/byte_writer.h"

namespace rktool {
namespace {

constexpr size_t kSkipMax = 127;   // a skip code holds its count in 7 bits
constexpr size_t kRunMax = 64;     // repeats and literals hold count - 1 in 6 bits

std::string CodeText(int32_t code) { return "glyph " + std::to_string(code); }

// Checks each field against the byte it is written into by BuildCharset, so a glyph that passes
// can be cast to uint8_t without losing bits. The pixel limit is 255 at depth 8 and (1 << bits) -
// 1 otherwise; at depth 3, for example, values 0 to 7 pass and 8 throws.
void CheckGlyph(int32_t code, const CharsetGlyph& glyph, int32_t bits) {
  if (code < 0 || code > 255) throw std::invalid_argument("character code " + std::to_string(code) + " is not 0 to 255");
  if (glyph.width < 0 || glyph.width > 255 || glyph.height < 0 || glyph.height > 255) {
    throw std::invalid_argument(CodeText(code) + " is larger than 255 x 255");
  }
  if (glyph.x_offset < -128 || glyph.x_offset > 127 || glyph.y_offset < -128 || glyph.y_offset > 127) {
    throw std::invalid_argument(CodeText(code) + " has an offset outside -128 to 127");
  }
  if (glyph.pixels.size() != static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height)) {
    throw std::invalid_argument(CodeText(code) + " does not have width x height pixels");
  }
  const int32_t limit = bits == 8 ? 255 : (1 << bits) - 1;
  for (const uint8_t value : glyph.pixels) {
    if (value > limit) {
      throw std::invalid_argument(CodeText(code) + " has pixel value " + std::to_string(value) + ", more than " +
                                  std::to_string(bits) + " bits hold");
    }
  }
}

// Pixels go back to back, most significant bit first, with no padding at the end of a row. The
// size is rounded up to whole bytes: 5 pixels at 3 bits are 15 bits, so 2 bytes, and the last bit
// stays 0.
Bytes PackPixels(const CharsetGlyph& glyph, int32_t bits) {
  Bytes packed((glyph.pixels.size() * static_cast<size_t>(bits) + 7) / 8, 0);
  size_t bit = 0;
  for (const uint8_t value : glyph.pixels) {
    for (int32_t i = bits - 1; i >= 0; --i, ++bit) {
      if (((value >> i) & 1) != 0) packed[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
  }
  return packed;
}

// Counts how many values from `at` on equal values[at]. The result is at least 1 and at most
// kRunMax, and the caller must pass an `at` below values.size().
size_t EqualRun(std::span<const uint8_t> values, size_t at) {
  size_t n = 1;
  while (at + n < values.size() && values[at + n] == values[at] && n < kRunMax) ++n;
  return n;
}

}  // namespace

// Each code byte is told apart by its low bits. With bit 0 set it is a skip holding its count in
// bits 1 to 7. With 10 in the low bits it is a repeat holding count - 1 in bits 2 to 7, followed
// by the value. With 00 it is a literal holding count - 1 in bits 2 to 7, followed by the values.
// For example 0,0,5,5,5,7 becomes 05, then 0A 05, then 00 07.
Bytes EncodeRunLengthRow(std::span<const uint8_t> values) {
  Bytes codes;
  size_t at = 0;
  while (at < values.size()) {
    if (values[at] == 0) {
      size_t n = 0;
      while (at + n < values.size() && values[at + n] == 0 && n < kSkipMax) ++n;
      codes.push_back(static_cast<uint8_t>((n << 1) | 1));
      at += n;
      continue;
    }
    const size_t run = EqualRun(values, at);
    // A run of two stays in a literal, because a repeat costs two bytes whatever its length.
    if (run >= 3) {
      codes.push_back(static_cast<uint8_t>(((run - 1) << 2) | 2));
      codes.push_back(values[at]);
      at += run;
      continue;
    }
    size_t n = 0;
    while (at + n < values.size() && n < kRunMax && values[at + n] != 0 && EqualRun(values, at + n) < 3) ++n;
    codes.push_back(static_cast<uint8_t>((n - 1) << 2));
    codes.insert(codes.end(), values.begin() + static_cast<std::ptrdiff_t>(at),
                 values.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  Bytes row;
  // The length is two bytes, low byte first, and counts only the code bytes that follow it, not
  // itself.
  row.push_back(static_cast<uint8_t>(codes.size()));
  row.push_back(static_cast<uint8_t>(codes.size() >> 8));
  Append(row, codes);
  return row;
}

// Every check runs before any byte is written, so a throw never leaves a partly built block.
Bytes BuildCharset(const CharsetSource& charset) {
  const int32_t bits = charset.bits;
  if (!((bits >= 1 && bits <= 4) || bits == 8)) {
    throw std::invalid_argument("bit depth " + std::to_string(bits) + " is not 1, 2, 3, 4 or 8");
  }
  if (charset.line_height < 0 || charset.line_height > 255) {
    throw std::invalid_argument("line height " + std::to_string(charset.line_height) + " is not 0 to 255");
  }
  for (const auto& [code, glyph] : charset.glyphs) CheckGlyph(code, glyph, bits);
  // The map is ordered by code, so its last key plus one sizes the table. Glyphs 32 and 65 give a
  // count of 66 and a 264-byte table whose unused slots stay zero.
  const int32_t count = charset.glyphs.empty() ? 0 : charset.glyphs.rbegin()->first + 1;

  common::ByteWriter payload;
  // The six zero bytes and the 15 colours put the bit depth byte at payload offset 21, which is
  // what kOffsetBase assumes.
  payload.Zeros(6);
  payload.Bytes(charset.colours);
  payload.U8(static_cast<uint8_t>(bits));
  payload.U8(static_cast<uint8_t>(charset.line_height));
  payload.U16LE(static_cast<uint16_t>(count));
  const size_t table = payload.size();
  payload.Zeros(4 * static_cast<size_t>(count));
  // Glyph offsets count from the bit depth byte, 29 bytes into the block (21 into the payload).
  constexpr size_t kOffsetBase = 29 - 8;
  for (const auto& [code, glyph] : charset.glyphs) {
    // With the 66-entry table above, the first glyph starts at payload offset 21 + 4 + 264 = 289
    // and is stored as 289 - 21 = 268.
    payload.PatchU32LE(table + 4 * static_cast<size_t>(code), static_cast<uint32_t>(payload.size() - kOffsetBase));
    payload.U8(static_cast<uint8_t>(glyph.width));
    payload.U8(static_cast<uint8_t>(glyph.height));
    // Negative offsets are stored as two's complement bytes, so -2 is written as 0xFE.
    payload.U8(static_cast<uint8_t>(glyph.x_offset));
    payload.U8(static_cast<uint8_t>(glyph.y_offset));
    if (bits == 8) {
      for (int32_t row = 0; row < glyph.height; ++row) {
        const auto width = static_cast<size_t>(glyph.width);
        // Each row is encoded on its own, so every row starts with its own byte count.
        payload.Bytes(EncodeRunLengthRow(std::span<const uint8_t>(glyph.pixels).subspan(static_cast<size_t>(row) * width, width)));
      }
    } else {
      payload.Bytes(PackPixels(glyph, bits));
    }
  }
  return MakeBlock("CHAR", payload.bytes());
}

}  // namespace rktool
