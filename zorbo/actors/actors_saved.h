// The actors' share of a saved game's state image: the actor table, the default clip rectangle,
// the spoken-line slots, the actor that actor-command works on and whether actor drawing is frozen
// (see zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteActorArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadActorArea(RestoredState& state, ImageArea area, common::ByteReader& in);

// Restore: the table, the slots and the clip rectangle read from the file replace the running
// ones; the animation queue (emptied every frame) and the warnings already shown are kept.
void SwapInActors(Engine& engine, RestoredState& state);

}  // namespace zorbo
