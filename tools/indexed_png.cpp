// Indexed PNG reading through libpng's full interface (it keeps the palette in the file's order)
// and writing through its simplified interface.
#include "tools/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/atomic_file.h"

namespace rktool {
namespace {

constexpr uint64_t kLargestFile = 64u << 20;

// libpng reports errors by longjmp: the function that calls setjmp keeps only plain data in its
// frame, and everything that owns memory lives in the caller's frame, so no destructor is skipped.
struct ReadState {
  const uint8_t* data;
  size_t size;
  size_t position;
  char message[200];
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (count > state->size - state->position) png_error(png, "the file is truncated");
  std::memcpy(out, state->data + state->position, count);
  state->position += count;
}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

const char* ColourTypeName(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    default: return "unknown";
  }
}

// Fills image (pixels sized here, rows pointing into them); false with state.message on failure.
bool DecodeInto(ReadState& state, IndexedImage& image, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state, ReadFromMemory);
  // Only the header, palette and pixels matter; no other chunk may make libpng allocate much.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_user_limits(png, kLargestImageWidth, kLargestImageHeight);
  png_set_chunk_malloc_max(png, 1u << 20);
  png_read_info(png, info);
  const int colour_type = png_get_color_type(png, info);
  if (colour_type != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(state.message, sizeof state.message, "not an indexed PNG (its colour type is %s)",
                  ColourTypeName(colour_type));
    png_longjmp(png, 1);
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced PNGs are not read");
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) == 0 || count < 1) png_error(png, "no palette");
  image.palette.resize(static_cast<size_t>(count < 256 ? count : 256));
  for (size_t i = 0; i < image.palette.size(); ++i) image.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
  png_set_packing(png);  // narrower depths become one index per byte
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != width) png_error(png, "unexpected row size");
  image.picture.width = static_cast<int32_t>(width);
  image.picture.height = static_cast<int32_t>(height);
  image.picture.pixels.resize(size_t{width} * height);
  rows.resize(height);
  for (size_t y = 0; y < height; ++y) rows[y] = image.picture.pixels.data() + y * width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

IndexedImage DecodeIndexedImage(std::span<const uint8_t> bytes) {
  ReadState state{bytes.data(), bytes.size(), 0, {}};
  IndexedImage image;
  std::vector<png_bytep> rows;
  if (!DecodeInto(state, image, rows)) throw PngError(state.message);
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
  const IndexedPicture& picture = image.picture;
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    throw PngError("the picture's size does not match its pixels");
  }
  if (image.palette.empty() || image.palette.size() > 256) throw PngError("a palette has 1 to 256 colours");
  std::vector<uint8_t> colour_map;
  for (const PaletteEntry& entry : image.palette) colour_map.insert(colour_map.end(), entry.begin(), entry.end());
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(picture.width);
  png.height = static_cast<png_uint_32>(picture.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(image.palette.size());
  png_alloc_size_t size = 0;
  const auto stride = static_cast<png_int_32>(picture.width);
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, picture.pixels.data(), stride, colour_map.data())) {
    throw PngError(std::string("PNG encoding failed: ") + png.message);
  }
  Bytes bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, picture.pixels.data(), stride, colour_map.data())) {
    throw PngError(std::string("PNG encoding failed: ") + png.message);
  }
  bytes.resize(size);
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
