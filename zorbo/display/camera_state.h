// The plain state of the camera: the room x at the centre of the view and how it moves.
#pragma once

#include <cstdint>

namespace zorbo {

enum class CameraMode : int32_t { Off = 0, Fixed = 1, Following = 2, Panning = 3 };

// Global variables the camera reads and writes besides variable 24 (the camera x).
enum CameraVariable : int32_t {
  kCameraMinX = 25,     // the camera's limits, set at room entry and by scripts
  kCameraMaxX = 26,
  kCameraScript = 28,   // started whenever the camera moves
};

inline constexpr int32_t kHalfViewWidth = 320;  // the camera x is the centre of the 640-pixel view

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
