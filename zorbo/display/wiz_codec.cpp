// Wiz images' rows: decoding a whole image clipped to its target, and the encoder of screen
// captures.
#include "zorbo/display/wiz_codec.h"

#include <algorithm>
#include <optional>

#include "zorbo/display/row_codec.h"

namespace zorbo {
namespace {

// In a code byte, bit 0 set marks a skip whose count fills the upper seven bits. Otherwise bit 1
// tells a run from a literal, with count - 1 in the upper six bits.
constexpr uint8_t kSkipBit = 1;
constexpr uint8_t kRunBit = 2;
constexpr int32_t kMostSkipped = 127;   // pixels of one skip code
constexpr int32_t kMostPerCode = 64;    // pixels of one run or literal code
constexpr size_t kLiteralFlush = 128;   // a literal stretch is written out at this length

bool ClipFits(const WizTarget& target) {
  if (target.clip_left < 0 || target.clip_top < 0 || target.pitch <= 0) return false;
  // Only the byte of the bottom-right clip pixel is checked. Origin 0, pitch 640 and clip corner
  // (639, 479) give 479 * 640 + 639 = 307199, which lies inside a 307200-byte buffer.
  const uint64_t last = uint64_t{target.origin} + uint64_t(target.clip_bottom) * uint64_t(target.pitch) +
                        uint64_t(target.clip_right);
  return last < target.buffer.size();
}

void PutCodes(std::vector<uint8_t>& out, uint8_t code_bit, int32_t pixels, const uint8_t* literal, uint8_t colour) {
  // Longer stretches split into codes of at most 64 pixels. A run of 150 gives code bytes 254, 254
  // and 86, each followed by the colour.
  while (pixels > 0) {
    const int32_t count = std::min(pixels, kMostPerCode);
    out.push_back(static_cast<uint8_t>(((count - 1) << 2) | code_bit));
    if (code_bit == kRunBit) {
      out.push_back(colour);
    } else {
      out.insert(out.end(), literal, literal + count);
      literal += count;
    }
    pixels -= count;
  }
}

}  // namespace

WizDecodeResult DecodeWizRows(std::span<const uint8_t> data, int32_t width, int32_t height, const WizTarget& target,
                              int32_t x, int32_t y, const uint8_t* remap) {
  if (width <= 0 || height <= 0) return WizDecodeResult::Ok;
  // The image box is intersected with the clip in 64-bit numbers so that x + width cannot
  // overflow. An empty intersection reads no data.
  const int64_t left = std::max<int64_t>(target.clip_left, x);
  const int64_t right = std::min<int64_t>(target.clip_right, int64_t{x} + width - 1);
  const int64_t top = std::max<int64_t>(target.clip_top, y);
  const int64_t bottom = std::min<int64_t>(target.clip_bottom, int64_t{y} + height - 1);
  if (left > right || top > bottom) return WizDecodeResult::Ok;
  if (!ClipFits(target)) return WizDecodeResult::OutsideTarget;
  // first counts the image columns left of the clip: x = -5 with clip_left 0 gives left 0 and
  // first 5. rows stops at the clip's bottom, so later rows are never read.
  const auto first = static_cast<int32_t>(left - x);
  const auto columns = static_cast<size_t>(right - left + 1);
  const auto rows = static_cast<int32_t>(bottom - y + 1);
  size_t at = 0;
  for (int32_t row = 0; row < rows; ++row) {
    const std::optional<RunLengthRow> next = NextRunLengthRow(data, at);
    if (!next) return WizDecodeResult::DataEnds;
    const int64_t line_y = int64_t{y} + row;
    // Rows above the clip are still parsed to find the next row, but they are not drawn.
    if (line_y >= top && !next->codes.empty()) {
      const size_t line = target.origin + static_cast<size_t>(line_y) * static_cast<size_t>(target.pitch) +
                          static_cast<size_t>(left);
      DrawRunLengthRow(next->codes, target.buffer.subspan(line, columns), first, remap);
    }
    at = next->next;
  }
  return WizDecodeResult::Ok;
}

void EncodeCaptureRow(std::span<const uint8_t> row, uint8_t transparent, std::vector<uint8_t>& out) {
  if (std::all_of(row.begin(), row.end(), [transparent](uint8_t pixel) { return pixel == transparent; })) return;
  const size_t width = row.size();
  std::vector<uint8_t> literal;
  const auto flush_literal = [&] {
    PutCodes(out, 0, static_cast<int32_t>(literal.size()), literal.data(), 0);
    literal.clear();
  };
  size_t at = 0;
  while (at < width) {
    const uint8_t pixel = row[at];
    size_t end = at + 1;
    while (end < width && row[end] == pixel) ++end;
    const auto same = static_cast<int32_t>(end - at);
    if (pixel == transparent) {
      flush_literal();
      // 300 transparent pixels give skip bytes 255, 255 and 93, that is, counts 127, 127 and 46.
      for (int32_t left = same; left > 0; left -= kMostSkipped) {
        out.push_back(static_cast<uint8_t>((std::min(left, kMostSkipped) << 1) | kSkipBit));
      }
      at = end;
    } else if (same >= 3 || (same == 2 && literal.empty())) {
      flush_literal();
      PutCodes(out, kRunBit, same, nullptr, pixel);
      at = end;
    } else {
      literal.push_back(pixel);
      if (literal.size() == kLiteralFlush) flush_literal();
      ++at;
    }
  }
  // When nothing is pending, this writes no bytes.
  flush_literal();
}

}  // namespace zorbo
