// The plain state of the virtual screens: the four screen areas with their buffers and dirty
// strips, the z-plane buffer with the text mask, the strip usage table and the redraw flags.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

inline constexpr int32_t kScreenCount = 4;
inline constexpr int32_t kScreenWidth = 640;      // every screen row is 640 bytes
inline constexpr int32_t kScreenStrips = 80;      // strips of 8 columns across a screen
inline constexpr int32_t kStripWidth = 8;
inline constexpr int32_t kScrollMargin = 2560;    // extra bytes of a scrollable screen's buffers
inline constexpr int32_t kRoomStripLimit = 320;   // entries of the strip usage table
inline constexpr int32_t kPlanePitch = 80;        // bytes per row of a z-plane
inline constexpr int32_t kPlaneMargin = 320;      // extra bytes of each z-plane
inline constexpr int32_t kMaxZPlanes = 3;         // z-planes 1 to 3; plane 0 is the text mask
inline constexpr uint32_t kStripRedrawMark = 0x8000;  // bit 15 of a strip usage entry

inline constexpr int32_t kMainScreen = 0;
inline constexpr int32_t kTopScreen = 1;
inline constexpr int32_t kBottomScreen = 2;
inline constexpr int32_t kExtraScreen = 3;

struct VirtualScreen {
  int32_t top = 0;       // first window row of the screen
  int32_t width = kScreenWidth;
  int32_t height = 0;
  int32_t buffer_size = 0;
  bool has_back_buffer = false;
  bool scrollable = false;
  int32_t x_start = 0;   // byte offset of the visible window inside the buffers
  std::vector<uint8_t> front;  // what is shown
  std::vector<uint8_t> back;   // the clean background (only with has_back_buffer)
  // Changed rows per screen strip: dirty when dirty_top < dirty_bottom (bottom exclusive).
  std::array<int32_t, kScreenStrips> dirty_top{};
  std::array<int32_t, kScreenStrips> dirty_bottom{};
};

struct ScreenState {
  std::array<VirtualScreen, kScreenCount> screens{};

  // The room drawn on screen 0: its first visible strip (the camera sets it), its height, and
  // what room set-up extracts for drawing.
  int32_t first_visible_strip = 0;
  int32_t room_height = 0;
  uint8_t transparent_colour = 255;

  // The z-plane buffer: planes 0 (text mask) to zplane_count, each plane_size bytes.
  std::vector<uint8_t> zplanes;
  int32_t zplane_count = 0;
  int32_t plane_size = 0;

  // Room text shown on screen 0 and its box, in screen 0 window coordinates (right and bottom
  // exclusive); strips under it keep their text pixels when copied from the back buffer.
  bool room_text_shown = false;
  Rect room_text_box{};

  // One entry per room strip: bits 1 to 29 the actors drawn there, bit 15 the strip redraw mark.
  std::array<uint32_t, kRoomStripLimit> strip_usage{};
  bool redraw_pending = false;
  bool full_redraw = false;
};

}  // namespace zorbo
