// Drawing text into the virtual screens: one character at the pen, the text mask that keeps text
// pixels when the room's strips are drawn again, erasing text areas, and the two small drawing
// services that live with the text code (filling a box, reading a pixel).
#pragma once

#include <cstdint>

namespace zorbo {

struct Engine;
struct ScreenState;

// Draws a character of the current charset at the pen (engine.text) and moves the pen on by the
// glyph's width. "@" and codes without a glyph draw nothing and leave the pen. A character that
// would pass the right margin, or begins left of the screen, is not drawn but still moves the pen.
// Every other glyph is drawn clipped to its screen (never moved): rows above or below it and
// columns right of min(margin, 639) are cut. With also_background the glyph goes into the
// screen's background buffer too. Text on the main screen sets the text mask (when the room has
// a z-plane buffer) and the room-text flag and box.
void DrawCharacter(Engine& engine, uint8_t code, bool also_background = false);

// Erases the area (x2 and y2 inclusive, window coordinates) of the screen that contains y1: from
// the background where the screen keeps one and a room is loaded, else with the erase colour. On
// the main screen x is corrected by the scroll since the text was drawn (the screen's x start
// then, in bytes) and the text mask is cleared under the area.
void EraseTextArea(Engine& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t drawn_x_start);

// Clears the whole text mask (plane 0) and the room-text flag.
void ClearTextMask(ScreenState& screens);

// Fills the box (corners in any order, right and bottom inclusive) on the screen that contains
// y1, clipped to it. Colour -1 copies the main screen's background into the box (fatal on other
// screens); otherwise the low byte is drawn, into the background too when bit 15 is set.
void FillBox(Engine& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);

// The pixel at window (x, y): from the background buffer when from_background (a screen without
// one answers from its main buffer), else from the main buffer; -1 outside every screen.
int32_t ReadPixel(Engine& engine, bool from_background, int32_t x, int32_t y);

}  // namespace zorbo
