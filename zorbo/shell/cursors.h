// Cursor selection: the cursor library loaded at start-up, the game's cursors chosen by id, and
// at every update the choice between the game's cursor, its busy cursor and the system's own.
#pragma once

#include <cstdint>

#include "common/pe_resources.h"
#include "zorbo/platform/platform.h"

namespace zorbo {

struct Engine;

// Start-up: loads the library named by "RK3File" and the busy cursor from it. A missing file is
// a disk problem that ends the program; a file that is no cursor library leaves the game
// without game cursors.
void InitCursors(Engine& engine);

// Shutdown: shows the system's wait cursor and lets the library and its cursors go.
void ReleaseCursors(Engine& engine);

// Selects a game cursor (101 to 164; any other id is fatal), loading it on first use, and shows
// it at once while the cursor state is above 0.
void PC_SetCursorToID(Engine& engine, int32_t id);

// Records whether the game's cursor is on and shows what follows from it.
void UpdateCursor(Engine& engine, bool shown);

// Shows the cursor that the shown flag asks for: when on, the selected cursor (the arrow without
// one or without the library); when off, the busy cursor (the system's wait cursor without the
// library).
void ShowCursorNow(Engine& engine);

// What the pointer over the main window shows: the game's choice while the window has the
// keyboard focus, the standard arrow while another window (a dialog of the game's) has it.
void ShowWindowCursor(Engine& engine);

// A cursor image of the library as the platform draws it.
CursorShape ToCursorShape(const common::CursorImage& image);

}  // namespace zorbo
