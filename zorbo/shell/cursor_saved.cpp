// Cursor selection's areas of the state image.
#include "zorbo/shell/cursor_saved.h"

#include "zorbo/engine.h"

namespace zorbo {

// Each cursor area is written as one 32-bit value, and any other area writes nothing.
// ReadCursorArea must therefore be asked about the same areas in the same order for the image to
// line up.
void WriteCursorArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  switch (area) {
    case ImageArea::CursorState: PutI32(out, engine.script.TarskVariables[kCursorState]); return;
    case ImageArea::GameCursor: PutI32(out, engine.cursors.current); return;
    default: return;
  }
}

bool ReadCursorArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  switch (area) {
    case ImageArea::CursorState: state.script.TarskVariables[kCursorState] = GetI32(in); return true;
    case ImageArea::GameCursor:
      state.game_cursor = GetI32(in);
      // The restored game cursor passes only as 0 (nothing selected) or as an id from 101 to 164.
      // For example, 165 makes the read fail. An area not handled here reads nothing and succeeds.
      return state.game_cursor == 0 || (state.game_cursor >= kFirstCursorId && state.game_cursor <= kLastCursorId);
    default: return true;
  }
}

}  // namespace zorbo
