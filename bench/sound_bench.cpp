// The mixer's speed: four looping channels at full volume mixed into output buffers, reported
// as multiples of real time (output bytes mixed per second over the 11025 heard per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "tools/sound_writer.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/mixer_internal.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

// Each of the four sounds holds 30,000 sample bytes.
constexpr int32_t kSoundBytes = 30000;

void BM_MixFourChannels(benchmark::State& state) {
  zorbo::HeadlessPlatform platform({.quiet = true});
  zorbo::Engine engine(platform, {}, common::WinRoot::AtFolder("/nonexistent-bench-root"));
  zorbo::StoreInitMemory(engine);
  std::array<uint16_t, common::kMaximaCount> maxima{};
  maxima[zorbo::kMaxSounds] = 8;
  zorbo::CreateResourceTables(engine.store, maxima);
  zorbo::InitHeap(engine, 1024 * 1024);
  // A zero return means there is no mixer, so the benchmark stops before touching any channel.
  if (zorbo::InitMyMixer(engine) == 0) {
    state.SkipWithError("no mixer");
    return;
  }
  // Sounds 2 to 5 go to channels 0 to 3.
  for (int32_t n = 2; n <= 5; ++n) {
    rktool::Bytes samples(kSoundBytes);
    // Each sound rises by 7 + n per byte from a starting value of 31n, wrapping modulo 256, so no
    // two channels carry the same data.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * (7 + n) + n * 31);
    const rktool::Bytes block = rktool::MakeSoundBlock("DIGI", 1, 11025, samples);
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeSound, n, static_cast<int64_t>(block.size()));
    std::memcpy(glob, block.data(), block.size());
    // Volume is 255 and the loop flag is set, so all four channels keep playing through every mix.
    zorbo::StartChannel(engine, n - 2, zorbo::kTypeSound, n, 40, kSoundBytes, 11025, 255, n - 2,
                        zorbo::kChannelActive | zorbo::kChannelLoop, 0);
  }
  std::unique_ptr<zorbo::MixerSample> sample(zorbo::CreateSample(engine));
  // Each call to MixSample counts as this many output bytes.
  const int32_t bytes = engine.sound.mixer.WAVEOUT_SAMPLE_SIZE;
  int64_t mixed = 0;
  for (auto _ : state) {
    zorbo::MixSample(engine, *sample, false);
    benchmark::DoNotOptimize(sample->bytes.data());
    mixed += bytes;
  }
  // Mixed bytes divided by kWaveRate, taken as a rate, give the multiple of real time: 110,250
  // bytes mixed per second over 11,025 is 10.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(mixed) / zorbo::kWaveRate,
                                                    benchmark::Counter::kIsRate);
  state.SetBytesProcessed(mixed);
  // Ownership leaves the unique_ptr before DestroySample is called, so the unique_ptr does not
  // delete the sample itself.
  zorbo::MixerSample* raw = sample.release();
  zorbo::DestroySample(engine, *raw);
  zorbo::CloseMixer(engine);
}
BENCHMARK(BM_MixFourChannels);

}  // namespace
