// The message printer's and the text slots' share of a saved game's state image (see
// zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteMessageArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadMessageArea(RestoredState& state, ImageArea area, common::ByteReader& in);

// Restore: the printer and the slots read from the file replace the running ones; the printer
// keeps its ties to the actors and to speech.
void SwapInMessages(Engine& engine, RestoredState& state);

}  // namespace zorbo
