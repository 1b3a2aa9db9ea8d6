// Fuzzes the indexed PNG reader: any bytes give a picture or an error, never a crash; a picture
// that decodes encodes and decodes again to the same indexes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "zorbo/platform/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto picture = zorbo::DecodeIndexedPng(std::span<const uint8_t>(data, size), error);
  if (!picture) return 0;
  const auto bytes = zorbo::EncodeIndexedPng(*picture, error);
  const auto again = zorbo::DecodeIndexedPng(bytes, error);
  if (!again || again->pixels != picture->pixels || again->palette != picture->palette) std::abort();
  return 0;
}
