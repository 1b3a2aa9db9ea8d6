// Fuzzes the z-plane strip decoder in its three ways of combining, into a plane column that ends
// exactly at the plane's last byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zorbo/display/zplane_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t rows = 1 + data[0] % 200;
  const std::span<const uint8_t> rest(data + 2, size - 2);
  const size_t split = rest.empty() ? 0 : data[1] % rest.size();

  std::vector<uint8_t> plane(static_cast<size_t>(rows - 1) * 80 + 1, 0x5A);
  const zorbo::PlaneColumn column{plane, 0, rows, 80};
  zorbo::DecodeZPlaneStrip(rest, column, zorbo::ZPlaneMode::Store);
  zorbo::DecodeZPlaneStrip(rest, column, zorbo::ZPlaneMode::Or);
  zorbo::DecodeZPlaneStripMerged(rest.first(split), rest.subspan(split), column);
  return 0;
}
