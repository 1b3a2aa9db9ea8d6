// Output of the picture to the window: the list of changed rectangles, the palette, and the one
// display back end this edition has.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zorbo/display/display_state.h"
#include "zorbo/platform/picture.h"

namespace zorbo {

struct Engine;

// The display back end in use: this edition always draws into a surface of its own that the
// platform shows, which is what back end 3 (the drawn-into surface) stands for.
inline constexpr int32_t kDisplayApiSurface = 3;

// Rectangles the list keeps within a frame; one more turns the list into a whole-picture repaint.
inline constexpr size_t kMaxDirtyRects = 128;

// Start-up: records the back end in use ("MyComputer" / "GDIAPI").
void InitDisplay(Engine& engine);

// Fills the main screen area of the picture with colour 0 and marks it changed.
void ClearMainScreen(VideoState& video);
// Adds a changed rectangle of the picture to the list, clipped to the picture. When the list is
// full the whole picture is marked instead, so no change is ever lost.
void MarkRectDirty(VideoState& video, const Rect& rect);
void ResetDirtyRects(VideoState& video);
// Makes palette entries first..last the given colours; the window takes them at the next copy.
void SetPaletteColors(VideoState& video, int first, int last, const Rgb* colors);
// Copies the changed rectangles (and a changed palette) to the window; a frame without changes
// does not touch the window at all.
void CopyScreensToWindow(Engine& engine);

}  // namespace zorbo
