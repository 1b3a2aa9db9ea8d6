// Fuzzes the strip decoders: every codec byte with the data that follows it, over a few heights and
// widths, into a buffer exactly as large as the area, and the BMAP decoder over whole rows.
#include <cstddef>
#include <cstdint>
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

  const int32_t rows = 1 + data[0] % 4;
  std::vector<uint8_t> screen(static_cast<size_t>(rows) * zorbo::kBufferPitch);
  zorbo::DecodeBmap(strip, {screen, 0, zorbo::kBufferPitch, rows, zorbo::kBufferPitch});
  return 0;
}
