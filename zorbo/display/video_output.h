// Output of the picture to the window: the changed rectangles and the palette.
#pragma once

#include "zorbo/display/display_state.h"
#include "zorbo/platform/picture.h"

namespace zorbo {

struct Engine;

// Fills the main screen area of the picture with colour 0 and marks it changed.
void ClearMainScreen(VideoState& video);
// Marks a rectangle of the picture changed; it is clipped to the picture.
void MarkRectDirty(VideoState& video, const Rect& rect);
void ResetDirtyRects(VideoState& video);
// Makes palette entries first..last the given colours; the window takes them at the next copy.
void SetPaletteColors(VideoState& video, int first, int last, const Rgb* colors);
// Copies the changed rectangles (and a changed palette) to the window.
void CopyScreensToWindow(Engine& engine);

}  // namespace zorbo
