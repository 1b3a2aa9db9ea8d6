// Indexed PNG writing through libpng's simplified interface, and reading through its full
// interface, which keeps the file's palette order (the simplified reader may rebuild it).
#include "common/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace common {

// Checks the image first, then builds the colour map that libpng's simplified writer takes, then
// encodes it in two calls: one to learn the size, one into a buffer of that size.
std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image, std::string& error) {
  // The product is taken in size_t, so a 3 x 2 image needs exactly 6 pixels, and a zero or
  // negative side fails before any cast.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    error = "the picture's size does not match its pixels";
    return {};
  }
  if (image.palette.empty() || image.palette.size() > 256) {
    error = "a palette has 1 to 256 colours";
    return {};
  }
  // The transparent index must name a palette entry: with a 16-colour palette, an index of 16 is
  // rejected.
  if (image.transparent && *image.transparent >= image.palette.size()) {
    error = "the transparent colour lies outside the palette";
    return {};
  }
  // Each colour-map entry is 3 bytes of RGB, or 4 when an entry is transparent, since the alpha
  // byte is how the simplified writer learns which entry to mark.
  const size_t channels = image.transparent ? 4 : 3;
  std::vector<uint8_t> colour_map;
  colour_map.reserve(image.palette.size() * channels);
  for (size_t i = 0; i < image.palette.size(); ++i) {
    colour_map.insert(colour_map.end(), image.palette[i].begin(), image.palette[i].end());
    // Only the transparent index gets alpha 0. A palette of 3 colours with transparent 1 gives the
    // map R,G,B,255, R,G,B,0, R,G,B,255.
    if (image.transparent) colour_map.push_back(i == *image.transparent ? 0 : 255);
  }
  png_image png;
  // The simplified API expects a zeroed png_image with only its version and the image's
  // description set.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.transparent ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(image.palette.size());
  // In a colour-mapped format each pixel is one component, so a row's stride is its width in
  // bytes.
  const auto stride = static_cast<png_int_32>(image.width);
  png_alloc_size_t size = 0;
  std::vector<uint8_t> bytes;
  // The first call measures, the second writes.
  for (int pass = 0; pass < 2; ++pass) {
    // A null buffer makes libpng only report the needed size. The 0 asks for no conversion to 8
    // bits.
    if (!png_image_write_to_memory(&png, pass == 0 ? nullptr : bytes.data(), &size, 0, image.pixels.data(), stride,
                                   colour_map.data())) {
      error = std::string("PNG encoding failed: ") + png.message;
      // Releases whatever libpng still holds in png after the failed call.
      png_image_free(&png);
      return {};
    }
    // After the first pass this sizes the buffer for writing. After the second it trims the buffer
    // to the bytes actually written.
    bytes.resize(size);
  }
  return bytes;
}

namespace {

// libpng reports errors by longjmp: the function that calls setjmp keeps only plain data in its
// frame, and everything that owns memory lives in the caller's frame, so no destructor is skipped.
struct ReadState {
  // data, size and position form the read cursor that ReadFromMemory advances.
  const uint8_t* data;
  size_t size;
  size_t position;
  // Holds libpng's error text, or the reader's own text, and DecodeIndexedPng turns it into the
  // caller's error. snprintf cuts it to 199 characters.
  char message[200];
};

// The read callback. position never exceeds size, so size - position cannot wrap. A short read
// stops through png_error before any byte is copied.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (count > state->size - state->position) png_error(png, "the file is truncated");
  std::memcpy(out, state->data + state->position, count);
  state->position += count;
}

// Copies the text while the frame still exists, then jumps back to the setjmp in DecodeInto.
void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped: only errors stop a read.
void OnWarning(png_structp, png_const_charp) {}

// Gives the names used only in the error for a non-palette file, so it leaves out the palette
// type.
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
bool DecodeInto(ReadState& state, png_uint_32 max_width, png_uint_32 max_height, IndexedImage& image,
                std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when OnError or png_longjmp jumps back. Both failure paths free the
  // structs here.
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
  // The first call discards every unknown chunk. The second also skips the six known chunks in
  // kSkipped, each a four-letter name and a NUL.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
  // png_read_info fails on a larger header, before any pixel memory is sized from it.
  png_set_user_limits(png, max_width, max_height);
  // Caps any single chunk allocation at 1 MiB.
  png_set_chunk_malloc_max(png, 1u << 20);
  png_read_info(png, info);
  const int colour_type = png_get_color_type(png, info);
  if (colour_type != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(state.message, sizeof state.message, "not an indexed PNG (its colour type is %s)",
                  ColourTypeName(colour_type));
    // Jumps directly rather than through png_error, so OnError does not overwrite the message just
    // written.
    png_longjmp(png, 1);
  }
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced PNGs are not read");
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) == 0 || count < 1) png_error(png, "no palette");
  // Keeps at most 256 entries, the most an 8-bit index can address.
  image.palette.resize(static_cast<size_t>(count < 256 ? count : 256));
  for (size_t i = 0; i < image.palette.size(); ++i) image.palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  // Only the first entry with alpha 0 becomes transparent, and partial alphas are ignored: alphas
  // {255, 0, 0} give entry 1.
  if (png_get_tRNS(png, info, &alphas, &alpha_count, nullptr) != 0 && alphas != nullptr) {
    for (int i = 0; i < alpha_count && i < 256; ++i) {
      if (alphas[i] == 0) {
        image.transparent = static_cast<uint8_t>(i);
        break;
      }
    }
  }
  png_set_packing(png);  // narrower depths become one index per byte
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // After packing, a row must be exactly width bytes. A 4-bit image 10 wide packs 5 bytes per row
  // but is read as 10.
  if (png_get_rowbytes(png, info) != width) png_error(png, "unexpected row size");
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.pixels.resize(size_t{width} * height);
  rows.resize(height);
  // Each row pointer points into pixels, which is not resized again, so the pointers stay valid
  // through png_read_image.
  for (size_t y = 0; y < height; ++y) rows[y] = image.pixels.data() + y * width;
  png_read_image(png, rows.data());
  // Reads the chunks after the pixel data too, so damage there also fails the decode.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<IndexedImage> DecodeIndexedPng(std::span<const uint8_t> bytes, int32_t max_width, int32_t max_height,
                                             std::string& error) {
  ReadState state{bytes.data(), bytes.size(), 0, {}};
  IndexedImage image;
  std::vector<png_bytep> rows;
  // On failure the half-filled image is dropped and state.message becomes the error.
  if (!DecodeInto(state, static_cast<png_uint_32>(max_width), static_cast<png_uint_32>(max_height), image, rows)) {
    error = state.message;
    return std::nullopt;
  }
  return image;
}

}  // namespace common
