// Fuzzes the strip decoders: every codec byte with the data that follows it, over a few heights and
// widths, into a buffer exactly as large as the area; the data split into four strips side by side,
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

  // Four strips side by side from the four quarters of the data, each led by the first strip's
  // codec byte or, as data[1] says, by its own first byte.
  std::vector<std::vector<uint8_t>> quarters;
  for (size_t k = 0; k < 4; ++k) {
    const auto from = strip.begin() + static_cast<std::ptrdiff_t>(strip.size() * k / 4);
    const auto to = strip.begin() + static_cast<std::ptrdiff_t>(strip.size() * (k + 1) / 4);
    quarters.emplace_back(from, to);
    if (k != 0 && !strip.empty() && (data[1] >> (k + 1)) & 1) quarters[k].insert(quarters[k].begin(), strip[0]);
  }
  const size_t side_by_side_size = static_cast<size_t>(height - 1) * zorbo::kBufferPitch + 32;
  std::vector<uint8_t> together(side_by_side_size, 0x5A);
  std::vector<uint8_t> alone(side_by_side_size, 0x5A);
  std::vector<zorbo::StripJob> jobs;
  for (size_t k = 0; k < 4; ++k) jobs.push_back({quarters[k], {together, 8 * k, 8, height, zorbo::kBufferPitch}});
  zorbo::DecodeStrips(jobs, transparent);
  for (size_t k = 0; k < 4; ++k) {
    if (jobs[k].result != zorbo::DecodeStrip(quarters[k], {alone, 8 * k, 8, height, zorbo::kBufferPitch}, transparent)) {
      std::abort();
    }
  }
  if (together != alone) std::abort();

  const int32_t rows = 1 + data[0] % 4;
  std::vector<uint8_t> screen(static_cast<size_t>(rows) * zorbo::kBufferPitch);
  zorbo::DecodeBmap(strip, {screen, 0, zorbo::kBufferPitch, rows, zorbo::kBufferPitch});
  return 0;
}
