// The rows of a wiz image (the WIZD block) in the row run-length format of row_codec.h: a 16-bit
// count per row, then codes that skip pixels (the target keeps them), repeat a byte or copy bytes.
// A count of 0 leaves the row unchanged.
//
// Choices where the format leaves a detail open (the kit's encoder in tools/ follows them):
// - A row ends at the image's width: codes that reach past it draw only their pixels inside it and
//   the row's remaining codes are not read, so an image never draws outside its own box. A row
//   whose codes end before the width, or whose last code is cut short, leaves the pixels it did
//   not reach unchanged.
// - Decoding reads only what it draws: rows below the clip rectangle and the codes of a row after
//   its last visible pixel are not looked at. A row count that runs past the data is damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zorbo {

// Where rows are decoded to: target pixel (tx, ty) is buffer[origin + ty * pitch + tx]; only pixels
// inside the clip rectangle (all four edges inclusive, in target pixels) are written.
struct WizTarget {
  std::span<uint8_t> buffer;
  size_t origin = 0;
  int32_t pitch = 0;
  int32_t clip_left = 0;
  int32_t clip_top = 0;
  int32_t clip_right = -1;
  int32_t clip_bottom = -1;
};

enum class WizDecodeResult : uint8_t {
  Ok,
  DataEnds,       // a row's count runs past the data, or a row that must be read is missing
  OutsideTarget,  // the clip rectangle does not lie inside the buffer
};

// Decodes the rows of an image of width x height pixels with its top left at (x, y) of the
// target. With a remap table every drawn colour c becomes remap[c].
WizDecodeResult DecodeWizRows(std::span<const uint8_t> data, int32_t width, int32_t height, const WizTarget& target,
                              int32_t x, int32_t y, const uint8_t* remap = nullptr);

// The colour of screen pixels that a capture turns into skips.
inline constexpr uint8_t kCaptureTransparent = 5;

// Appends the codes of one row as a capture writes them (the row count is the caller's):
// - a row made only of the transparent colour gives no bytes;
// - transparent pixels become skips of at most 127 pixels each, trailing ones included;
// - a run of three or more equal pixels, or of two that begin a piece (at the start of the row, or
//   after a skip, a run or a literal stretch written out), becomes runs of at most 64 pixels;
// - the other pixels gather into a literal stretch, written as codes of at most 64 pixels when a
//   skip or a run follows, at the end of the row, and whenever it reaches 128 pixels.
void EncodeCaptureRow(std::span<const uint8_t> row, uint8_t transparent, std::vector<uint8_t>& out);

}  // namespace zorbo
