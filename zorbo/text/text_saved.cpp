// The text's areas of the state image.
//
// The current colours are the sixteen 32-bit entries of the current colour table, and the
// CharsetColorArray area one such table per charset number of the game (tables no charset has
// used yet are zeros, as they start). The 4-byte area the layout calls the printer's state word
// holds the charset chosen by the charset instruction, with which every text is printed (0 none):
// the layout has no other place for it, and without it a restored game would print with whatever
// the running game had chosen. The colour entries are taken as they are (only their low byte is
// ever used); the charset must be one that could be selected.
#include "zorbo/text/text_saved.h"

#include <algorithm>

#include "zorbo/engine.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {

namespace {

void WriteColours(const CharsetColourMap& colours, common::ByteWriter& out) {
  for (const int32_t entry : colours) PutI32(out, entry);
}

void ReadColours(CharsetColourMap& colours, common::ByteReader& in) {
  for (int32_t& entry : colours) entry = GetI32(in);
}

size_t ColourTableCount(const Engine& engine) {
  return engine.store.index.maxima[static_cast<size_t>(kMaxCharsets)];
}

bool Selectable(const Engine& engine, int32_t charset) {
  return charset == kNoCharset ||
         (charset >= 1 && charset <= kColourTableCharsets && charset < engine.store.types[kTypeCharset].count);
}

}  // namespace

void WriteTextArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const TextState& text = engine.text;
  switch (area) {
    case ImageArea::CharsetColours: WriteColours(text.colours, out); return;
    case ImageArea::CharsetColorArray:
      for (size_t charset = 0; charset < ColourTableCount(engine); ++charset) {
        WriteColours(charset < text.CharsetColorArray.size() ? text.CharsetColorArray[charset] : CharsetColourMap{}, out);
      }
      return;
    case ImageArea::MessagePrinterState: PutI32(out, text.current_charset); return;
    default: return;
  }
}

bool ReadTextArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  TextState& text = state.text;
  switch (area) {
    case ImageArea::CharsetColours: ReadColours(text.colours, in); return true;
    case ImageArea::CharsetColorArray:
      text.CharsetColorArray.assign(std::max(text.CharsetColorArray.size(), ColourTableCount(state.engine)), CharsetColourMap{});
      for (size_t charset = 0; charset < ColourTableCount(state.engine); ++charset) {
        ReadColours(text.CharsetColorArray[charset], in);
      }
      return true;
    case ImageArea::MessagePrinterState:
      text.current_charset = GetI32(in);
      return Selectable(state.engine, text.current_charset);
    default: return true;
  }
}

}  // namespace zorbo
