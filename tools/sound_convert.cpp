// Reading sound files through libsndfile and resampling them with the SoX resampler.
#include "tools/sound_convert.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/sound_writer.h"

namespace rktool {
namespace {

// About 30 minutes of sound at 44.1 kHz: far beyond any game sound, and a bound on memory.
constexpr sf_count_t kLargestFrames = sf_count_t{80} * 1000 * 1000;

// Lets unique_ptr close the libsndfile handle on every path, including the throws below.
struct SndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Scales by 128, rounds, adds 128 and clamps: 0.5 gives 192, 1.0 gives 256 clamped to 255, and
// -1.0 gives 0.
uint8_t ToUnsigned8(float sample) {
  const long scaled = std::lround(static_cast<double>(sample) * 128.0) + 128;
  return static_cast<uint8_t>(std::clamp<long>(scaled, 0, 255));
}

}  // namespace

Bytes ConvertSamples(std::span<const float> mono, double rate) {
  std::vector<float> resampled;
  // When the rates are equal, the resampler is skipped and the samples are copied.
  if (rate == kSoundRate) {
    resampled.assign(mono.begin(), mono.end());
  } else {
    // Output room is the scaled length rounded up, plus one: 1000 samples at 22050 Hz give 501
    // slots. done reports how many were written, and the vector is trimmed to that.
    const auto out_length = static_cast<size_t>(std::ceil(static_cast<double>(mono.size()) * kSoundRate / rate)) + 1;
    resampled.resize(out_length);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    const soxr_error_t error = soxr_oneshot(rate, kSoundRate, 1, mono.data(), mono.size(), nullptr, resampled.data(),
                                            resampled.size(), &done, &io, &quality, &runtime);
    // soxr returns a message string on failure and null on success.
    if (error != nullptr) throw std::runtime_error(std::string("resampling failed: ") + error);
    resampled.resize(done);
  }
  Bytes out(resampled.size());
  std::transform(resampled.begin(), resampled.end(), out.begin(), ToUnsigned8);
  return out;
}

Bytes ReadSoundFile(const std::filesystem::path& file) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> sound(sf_open(file.c_str(), SFM_READ, &info));
  if (!sound) throw std::runtime_error("cannot read '" + file.string() + "' as sound: " + sf_strerror(nullptr));
  // Frame counts above kLargestFrames are refused before the buffer is allocated.
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > kLargestFrames) {
    throw std::runtime_error("'" + file.string() + "' has no usable sound (" + std::to_string(info.channels) +
                             " channels, " + std::to_string(info.samplerate) + " Hz)");
  }
  const auto channels = static_cast<size_t>(info.channels);
  std::vector<float> frames(static_cast<size_t>(info.frames) * channels);
  // sf_readf_float returns the number of frames actually read, which may be fewer than requested;
  // only those frames are averaged.
  const sf_count_t got = sf_readf_float(sound.get(), frames.data(), info.frames);
  std::vector<float> mono(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0;
    // Frames are interleaved, and each mono sample is the channel mean: a stereo frame of 0.5 and
    // -0.1 gives 0.2.
    for (size_t c = 0; c < channels; ++c) sum += frames[i * channels + c];
    mono[i] = sum / static_cast<float>(channels);
  }
  return ConvertSamples(mono, info.samplerate);
}

}  // namespace rktool
