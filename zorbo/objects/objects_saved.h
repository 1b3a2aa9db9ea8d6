// The objects' and verbs' share of a saved game: their areas of the state image (the room object
// table, the hit polygons, the new names, the verbs and the direction of the last object position
// looked up; see zorbo/store/state_image.h for how the pair is used), and what a restore sets up
// again around the globs it makes: the inventory numbers and the flobjects.
#pragma once

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/store/state_image.h"

namespace zorbo {

struct Engine;

void WriteObjectArea(const Engine& engine, ImageArea area, common::ByteWriter& out);
bool ReadObjectArea(RestoredState& state, ImageArea area, common::ByteReader& in);

// Whether an inventory glob of a save may name the object (its slot's number follows its bytes).
bool InventoryNumberFits(const Engine& engine, int32_t object);

// Restore, before the file's globs are made: the tables read from the file replace the running
// ones; no slot of the inventory holds an object until its glob is made, nothing is queued for
// drawing and nothing is highlighted.
void SwapInObjects(Engine& engine, RestoredState& state);
// Restore, after the globs are made: every flobject entry of the room object table is loaded again
// from its object's room into the same entry, keeping the place and flags the file gave it.
void ReloadFlobjects(Engine& engine);

}  // namespace zorbo
