// The plain state of the camera: the room x at the centre of the view and how it moves.
#pragma once

#include <cstdint>

namespace zorbo {

enum class CameraMode : int32_t { Off = 0, Fixed = 1, Following = 2, Panning = 3 };

struct CameraState {
  int32_t x = 0;                  // room x of the view's centre
  int32_t previous_x = 0;         // x at the end of the previous frame
  int32_t target_x = 0;
  CameraMode mode = CameraMode::Off;
  int32_t followed_actor = 0;
  bool follow_needed = false;
  int32_t left_margin = 10;       // follow margins, in screen strips
  int32_t right_margin = 70;
  int32_t last_visible_strip = 79;  // the first visible strip is ScreenState::first_visible_strip
};

}  // namespace zorbo
