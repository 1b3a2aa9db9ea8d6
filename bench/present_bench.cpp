// Full 640 x 480 frames per second of the present path: the palette made into a lookup table and
// every pixel of the 8-bit picture converted to the 32-bit screen format. The headless Present
// (the copy kept for screenshots) is measured beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/platform/pixel_convert.h"

namespace zorbo {
namespace {

std::unique_ptr<Picture> NoisyPicture() {
  std::mt19937 random(42);
  auto picture = std::make_unique<Picture>();
  for (auto& pixel : picture->pixels) pixel = static_cast<uint8_t>(random());
  for (auto& color : picture->palette) {
    color = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
  }
  return picture;
}

void BM_ConvertFullFrame(benchmark::State& state) {
  const auto picture = NoisyPicture();
  std::vector<ScreenPixel> screen(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (auto _ : state) {
    const ScreenLut lut = MakeScreenLut(picture->palette);
    ConvertRect(*picture, lut, kWholePicture, screen.data(), kPictureWidth * sizeof(ScreenPixel));
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertFullFrame);

void BM_HeadlessPresentFullFrame(benchmark::State& state) {
  const auto picture = NoisyPicture();
  auto platform = std::make_unique<HeadlessPlatform>();
  for (auto _ : state) {
    platform->Present(*picture, {});
    benchmark::DoNotOptimize(&platform->LastPicture());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessPresentFullFrame);

}  // namespace
}  // namespace zorbo
