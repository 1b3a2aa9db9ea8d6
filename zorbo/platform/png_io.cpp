// The picture as an indexed PNG, through the common codec.
#include "zorbo/platform/png_io.h"

#include <algorithm>
#include <string_view>

#include "common/atomic_file.h"
#include "common/indexed_png.h"

namespace zorbo {

// Copies the 640 x 480 indexes into the codec's image and turns each of the 256 palette colours
// into an RGB triple. The codec fills error itself, and this function passes it on unchanged.
std::vector<uint8_t> EncodeIndexedPng(const Picture& picture, std::string& error) {
  common::IndexedImage image{kPictureWidth, kPictureHeight, {picture.pixels.begin(), picture.pixels.end()}, {}, {}};
  image.palette.reserve(picture.palette.size());
  for (const Rgb& colour : picture.palette) image.palette.push_back({colour.r, colour.g, colour.b});
  return common::EncodeIndexedPng(image, error);
}

bool WriteIndexedPng(const std::filesystem::path& file, const Picture& picture, std::string& error) {
  const std::vector<uint8_t> bytes = EncodeIndexedPng(picture, error);
  // An empty result means the encoding failed. error already holds the codec's reason, so it is
  // left as it is.
  if (bytes.empty()) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string reason;
  // The writer's reason is folded into an error that names the file.
  if (!common::WriteFileAtomic(file, text, &reason)) {
    error = "Cannot write '" + file.string() + "': " + reason;
    return false;
  }
  return true;
}

std::optional<Picture> DecodeIndexedPng(std::span<const uint8_t> bytes, std::string& error) {
  std::optional<common::IndexedImage> image = common::DecodeIndexedPng(bytes, kPictureWidth, kPictureHeight, error);
  // The decoder is given the expected size, but the size is checked again here. A mismatch becomes
  // "not 640 x 480" and then, like any decoding failure, gets the "Bad PNG: " prefix.
  if (image && (image->width != kPictureWidth || image->height != kPictureHeight)) {
    error = "not 640 x 480";
    image.reset();
  }
  if (!image) {
    error = "Bad PNG: " + error;
    return std::nullopt;
  }
  // Palette entries the file does not have stay black.
  Picture picture;
  std::copy(image->pixels.begin(), image->pixels.end(), picture.pixels.begin());
  for (size_t i = 0; i < image->palette.size(); ++i) {
    picture.palette[i] = {image->palette[i][0], image->palette[i][1], image->palette[i][2]};
  }
  return picture;
}

std::optional<Picture> ReadIndexedPng(const std::filesystem::path& file, std::string& error) {
  // Reads at most 64 MB (64u << 20). A missing, unreadable or larger file gives the same "Cannot
  // read" error.
  const auto bytes = common::ReadWholeFile(file, 64u << 20);
  if (!bytes) {
    error = "Cannot read '" + file.string() + "'";
    return std::nullopt;
  }
  auto picture = DecodeIndexedPng(*bytes, error);
  // Decoding errors gain the quoted file name in front, e.g. "'shot.png': Bad PNG: not 640 x 480".
  if (!picture) error = "'" + file.string() + "': " + error;
  return picture;
}

}  // namespace zorbo
