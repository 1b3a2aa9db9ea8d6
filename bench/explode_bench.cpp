// Explode output speed (MB/s of unpacked bytes) for binary and ASCII streams, and implode speed
// (MB/s of plain bytes). Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/explode.h"
#include "tools/implode.h"

namespace {

// Every plain stream is cut to exactly 4 << 20 = 4,194,304 bytes, so the length check in Explode
// and the byte counts compare with this size.
constexpr size_t kPlainSize = 4 << 20;

// A linear congruential step that advances the caller's state in place and returns its upper 16
// bits (0 to 65535); each generator seeds its own state, so every run builds the same streams.
uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 16;
}

// Program-like data: stretches of random bytes between copies of earlier stretches, about half of
// it compressible.
std::vector<uint8_t> BinaryPlain() {
  std::vector<uint8_t> bytes;
  uint32_t state = 2024;
  while (bytes.size() < kPlainSize) {
    // The first 64 bytes are always literal runs, so a back copy always has bytes to copy from;
    // after that each piece is a coin flip between literals and a copy.
    if (bytes.size() < 64 || Next(state) % 2 == 0) {
      for (unsigned n = 1 + Next(state) % 32; n > 0; --n) bytes.push_back(static_cast<uint8_t>(Next(state)));
    } else {
      // The distance is 1 to min(size, 4096), which matches the 4096 window given to Implode and
      // never reaches before the start; with distance 1 and n = 5 the last byte repeats five
      // times, since the copy reads bytes it has just written.
      const size_t distance = 1 + Next(state) % std::min<size_t>(bytes.size(), 4096);
      for (unsigned n = 3 + Next(state) % 40; n > 0; --n) bytes.push_back(bytes[bytes.size() - distance]);
    }
  }
  // A copy of up to 42 bytes can overshoot kPlainSize, so the tail is trimmed.
  bytes.resize(kPlainSize);
  return bytes;
}

// Random bytes: every symbol a literal, the slowest case for binary streams.
std::vector<uint8_t> RandomPlain() {
  std::vector<uint8_t> bytes(kPlainSize);
  uint32_t state = 5;
  // Next gives 16 bits; shifting by 3 and casting keeps bits 3 to 10 as the byte.
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(Next(state) >> 3);
  return bytes;
}

// Text made of words drawn from a small vocabulary, in lines.
std::vector<uint8_t> TextPlain() {
  const char* words[] = {"the", "island", "keeper", "lights", "lamp", "every", "evening", "and", "gulls",
                         "circle", "over", "harbour", "while", "ferry", "waits", "for", "tide", "Tumbleroo"};
  std::string text;
  uint32_t state = 7;
  while (text.size() < kPlainSize) {
    // Each line has 5 to 13 words, each followed by a space, and ends in CRLF.
    for (unsigned n = 5 + Next(state) % 9; n > 0; --n) {
      text += words[Next(state) % std::size(words)];
      text += ' ';
    }
    text += "\r\n";
  }
  // The last line can be cut in the middle of a word.
  text.resize(kPlainSize);
  return {text.begin(), text.end()};
}

void Explode(benchmark::State& state, const std::vector<uint8_t>& plain, setup::LiteralMode mode) {
  // Packing happens once, outside the timed loop, so only explosion is measured.
  const std::vector<uint8_t> packed = rktool::Implode(plain, {mode, 4096});
  uint64_t total = 0;
  for (auto _ : state) {
    // The read position starts again at zero in each iteration, so every pass explodes the whole
    // stream.
    size_t taken = 0;
    const setup::ExplodeResult result = setup::Explode(
        [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
          const size_t count = std::min(buffer.size(), packed.size() - taken);
          std::memcpy(buffer.data(), packed.data() + taken, count);
          taken += count;
          return count;
        },
        [&](std::span<const uint8_t> bytes) {
          benchmark::DoNotOptimize(bytes.data());
          return true;
        });
    // Only the status and the byte count are checked, not the bytes themselves.
    if (!result.ok() || result.bytes_written != plain.size()) state.SkipWithError("explode failed");
    total += result.bytes_written;
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  // A ratio below 1 means the packed stream is smaller than the plain one, for example 0.5 for
  // half the size.
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(plain.size());
}

void Implode(benchmark::State& state, const std::vector<uint8_t>& plain, setup::LiteralMode mode) {
  // Each iteration compresses the whole input again and discards the result.
  for (auto _ : state) benchmark::DoNotOptimize(rktool::Implode(plain, {mode, 4096}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

// The plain data is built before the timed loop, on every call to the benchmark function.
void BM_ExplodeBinary(benchmark::State& state) { Explode(state, BinaryPlain(), setup::LiteralMode::kBinary); }
void BM_ExplodeBinaryRandom(benchmark::State& state) {
  Explode(state, RandomPlain(), setup::LiteralMode::kBinary);
}
void BM_ExplodeAscii(benchmark::State& state) { Explode(state, TextPlain(), setup::LiteralMode::kAscii); }
void BM_ImplodeBinary(benchmark::State& state) { Implode(state, BinaryPlain(), setup::LiteralMode::kBinary); }
void BM_ImplodeAscii(benchmark::State& state) { Implode(state, TextPlain(), setup::LiteralMode::kAscii); }

// Five repetitions, of which only the aggregates (such as the median) are reported.
BENCHMARK(BM_ExplodeBinary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExplodeBinaryRandom)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExplodeAscii)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImplodeBinary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ImplodeAscii)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
