// Indexed PNG writing through libpng's simplified interface, and reading through its full
// interface, which keeps the file's palette order (the simplified reader may rebuild it).
#include "zorbo/platform/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string_view>

#include "common/atomic_file.h"

namespace zorbo {

std::vector<uint8_t> EncodeIndexedPng(const Picture& picture, std::string& error) {
  uint8_t colormap[256 * 3];
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    colormap[i * 3] = picture.palette[i].r;
    colormap[i * 3 + 1] = picture.palette[i].g;
    colormap[i * 3 + 2] = picture.palette[i].b;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;

  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), kPictureWidth,
                                 colormap)) {
    error = std::string("PNG encoding failed: ") + image.message;
    png_image_free(&image);
    return {};
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), kPictureWidth,
                                 colormap)) {
    error = std::string("PNG encoding failed: ") + image.message;
    png_image_free(&image);
    return {};
  }
  bytes.resize(size);
  return bytes;
}

bool WriteIndexedPng(const std::filesystem::path& file, const Picture& picture, std::string& error) {
  const std::vector<uint8_t> bytes = EncodeIndexedPng(picture, error);
  if (bytes.empty()) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string reason;
  if (!common::WriteFileAtomic(file, text, &reason)) {
    error = "Cannot write '" + file.string() + "': " + reason;
    return false;
  }
  return true;
}

namespace {

// libpng reports errors by longjmp; everything below keeps only plain data on the stack between
// setjmp and the calls that may jump, so no destructor is skipped.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

struct ReadState {
  MemorySource source;
  char message[200];
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  MemorySource& source = state->source;
  if (count > source.size - source.position) png_error(png, "file is truncated");
  std::memcpy(out, source.data + source.position, count);
  source.position += count;
}

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Fills picture; returns false with state.message set on any failure.
bool DecodeInto(ReadState& state, Picture& picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep rows[kPictureHeight];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state, ReadFromMemory);
  // Only the header, palette and pixels matter: compressed text and colour profiles are skipped
  // unread, and no chunk may make libpng allocate much.
  static constexpr png_byte kSkipped[] = {'i', 'C', 'C', 'P', '\0', 'z', 'T', 'X', 't', '\0',
                                          'i', 'T', 'X', 't', '\0', 't', 'E', 'X', 't', '\0',
                                          's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0'};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  png_set_user_limits(png, kPictureWidth, kPictureHeight);
  png_set_chunk_malloc_max(png, 1u << 20);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not an indexed PNG");
  if (png_get_image_width(png, info) != kPictureWidth || png_get_image_height(png, info) != kPictureHeight) {
    png_error(png, "not 640 x 480");
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced");
  png_colorp colors = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colors, &count) == 0) png_error(png, "no palette");
  for (int i = 0; i < count && i < 256; ++i) {
    picture.palette[static_cast<size_t>(i)] = {colors[i].red, colors[i].green, colors[i].blue};
  }
  png_set_packing(png);  // narrower depths become one index per byte
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != kPictureWidth) png_error(png, "unexpected row size");
  for (int y = 0; y < kPictureHeight; ++y) rows[y] = picture.Row(y);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Picture> DecodeIndexedPng(std::span<const uint8_t> bytes, std::string& error) {
  ReadState state{{bytes.data(), bytes.size(), 0}, {}};
  Picture picture;
  if (!DecodeInto(state, picture)) {
    error = std::string("Bad PNG: ") + state.message;
    return std::nullopt;
  }
  return picture;
}

std::optional<Picture> ReadIndexedPng(const std::filesystem::path& file, std::string& error) {
  const auto bytes = common::ReadWholeFile(file, 64u << 20);
  if (!bytes) {
    error = "Cannot read '" + file.string() + "'";
    return std::nullopt;
  }
  auto picture = DecodeIndexedPng(*bytes, error);
  if (!picture) error = "'" + file.string() + "': " + error;
  return picture;
}

}  // namespace zorbo
