// The virtual screens and their buffer services.
#include "zorbo/display/virtual_screens.h"

#include <algorithm>
#include <cstring>

#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr int32_t kWindowHeight = 480;
constexpr uint8_t kFrontFill = 0;
constexpr uint8_t kBackFill = 1;
// Screen 3 always gets rows 80 to 92, and no later set-up resizes it.
constexpr int32_t kExtraScreenTop = 80;
constexpr int32_t kExtraScreenHeight = 13;

// Sizes one screen in bytes of kScreenWidth per row. A scrollable screen gets kScrollMargin extra
// bytes past its rows and keeps x_start as its window into them; any other screen starts at 0. Top
// 0 and height 480 give a scrollable buffer of 480 * 640 + kScrollMargin bytes.
void MakeScreen(VirtualScreen& screen, int32_t top, int32_t height, bool back_buffer, bool scrollable,
                int32_t x_start) {
  screen.top = top;
  screen.width = kScreenWidth;
  screen.height = height;
  screen.has_back_buffer = back_buffer;
  screen.scrollable = scrollable;
  screen.x_start = scrollable ? x_start : 0;
  screen.buffer_size = height * kScreenWidth + (scrollable ? kScrollMargin : 0);
  // A screen of height 0 gives up its buffers and asks the vectors to release their capacity too.
  if (height == 0) {
    screen.buffer_size = 0;
    screen.front.clear();
    screen.front.shrink_to_fit();
    screen.back.clear();
    screen.back.shrink_to_fit();
  } else {
    screen.front.assign(static_cast<size_t>(screen.buffer_size), kFrontFill);
    if (back_buffer) {
      screen.back.assign(static_cast<size_t>(screen.buffer_size), kBackFill);
    } else {
      screen.back.clear();
    }
  }
  // A new or resized screen starts fully dirty, so every one of its strips counts as changed.
  MakeScreenAllDirty(screen);
}

}  // namespace

void SetUpVirtualScreens(ScreenState& state, int32_t top, int32_t bottom) {
  CheckRange("Room view top %d out of range", top, 0, kWindowHeight);
  // Checking bottom against top keeps bottom - top, the main screen's height, from going negative.
  CheckRange("Room view bottom %d out of range", bottom, top, kWindowHeight);
  VirtualScreen& extra = state.screens[kExtraScreen];
  // Screen 3 is built only while it has no buffer, so its contents survive any later change of the
  // room view.
  if (extra.front.empty()) MakeScreen(extra, kExtraScreenTop, kExtraScreenHeight, false, false, 0);
  // The main screen's x_start follows the camera: the first visible room strip times the strip
  // width.
  MakeScreen(state.screens[kMainScreen], top, bottom - top, true, true, state.first_visible_strip * kStripWidth);
  MakeScreen(state.screens[kTopScreen], 0, top, false, false, 0);
  MakeScreen(state.screens[kBottomScreen], bottom, kWindowHeight - bottom, false, false, 0);
}

void ResetVirtualScreens(ScreenState& state) {
  // The default state has empty buffers, so the set-up below also rebuilds screen 3.
  state = ScreenState{};
  SetUpVirtualScreens(state, 0, kWindowHeight);
}

void MakeScreenClean(VirtualScreen& screen) {
  // This is an empty range (top = height, bottom = 0) that the min and max in MarkDirtyBox widen
  // from scratch. StripIsDirty reports it clean.
  screen.dirty_top.fill(screen.height);
  screen.dirty_bottom.fill(0);
}

void MakeScreenAllDirty(VirtualScreen& screen) {
  screen.dirty_top.fill(0);
  screen.dirty_bottom.fill(screen.height);
}

bool StripIsDirty(const VirtualScreen& screen, int32_t strip) {
  return screen.dirty_top[static_cast<size_t>(strip)] < screen.dirty_bottom[static_cast<size_t>(strip)];
}

int32_t WhichScreen(const ScreenState& state, int32_t y) {
  for (int32_t i = 0; i < kScreenCount; ++i) {
    const VirtualScreen& screen = state.screens[static_cast<size_t>(i)];
    // Screens are tried in index order, so where the rows of two screens overlap, the lower index
    // wins. A screen of height 0 never matches.
    if (screen.height > 0 && y >= screen.top && y < screen.top + screen.height) return i;
  }
  return -1;
}

