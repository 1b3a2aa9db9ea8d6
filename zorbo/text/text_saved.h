// The text's share of a saved game's state image: the charset that text is printed with, its
// colours and every charset's colour table (see zorbo/store/state_image.h for how the pair is used).
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteTextArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadTextArea(RestoredState& state, ImageArea area, common::ByteReader& in);

}  // namespace zorbo
