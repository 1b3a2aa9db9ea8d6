// The index tables' share of a saved game's state image: the master object tables, read from the
// index file and changed by the game (see zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteIndexArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadIndexArea(RestoredState& state, ImageArea area, common::ByteReader& in);

}  // namespace zorbo
