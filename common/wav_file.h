// The canonical WAV file of 8-bit unsigned mono samples: a 44-byte header and the samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace common {

// The whole file for these samples at this rate.
std::vector<uint8_t> MakeWav8Mono(std::span<const uint8_t> samples, uint32_t rate);

}  // namespace common
