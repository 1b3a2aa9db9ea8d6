// Reading charset blocks.
#include "zorbo/text/charset_format.h"

#include <algorithm>

#include "zorbo/display/row_codec.h"

namespace zorbo {
namespace {

// Reads little-endian. Callers keep at + 3 inside the block: ParseCharset checks that the table
// fits glyph_count entries, and FindGlyph reads only codes below that count.
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

// Depths 5 to 7 and 0 are refused.
bool SupportedDepth(int32_t bits) { return (bits >= 1 && bits <= 4) || bits == 8; }

// The bytes of a glyph's pixels, or nothing when they do not fit the block.
std::optional<std::span<const uint8_t>> GlyphPixels(const CharsetView& charset, const Glyph& glyph,
                                                    std::span<const uint8_t> rest) {
  // Eight-bit glyphs have no fixed size, so one run-length row is walked per glyph row. The span
  // ends where the last row ends, and a row that runs past the block fails.
  if (charset.bits == 8) {
    size_t at = 0;
    for (int32_t row = 0; row < glyph.height; ++row) {
      const auto next = NextRunLengthRow(rest, at);
      if (!next) return std::nullopt;
      at = next->next;
    }
    return rest.first(at);
  }
  // The product is taken in 64 bits and rounded up to whole bytes. For example, width 8, height 10
  // at 2 bits gives 160 bits, which is 20 bytes.
  const uint64_t bits = uint64_t(glyph.width) * uint64_t(glyph.height) * uint64_t(charset.bits);
  const uint64_t bytes = (bits + 7) / 8;
  if (bytes > rest.size()) return std::nullopt;
  return rest.first(static_cast<size_t>(bytes));
}

}  // namespace

std::optional<CharsetView> ParseCharset(std::span<const uint8_t> block) {
  if (block.size() < kCharsetTableOffset) return std::nullopt;
  CharsetView charset;
  charset.block = block;
  charset.bits = block[kCharsetBitsOffset];
  charset.line_height = block[kCharsetLineHeightOffset];
  charset.glyph_count = block[kCharsetGlyphCountOffset] | (block[kCharsetGlyphCountOffset + 1] << 8);
  if (!SupportedDepth(charset.bits) || charset.glyph_count > kCharsetCodes) return std::nullopt;
  // The subtraction cannot wrap because the first check guarantees at least 33 bytes. With at most
  // 256 glyphs the table needs no more than 1024 bytes.
  if (block.size() - kCharsetTableOffset < size_t{4} * static_cast<size_t>(charset.glyph_count)) return std::nullopt;
  return charset;
}

GlyphLookup FindGlyph(const CharsetView& charset, uint8_t code) {
  if (code >= charset.glyph_count) return {};
  const uint32_t offset = ReadU32(charset.block, kCharsetTableOffset + size_t{4} * code);
  // A zero table entry means no glyph, which is reported as Missing rather than Damaged.
  if (offset == 0) return {};
  const std::span<const uint8_t> block = charset.block;
  // Offsets count from the bit-depth byte (29). The sum is taken in 64 bits, so a huge offset
  // cannot wrap past the bounds check.
  const uint64_t at = uint64_t{kCharsetBitsOffset} + offset;
  if (at + kGlyphHeaderSize > block.size()) return {GlyphStatus::Damaged, {}};
  const auto start = static_cast<size_t>(at);
  Glyph glyph;
  glyph.width = block[start];
  glyph.height = block[start + 1];
  glyph.x_offset = static_cast<int8_t>(block[start + 2]);
  glyph.y_offset = static_cast<int8_t>(block[start + 3]);
  // Pixels are looked for only in the bytes after the four-byte glyph header.
  const auto pixels = GlyphPixels(charset, glyph, block.subspan(start + kGlyphHeaderSize));
  if (!pixels) return {GlyphStatus::Damaged, {}};
  glyph.pixels = *pixels;
  return {GlyphStatus::Present, glyph};
}

int32_t CharsetLineHeight(const CharsetView& charset) {
  // A stored 0 triggers a scan of every code. Missing and damaged glyphs are ignored, so a charset
  // without present glyphs yields 0.
  if (charset.line_height != 0) return charset.line_height;
  int32_t tallest = 0;
  for (int32_t code = 0; code < charset.glyph_count; ++code) {
    const GlyphLookup lookup = FindGlyph(charset, static_cast<uint8_t>(code));
    if (lookup.status == GlyphStatus::Present) tallest = std::max(tallest, lookup.glyph.height);
  }
  return tallest;
}

uint8_t CharsetDefaultColour(const CharsetView& charset, int32_t value) {
  // Value 1 reads byte 14 and value 15 reads byte 28. Both lie inside the 33 bytes that
  // ParseCharset guarantees.
  return charset.block[kCharsetColoursOffset + static_cast<size_t>(value) - 1];
}

}  // namespace zorbo
