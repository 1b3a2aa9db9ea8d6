// The cel codecs of costumes: the column run-length codec with a small palette (drawn as stored
// or scaled), the bit-packed codec and the row run-length codec, each drawn into a screen buffer,
// mirrored where the codec allows, clipped to a rectangle and masked by up to two mask planes.
// The row run-length decoder is shared with other run-length pictures. Cel data comes from the
// data file: every read is checked, and data that ends early is reported, never read past.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/actors/actor_state.h"

namespace zorbo {

inline constexpr int32_t kCanvasPitch = 640;
inline constexpr int32_t kMaskPitch = 80;  // mask bytes per row, bit 7 the leftmost of 8 pixels

// The screen a cel is drawn into.
struct CelCanvas {
  std::span<uint8_t> pixels;  // rows of kCanvasPitch bytes
  size_t origin = 0;          // offset of screen pixel (0, 0)
  ClipRect clip;              // inclusive; every pixel of it must lie inside pixels
  // Mask planes: a pixel is not written where a set bit of either plane covers it. The mask byte
  // of screen pixel (x, y) is masks[mask_origin[i] + y * 80 + x / 8]; the caller has checked that
  // every byte under the clip rectangle exists.
  std::span<const uint8_t> masks;
  int32_t mask_count = 0;  // 0, 1 or 2
  std::array<size_t, 2> mask_origin{};
};

// The costume palette: colour c of the column codec is drawn as colours[c].
struct CelPalette {
  std::array<uint8_t, kPaletteOverrides> colours{};
  int32_t size = 0;  // the costume's palette entries: 32 and 64 select their own run byte split
};

// Where a cel lands: the actor's drawing position, the cel's offset from it (its own offset plus
// the moves of the cels drawn before it), mirroring and scale.
struct CelPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  bool mirrored = false;
  int32_t scale_x = kFullScale;
  int32_t scale_y = kFullScale;
};

struct CelDrawResult {
  int32_t status = 0;    // bit 0: draw the actor again next frame; 2: drawn whole
  bool drawn = false;    // area holds every screen pixel the cel may have written
  ClipRect area{};
  bool damaged = false;  // the data ended before the cel did
};

// The column run-length codec, unscaled. Status 1 when the cel was cut or lies wholly outside the
// clip rectangle, 2 when it was drawn whole.
CelDrawResult DrawColumnCel(const CelCanvas& canvas, int32_t width, int32_t height, std::span<const uint8_t> data,
                            const CelPlacement& placement, const CelPalette& palette);
// The same codec at scale x and scale y (1 to 255 wide and high). Status 0 when nothing lands in
// the clip rectangle, 1 when columns were cut, 2 otherwise.
CelDrawResult DrawScaledColumnCel(const CelCanvas& canvas, int32_t width, int32_t height,
                                  std::span<const uint8_t> data, const CelPlacement& placement,
                                  const CelPalette& palette);
// The bit-packed codec (at most 255 x 255: only the low bytes of width and height count); colour
// values are screen colours, and transparent is the one not drawn. Status 0 or 2.
CelDrawResult DrawBitPackedCel(const CelCanvas& canvas, int32_t width, int32_t height, std::span<const uint8_t> data,
                               const CelPlacement& placement, uint8_t transparent);
// The row run-length codec: never mirrored, scaled or masked. Status 0 or 2.
CelDrawResult DrawRowRunLengthCel(const CelCanvas& canvas, int32_t width, int32_t height,
                                  std::span<const uint8_t> data, const CelPlacement& placement);

// One row of the row run-length code: the pixels of columns first_column to first_column +
// destination.size() - 1 go into destination; skipped pixels leave it as it was. With a colour
// table every drawn value v becomes colour_table[v]. False when the codes end too early.
bool DecodeRowRunLength(std::span<const uint8_t> codes, int32_t first_column, std::span<uint8_t> destination,
                        const uint8_t* colour_table = nullptr);

// The fixed table whose entries decide which rows and columns a scaled cel keeps: a source row
// or column is drawn when its entry is below the scale.
extern const std::array<uint8_t, 256> kScaleSteps;

}  // namespace zorbo
