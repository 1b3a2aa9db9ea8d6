// Sound files of any common format (WAV, AIFF, AU, FLAC, Ogg Vorbis: whatever libsndfile reads)
// turned into the game's samples: 8-bit unsigned mono at 11025 Hz.
//
// The method: the channels are averaged into one; the rate is changed with the SoX resampler
// library at its high quality setting (a linear-phase band-limited filter, 20-bit precision,
// pass band up to 91% of the lower Nyquist frequency), on one thread so that the result is the
// same on every machine; each sample is then scaled by 128, rounded to the nearest integer,
// moved up by 128 and clamped to 0..255, without dither.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

// Throws std::runtime_error naming the file and the reason.
Bytes ReadSoundFile(const std::filesystem::path& file);
// Samples in -1..1 of one channel at a rate, as 8-bit samples at 11025 Hz.
Bytes ConvertSamples(std::span<const float> mono, double rate);

}  // namespace rktool
