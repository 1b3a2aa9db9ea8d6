// The main window: its modes and zoom, the mapping of window positions to the picture, and the
// handling of what the window reports.
#pragma once

#include <cstdint>

#include "zorbo/platform/platform.h"
#include "zorbo/shell/shell_state.h"

namespace zorbo {

struct Engine;

// The actions of the window-mode message. Any value not listed acts as full screen.
enum WindowModeAction : int32_t {
  kFullScreen = 1,
  kWindowed = 3,
  kNextZoom = 4,
  kLargestZoomThatFits = 5,
  kZoomOne = 6,
  kLargestZoom = 7,
};

// Carries out one window-mode action; with remember set, the zoom and mode are written to the
// game's settings. Action 5 returns the largest zoom that fits; the others return 0.
int32_t WindowModeMessage(Engine& engine, int32_t action, bool remember);

// The largest zoom at which the whole picture fits on the screen, at least 1.
int32_t LargestZoomThatFits(const ShellState& shell);

// A position in the window's client area as a picture position, clamped to the picture.
void MapWindowToPicture(const ShellState& shell, int32_t x, int32_t y, int32_t& picture_x,
                        int32_t& picture_y);

// Reads the zoom and window settings and puts the window in its remembered mode.
void SetUpWindow(Engine& engine);

// What the window procedure does with one event from the platform.
void HandleWindowEvent(Engine& engine, const Event& event);

// The close of the main window: asks first while ConfirmQuit is set; returns whether it closed.
bool CloseMainWindow(Engine& engine);

}  // namespace zorbo
