// Decoding speed of the strip codecs: a whole 640 x 480 screen of room art (80 strips of 480
// rows) decoded with each codec in one call, as the room drawer does, in megapixels per second
// and as a multiple of the time memcpy takes for the same 307,200 bytes in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/thread_time.h"
#include "tools/strip_encoders.h"
#include "zorbo/display/strip_codecs.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kStrips = kWidth / 8;
constexpr size_t kScreenBytes = size_t{kWidth} * kHeight;

// Room art: areas of one colour, gradients of small steps and some noise.
std::vector<uint8_t> MakeArt() {
  std::mt19937 random(2024);
  std::vector<uint8_t> pixels(kScreenBytes);
  for (int y = 0; y < kHeight; ++y) {
    int colour = (y / 40) * 16;
    for (int x = 0; x < kWidth; ++x) {
      const unsigned choice = random() % 32;
      if (choice == 0) colour = static_cast<int>(random() % 256);
      else if (choice < 8) colour = std::clamp(colour + static_cast<int>(random() % 7) - 3, 0, 255);
      pixels[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(colour);
    }
  }
  return pixels;
}

const std::vector<uint8_t>& Art() {
  static const std::vector<uint8_t> art = MakeArt();
  return art;
}

std::vector<std::vector<uint8_t>> EncodeScreen(uint8_t codec) {
  std::vector<std::vector<uint8_t>> strips;
  std::vector<uint8_t> strip(size_t{8} * kHeight);
  for (int s = 0; s < kStrips; ++s) {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(strip.data() + y * 8, Art().data() + y * kWidth + s * 8, 8);
    }
    strips.push_back(*rktool::EncodeStrip(codec, {strip, 8, kHeight}));
  }
  return strips;
}

void Report(benchmark::State& state, double decode_seconds) {
  const auto frames = static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = frames * kScreenBytes / 1e6 / decode_seconds;
  state.counters["x_memcpy"] = decode_seconds / frames / bench::ScreenMemcpySeconds();
}

void BM_DecodeScreen(benchmark::State& state) {
  const auto codec = static_cast<uint8_t>(state.range(0));
  const auto strips = EncodeScreen(codec);
  // Transparent codecs leave some pixels as they were: start from the art so that the check holds.
  std::vector<uint8_t> screen(Art());
  std::vector<zorbo::StripJob> jobs;
  for (int s = 0; s < kStrips; ++s) {
    jobs.push_back({strips[static_cast<size_t>(s)], {screen, static_cast<size_t>(s) * 8, 8, kHeight, kWidth}});
  }
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    zorbo::DecodeStrips(jobs, 255);
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  const bool failed =
      std::any_of(jobs.begin(), jobs.end(), [](const auto& job) { return job.result != zorbo::DecodeResult::Ok; });
  if (failed || screen != Art()) state.SkipWithError("decoded screen differs from the art");
  size_t bytes = 0;
  for (const auto& strip : strips) bytes += strip.size();
  state.counters["bytes"] = static_cast<double>(bytes);
  Report(state, seconds);
}

void BM_DecodeBmap(benchmark::State& state) {
  const auto picture = rktool::EncodeStrip(138, {Art(), kWidth, kHeight});
  std::vector<uint8_t> screen(kScreenBytes);
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    benchmark::DoNotOptimize(zorbo::DecodeBmap(*picture, {screen, 0, kWidth, kHeight, kWidth}));
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  if (screen != Art()) state.SkipWithError("decoded screen differs from the art");
  Report(state, seconds);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(Art());
  std::vector<uint8_t> to(kScreenBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kScreenBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kScreenBytes / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

// Raw, byte run-length (opaque, transparent), method A (columns, rows, transparent), method B
// (both ranges, transparent), method C (opaque, transparent).
BENCHMARK(BM_DecodeScreen)->ArgName("codec")->Arg(1)->Arg(9)->Arg(8)->Arg(18)->Arg(28)->Arg(38)->Arg(48)->Arg(68)->Arg(108)->Arg(88)->Arg(138)->Arg(148);
BENCHMARK(BM_DecodeBmap);
BENCHMARK(BM_Memcpy);