void CopyBufferBox(std::span<uint8_t> destination, size_t destination_offset, std::span<const uint8_t> source,
                   size_t source_offset, int32_t width, int32_t height) {
  if (width < 1 || width > kScreenWidth || height < 1 || height > kWindowHeight) {
    ReportError("Invalid dimension (%d,%d) passed to CopyBufferBox()", width, height);
  }
  // The last row starts (height - 1) rows after the offset and is width bytes long. Width 10 and
  // height 3 give 2 * 640 + 10 = 1290 bytes that must fit past each offset; 64-bit arithmetic
  // keeps the sum from wrapping.
  const uint64_t extent = uint64_t(height - 1) * kScreenWidth + uint64_t(width);
  if (destination_offset + extent > destination.size() || source_offset + extent > source.size()) {
    ReportError("Box (%d,%d) outside its buffer in CopyBufferBox()", width, height);
  }
  for (int32_t row = 0; row < height; ++row) {
    const size_t step = static_cast<size_t>(row) * kScreenWidth;
    // memmove is used because the destination and the source may be the same buffer and overlap.
    std::memmove(destination.data() + destination_offset + step, source.data() + source_offset + step,
                 static_cast<size_t>(width));
  }
}

void RestoreBackgroundBox(ScreenState& state, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  VirtualScreen& screen = state.screens[kMainScreen];
  if (screen.height <= 0 || !screen.has_back_buffer) return;
  // Coordinates are inclusive and relative to the screen's rows. A box with no row or column on
  // the screen is dropped before clamping.
  if (top >= screen.height || bottom < 0 || left >= kScreenWidth || right < 0) return;
  left = std::max(left, 0);
  right = std::min(right, kScreenWidth - 1);
  top = std::max(top, 0);
  bottom = std::min(bottom, screen.height - 1);
  if (right < left || bottom < top) return;
  // The offset adds x_start, so the copy follows the scrolled window in both buffers.
  const size_t offset = static_cast<size_t>(screen.x_start) + static_cast<size_t>(top) * kScreenWidth +
                        static_cast<size_t>(left);
  CopyBufferBox(screen.front, offset, screen.back, offset, right - left + 1, bottom - top + 1);
  // The call passes bottom + 1 because MarkDirtyBox takes an exclusive bottom. Usage bits of 0
  // leave the strip usage alone.
  MarkDirtyBox(state, kMainScreen, left, right, top, bottom + 1, 0);
}

void MarkDirtyBox(ScreenState& state, int32_t screen_number, int32_t left, int32_t right, int32_t top,
                  int32_t bottom, uint32_t usage_bits) {
  if (screen_number < 0 || screen_number >= kScreenCount) return;
  VirtualScreen& screen = state.screens[static_cast<size_t>(screen_number)];
  if (top > screen.height || bottom < 0) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, screen.height);
  const int32_t first_strip = left / kStripWidth;
  const int32_t last_strip = right / kStripWidth;
  // Usage is kept per room strip: screen strip s stands for room strip first_visible_strip + s,
  // clamped to the table. This runs before the visibility check below, so it also applies to
  // columns outside the screen's strips.
  if (screen_number == kMainScreen && usage_bits != 0) {
    const int32_t from = std::clamp(state.first_visible_strip + first_strip, 0, kRoomStripLimit - 1);
    const int32_t to = std::clamp(state.first_visible_strip + last_strip, 0, kRoomStripLimit - 1);
    for (int32_t s = from; s <= to; ++s) state.strip_usage[static_cast<size_t>(s)] |= usage_bits;
  }
  if (first_strip > kScreenStrips - 1 || last_strip < 0) return;
  for (int32_t s = std::max(first_strip, 0); s <= std::min(last_strip, kScreenStrips - 1); ++s) {
    auto& dirty_top = screen.dirty_top[static_cast<size_t>(s)];
    auto& dirty_bottom = screen.dirty_bottom[static_cast<size_t>(s)];
    dirty_top = std::min(dirty_top, top);
    dirty_bottom = std::max(dirty_bottom, bottom);
  }
}

void MakeZPlaneBuffer(ScreenState& state, int32_t plane_count, int32_t room_height) {
  CheckRange("Room z-plane count %d out of range", plane_count, 0, kMaxZPlanes);
  CheckRange("Room height %d out of range", room_height, 0, 0xFFFF);
  state.room_height = room_height;
  state.zplane_count = plane_count;
  // Each plane is room_height rows of kPlanePitch bytes plus kPlaneMargin. plane_count + 1 planes
  // are allocated because plane 0 is the text mask, and assign zero-fills all of them, dropping
  // earlier contents.
  state.plane_size = room_height * kPlanePitch + kPlaneMargin;
  state.zplanes.assign(static_cast<size_t>(plane_count + 1) * static_cast<size_t>(state.plane_size), 0);
}

}  // namespace zorbo
