// Fuzzes drawing a room image: the block walk of RMIM and IM00, SMAP and ZP offset tables, TMSK,
// BMAP, and the strips themselves, through a full redraw and a one-strip scroll.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/shell/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t screen_rows = data[0] % 48;
  const int32_t room_height = data[1] % 64;
  const int32_t width_strips = 1 + data[2] % 200;
  const int32_t planes = data[3] % 4;
  const std::span<const uint8_t> room_image(data + 4, size - 4);

  // Only the room view is made: the other screens' large buffers would slow every run down.
  zorbo::ScreenState state;
  zorbo::VirtualScreen& view = state.screens[zorbo::kMainScreen];
  view.height = screen_rows;
  view.has_back_buffer = true;
  view.scrollable = true;
  view.buffer_size = screen_rows * zorbo::kScreenWidth + zorbo::kScrollMargin;
  view.front.assign(static_cast<size_t>(view.buffer_size), 0);
  view.back.assign(static_cast<size_t>(view.buffer_size), 1);
  zorbo::MakeScreenAllDirty(view);
  zorbo::MakeZPlaneBuffer(state, planes, room_height);
  state.room_text_shown = (data[2] & 1) != 0;
  state.room_text_box = {40, 0, 200, 20};
  const zorbo::RoomImageView room{room_image, width_strips, 1};
  try {
    state.full_redraw = true;
    zorbo::RedrawRoom(state, room, 320, 320);
    state.full_redraw = false;
    state.first_visible_strip = 1;
    state.screens[zorbo::kMainScreen].x_start = 8;
    zorbo::RedrawRoom(state, room, 328, 320);
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
