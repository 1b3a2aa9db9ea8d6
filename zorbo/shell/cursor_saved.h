// Cursor selection's share of a saved game's state image: the cursor state (variable 19) and the
// game cursor a script selected, so that a restored game shows its own cursor (see
// zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteCursorArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadCursorArea(RestoredState& state, ImageArea area, common::ByteReader& in);

}  // namespace zorbo
