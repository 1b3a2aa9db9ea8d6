// Drawing primitives of the dialogs.
#include "zorbo/platform/widgets/canvas.h"

#include <algorithm>

#include "zorbo/platform/widgets/bitmap_font.h"

namespace zorbo {

// The span is not owned; the buffer must outlive the Canvas.
Canvas::Canvas(std::span<ScreenPixel> pixels) : pixels_(pixels) {}

void Canvas::Put(int x, int y, ScreenPixel color) {
  // Every drawing call goes through Put, so anything off the picture is dropped here. The index
  // check also guards a buffer shorter than the picture.
  if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
  // Row-major: with a 640-pixel-wide picture, (10, 2) lands at index 2 * 640 + 10 = 1290.
  const size_t index = static_cast<size_t>(y) * kPictureWidth + static_cast<size_t>(x);
  if (index < pixels_.size()) pixels_[index] = color;
}

void Canvas::Fill(Rect rect, ScreenPixel color) {
  // Clipping first keeps the loops bounded even for a huge or far-off rectangle.
  rect = ClipToPicture(rect);
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) Put(x, y, color);
  }
}

// Four one-pixel strips along the inside of rect, so the outline never spills past it.
void Canvas::Frame(Rect rect, ScreenPixel color) {
  Fill({rect.left, rect.top, rect.right, rect.top + 1}, color);
  Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  Fill({rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

// The outer ring is light on top and left and dark on bottom and right. The inner ring is shaded
// only on bottom and right. Sunken swaps light and dark and shades with the face colour.
void Canvas::Bevel(Rect rect, bool raised) {
  const ScreenPixel light = raised ? colors::kWhite : colors::kBlack;
  const ScreenPixel dark = raised ? colors::kBlack : colors::kWhite;
  const ScreenPixel mid_dark = raised ? colors::kShadow : colors::kFace;
  Fill({rect.left, rect.top, rect.right - 1, rect.top + 1}, light);
  Fill({rect.left, rect.top, rect.left + 1, rect.bottom - 1}, light);
  Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
  Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
  Fill({rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom - 1}, mid_dark);
  Fill({rect.right - 2, rect.top + 1, rect.right - 1, rect.bottom - 1}, mid_dark);
}

void Canvas::DottedFrame(Rect rect, ScreenPixel color) {
  // Stepping by 2 from the left and top edges leaves every other pixel blank.
  for (int x = rect.left; x < rect.right; x += 2) {
    Put(x, rect.top, color);
    Put(x, rect.bottom - 1, color);
  }
  for (int y = rect.top; y < rect.bottom; y += 2) {
    Put(rect.left, y, color);
    Put(rect.right - 1, y, color);
  }
}

void Canvas::Text(int x, int y, std::string_view text, ScreenPixel color, bool mnemonic) {
  bool underline_next = false;
  for (const char c : text) {
    // Only a lone '&' is swallowed; the '&' after it is drawn, so "&&" draws one underlined '&'.
    if (mnemonic && c == '&' && !underline_next) {
      underline_next = true;
      continue;
    }
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(c));
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Each glyph row is a byte whose leftmost pixel is bit 7.
        if (glyph[static_cast<size_t>(row)] & (0x80 >> column)) Put(x + column, y + row, color);
      }
    }
    // The underline sits just below the glyph cell and is one pixel shorter than the cell.
    if (underline_next) Fill({x, y + kGlyphHeight, x + kGlyphWidth - 1, y + kGlyphHeight + 1}, color);
    underline_next = false;
    x += kGlyphWidth;
  }
}

// Skips exactly the characters Text skips, so "&OK" measures two glyphs, as drawn.
int TextWidth(std::string_view text, bool mnemonic) {
  int count = 0;
  bool after_ampersand = false;
  for (const char c : text) {
    if (mnemonic && c == '&' && !after_ampersand) {
      after_ampersand = true;
      continue;
    }
    after_ampersand = false;
    ++count;
  }
  return count * kGlyphWidth;
}

namespace {

// Greedy fill: each word joins the current line if it fits after a space, otherwise it starts a
// new line.
void WrapParagraph(std::string_view paragraph, size_t max_columns, std::vector<std::string>& lines) {
  std::string line;
  size_t pos = 0;
  while (pos < paragraph.size()) {
    while (pos < paragraph.size() && paragraph[pos] == ' ') ++pos;
    size_t end = paragraph.find(' ', pos);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(pos, end - pos);
    pos = end;
    // Only trailing spaces produce an empty word here.
    if (word.empty()) break;
    // Example at 10 columns: line "hello" plus "world" needs 5 + 1 + 5 = 11 columns, so "world"
    // starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() <= max_columns) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word longer than a line is cut into full-width pieces. A 25-letter word at 10 columns
    // gives two 10-letter lines, and the last 5 letters start the next line.
    while (word.size() > max_columns) {
      lines.emplace_back(word.substr(0, max_columns));
      word.remove_prefix(max_columns);
    }
    line = word;
  }
  // The last line is always pushed, even when empty, so a blank paragraph keeps a blank line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int max_columns) {
  // A width below 1 is treated as 1; a width of 0 would never shorten an overlong word.
  const size_t columns = static_cast<size_t>(std::max(1, max_columns));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(pos, end - pos);
    // Drops the carriage return of a CRLF break.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, columns, lines);
    if (end >= text.size()) break;
    pos = end + 1;
  }
  // A text that ends with a line break gets no empty last line.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // Tabs become single spaces only after wrapping, so they never act as break points.
  for (auto& line : lines) std::replace(line.begin(), line.end(), '\t', ' ');
  return lines;
}

}  // namespace zorbo
