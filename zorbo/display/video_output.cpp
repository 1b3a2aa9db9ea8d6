// Output of the picture to the window.
#include "zorbo/display/video_output.h"

#include <algorithm>

#include "zorbo/engine.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

bool WholePictureMarked(const VideoState& video) {
  return video.dirty_rects.size() == 1 && video.dirty_rects.front() == kWholePicture;
}

}  // namespace

void InitDisplay(Engine& engine) {
  // Every back end "DisplayAPI" can name comes down to the surface here, so that setting chooses
  // nothing; the one in use is recorded, as on every start.
  WriteSettingInt(engine.settings, kMyComputer, "GDIAPI", kDisplayApiSurface);
}

void ClearMainScreen(VideoState& video) {
  std::fill(video.picture.pixels.begin(), video.picture.pixels.end(), uint8_t{0});
  MarkRectDirty(video, kWholePicture);
}

void MarkRectDirty(VideoState& video, const Rect& rect) {
  const Rect clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, kPictureWidth),
                     std::min(rect.bottom, kPictureHeight)};
  if (clipped.Empty() || WholePictureMarked(video)) return;
  if (video.dirty_rects.size() >= kMaxDirtyRects) {
    // Dropping the rectangle would leave its change off the window until something else repaints
    // it; one repaint of everything costs less than that fault.
    video.dirty_rects.assign(1, kWholePicture);
    return;
  }
  video.dirty_rects.push_back(clipped);
}

void ResetDirtyRects(VideoState& video) { video.dirty_rects.clear(); }

void SetPaletteColors(VideoState& video, int first, int last, const Rgb* colors) {
  first = std::max(first, 0);
  last = std::min(last, 255);
  for (int i = first; i <= last; ++i) video.picture.palette[static_cast<size_t>(i)] = colors[i - first];
  video.palette_changed = true;
}

void CopyScreensToWindow(Engine& engine) {
  VideoState& video = engine.video;
  if (video.palette_changed) {
    // New colours change every pixel on the screen.
    video.dirty_rects.assign(1, kWholePicture);
    video.palette_changed = false;
  }
  if (video.dirty_rects.empty()) return;
  engine.platform.Present(video.picture, video.dirty_rects);
  video.dirty_rects.clear();
}

}  // namespace zorbo
