// The room object table across room changes.
#include "zorbo/objects/room_objects.h"

#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// A block findBlock returned lies wholly inside its parent.
std::span<const uint8_t> FoundBlock(const uint8_t* block) { return {block, common::ReadBlockLength(block)}; }

// The highest usable entry number: entry 0 of the table stays unused, so a table of 200 entries
// allows entries 1 to 199.
int32_t TableLimit(const Engine& engine) { return static_cast<int32_t>(engine.objects.Objects.size()) - 1; }

// The entries in code block order: offset and number.
void ReadCodeBlocks(Engine& engine, uint8_t* room) {
  // Entry i takes the i-th code block of the room, so the entries follow the blocks' order in the
  // room glob.
  const int32_t count = engine.room.object_count;
  const uint8_t* block = findBlock(engine, kIdObjectCode, room);
  for (int32_t i = 1; i <= count; ++i) {
    if (block == nullptr) ReportError("Room %d missing object code block(s)", engine.room.number);
    // FoundBlock bounds the header read by the block's own length.
    const std::optional<CodeHeader> header = ReadCodeHeader(FoundBlock(block));
    if (!header) ReportError("Room %d object code block %d is damaged", engine.room.number, i);
    CheckObjectNumber(engine, "Room object %d out of range", header->number);
    RoomObject& entry = engine.objects.Objects[static_cast<size_t>(i)];
    // Offsets count from the start of the room glob, not from any sub-block.
    entry.code_offset = static_cast<int32_t>(block - room);
    FillEntryFromHeader(entry, *header);
    // A null start continues the search after the previous block found.
    block = findBlock(engine, kIdObjectCode, nullptr);
  }
}

// Every entry of an image block's object takes its offset and its z-plane flag.
void ReadImageBlocks(Engine& engine, uint8_t* room) {
  const int32_t count = engine.room.object_count;
  const uint8_t* block = findBlock(engine, kIdObjectImage, room);
  for (int32_t i = 1; i <= count; ++i) {
    if (block == nullptr) ReportError("Room %d missing object image block(s)", engine.room.number);
    const std::optional<ImageHeader> header = ReadImageHeader(FoundBlock(block));
    if (!header) ReportError("Room %d object image block %d is damaged", engine.room.number, i);
    bool matched = false;
    // Every entry carrying the image's object number is matched, and only the z-plane bit of its
    // flags is replaced, so a keep flag already on the entry survives. This relies on
    // ReadCodeBlocks having filled the numbers first.
    for (int32_t e = 1; e <= count; ++e) {
      RoomObject& entry = engine.objects.Objects[static_cast<size_t>(e)];
      if (entry.number != header->number) continue;
      entry.image_offset = static_cast<int32_t>(block - room);
      entry.flags = (entry.flags & ~kObjectOrZPlanes) | (header->flags & kObjectOrZPlanes);
      matched = true;
    }
    if (!matched) ReportError("Room %d object image %d has no object code block", engine.room.number, header->number);
    block = findBlock(engine, kIdObjectImage, nullptr);
  }
}

// Any id other than the code block's is read as an image header; a damaged header gives -1.
int32_t BlockObjectNumber(std::span<const uint8_t> block, common::BlockId id) {
  if (id == kIdObjectCode) {
    const std::optional<CodeHeader> header = ReadCodeHeader(block);
    return header ? header->number : -1;
  }
  const std::optional<ImageHeader> header = ReadImageHeader(block);
  return header ? header->number : -1;
}

int32_t RoomObjectCount(Engine& engine, uint8_t* room) {
  const uint8_t* header = findBlock(engine, common::MakeBlockId("RMHD"), room);
  if (header == nullptr) ReportError("Can't find ID_RMHD");
  const std::span<const uint8_t> block = FoundBlock(header);
  if (block.size() < common::kBlockHeaderSize + 6) ReportError("Room %d block RMHD is damaged", engine.room.number);
  // The object count is the little-endian 16-bit value at bytes 12 and 13, so 0x05 then 0x01 gives
  // 261.
  return block[12] | (block[13] << 8);
}

}  // namespace

// Returns the offset of the object's id block from the start of the room glob, checking the room
// number, that its glob is loaded and that its object count fits the table before scanning at most
// that many blocks.
size_t FindObjectBlockInRoom(Engine& engine, int32_t room, common::BlockId id, int32_t object,
                             const RoomSearchMessages& messages) {
  // An object whose master list names no room of the game is not found there.
  if (room < 1 || room >= engine.store.types[kTypeRoom].count) ReportError(messages.not_found, object, room);
  uint8_t* glob = GetGlobAddr(engine, kTypeRoom, room);
  if (glob == nullptr) ReportError(messages.not_found, object, room);
  const int32_t count = RoomObjectCount(engine, glob);
  if (count == 0) ReportError(messages.no_objects, room);
  // With count_in_too_many the message takes the room's count, the limit and the room; otherwise
  // only the limit and the room.
  if (count > TableLimit(engine)) {
    if (messages.count_in_too_many) ReportError(messages.too_many, count, TableLimit(engine), room);
    ReportError(messages.too_many, TableLimit(engine), room);
  }
  const uint8_t* block = findBlock(engine, id, glob);
  for (int32_t i = 1; i <= count; ++i) {
    if (block == nullptr) ReportError(messages.not_enough, room);
    if (BlockObjectNumber(FoundBlock(block), id) == object) return static_cast<size_t>(block - glob);
    block = findBlock(engine, id, nullptr);
  }
  // Reached after count blocks with none naming the object.
  ReportError(messages.not_found, object, room);
}

