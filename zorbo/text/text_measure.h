// Measuring and word-wrapping text in the current charset. Texts end at a 0 byte or at the end of
// the view, whichever comes first.
//
// Escapes: "@t" and "@T" begin a talk token that runs to the next "@" (or the end) and has no
// width; "@h" ends the text; "@w" ends a page (of a message), so it ends measuring and wrapping
// too; "@n" ends a line; "@" followed by any other character stands for that character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zorbo {

struct Engine;

// The width of a code's glyph plus its x offset; 0 when it has none.
int32_t GlyphWidth(Engine& engine, uint8_t code);

// The width of the line that begins at start: 1 plus the widths of its glyphs, up to a 0, a
// carriage return (13), "@n", "@w" or "@h". "@n" and "@w" end a line here as they do when the line
// is printed, so that a centred line is centred on its own width.
int32_t LineWidth(Engine& engine, std::string_view text, size_t start);

// The index of the first character from start that would take the line past width pixels
// (counting from 0), or the index where the line ends when all of it fits.
size_t FitText(Engine& engine, std::string_view text, size_t start, int32_t width);

// Breaks the text from start into lines no wider than maximum_width (counted as LineWidth does):
// the space before a word that would pass the width becomes a carriage return. A line without
// spaces is never broken; a carriage return already in the text counts as a character; "@n"
// begins a new line and forgets the space remembered on the line before. Each page of a message
// is wrapped when it begins, so wrapping ends at "@w" as at "@h".
void WordWrap(Engine& engine, std::span<uint8_t> text, size_t start, int32_t maximum_width);

// Where a talk token that begins with the "@" at `at` ends: the index just past its closing "@",
// or the text's end.
size_t SkipTalkToken(std::string_view text, size_t at);

}  // namespace zorbo
