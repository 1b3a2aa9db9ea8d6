// The kit's indexed PNG files, read and written through the common PNG codec.
#include "tools/indexed_png.h"

#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/indexed_png.h"

namespace rktool {
namespace {

// The cap on how many bytes ReadIndexedImage will read from one PNG file: 64 shifted left by 20,
// which is 64 MiB.
constexpr uint64_t kLargestFile = 64u << 20;

}  // namespace

// The common codec reports failure as an empty optional and fills the error string, which becomes
// the PngError message. The size limits go to the codec, and pixels and palette are moved out of
// its result into the kit's own types.
IndexedImage DecodeIndexedImage(std::span<const uint8_t> bytes) {
  std::string error;
  std::optional<common::IndexedImage> png =
      common::DecodeIndexedPng(bytes, kLargestImageWidth, kLargestImageHeight, error);
  if (!png) throw PngError(error);
  return IndexedImage{IndexedPicture{png->width, png->height, std::move(png->pixels)}, std::move(png->palette),
                      png->transparent};
}

IndexedImage ReadIndexedImage(const std::filesystem::path& file) {
  const auto bytes = common::ReadWholeFile(file, kLargestFile);
  if (!bytes) throw PngError("cannot read '" + file.string() + "'");
  // A decoding error is thrown again with the file's path in front, so the message names the
  // failing file.
  try {
    return DecodeIndexedImage(*bytes);
  } catch (const PngError& error) {
    throw PngError(file.string() + ": " + error.what());
  }
}

Bytes EncodeIndexedImage(const IndexedImage& image) {
  const common::IndexedImage png{image.picture.width, image.picture.height, image.picture.pixels, image.palette,
                                 image.transparent};
  std::string error;
  Bytes bytes = common::EncodeIndexedPng(png, error);
  // The codec returns no bytes when it fails; the reason is in the error string.
  if (bytes.empty()) throw PngError(error);
  return bytes;
}

void WriteIndexedImage(const std::filesystem::path& file, const IndexedImage& image) {
  const Bytes bytes = EncodeIndexedImage(image);
  std::string reason;
  // The encoded bytes are viewed as characters for the writer's string_view; on failure the writer
  // fills reason, which goes into the message.
  if (!common::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &reason)) {
    throw PngError("cannot write '" + file.string() + "': " + reason);
  }
}

}  // namespace rktool
