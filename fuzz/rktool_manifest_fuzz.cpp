// Fuzzes the manifest reader of rktool pack, and the game builder on what it accepts.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const rktool::Manifest manifest = rktool::ParseManifest(text, "/nonexistent-fuzz-sources", "fuzz.rkm");
    rktool::BuildGameFiles(manifest.game);
  } catch (const std::invalid_argument&) {
  } catch (const rktool::ManifestError&) {
  }
  return 0;
}
