// The script machine's share of a saved game's state image: the slots and their locals, the
// variables, the stacks, the scheduler's position, the array owners and the room's local script
// table (see zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteScriptArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadScriptArea(RestoredState& state, ImageArea area, common::ByteReader& in);

}  // namespace zorbo
