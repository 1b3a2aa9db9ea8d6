// The plain state of the display: the picture shown in the window and where the room sits on it.
#pragma once

#include <cstdint>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

struct VideoState {
  Picture picture;                // what the window shows, with the current palette
  std::vector<Rect> dirty_rects;  // changed since the last copy to the window
  bool palette_changed = true;
  int32_t main_screen_top = 0;    // top of the main virtual screen on the picture
  int32_t main_screen_height = kPictureHeight;
  int32_t room_left_edge = 0;     // room x at the picture's left edge
  int32_t camera_x = kPictureWidth / 2;
};

}  // namespace zorbo
