// Charsets in the engine: loading, selecting and discarding them, their colour tables, and the
// charset that text is drawn with.
#pragma once

#include <cstdint>
#include <span>

#include "zorbo/text/charset_format.h"

namespace zorbo {

struct Engine;

// The restart's share: no charset selected, the pen at 0, 0, nothing drawn yet. The colour
// tables of the charsets stay, as the charsets themselves stay in memory.
void ResetText(Engine& engine);

// Loads the charset (1 to 10, and below the game's charset count) and fills entries 1 to 15 of
// its colour table with the charset's default colours.
void LoadCharset(Engine& engine, int32_t charset);
// Loads the charset when it is not in memory, makes it current and takes its 16 colours.
void SelectCharset(Engine& engine, int32_t charset);
void DiscardCharset(Engine& engine, int32_t charset);
// The current charset's colour table and the active colours both become these 16 values.
void SetCharsetColours(Engine& engine, std::span<const int32_t, 16> colours);

// The current charset, loaded and read. Fatal "Printing with bad charset %d" when none (or an
// impossible one) is selected, and for a charset the game lacks or whose header is damaged.
CharsetView CurrentCharset(Engine& engine);
// The glyph of a code in a charset from CurrentCharset: present or missing; a damaged glyph is
// fatal, naming the current charset.
GlyphLookup CurrentGlyph(Engine& engine, const CharsetView& charset, uint8_t code);

}  // namespace zorbo
