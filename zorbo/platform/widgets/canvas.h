// Drawing for the platform's own dialogs: rectangles, bevels, text in the bitmap font and
// icons, into a buffer of screen pixels the size of the picture.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zorbo/platform/picture.h"
#include "zorbo/platform/pixel_convert.h"

namespace zorbo {

namespace colors {
inline constexpr ScreenPixel kBlack = 0x000000;
inline constexpr ScreenPixel kWhite = 0xFFFFFF;
inline constexpr ScreenPixel kFace = 0xC0C0C0;
inline constexpr ScreenPixel kShadow = 0x808080;
inline constexpr ScreenPixel kTitle = 0x000080;
}  // namespace colors

// The icons of the dialogs: one per problem kind and one per message-box icon.
enum class DialogIcon : uint8_t { None, Sound, Memory, General, System, Disk, Information, Warning, Error, Question };

inline constexpr int kIconSize = 16;  // art pixels; drawn doubled

class Canvas {
 public:
  // A picture-sized buffer (640 x 480 pixels, row after row).
  explicit Canvas(std::span<ScreenPixel> pixels);

  void Fill(Rect rect, ScreenPixel color);
  void Frame(Rect rect, ScreenPixel color);
  // A raised (or, pressed, sunken) 3-D edge two pixels wide around the inside of rect.
  void Bevel(Rect rect, bool raised);
  // Every other pixel of a rectangle's outline, for the keyboard focus.
  void DottedFrame(Rect rect, ScreenPixel color);
  // One line of text; with mnemonic, a '&' is not drawn but underlines the next character.
  void Text(int x, int y, std::string_view text, ScreenPixel color, bool mnemonic = false);
  void Icon(DialogIcon icon, int x, int y);

 private:
  void Put(int x, int y, ScreenPixel color);
  std::span<ScreenPixel> pixels_;
};

// The width in pixels of a text line as Canvas::Text draws it.
int TextWidth(std::string_view text, bool mnemonic = false);

// Breaks text into lines of at most max_columns characters: at line breaks, between words, and
// inside words longer than a line.
std::vector<std::string> WrapText(std::string_view text, int max_columns);

}  // namespace zorbo
