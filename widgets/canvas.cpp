// Drawing primitives of the widget set.
#include "widgets/canvas.h"

#include <algorithm>
#include <cctype>

#include "widgets/bitmap_font.h"

namespace widgets {

// The clip starts as the whole canvas, so drawing works before any SetClip call.
Canvas::Canvas(std::span<Pixel> pixels, Size size) : pixels_(pixels), size_(size) { ClearClip(); }

// The clip is kept inside the canvas bounds, which lets Fill trust the clipped rectangle.
void Canvas::SetClip(const Rect& clip) { clip_ = clip.Intersect({0, 0, size_.width, size_.height}); }

void Canvas::ClearClip() { clip_ = {0, 0, size_.width, size_.height}; }

// Pixels outside the clip are dropped silently; the index check also covers a span shorter than
// width times height.
void Canvas::Put(int x, int y, Pixel color) {
  if (!clip_.Contains(x, y)) return;
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(size_.width) + static_cast<size_t>(x);
  if (index < pixels_.size()) pixels_[index] = color;
}

// Right and bottom are exclusive; clipping first means the loops visit only visible pixels.
void Canvas::Fill(Rect rect, Pixel color) {
  rect = rect.Intersect(clip_);
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) Put(x, y, color);
  }
}

// Four one-pixel strips, so for {0, 0, 10, 5} the rows y=0 and y=4 and the columns x=0 and x=9;
// corners are drawn twice.
void Canvas::Frame(Rect rect, Pixel color) {
  Fill({rect.left, rect.top, rect.right, rect.top + 1}, color);
  Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  Fill({rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

// The light top and left lines stop one pixel short, so the dark bottom and right lines own those
// corners. The mid_dark line sits just inside the bottom and right edges, and a sunken bevel swaps
// light and dark.
void Canvas::Bevel(Rect rect, bool raised) {
  const Pixel light = raised ? colors::kWhite : colors::kBlack;
  const Pixel dark = raised ? colors::kBlack : colors::kWhite;
  const Pixel mid_dark = raised ? colors::kShadow : colors::kFace;
  Fill({rect.left, rect.top, rect.right - 1, rect.top + 1}, light);
  Fill({rect.left, rect.top, rect.left + 1, rect.bottom - 1}, light);
  Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
  Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
  Fill({rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom - 1}, mid_dark);
  Fill({rect.right - 2, rect.top + 1, rect.right - 1, rect.bottom - 1}, mid_dark);
}

// The white frame, shifted one pixel down and right, is drawn first; the shadow frame then covers
// it except along its lower and right sides.
void Canvas::Etch(Rect rect) {
  Frame({rect.left + 1, rect.top + 1, rect.right, rect.bottom}, colors::kWhite);
  Frame({rect.left, rect.top, rect.right - 1, rect.bottom - 1}, colors::kShadow);
}

void Canvas::DottedFrame(Rect rect, Pixel color) {
  for (int x = rect.left; x < rect.right; x += 2) {
    Put(x, rect.top, color);
    Put(x, rect.bottom - 1, color);
  }
  for (int y = rect.top; y < rect.bottom; y += 2) {
    Put(rect.left, y, color);
    Put(rect.right - 1, y, color);
  }
}

void Canvas::Text(int x, int y, std::string_view text, Pixel color, bool mnemonic) {
  for (size_t i = 0; i < text.size(); ++i) {
    bool underline = false;
    // A lone '&' at the end of the text is drawn as itself. For "&Open", 'O' is drawn underlined;
    // "&&" draws one '&' without an underline.
    if (mnemonic && text[i] == '&' && i + 1 < text.size()) {
      ++i;
      underline = text[i] != '&';
    }
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(text[i]));
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (glyph[static_cast<size_t>(row)] & (0x80 >> column)) Put(x + column, y + row, color);
      }
    }
    // A seven-pixel line in the row just below the glyph cell.
    if (underline) Fill({x, y + kGlyphHeight, x + kGlyphWidth - 1, y + kGlyphHeight + 1}, color);
    x += kGlyphWidth;
  }
}

// The white copy goes first, so the shadow copy lies on top of it.
void Canvas::GreyText(int x, int y, std::string_view text, bool mnemonic) {
  Text(x + 1, y + 1, text, colors::kWhite, mnemonic);
  Text(x, y, text, colors::kShadow, mnemonic);
}

// Skips '&' exactly as Text does: "&&Save &As" with mnemonic draws 8 glyphs, 64 pixels.
int TextWidth(std::string_view text, bool mnemonic) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (mnemonic && text[i] == '&' && i + 1 < text.size()) ++i;
    ++count;
  }
  return count * kGlyphWidth;
}

char MnemonicOf(std::string_view text) {
  // The loop stops before the last character, so a trailing '&' marks nothing. "&&" pairs are
  // skipped, so "a&&b" gives 0 and "&File" gives 'f'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

namespace {

// Greedy filling: a word joins the line when the line plus one space plus the word fits.
void WrapParagraph(std::string_view paragraph, size_t max_columns, std::vector<std::string>& lines) {
  std::string line;
  size_t pos = 0;
  while (pos < paragraph.size()) {
    while (pos < paragraph.size() && paragraph[pos] == ' ') ++pos;
    size_t end = paragraph.find(' ', pos);
    if (end == std::string_view::npos) end = paragraph.size();
    std::string_view word = paragraph.substr(pos, end - pos);
    pos = end;
    // Only trailing spaces were left.
    if (word.empty()) break;
    if (!line.empty() && line.size() + 1 + word.size() <= max_columns) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // With 4 columns, "abcdefghij" gives the lines "abcd" and "efgh", and "ij" starts the next
    // line.
    while (word.size() > max_columns) {
      lines.emplace_back(word.substr(0, max_columns));
      word.remove_prefix(max_columns);
    }
    line = word;
  }
  // The last line is always pushed, so an empty paragraph becomes one empty line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int max_columns) {
  // A width below 1 is treated as 1.
  const size_t columns = static_cast<size_t>(std::max(1, max_columns));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(pos, end - pos);
    // Drops the '\r' of a CRLF line break.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, columns, lines);
    if (end >= text.size()) break;
    pos = end + 1;
  }
  // A text that ends with a line break gets no empty last line.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  // Tabs are replaced only after wrapping, so each tab counted as one column and never split
  // words.
  for (auto& line : lines) std::replace(line.begin(), line.end(), '\t', ' ');
  return lines;
}

}  // namespace widgets
