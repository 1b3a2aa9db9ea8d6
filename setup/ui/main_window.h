// The picture of setup's main window, drawn on a canvas without any window system: the background
// in bands from one colour to another, the script's picture, the title with its shadow, the
// "please wait" banner, and the intro screen.
//
// Texts are drawn in the widget set's 8 x 8 font, enlarged by whole pixels: a title of a given
// height uses the largest multiple of 8 pixels that does not exceed it. Font faces named by the
// script have no counterpart here and are passed over; bold is drawn twice a pixel apart, italic
// leans each row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/bitmap_file.h"
#include "setup/front_end.h"
#include "widgets/canvas.h"

namespace setup {

widgets::Pixel ToPixel(Colour colour);

// Bands 8 pixels high from the top, the first in top, each following one moved towards bottom by
// (top - bottom) / (height / 8) in each of red, green and blue (integers, clamped to 0..255); one
// colour when both are equal. The division takes at least 1 band, so that a window lower than 8
// pixels is painted too.
void PaintBackground(widgets::Canvas& canvas, Colour top, Colour bottom);

// Draws the picture at its position; one larger than the canvas is cut to it, its middle part
// shown. FULLSCREEN draws nothing. Returns true when the picture covers the whole canvas.
bool PaintPicture(widgets::Canvas& canvas, const Picture& picture, int position);
// Whether the picture at that position covers the whole canvas (then no background is painted).
bool PictureCovers(const Picture& picture, int position, widgets::Size canvas);

// The title's scale (the font's 8 pixels times it): from its height, or the largest of 40, 36,
// 32 ... pixels at which the text fits in the canvas width less 20.
int TitleScale(const std::string& title, const TitleFont& font, int canvas_width);
// The whole main window: background (unless the picture covers it), picture, title.
void PaintMainWindow(widgets::Canvas& canvas, const MainWindowLook& look);

// The banner shown while a search runs: a box over the middle of the canvas with the text.
void PaintBusyBanner(widgets::Canvas& canvas, std::string_view text);

// The intro screen: black, with the picture centred.
void PaintIntro(widgets::Canvas& canvas, const Picture& picture);

// Text in the 8 x 8 font enlarged scale times.
struct TextStyle {
  int scale = 1;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
void DrawLargeText(widgets::Canvas& canvas, int x, int y, std::string_view text, widgets::Pixel colour,
                   const TextStyle& style);
int LargeTextWidth(std::string_view text, const TextStyle& style);

}  // namespace setup
