// The canonical 8-bit mono WAV file.
#include "common/wav_file.h"

#include <algorithm>
#include <string_view>

namespace common {
namespace {

void Text(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void U32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void U16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<uint8_t> MakeWav8Mono(std::span<const uint8_t> samples, uint32_t rate) {
  // A RIFF chunk counts at most 4 GiB; longer recordings are cut there.
  constexpr uint64_t kLargest = 0xFFFFFFFFu - 36;
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(samples.size(), kLargest));
  std::vector<uint8_t> out;
  out.reserve(44 + size + 1);
  Text(out, "RIFF");
  U32(out, 36 + size + (size & 1));
  Text(out, "WAVE");
  Text(out, "fmt ");
  U32(out, 16);
  U16(out, 1);     // PCM
  U16(out, 1);     // mono
  U32(out, rate);
  U32(out, rate);  // bytes a second
  U16(out, 1);     // block align
  U16(out, 8);     // bits a sample
  Text(out, "data");
  U32(out, size);
  out.insert(out.end(), samples.begin(), samples.begin() + size);
  if ((size & 1) != 0) out.push_back(0);  // chunks are padded to an even length
  return out;
}

}  // namespace common
