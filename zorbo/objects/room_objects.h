// The room object table across room changes: filled from the room's object blocks on entry, its
// kept flobjects carried into the next room, and the engine reset that sizes the tables.
#pragma once

#include <cstdint>
#include <span>

#include "zorbo/objects/object_blocks.h"
#include "zorbo/objects/object_state.h"

namespace zorbo {

struct Engine;

// Restart: the room object table, the inventory and the new names sized from the maxima and
// cleared, no polygons, flobjects or queued drawing; the script machine learns from here where
// object code lies.
void ResetObjects(Engine& engine);

// Room entry: one entry per object of the current room from its OBCD and OBIM blocks. Fatal for a
// room with more objects than the table holds, with missing or damaged object blocks, and for an
// image block whose object has no code block.
void FillRoomObjects(Engine& engine);

// Leaving a room: kept flobjects are set aside for the next room (fatal beyond 100), the others'
// resources are freed, and new names of objects that lie in a room are dropped.
void LeaveRoomObjects(Engine& engine);

// After the room's own entries: the flobjects set aside, appended in order.
void AppendCarriedFlobjects(Engine& engine);

// An entry's fields from its code header, as room entry reads them.
void FillEntryFromHeader(RoomObject& entry, const CodeHeader& header);

// The next free entry after the room's entries; fatal "Too many objects in current room".
int32_t NewObjectEntry(Engine& engine);

// The messages of a search for an object's block in a room other operations copy from.
struct RoomSearchMessages {
  const char* no_objects;  // (room)
  const char* too_many;    // (limit, room), or (count, limit, room) with count_in_too_many
  const char* not_enough;  // (room)
  const char* not_found;   // (object, room)
  bool count_in_too_many = false;
};

// The offset in the room glob of the object's code block (OBCD) or image block (OBIM), among as
// many of them as the room's header counts; the room is loaded when needed.
size_t FindObjectBlockInRoom(Engine& engine, int32_t room, common::BlockId id, int32_t object,
                             const RoomSearchMessages& messages);
// The same block in the room glob as it is now (fetch it again after anything that allocates).
std::span<const uint8_t> ObjectBlockInRoom(Engine& engine, int32_t room, size_t offset, common::BlockId id,
                                           int32_t object, const RoomSearchMessages& messages);

}  // namespace zorbo
