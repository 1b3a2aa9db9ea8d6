// The kit's indexed PNG files, read and written through the interpreter's PNG codec.
#include "tools/indexed_png.h"

#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "zorbo/platform/png_io.h"

namespace rktool {
namespace {

constexpr uint64_t kLargestFile = 64u << 20;

}  // namespace

IndexedImage DecodeIndexedImage(std::span<const uint8_t> bytes) {
  std::string error;
  std::optional<zorbo::IndexedPng> png = zorbo::DecodeIndexedPng(bytes, kLargestImageWidth, kLargestImageHeight, error);
  if (!png) throw PngError(error);
  IndexedImage image;
  image.picture = IndexedPicture{png->width, png->height, std::move(png->pixels)};
  image.palette.reserve(png->palette.size());
  for (const zorbo::Rgb& colour : png->palette) image.palette.push_back({colour.r, colour.g, colour.b});
  return image;
}

IndexedImage ReadIndexedImage(const std::filesystem::path& file) {
  const auto bytes = common::ReadWholeFile(file, kLargestFile);
  if (!bytes) throw PngError("cannot read '" + file.string() + "'");
  try {
    return DecodeIndexedImage(*bytes);
  } catch (const PngError& error) {
    throw PngError(file.string() + ": " + error.what());
  }
}

Bytes EncodeIndexedImage(const IndexedImage& image) {
  zorbo::IndexedPng png{image.picture.width, image.picture.height, image.picture.pixels, {}};
  png.palette.reserve(image.palette.size());
  for (const PaletteEntry& entry : image.palette) png.palette.push_back({entry[0], entry[1], entry[2]});
  std::string error;
  Bytes bytes = zorbo::EncodeIndexedPng(png, error);
  if (bytes.empty()) throw PngError(error);
  return bytes;
}

void WriteIndexedImage(const std::filesystem::path& file, const IndexedImage& image) {
  const Bytes bytes = EncodeIndexedImage(image);
  std::string reason;
  if (!common::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &reason)) {
    throw PngError("cannot write '" + file.string() + "': " + reason);
  }
}

}  // namespace rktool
