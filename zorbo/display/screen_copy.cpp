// Bringing the virtual screens' changed strips into the picture.
#include "zorbo/display/screen_copy.h"

#include <algorithm>
#include <cstring>

#include "zorbo/display/video_output.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr int32_t kGrowthAllowance = 12;  // rows a rectangle may grow above and below
constexpr int32_t kInsideSlack = 7;       // rows a joining strip's ends may lie inside

struct OpenRect {
  Rect rect;
  // The allowances are spent by each join that grows the rectangle, so the 12 rows above and below
  // are a total over its whole width.
  int32_t allowance_top = kGrowthAllowance;
  int32_t allowance_bottom = kGrowthAllowance;
};

// Whether a strip with these rows may join the open rectangle, spending allowance when it reaches
// beyond it; with the rectangle at rows 20 to 60, a strip at 15 to 62 joins and leaves allowances
// of 7 and 10.
bool TryJoin(OpenRect& open, int32_t top, int32_t bottom) {
  Rect& r = open.rect;
  if (top == r.top && bottom == r.bottom) return true;
  const int32_t beyond_top = std::max(r.top - top, 0);
  const int32_t beyond_bottom = std::max(bottom - r.bottom, 0);
  if (beyond_top == 0 && beyond_bottom == 0) {
    // A strip wholly inside joins only when both ends lie within 7 rows of the rectangle's: 25 to
    // 58 joins, 30 to 60 does not.
    return top - r.top <= kInsideSlack && r.bottom - bottom <= kInsideSlack;
  }
  // A refused strip leaves the allowances as they were.
  if (beyond_top > open.allowance_top || beyond_bottom > open.allowance_bottom) return false;
  open.allowance_top -= beyond_top;
  open.allowance_bottom -= beyond_bottom;
  return true;
}

Rect ClipToScreen(const Rect& rect, const VirtualScreen& screen) {
  // Dirty ranges may reach below the screen's height, so the rectangle is cut to the screen here.
  return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, kScreenWidth),
          std::min(rect.bottom, screen.height)};
}

void CopyRect(Picture& picture, const VirtualScreen& screen, const Rect& rect) {
  // The rectangle's last byte in the front buffer is checked once, in 64 bits so that the sum
  // cannot wrap.
  const uint64_t end = uint64_t(std::max(screen.x_start, 0)) + uint64_t(rect.bottom - 1) * kScreenWidth + uint64_t(rect.right);
  if (screen.x_start < 0 || end > screen.front.size()) {
    ReportError("Screen window start %d lies outside its buffer", screen.x_start);
  }
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const size_t from = static_cast<size_t>(screen.x_start) + static_cast<size_t>(y) * kScreenWidth +
                        static_cast<size_t>(rect.left);
    std::memcpy(picture.Row(screen.top + y) + rect.left, screen.front.data() + from,
                static_cast<size_t>(rect.right - rect.left));
  }
}

}  // namespace

std::vector<Rect> TakeDirtyStripRects(VirtualScreen& screen) {
  std::vector<Rect> rects;
  OpenRect open;
  bool is_open = false;
  for (int32_t strip = 0; strip < kScreenStrips; ++strip) {
    const int32_t top = screen.dirty_top[static_cast<size_t>(strip)];
    const int32_t bottom = screen.dirty_bottom[static_cast<size_t>(strip)];
    // Top at height and bottom at 0 mark the strip clean, since clean means top is not below
    // bottom.
    screen.dirty_top[static_cast<size_t>(strip)] = screen.height;
    screen.dirty_bottom[static_cast<size_t>(strip)] = 0;
    const bool changed = top < bottom;
    if (!changed) {
      // A clean strip closes the open rectangle.
      if (is_open) rects.push_back(ClipToScreen(open.rect, screen));
      is_open = false;
      continue;
    }
    if (is_open && TryJoin(open, top, bottom)) {
      open.rect.right += kStripWidth;
      open.rect.top = std::min(open.rect.top, top);
      open.rect.bottom = std::max(open.rect.bottom, bottom);
      continue;
    }
    // A strip that cannot join closes the open rectangle and starts one of its own.
    if (is_open) {
      rects.push_back(ClipToScreen(open.rect, screen));
    } else {
      open.allowance_top = kGrowthAllowance;
      open.allowance_bottom = kGrowthAllowance;
    }
    open.rect = {strip * kStripWidth, top, strip * kStripWidth + kStripWidth, bottom};
    is_open = true;
  }
  if (is_open) rects.push_back(ClipToScreen(open.rect, screen));
  // Clipping leaves a rectangle empty when its rows lie wholly below the screen's height.
  std::erase_if(rects, [](const Rect& r) { return r.Empty(); });
  return rects;
}

void CopyScreensToPicture(VideoState& video, ScreenState& state) {
  // Screen 3 is not copied here.
  for (const int32_t number : {kMainScreen, kTopScreen, kBottomScreen}) {
    VirtualScreen& screen = state.screens[static_cast<size_t>(number)];
    if (screen.height <= 0 || screen.front.empty()) continue;
    for (const Rect& rect : TakeDirtyStripRects(screen)) {
      CopyRect(video.picture, screen, rect);
      // The screen's top shifts the rectangle from screen rows to window rows.
      MarkRectDirty(video, {rect.left, rect.top + screen.top, rect.right, rect.bottom + screen.top});
    }
  }
}

}  // namespace zorbo