// Looks again at an offset FindObjectBlockInRoom gave, refusing it unless the block there still
// has the same id and object number.
std::span<const uint8_t> ObjectBlockInRoom(Engine& engine, int32_t room, size_t offset, common::BlockId id,
                                           int32_t object, const RoomSearchMessages& messages) {
  const std::span<const uint8_t> block = BlockAt(GlobBytes(engine, kTypeRoom, room), offset);
  if (block.empty() || common::ReadBlockId(block.data()) != id || BlockObjectNumber(block, id) != object) {
    ReportError(messages.not_found, object, room);
  }
  return block;
}

// The actor queries are carried over the reset while everything else returns to defaults. The
// hooks capture the engine by reference, so they are only valid while it lives.
void ResetObjects(Engine& engine) {
  ObjectState& state = engine.objects;
  const StoreState& store = engine.store;
  ActorQueries actors = std::move(state.actors);
  state = ObjectState{};
  state.actors = std::move(actors);
  // The table size comes from the index's maximum and fixes TableLimit.
  state.Objects.assign(store.index.maxima[kMaxRoomObjects], RoomObject{});
  state.InventoryObjectNumber.assign(static_cast<size_t>(store.types[kTypeInventory].count), 0);
  ScriptHooks& hooks = engine.script.hooks;
  hooks.object_code = [&engine](int32_t object, int32_t verb) { return FindObjectCode(engine, object, verb); };
  hooks.inventory_slot = [&engine](int32_t object) { return InventorySlotOf(engine, object); };
  hooks.flobject_number = [&engine](int32_t object) { return FlobjectSlotOf(engine, object); };
}

void FillEntryFromHeader(RoomObject& entry, const CodeHeader& header) {
  entry.number = header.number;
  // Header pixels become 8-pixel units, so an x of 100 becomes 12.
  entry.x = header.x / 8;
  entry.y = header.y / 8;
  entry.width = header.width / 8;
  entry.height = header.height / 8;
  // A flags value of 128 gives parent state 16; any other value is multiplied by 16, so 2 gives
  // 32.
  entry.parent_state = header.flags == 128 ? 16 : header.flags * 16;
  entry.parent = header.parent;
  entry.direction = header.direction;
  entry.flobject_slot = 0;
}

void FillRoomObjects(Engine& engine) {
  std::vector<RoomObject>& table = engine.objects.Objects;
  // Every entry is cleared, including those past the new count, before the room's blocks are read.
  std::fill(table.begin(), table.end(), RoomObject{});
  const int32_t count = engine.room.object_count;
  if (count == 0) return;
  if (count > TableLimit(engine)) ReportError("More than %d objects in room %d", TableLimit(engine), engine.room.number);
  uint8_t* room = GetGlobAddr(engine, kTypeRoom, engine.room.number);
  // Code blocks must be read before image blocks, which match on the numbers they fill in.
  ReadCodeBlocks(engine, room);
  ReadImageBlocks(engine, room);
}

void LeaveRoomObjects(Engine& engine) {
  ObjectState& state = engine.objects;
  state.saved_flobjects.clear();
  for (int32_t i = 1; i <= engine.room.object_count; ++i) {
    const RoomObject& entry = state.Objects[static_cast<size_t>(i)];
    if (entry.flobject_slot == 0) continue;
    // A flobject without the keep flag loses its glob. A kept one is copied into saved_flobjects
    // for AppendCarriedFlobjects.
    if ((entry.flags & kObjectKeep) == 0) {
      FreeGlob(engine, kTypeFlobject, entry.flobject_slot);
      continue;
    }
    if (static_cast<int32_t>(state.saved_flobjects.size()) == kSavedFlobjectLimit) {
      ReportError("Too many flobjects saved on room transition.");
    }
    state.saved_flobjects.push_back(entry);
  }
  // Slot 0 is never freed. Only names of objects whose owner says they are in the room are
  // dropped.
  for (int32_t i = 1; i < kNewNameSlots; ++i) {
    int32_t& object = state.NewNameObjectsNum[static_cast<size_t>(i)];
    if (object == 0 || getOwner(engine, object) != kOwnerInRoom) continue;
    FreeGlob(engine, kTypeNewName, i);
    object = 0;
  }
}

// Does not raise the room's object count; the caller must store the index as the new count.
int32_t NewObjectEntry(Engine& engine) {
  const int32_t index = engine.room.object_count + 1;
  if (index > TableLimit(engine)) ReportError("Too many objects in current room");
  return index;
}

// Adds the carried flobject entries after the new room's entries in their saved order. It must
// follow FillRoomObjects, which clears the table and sets the entries up to the count.
void AppendCarriedFlobjects(Engine& engine) {
  ObjectState& state = engine.objects;
  for (const RoomObject& entry : state.saved_flobjects) {
    const int32_t index = NewObjectEntry(engine);
    state.Objects[static_cast<size_t>(index)] = entry;
    engine.room.object_count = index;
  }
  state.saved_flobjects.clear();
}

}  // namespace zorbo
