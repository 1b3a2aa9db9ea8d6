// Fuzzes the cel decoders: each codec (the column codec as stored and scaled, the bit-packed and
// the row run-length codec) draws hostile data with a hostile size, placement, mirroring, scale and
// clip rectangle into a small screen with two mask planes.
//
// Input: twelve bytes of parameters (codec, width, height, x, y, offsets, flags, scales, palette
// size, clip), then the cel data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zorbo/actors/cel_codecs.h"

namespace {

constexpr int kRows = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  static std::vector<uint8_t> pixels(640 * kRows);
  static std::vector<uint8_t> masks(2 * 80 * kRows, 0x5A);
  const std::span<const uint8_t> cel(data + 12, size - 12);

  zorbo::CelCanvas canvas;
  canvas.pixels = pixels;
  const int left = data[10] * 2;
  const int top = data[11] % kRows;
  canvas.clip = {left, top, left + 200 > 639 ? 639 : left + 200, kRows - 1};
  canvas.masks = masks;
  canvas.mask_count = data[7] % 3;
  canvas.mask_origin = {0, 80 * kRows};

  const int32_t width = data[1] | ((data[0] & 0x10) << 4);
  const int32_t height = data[2];
  zorbo::CelPlacement placement;
  placement.x = data[3] * 3 - 100;
  placement.y = data[4] - 64;
  placement.offset_x = static_cast<int8_t>(data[5]) * 4;
  placement.offset_y = static_cast<int8_t>(data[6]);
  placement.mirrored = (data[7] & 0x80) != 0;
  placement.scale_x = data[8];
  placement.scale_y = data[9];
  zorbo::CelPalette palette;
  palette.size = 1 + (data[0] >> 5) * 9;
  for (size_t i = 0; i < palette.colours.size(); ++i) palette.colours[i] = static_cast<uint8_t>(i);

  switch (data[0] & 3) {
    case 0: zorbo::DrawColumnCel(canvas, width, height, cel, placement, palette); break;
    case 1:
      if (width >= 1 && width <= 255 && height >= 1) zorbo::DrawScaledColumnCel(canvas, width, height, cel, placement, palette);
      break;
    case 2: zorbo::DrawBitPackedCel(canvas, width, height, cel, placement, data[7]); break;
    default: zorbo::DrawRowRunLengthCel(canvas, width, height, cel, placement); break;
  }
  return 0;
}
