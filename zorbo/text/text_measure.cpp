// Measuring and word-wrapping text.
#include "zorbo/text/text_measure.h"

#include "zorbo/engine.h"
#include "zorbo/text/charsets.h"

namespace zorbo {
namespace {

// Written by WordWrap as a line break; it also ends a line for LineWidth and FitText.
constexpr uint8_t kCarriageReturn = 13;

int32_t Advance(Engine& engine, const CharsetView& charset, uint8_t code) {
  const GlyphLookup lookup = CurrentGlyph(engine, charset, code);
  // Width plus x offset is how far DrawCharacter moves the pen for a drawn glyph. Missing glyphs
  // add 0, and damaged ones are fatal inside CurrentGlyph.
  return lookup.status == GlyphStatus::Present ? lookup.glyph.width + lookup.glyph.x_offset : 0;
}

// Reading past the end as 0 makes a trailing "@" act like "@" followed by the text's end.
char At(std::string_view text, size_t at) { return at < text.size() ? text[at] : '\0'; }

}  // namespace

size_t SkipTalkToken(std::string_view text, size_t at) {
  // The search starts at at + 2 to step over "@t" itself. For example, "@tab@x" from 0 finds the
  // "@" at 4 and returns 5.
  const size_t close = text.find('@', at + 2);
  return close == std::string_view::npos ? text.size() : close + 1;
}

int32_t GlyphWidth(Engine& engine, uint8_t code) { return Advance(engine, CurrentCharset(engine), code); }

namespace {

// Walks the line that begins at start, handing visit the code of every character that is
// measured, until visit answers false or the line ends; returns the index where it stopped.
template <typename Visit>
size_t WalkLine(std::string_view text, size_t start, Visit visit) {
  size_t at = start;
  while (at < text.size()) {
    const size_t here = at;
    char c = text[at];
    // 0 and 13 end the line unmeasured, and the returned index points at them.
    if (c == '\0' || c == kCarriageReturn) break;
    if (c == '@') {
      const char next = At(text, at + 1);
      if (next == 't' || next == 'T') {
        at = SkipTalkToken(text, at);
        continue;
      }
      if (next == 'h' || next == 'n' || next == 'w' || next == '\0') break;
      c = next;
      ++at;
    }
    // here still indexes the "@" of an escaped character, so a stop there returns the escape's
    // start and keeps the pair together.
    if (!visit(static_cast<uint8_t>(c))) return here;
    ++at;
  }
  return at;
}

}  // namespace

int32_t LineWidth(Engine& engine, std::string_view text, size_t start) {
  const CharsetView charset = CurrentCharset(engine);
  int32_t width = 1;
  WalkLine(text, start, [&](uint8_t code) {
    width += Advance(engine, charset, code);
    return true;
  });
  return width;
}

size_t FitText(Engine& engine, std::string_view text, size_t start, int32_t width) {
  const CharsetView charset = CurrentCharset(engine);
  // Summed in 64 bits so a long line cannot overflow before the comparison.
  int64_t used = 0;
  return WalkLine(text, start, [&](uint8_t code) {
    used += Advance(engine, charset, code);
    return used <= width;
  });
}

void WordWrap(Engine& engine, std::span<uint8_t> text, size_t start, int32_t maximum_width) {
  const CharsetView charset = CurrentCharset(engine);
  const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
  int32_t width = 1;
  // Index of the last space seen on the current line; npos means no break point yet.
  size_t space = std::string_view::npos;
  size_t at = start;
  while (at < view.size()) {
    char c = view[at];
    if (c == '\0') return;
    if (c == '@') {
      const char next = At(view, at + 1);
      if (next == 't' || next == 'T') {
        at = SkipTalkToken(view, at);
        continue;
      }
      if (next == 'h' || next == 'w' || next == '\0') return;
      if (next == 'n') {
        width = 1;
        space = std::string_view::npos;
        at += 2;
        continue;
      }
      c = next;
      ++at;
    }
    if (c == ' ') space = at;
    width += Advance(engine, charset, static_cast<uint8_t>(c));
    ++at;
    // For example, with maximum 50: after "hello" the width is 31 with the space at 5, and "world"
    // brings it to 58. Byte 5 becomes 13 and the width resets to 1. The scan then resumes at 6, so
    // "world" is measured again on the new line.
    if (space != std::string_view::npos && width > maximum_width) {
      text[space] = kCarriageReturn;
      width = 1;
      at = space + 1;
      space = std::string_view::npos;
    }
  }
}

}  // namespace zorbo
