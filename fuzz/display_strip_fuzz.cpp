// Fuzzes the strip decoders: every codec byte with the data that follows it, over a few heights and
// widths, into a buffer exactly as large as the area; the data split into two strips side by side,
// decoded together and one after the other, which must draw and report the same; and the BMAP
// decoder over whole rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "zorbo/display/strip_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int32_t height = 1 + data[0] % 64;
  const int32_t width = (data[1] & 1) ? 13 : 8;
  const uint8_t transparent = data[2];
  const std::span<const uint8_t> strip(data + 3, size - 3);

  std::vector<uint8_t> buffer(static_cast<size_t>(height - 1) * zorbo::kBufferPitch + static_cast<size_t>(width));
  zorbo::DecodeStrip(strip, {buffer, 0, width, height, zorbo::kBufferPitch}, transparent);

  // Two strips of one codec byte from the two halves of the data, into a buffer that ends with them.
  const size_t half = strip.size() / 2;
  std::vector<uint8_t> second(strip.begin() + static_cast<std::ptrdiff_t>(half), strip.end());
  if (!strip.empty()) second.insert(second.begin(), strip[0]);
  const std::span<const uint8_t> first = strip.first(half);
  const size_t pair_size = static_cast<size_t>(height - 1) * zorbo::kBufferPitch + 16;
  std::vector<uint8_t> together(pair_size, 0x5A);
  std::vector<uint8_t> alone(pair_size, 0x5A);
  zorbo::StripJob jobs[2] = {{first, {together, 0, 8, height, zorbo::kBufferPitch}},
                             {second, {together, 8, 8, height, zorbo::kBufferPitch}}};
  zorbo::DecodeStrips(jobs, transparent);
  if (jobs[0].result != zorbo::DecodeStrip(first, {alone, 0, 8, height, zorbo::kBufferPitch}, transparent) ||
      jobs[1].result != zorbo::DecodeStrip(second, {alone, 8, 8, height, zorbo::kBufferPitch}, transparent) ||
      together != alone) {
    std::abort();
  }

  const int32_t rows = 1 + data[0] % 4;
  std::vector<uint8_t> screen(static_cast<size_t>(rows) * zorbo::kBufferPitch);
  zorbo::DecodeBmap(strip, {screen, 0, zorbo::kBufferPitch, rows, zorbo::kBufferPitch});
  return 0;
}
