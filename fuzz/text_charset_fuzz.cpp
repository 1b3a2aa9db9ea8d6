// Fuzzes charset blocks: the header, every glyph's lookup and line height, and every glyph drawn
// with its offsets into a small screen with a text mask, partly outside it on every side.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zorbo/text/charset_format.h"
#include "zorbo/text/glyph_draw.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kRows = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto charset = zorbo::ParseCharset(std::span<const uint8_t>(data, size));
  if (!charset) return 0;
  zorbo::CharsetLineHeight(*charset);
  std::vector<uint8_t> screen(static_cast<size_t>(kRows) * kWidth);
  std::vector<uint8_t> mask(static_cast<size_t>(kRows) * 80);
  std::array<uint8_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>(i);
  const zorbo::GlyphCanvas canvas{screen, kWidth, 0, kWidth - 9, kRows, mask};
  for (int32_t code = 0; code < zorbo::kCharsetCodes; ++code) {
    const zorbo::GlyphLookup lookup = zorbo::FindGlyph(*charset, static_cast<uint8_t>(code));
    if (lookup.status != zorbo::GlyphStatus::Present) continue;
    // Pens spread over the screen and past its edges.
    const int32_t x = (code * 7) % (kWidth + 16) - 8;
    const int32_t y = (code * 5) % (kRows + 8) - 4;
    zorbo::DrawGlyph(lookup.glyph, charset->bits, colours.data(), canvas, x + lookup.glyph.x_offset, y + lookup.glyph.y_offset);
  }
  return 0;
}
