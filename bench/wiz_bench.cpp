// Decoding speed of wiz images: a 640 x 480 image decoded onto a screen buffer with a 640-byte
// pitch, in megapixels per second and as a multiple of the time memcpy takes for the same 307,200
// bytes in the same run. Kinds of image: room-like art (runs and literals, nothing transparent),
// a sprite sheet (a third of it transparent), the art through a remap table, and the art drawn
// half off the screen (clipped: only the visible half counts as pixels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bench/thread_time.h"
#include "tools/wiz_writer.h"
#include "zorbo/display/wiz_codec.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kScreenBytes = size_t{kWidth} * kHeight;
constexpr uint8_t kTransparent = 0;

// Room art: areas of one colour, gradients of small steps and some noise; colour 0 never occurs.
std::vector<uint8_t> MakeArt() {
  std::mt19937 random(2024);
  std::vector<uint8_t> pixels(kScreenBytes);
  for (int y = 0; y < kHeight; ++y) {
    int colour = 1 + (y / 40) * 16;
    for (int x = 0; x < kWidth; ++x) {
      const unsigned choice = random() % 32;
      if (choice == 0) colour = 1 + static_cast<int>(random() % 255);
      else if (choice < 8) colour = std::clamp(colour + static_cast<int>(random() % 7) - 3, 1, 255);
      pixels[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(colour);
    }
  }
  return pixels;
}

// Sprites: the art with transparent gaps between 24-pixel-wide figures and in every fourth row band.
std::vector<uint8_t> MakeSprites() {
  std::vector<uint8_t> pixels = MakeArt();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (x % 32 >= 24 || (y / 8) % 4 == 3) pixels[static_cast<size_t>(y * kWidth + x)] = kTransparent;
    }
  }
  return pixels;
}

enum Kind : int64_t { kArt = 0, kSprites = 1, kRemapped = 2, kClipped = 3 };

void BM_DecodeWiz(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const std::vector<uint8_t> pixels = kind == kSprites ? MakeSprites() : MakeArt();
  const std::vector<uint8_t> rows = rktool::EncodeWizRows({kWidth, kHeight, pixels}, kTransparent);
  std::array<uint8_t, 256> remap{};
  for (size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<uint8_t>(255 - i);
  const uint8_t* table = kind == kRemapped ? remap.data() : nullptr;
  const int32_t x = kind == kClipped ? kWidth / 2 : 0;
  std::vector<uint8_t> screen(kScreenBytes, kTransparent);
  const zorbo::WizTarget target{screen, 0, kWidth, 0, 0, kWidth - 1, kHeight - 1};
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    benchmark::DoNotOptimize(zorbo::DecodeWizRows(rows, kWidth, kHeight, target, x, 0, table));
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  if (kind == kArt && screen != pixels) state.SkipWithError("decoded screen differs from the image");
  const double drawn = kind == kClipped ? kScreenBytes / 2.0 : static_cast<double>(kScreenBytes);
  const auto frames = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(rows.size());
  state.counters["Mpx/s"] = frames * drawn / 1e6 / seconds;
  state.counters["x_memcpy"] = seconds / frames / bench::ScreenMemcpySeconds();
}

}  // namespace

BENCHMARK(BM_DecodeWiz)->ArgName("kind")->Arg(kArt)->Arg(kSprites)->Arg(kRemapped)->Arg(kClipped);
