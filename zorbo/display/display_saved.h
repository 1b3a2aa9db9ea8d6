// The display's share of a saved game's state image: the room state, the camera, the screen
// effects, the palette, the virtual screens, the strip usage table and the z-plane buffer's shape
// (see zorbo/store/state_image.h for how the pair is used). After all areas are read, the room
// state must agree with the room it names.
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteDisplayArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadDisplayArea(RestoredState& state, ImageArea area, common::ByteReader& in);
// The areas together: what the room state, the local script table, the transparent colour and
// the z-planes say must be what the game's room gives (its globs are fetched for that), and the
// virtual screens must be the ones its room view makes.
bool CheckDisplayAreas(Engine& engine, RestoredState& state);

}  // namespace zorbo
