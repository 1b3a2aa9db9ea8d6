// Cursor shapes turned into what a display takes: magnified true-colour pixels for a window
// system, palette indexes for the headless picture.
#pragma once

#include <cstdint>
#include <vector>

#include "zorbo/platform/picture.h"
#include "zorbo/platform/platform.h"

namespace zorbo {

// The shape magnified by whole steps (each pixel a zoom_x x zoom_y block), as 0xAARRGGBB row by
// row: transparent pixels have alpha 0, black and white are opaque. A colour cursor cannot
// invert the screen, so inverting pixels are black, as window systems without inversion show
// them. Empty for a shape that is not valid.
std::vector<uint32_t> CursorArgb(const CursorShape& shape, int zoom_x, int zoom_y);

// The palette entry closest to a colour (squared distance; the lowest index among equals).
uint8_t NearestPaletteIndex(const PaletteColors& palette, Rgb colour);

}  // namespace zorbo
