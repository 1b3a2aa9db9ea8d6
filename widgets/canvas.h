// Drawing for the widget set: rectangles, bevels, text in the bitmap font and icons, into a
// buffer of canvas pixels. Everything drawn is clipped to the canvas and to the clip rectangle.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/geometry.h"

namespace widgets {

// The icons of the dialogs: one per kind of problem and one per message-box icon.
enum class Icon : uint8_t { None, Sound, Memory, General, System, Disk, Information, Warning, Error, Question };

inline constexpr int kIconSize = 16;            // art pixels
inline constexpr int kIconPixels = kIconSize * 2;  // drawn doubled

class Canvas {
 public:
  // pixels holds size.width * size.height pixels, row after row.
  Canvas(std::span<Pixel> pixels, Size size);

  Size size() const { return size_; }
  // Drawing is limited to this rectangle (and the canvas) until it is changed again.
  void SetClip(const Rect& clip);
  void ClearClip();

  void Fill(Rect rect, Pixel color);
  void Frame(Rect rect, Pixel color);
  // A raised (or, pressed, sunken) 3-D edge two pixels wide around the inside of rect.
  void Bevel(Rect rect, bool raised);
  // An engraved line around rect: the frame of a group of controls.
  void Etch(Rect rect);
  // Every other pixel of a rectangle's outline, for the keyboard focus.
  void DottedFrame(Rect rect, Pixel color);
  // One line of text; with mnemonic, a '&' is not drawn but underlines the next character ("&&"
  // draws one '&').
  void Text(int x, int y, std::string_view text, Pixel color, bool mnemonic = false);
  // Text as a disabled control shows it: engraved grey.
  void GreyText(int x, int y, std::string_view text, bool mnemonic = false);
  void DrawIcon(Icon icon, int x, int y);

 private:
  void Put(int x, int y, Pixel color);
  std::span<Pixel> pixels_;
  Size size_;
  Rect clip_;
};

// The width in pixels of a text line as Canvas::Text draws it.
int TextWidth(std::string_view text, bool mnemonic = false);

// The character a '&' marks in a text, in lower case; 0 when there is none.
char MnemonicOf(std::string_view text);

// Breaks text into lines of at most max_columns characters: at line breaks, between words, and
// inside words longer than a line.
std::vector<std::string> WrapText(std::string_view text, int max_columns);

}  // namespace widgets
