// Painting setup's main window.
#include "setup/ui/main_window.h"

#include <algorithm>

#include "widgets/bitmap_font.h"

namespace setup {

namespace {

// Height in pixels of each colour band of the background.
constexpr int kBandHeight = 8;
constexpr widgets::Pixel kBannerShadow = 0x3F3F3F;

// Keeps a band's colour component in 0..255 should band times step overshoot.
int Clamp(int value) { return std::clamp(value, 0, 255); }

// Where a picture of that size goes on the canvas (its left and top may be negative: then its
// middle part shows).
widgets::Point PicturePlace(int width, int height, int position, widgets::Size canvas) {
  // Positions 1 to 8 go clockwise from the top-left corner through the middles of the edges; any
  // other value centres. Example: a 100 x 50 picture on 640 x 480 at position 4 goes to (540,
  // 215).
  const int centre_x = (canvas.width - width) / 2;
  const int centre_y = (canvas.height - height) / 2;
  const int right = canvas.width - width;
  const int bottom = canvas.height - height;
  switch (position) {
    case 1: return {0, 0};
    case 2: return {centre_x, 0};
    case 3: return {right, 0};
    case 4: return {right, centre_y};
    case 5: return {right, bottom};
    case 6: return {centre_x, bottom};
    case 7: return {0, bottom};
    case 8: return {0, centre_y};
    default: return {centre_x, centre_y};
  }
}

// Copies the picture with its top-left at (left, top), in runs of one colour.
void Blit(widgets::Canvas& canvas, const Picture& picture, int left, int top) {
  const widgets::Size size = canvas.size();
  // x0 and x1 limit the columns to those inside the canvas; a negative left skips the picture's
  // first -left columns.
  const int x0 = std::max(0, -left);
  const int x1 = std::min(picture.width, size.width - left);
  for (int y = std::max(0, -top); y < std::min(picture.height, size.height - top); ++y) {
    const uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
    for (int x = x0; x < x1;) {
      int end = x + 1;
      while (end < x1 && row[end] == row[x]) ++end;
      canvas.Fill({left + x, top + y, left + end, top + y + 1}, row[x]);
      x = end;
    }
  }
}

}  // namespace

widgets::Pixel ToPixel(Colour colour) {
  // Packs red, green and blue as 0xRRGGBB.
  return widgets::Pixel{colour.red} << 16 | widgets::Pixel{colour.green} << 8 | colour.blue;
}

void PaintBackground(widgets::Canvas& canvas, Colour top, Colour bottom) {
  const widgets::Size size = canvas.size();
  if (top == bottom) {
    canvas.Fill({0, 0, size.width, size.height}, ToPixel(top));
    return;
  }
  // Example: height 480 gives 60 bands; top red 200 and bottom red 80 give step 2, so the last
  // band has red 82, as integer steps can stop short of bottom. The last band may reach past the
  // canvas bottom when the height is not a multiple of 8.
  const int bands = std::max(1, size.height / kBandHeight);
  const int step_red = (top.red - bottom.red) / bands;
  const int step_green = (top.green - bottom.green) / bands;
  const int step_blue = (top.blue - bottom.blue) / bands;
  for (int band = 0, y = 0; y < size.height; ++band, y += kBandHeight) {
    const Colour colour{static_cast<uint8_t>(Clamp(top.red - band * step_red)),
                        static_cast<uint8_t>(Clamp(top.green - band * step_green)),
                        static_cast<uint8_t>(Clamp(top.blue - band * step_blue))};
    canvas.Fill({0, y, size.width, y + kBandHeight}, ToPixel(colour));
  }
}

bool PictureCovers(const Picture& picture, int position, widgets::Size canvas) {
  // Position 9 tiles the picture, so it always covers; 10 draws nothing, so it never covers;
  // others cover only when the placed picture reaches every edge.
  if (position == 9) return true;
  if (position == 10) return false;
  const widgets::Point at = PicturePlace(picture.width, picture.height, position, canvas);
  return at.x <= 0 && at.y <= 0 && at.x + picture.width >= canvas.width && at.y + picture.height >= canvas.height;
}

bool PaintPicture(widgets::Canvas& canvas, const Picture& picture, int position) {
  const widgets::Size size = canvas.size();
  if (position == 10 || picture.width <= 0 || picture.height <= 0) return false;
  if (position == 9) {
    // Tiles from the top-left in picture-sized steps; Blit cuts the tiles at the right and bottom
    // edges.
    for (int y = 0; y < size.height; y += picture.height) {
      for (int x = 0; x < size.width; x += picture.width) Blit(canvas, picture, x, y);
    }
    return true;
  }
  // Position 0, and any value other than 1 to 10, falls through to the centred place.
  const widgets::Point at = PicturePlace(picture.width, picture.height, position, size);
  // A picture larger than the window along an axis shows its middle part there.
  const int left = picture.width > size.width ? (size.width - picture.width) / 2 : at.x;
  const int top = picture.height > size.height ? (size.height - picture.height) / 2 : at.y;
  Blit(canvas, picture, left, top);
  return PictureCovers(picture, position, size);
}

int LargeTextWidth(std::string_view text, const TextStyle& style) {
  if (text.empty()) return 0;
  // Scaled glyph cells, plus one pixel for bold's second copy and the top row's italic lean.
  // Example: "Setup" at scale 3, bold, not italic: 5 * 8 * 3 + 1 = 121.
  return static_cast<int>(text.size()) * widgets::kGlyphWidth * style.scale + (style.bold ? 1 : 0) +
         (style.italic ? (widgets::kGlyphHeight - 1) * style.scale / 4 : 0);
}

void DrawLargeText(widgets::Canvas& canvas, int x, int y, std::string_view text, widgets::Pixel colour,
                   const TextStyle& style) {
  const int s = style.scale;
  for (size_t i = 0; i < text.size(); ++i) {
    const widgets::GlyphRows& glyph = widgets::Glyph(static_cast<uint8_t>(text[i]));
    const int left = x + static_cast<int>(i) * widgets::kGlyphWidth * s;
    for (int row = 0; row < widgets::kGlyphHeight; ++row) {
      // The lean shrinks row by row, so the top row shifts furthest right and the bottom row not
      // at all.
      const int lean = style.italic ? (widgets::kGlyphHeight - 1 - row) * s / 4 : 0;
      for (int column = 0; column < widgets::kGlyphWidth; ++column) {
        // Bit 7 of a glyph row is its leftmost column.
        if ((glyph[static_cast<size_t>(row)] & (0x80 >> column)) == 0) continue;
        const widgets::Rect dot{left + lean + column * s, y + row * s, left + lean + (column + 1) * s, y + (row + 1) * s};
        canvas.Fill(dot, colour);
        if (style.bold) canvas.Fill(dot.Moved(1, 0), colour);
      }
    }
  }
  if (style.underline && !text.empty()) {
    // The underline lies half a scale below the glyphs and is at least one pixel thick.
    const int line_y = y + widgets::kGlyphHeight * s + s / 2;
    canvas.Fill({x, line_y, x + LargeTextWidth(text, style), line_y + std::max(1, s / 2)}, colour);
  }
}

int TitleScale(const std::string& title, const TitleFont& font, int canvas_width) {
  // A given height takes the whole multiple of the glyph height at or below it, at least 1: height
  // 20 gives scale 2.
  if (font.height > 0) return std::max(1, font.height / widgets::kGlyphHeight);
  // Heights 40, 36 ... 8 give scales 5, 4, 4, 3, 3, 2, 2, 1, 1, measured bold as PaintMainWindow
  // draws it; a title too wide even at the smallest falls back to 1.
  for (int height = 40; height >= 5; height -= 4) {
    TextStyle style{std::max(1, height / widgets::kGlyphHeight), true, font.italic, font.underline};
    if (LargeTextWidth(title, style) <= canvas_width - 20) return style.scale;
  }
  return 1;
}

void PaintMainWindow(widgets::Canvas& canvas, const MainWindowLook& look) {
  // The background is skipped only when the picture will paint over all of it.
  const bool covered = look.picture && PictureCovers(*look.picture, look.picture_position, canvas.size());
  if (!covered) PaintBackground(canvas, look.top, look.bottom);
  if (look.picture) PaintPicture(canvas, *look.picture, look.picture_position);
  if (look.title.empty()) return;
  // Bold when asked for, and always when the size is chosen to fit.
  TextStyle style{TitleScale(look.title, look.title_font, canvas.size().width),
                  look.title_font.bold || look.title_font.height <= 0, look.title_font.italic,
                  look.title_font.underline};
  // The black copy 3 pixels right and down is drawn first, so the coloured title lies over it as
  // its shadow.
  DrawLargeText(canvas, 23, 23, look.title, widgets::colors::kBlack, style);
  DrawLargeText(canvas, 20, 20, look.title, ToPixel(look.title_colour), style);
}

void PaintBusyBanner(widgets::Canvas& canvas, std::string_view text) {
  const widgets::Size size = canvas.size();
  // The box spans the middle half of the width plus 8 pixels each side, and the middle fifth of
  // the height.
  const widgets::Rect box{size.width / 4 - 8, size.height * 2 / 5, size.width * 3 / 4 + 8, size.height * 3 / 5};
  // The shadow is filled first, 4 pixels down and right, so only its offset edges show beside the
  // white box.
  canvas.Fill(box.Moved(4, 4), kBannerShadow);
  canvas.Fill(box, widgets::colors::kWhite);
  canvas.Fill({box.left, box.bottom - 1, box.right, box.bottom}, widgets::colors::kBlack);
  canvas.Fill({box.right - 1, box.top, box.right, box.bottom}, widgets::colors::kBlack);
  // Starts at the scale for text about 24 pixels high on an 800-pixel-wide canvas, scaled to this
  // width, then shrinks to fit the box less 8 pixels, never below 1.
  TextStyle style{std::max(1, size.width * 24 / 800 / widgets::kGlyphHeight), true, false, false};
  while (style.scale > 1 && LargeTextWidth(text, style) > box.Width() - 8) --style.scale;
  const int x = box.left + (box.Width() - LargeTextWidth(text, style)) / 2;
  const int y = box.top + (box.Height() - widgets::kGlyphHeight * style.scale) / 2;
  // The clip keeps text that still overflows at scale 1 inside the box.
  canvas.SetClip(box);
  DrawLargeText(canvas, x, y, text, widgets::colors::kBlack, style);
  canvas.ClearClip();
}

void PaintIntro(widgets::Canvas& canvas, const Picture& picture) {
  canvas.Fill({0, 0, canvas.size().width, canvas.size().height}, widgets::colors::kBlack);
  // Position 0 centres the picture over the black.
  PaintPicture(canvas, picture, 0);
}

}  // namespace setup
