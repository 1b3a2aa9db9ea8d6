// The plain state of the display: the picture shown in the window, and the game palette.
#pragma once

#include <cstdint>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

struct VideoState {
  Picture picture;                // what the window shows, with the current palette
  std::vector<Rect> dirty_rects;  // changed since the last copy to the window
  bool palette_changed = true;
};

// The game palette: the colours scripts and rooms set, and what changed since it was last handed
// to the picture.
struct PaletteState {
  PaletteColors current{};
  int32_t pending_low = 1000;     // lowest and highest index changed since the last apply;
  int32_t pending_high = -1;      // empty when high < low
  // Steps by one with every change of the current palette. It starts at 1 and passes over 0 when
  // it wraps, so that a stamp of 0 (as the kit writes remap tables) never matches it.
  uint32_t change_count = 1;
  int32_t color_count = 0;        // colours of the palette block loaded last
  bool room_shown = false;        // a room has been drawn and shown since the last screen effect
  int32_t fade_in_type = 0;       // screen effects of entering and leaving rooms
  int32_t fade_out_type = 0;
};

}  // namespace zorbo
