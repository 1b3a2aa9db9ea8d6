// Charsets in the engine.
#include "zorbo/text/charsets.h"

#include <algorithm>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// The number of charset resources in the store; the range checks below accept charset numbers from
// 1 to this count minus one.
int32_t CharsetCount(const Engine& engine) { return engine.store.types[kTypeCharset].count; }

// The charset's colour table; the tables grow to the game's charset count on first use.
CharsetColourMap& ColourTable(Engine& engine, int32_t charset) {
  std::vector<CharsetColourMap>& tables = engine.text.CharsetColorArray;
  // The table list grows to cover both the game's count and this charset number, so a charset at
  // or past the count still gets a table. For example, a count of 5 and charset 7 give 8 tables.
  // resize only adds, and each new table starts as CharsetColourMap{}.
  const auto wanted = static_cast<size_t>(std::max(CharsetCount(engine), charset + 1));
  if (tables.size() < wanted) tables.resize(wanted, CharsetColourMap{});
  return tables[static_cast<size_t>(charset)];
}

// Both ranges must hold: the charset needs one of the fixed colour-table slots and must exist in
// the game. Each check carries its own message.
void CheckLoadable(const Engine& engine, int32_t charset) {
  CheckRange("CharsetColorArray fixed size  %d", charset, 1, kColourTableCharsets);
  CheckRange("Loading illegal charset %d", charset, 1, CharsetCount(engine) - 1);
}

// The charset block in memory (loaded when needed), cut to its length; fatal when the game lacks it.
std::span<const uint8_t> CharsetBlock(Engine& engine, int32_t charset) {
  const uint8_t* address = GetGlobAddr(engine, kTypeCharset, charset);
  if (address == nullptr) ReportError("Charset %d is not in the game", charset);
  const int64_t heap_size = GetGlobHeapSize(engine, kTypeCharset, charset);
  size_t size = 0;
  // A heap smaller than a block header cannot hold a length, so the span stays empty and
  // ParseCharset gets zero bytes. Otherwise the header's length is capped at the heap size, so the
  // span does not run past the block's heap size.
  if (heap_size >= static_cast<int64_t>(common::kBlockHeaderSize)) {
    size = std::min<size_t>(common::ReadBlockLength(address), static_cast<size_t>(heap_size));
  }
  return {address, size};
}

CharsetView ReadCharset(Engine& engine, int32_t charset) {
  const auto view = ParseCharset(CharsetBlock(engine, charset));
  // Callers only ever receive a parsed view, because an empty result is reported here.
  if (!view) ReportError("Charset %d is damaged", charset);
  return *view;
}

}  // namespace

void ResetText(Engine& engine) {
  TextState& text = engine.text;
  text.current_charset = kNoCharset;
  text.colours = {};
  text.colour_map = {};
  text.text_colour = 15;
  text.x = 0;
  text.y = 0;
  text.right_margin = 639;
  text.ignore_x_offset = false;
  // With this flag set, the next character DrawCharacter handles restarts the extent box.
  text.first_character = true;
  text.extent = {};
}

void LoadCharset(Engine& engine, int32_t charset) {
  // The range check runs before ColourTable, so the tables never grow for a charset beyond the
  // colour-table limit. The loop starts at 1, so entry 0 keeps whatever it held.
  CheckLoadable(engine, charset);
  const CharsetView view = ReadCharset(engine, charset);
  CharsetColourMap& colours = ColourTable(engine, charset);
  for (int32_t value = 1; value < kCharsetColourCount; ++value) {
    colours[static_cast<size_t>(value)] = CharsetDefaultColour(view, value);
  }
}

void SelectCharset(Engine& engine, int32_t charset) {
  CheckLoadable(engine, charset);
  // Only a charset that is not in memory is loaded, and only then is its table refilled with
  // defaults. A resident charset keeps the colours SetCharsetColours gave it.
  if (GetRawGlobAddr(engine, kTypeCharset, charset) == nullptr) LoadCharset(engine, charset);
  engine.text.current_charset = charset;
  // Copies the table into the active colours. Later changes go through SetCharsetColours, which
  // writes both.
  engine.text.colours = ColourTable(engine, charset);
}

void DiscardCharset(Engine& engine, int32_t charset) {
  // Discarding checks only the game's count, not the colour-table limit, and leaves the charset's
  // colour table untouched.
  CheckRange("Nuking illegal charset %d", charset, 1, CharsetCount(engine) - 1);
  FreeGlob(engine, kTypeCharset, charset);
}

void SetCharsetColours(Engine& engine, std::span<const int32_t, 16> colours) {
  TextState& text = engine.text;
  std::copy(colours.begin(), colours.end(), text.colours.begin());
  // With no charset selected, or one outside 1 to count minus one, only the active colours change;
  // no table is grown or written.
  if (text.current_charset >= 1 && text.current_charset < CharsetCount(engine)) {
    ColourTable(engine, text.current_charset) = text.colours;
  }
}

CharsetView CurrentCharset(Engine& engine) {
  const int32_t charset = engine.text.current_charset;
  CheckRange("Printing with bad charset %d", charset, 1, CharsetCount(engine) - 1);
  return ReadCharset(engine, charset);
}

GlyphLookup CurrentGlyph(Engine& engine, const CharsetView& charset, uint8_t code) {
  const GlyphLookup lookup = FindGlyph(charset, code);
  // Missing glyphs pass through with their status and only Damaged is fatal, so callers still test
  // for Present.
  if (lookup.status == GlyphStatus::Damaged) {
    ReportError("Charset %d glyph %d is damaged", engine.text.current_charset, code);
  }
  return lookup;
}

}  // namespace zorbo
