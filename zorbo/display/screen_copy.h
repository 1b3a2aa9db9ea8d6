// Bringing the virtual screens' changed strips into the picture the window shows: dirty strips
// become merged rectangles, which are copied from the front buffers and marked changed.
#pragma once

#include <cstdint>
#include <vector>

#include "zorbo/display/display_state.h"
#include "zorbo/display/screen_state.h"

namespace zorbo {

// Turns a screen's dirty strips into rectangles in screen coordinates (right and bottom
// exclusive), resetting every strip to clean. Neighbouring strips join when their row ranges are
// equal, when they lie at most 7 rows inside the rectangle, or when they reach beyond it by no more
// than the 12 rows above and below that a rectangle may grow.
std::vector<Rect> TakeDirtyStripRects(VirtualScreen& screen);

// Copies the changed parts of screens 0, 1 and 2 from their front buffers (at x start) into the
// picture and marks them changed there.
void CopyScreensToPicture(VideoState& video, ScreenState& state);

}  // namespace zorbo
