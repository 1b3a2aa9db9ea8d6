// Fuzzes the authoring kit's indexed PNG reader: any bytes give a picture or a PngError.
#include <cstddef>
#include <cstdint>

#include "tools/indexed_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const rktool::IndexedImage image = rktool::DecodeIndexedImage({data, size});
    if (image.picture.pixels.size() != static_cast<size_t>(image.picture.width) * static_cast<size_t>(image.picture.height)) {
      __builtin_trap();
    }
  } catch (const rktool::PngError&) {
  }
  return 0;
}
