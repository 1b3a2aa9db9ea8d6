// Fuzzes the PE resource reader: any bytes must parse or be rejected without leaving the input;
// every resource it lists lies inside the input, and every cursor or icon it decodes has the
// sizes its own fields promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "common/pe_resources.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckImage(const common::CursorImage& image) {
  Check(image.width >= 1 && image.width <= 256 && image.height >= 1 && image.height <= 256);
  Check(image.hotspot_x < image.width && image.hotspot_y < image.height);
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  Check(image.and_mask.size() == static_cast<size_t>(image.MaskStride()) * image.height);
  if (image.bits_per_pixel == 1) {
    Check(image.xor_mask.size() == image.and_mask.size() && image.colour.empty());
  } else {
    Check(image.xor_mask.empty() && image.colour.size() == pixels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::string error;
  const auto resources = common::PeResources::Parse(input, &error);
  if (!resources) {
    Check(!error.empty());
    return 0;
  }
  for (const common::ResourceEntry& entry : resources->entries()) {
    if (!entry.data.empty()) {
      Check(entry.data.data() >= data && entry.data.data() + entry.data.size() <= data + size);
    }
    if (entry.type.is_string || entry.name.is_string) continue;
    std::optional<common::CursorImage> image;
    if (entry.type.id == common::kResourceGroupCursor)
      image = resources->GroupCursor(entry.name.id, &error);
    if (entry.type.id == common::kResourceGroupIcon)
      image = resources->GroupIcon(entry.name.id, &error);
    if (image) CheckImage(*image);
  }
  return 0;
}
