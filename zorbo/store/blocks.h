// Walking blocks in memory: findBlock with its two independent cursors, findWrappedBlock for the
// numbered blocks of a WRAP group, and blockIdText for messages. Every walk is checked: a child
// shorter than its header or running past its parent is a fatal error.
#pragma once

#include <cstdint>
#include <string>

#include "common/data_format.h"
#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

// The first child of parent with this ID, or null. With a null parent the search continues after
// the block the cursor's last successful search returned, within the same parent. The room number
// only appears in the message of a damaged block.
uint8_t* FindBlockWith(BlockCursor& cursor, common::BlockId id, uint8_t* parent, int32_t room);
// The n-th numbered block of parent's WRAP group (through cursor), or null without WRAP or OFFS.
uint8_t* FindWrappedBlockWith(BlockCursor& cursor, uint8_t* parent, int32_t n, int32_t room);

// The engine's two finders; the room in messages is the current room.
uint8_t* findBlock(Engine& engine, common::BlockId id, uint8_t* parent, Finder finder = Finder::First);
uint8_t* findWrappedBlock(Engine& engine, uint8_t* parent, int32_t n);

// The four characters when all are letters or digits, else "0x%08lx" of the ID read little-endian.
std::string blockIdText(common::BlockId id);

}  // namespace zorbo
