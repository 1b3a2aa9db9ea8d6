// Glyph drawing speed: a line of text (the 95 printable characters of an 8 x 13 charset whose
// glyphs are font-like strokes, about a third of their pixels set) drawn character by character
// onto the room screen with its text mask, at 1 and at 8 bits per pixel. Counted in glyphs per
// second and as a multiple of the time memcpy takes to copy the same glyph-sized boxes (8 x 13
// bytes each, rows 640 bytes apart) in the same run. DrawGlyph is the pixel work alone;
// DrawCharacter the whole engine path (charset lookup, clipping, dirty strips, mask, extent).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/thread_time.h"
#include "tools/charset_writer.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/glyph_draw.h"
#include "zorbo/text/text_draw.h"

namespace {

constexpr int32_t kGlyphWidth = 8;
constexpr int32_t kGlyphHeight = 13;
constexpr int32_t kFirstCode = 32;
constexpr int32_t kLastCode = 126;
constexpr int32_t kGlyphsPerLine = kLastCode - kFirstCode + 1;
constexpr size_t kScreenBytes = 640 * 480;

// Strokes as letters have them: a vertical stem, a bowl or bar, and a few pixels that depend on
// the code, leaving the outer column and row free as fonts do.
rktool::CharsetSource MakeCharset(int32_t bits) {
  rktool::CharsetSource charset;
  charset.bits = bits;
  charset.line_height = kGlyphHeight + 2;
  for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
    rktool::CharsetGlyph glyph;
    glyph.width = kGlyphWidth;
    glyph.height = kGlyphHeight;
    glyph.pixels.assign(kGlyphWidth * kGlyphHeight, 0);
    for (int32_t y = 2; y < kGlyphHeight - 2; ++y) {
      for (int32_t x = 0; x < kGlyphWidth - 1; ++x) {
        const bool stem = x == 1 + code % 2;
        const bool bowl = (y == 2 + code % 3 || y == kGlyphHeight - 3) && x > 1 && x < 6;
        const bool side = x == 5 + code % 2 && y > 4;
        const bool speck = ((x * 7 + y * 3 + code) % 11) == 0;
        if (stem || bowl || side || speck) glyph.pixels[static_cast<size_t>(y * kGlyphWidth + x)] = 1;
      }
    }
    charset.glyphs[code] = glyph;
  }
  return charset;
}

// Seconds memcpy takes for one glyph-sized box, measured now.
double MemcpyGlyphSeconds() {
  std::vector<uint8_t> from(kScreenBytes, 3);
  std::vector<uint8_t> to(kScreenBytes);
  constexpr int kRounds = 2000;
  const double start = bench::ThreadSeconds();
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t i = 0; i < kGlyphsPerLine; ++i) {
      const size_t at = static_cast<size_t>(100 * 640 + 2 + i * 6);
      for (int32_t y = 0; y < kGlyphHeight; ++y) {
        std::memcpy(to.data() + at + static_cast<size_t>(y) * 640, from.data() + at + static_cast<size_t>(y) * 640, kGlyphWidth);
      }
    }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return (bench::ThreadSeconds() - start) / (double{kRounds} * kGlyphsPerLine);
}

void Report(benchmark::State& state, double seconds) {
  const double glyphs = static_cast<double>(state.iterations()) * kGlyphsPerLine;
  state.counters["glyphs/s"] = glyphs / seconds;
  state.counters["x_memcpy"] = seconds / glyphs / MemcpyGlyphSeconds();
}

void BM_DrawGlyph(benchmark::State& state) {
  const auto bits = static_cast<int32_t>(state.range(0));
  const rktool::Bytes block = rktool::BuildCharset(MakeCharset(bits));
  const auto charset = zorbo::ParseCharset(block);
  std::vector<zorbo::Glyph> glyphs;
  for (int32_t code = kFirstCode; code <= kLastCode; ++code) glyphs.push_back(zorbo::FindGlyph(*charset, static_cast<uint8_t>(code)).glyph);
  std::vector<uint8_t> screen(kScreenBytes);
  std::vector<uint8_t> mask(480 * 80);
  std::array<uint8_t, 256> colours{};
  colours.fill(15);
  const zorbo::GlyphCanvas canvas{screen, 640, 0, 639, 480, mask};
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    for (int32_t i = 0; i < kGlyphsPerLine; ++i) zorbo::DrawGlyph(glyphs[static_cast<size_t>(i)], bits, colours.data(), canvas, 2 + i * 6, 100);
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  Report(state, seconds);
}

void BM_DrawCharacter(benchmark::State& state) {
  const auto bits = static_cast<int32_t>(state.range(0));
  zorbo::HeadlessOptions options;
  options.quiet = true;
  zorbo::HeadlessPlatform platform(options);
  zorbo::Engine engine(platform, {}, common::WinRoot::AtFolder("/nonexistent-bench-root"));
  zorbo::StoreInitMemory(engine);
  std::array<uint16_t, common::kMaximaCount> maxima{};
  maxima[zorbo::kMaxCharsets] = 2;
  zorbo::CreateResourceTables(engine.store, maxima);
  zorbo::InitHeap(engine, 256 * 1024);
  const rktool::Bytes block = rktool::BuildCharset(MakeCharset(bits));
  std::memcpy(zorbo::AllocateGlob(engine, zorbo::kTypeCharset, 1, static_cast<int64_t>(block.size())), block.data(), block.size());
  zorbo::ResetVirtualScreens(engine.screens);
  zorbo::MakeZPlaneBuffer(engine.screens, 0, 480);
  zorbo::ResetText(engine);
  zorbo::SelectCharset(engine, 1);
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    engine.text.x = 2;
    engine.text.y = 100;
    for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
      if (engine.text.x > 620) {  // two lines: the whole line is wider than the screen
        engine.text.x = 2;
        engine.text.y += kGlyphHeight + 2;
      }
      zorbo::DrawCharacter(engine, static_cast<uint8_t>(code));
    }
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  Report(state, seconds);
}

}  // namespace

BENCHMARK(BM_DrawGlyph)->ArgName("bits")->Arg(1)->Arg(8);
BENCHMARK(BM_DrawCharacter)->ArgName("bits")->Arg(1)->Arg(8);
