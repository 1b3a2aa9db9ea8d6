// The inventory, flobjects and new names.
//
// Choice where the behaviour is open: the "table full" messages print the number of usable slots
// (the table's size less the unused slot 0).
#include "zorbo/objects/inventory.h"

#include <algorithm>
#include <cstring>

#include "zorbo/engine.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::kBlockHeaderSize;

// Each set gives FindObjectBlockInRoom and ObjectBlockInRoom the messages for a room with no
// objects, too many objects, too few blocks, and no block for the object. The two flobject sets
// differ only in naming code or image.
constexpr RoomSearchMessages kPickUpMessages{"No object found in room %d", "b) More than %d objects in room %d",
                                             "Not enough code blocks in room %d", "Object %d not found in room %d"};
constexpr RoomSearchMessages kFlobjectCodeMessages{"No objects found in room %d", "c) More than %d objects in room %d",
                                                   "Not enough flobject code blocks in room %d",
                                                   "Object %d code not found in room %d"};
constexpr RoomSearchMessages kFlobjectImageMessages{"No objects found in room %d", "c) More than %d objects in room %d",
                                                    "Not enough flobject image blocks in room %d",
                                                    "Object %d image not found in room %d"};

// Slot 0 is never handed out, so 0 doubles as "none free".
int32_t FirstFreeSlot(const std::vector<uint8_t*>& addresses) {
  for (size_t i = 1; i < addresses.size(); ++i) {
    if (addresses[i] == nullptr) return static_cast<int32_t>(i);
  }
  return 0;
}

void WriteFlobjectHeader(uint8_t* flobject, uint32_t length) {
  const uint8_t id[4] = {'F', 'L', 'O', 'B'};
  std::memcpy(flobject, id, 4);
  // The length is written big-endian after "FLOB", so 0x123 becomes 00 00 01 23. LoadFlobject
  // passes the size of the whole glob, this header included.
  for (int i = 0; i < 4; ++i) flobject[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

// Copies the code block at offset 8 of the object's flobject into an inventory slot.
void CopyCodeFromFlobject(Engine& engine, int32_t object, int32_t flobject, int32_t slot) {
  const std::span<const uint8_t> code = BlockAt(GlobBytes(engine, kTypeFlobject, flobject), kBlockHeaderSize);
  if (code.empty()) ReportError("Flobject %d of object %d is damaged", flobject, object);
  // size is the block as BlockAt returns it, and the copy starts kBlockHeaderSize bytes into the
  // flobject, where that block sits.
  const size_t size = code.size();
  AllocateGlob(engine, kTypeInventory, slot, static_cast<int64_t>(size));
  uint8_t* target = nullptr;
  uint8_t* source = nullptr;
  // The pointers are fetched only after AllocateGlob, and both globs stay stuck until
  // UnstickGlobs, so the copy uses addresses taken after the allocation.
  StickAndGetGlobs(engine, kTypeInventory, slot, kTypeFlobject, flobject, target, source);
  std::memcpy(target, source + kBlockHeaderSize, size);
  UnstickGlobs(engine.store, kTypeInventory, slot, kTypeFlobject, flobject);
}

void CopyCodeFromRoom(Engine& engine, int32_t object, int32_t room, int32_t slot) {
  const size_t offset = FindObjectBlockInRoom(engine, room, kIdObjectCode, object, kPickUpMessages);
  // The block is looked up twice: here for its size before allocating, and again after sticking,
  // so the span found before the allocation is not reused.
  const size_t size = ObjectBlockInRoom(engine, room, offset, kIdObjectCode, object, kPickUpMessages).size();
  AllocateGlob(engine, kTypeInventory, slot, static_cast<int64_t>(size));
  uint8_t* target = nullptr;
  uint8_t* unused = nullptr;
  StickAndGetGlobs(engine, kTypeInventory, slot, kTypeRoom, room, target, unused);
  const std::span<const uint8_t> code = ObjectBlockInRoom(engine, room, offset, kIdObjectCode, object, kPickUpMessages);
  // min keeps the copy within the block found the second time, in case it is shorter than the size
  // allocated.
  std::memcpy(target, code.data(), std::min(size, code.size()));
  UnstickGlobs(engine.store, kTypeInventory, slot, kTypeRoom, room);
}

}  // namespace

int32_t FreeInventorySlot(const Engine& engine) {
  const std::vector<int32_t>& slots = engine.objects.InventoryObjectNumber;
  for (size_t i = 1; i < slots.size(); ++i) {
    if (slots[i] == 0) return static_cast<int32_t>(i);
  }
  ReportError("Inventory full, %d max items", std::max<int32_t>(static_cast<int32_t>(slots.size()) - 1, 0));
}

void PickUpObject(Engine& engine, int32_t object, int32_t room) {
  CheckObjectNumber(engine, "object %d out of range in take-object", object);
  const int32_t slot = FreeInventorySlot(engine);
  const int32_t flobject = FlobjectSlotOf(engine, object);
  if (flobject != 0) {
    // An object that has a flobject takes its code from there, otherwise from its room's code
    // block. The slot is recorded as held only after the copy.
    CopyCodeFromFlobject(engine, object, flobject, slot);
  } else {
    CopyCodeFromRoom(engine, object, room, slot);
  }
  engine.objects.InventoryObjectNumber[static_cast<size_t>(slot)] = object;
}

void RemoveObject(Engine& engine, int32_t object) {
  StopObjectCode(engine, object);
  ObjectState& state = engine.objects;
  // An object not owned by the room is looked for in the inventory. One with no inventory slot
  // leaves nothing to free.
  if (getOwner(engine, object) != kOwnerInRoom) {
    const int32_t slot = InventorySlotOf(engine, object);
    if (slot == 0) return;
    FreeGlob(engine, kTypeInventory, slot);
    state.InventoryObjectNumber[static_cast<size_t>(slot)] = 0;
    return;
  }
  // The table is empty until the first room is entered.
  for (int32_t i = 0; i <= engine.room.object_count && static_cast<size_t>(i) < state.Objects.size(); ++i) {
    RoomObject& entry = state.Objects[static_cast<size_t>(i)];
    if (entry.number != object) continue;
    // An entry without a flobject is left in place, and the method returns; only flobject entries
    // are cleared.
    if (entry.flobject_slot == 0) return;
    FreeGlob(engine, kTypeFlobject, entry.flobject_slot);
    entry.number = 0;
    entry.flobject_slot = 0;
    // Removing the highest entry shrinks the count by one, so object_count stays the highest index
    // the loops here scan.
    if (i == engine.room.object_count) --engine.room.object_count;
  }
}

int32_t InventoryItem(Engine& engine, int32_t owner, int32_t n) {
  int32_t seen = 0;
  for (const int32_t object : engine.objects.InventoryObjectNumber) {
    // n counts from 1 in slot order, and n of 0 or more than the owner's items gives 0. Example:
    // slots holding 7 (owner 1), 9 (owner 2) and 4 (owner 1) give 4 for owner 1 with n 2.
    if (object != 0 && getOwner(engine, object) == owner && ++seen == n) return object;
  }
  return 0;
}

int32_t InventoryCount(Engine& engine, int32_t owner) {
  int32_t count = 0;
  for (const int32_t object : engine.objects.InventoryObjectNumber) {
    if (object != 0 && getOwner(engine, object) == owner) ++count;
  }
  return count;
}

int32_t FreeFlobjectSlot(const Engine& engine) {
  const std::vector<uint8_t*>& addresses = engine.store.types[kTypeFlobject].AddrTable;
  const int32_t slot = FirstFreeSlot(addresses);
  if (slot == 0) {
    ReportError("Flobject table full, %d max items", std::max<int32_t>(static_cast<int32_t>(addresses.size()) - 1, 0));
  }
  return slot;
}

void LoadFlobject(Engine& engine, int32_t object, int32_t entry) {
  ObjectState& state = engine.objects;
  // With entry negative, an object already in the room table is not loaded again. An object among
  // saved_flobjects is never loaded again.
  if (entry < 0 && FindObjectEntry(engine, object) >= 0) return;
  if (std::any_of(state.saved_flobjects.begin(), state.saved_flobjects.end(),
                  [object](const RoomObject& saved) { return saved.number == object; })) {
    return;
  }
  const int32_t room = getRoom(engine, object);
  const size_t code_offset = FindObjectBlockInRoom(engine, room, kIdObjectCode, object, kFlobjectCodeMessages);
  const size_t image_offset = FindObjectBlockInRoom(engine, room, kIdObjectImage, object, kFlobjectImageMessages);
  const size_t code_size = ObjectBlockInRoom(engine, room, code_offset, kIdObjectCode, object, kFlobjectCodeMessages).size();
  const size_t image_size =
      ObjectBlockInRoom(engine, room, image_offset, kIdObjectImage, object, kFlobjectImageMessages).size();
  // A negative entry asks for a new table entry; a given entry is reused and overwritten.
  const int32_t index = entry < 0 ? NewObjectEntry(engine) : entry;
  CheckRange("Flobject entry %d out of range", index, 1, static_cast<int32_t>(state.Objects.size()) - 1);
  const int32_t slot = FreeFlobjectSlot(engine);
  // The flobject is a FLOB header followed by the object's code block and then its image block.
  const size_t size = kBlockHeaderSize + code_size + image_size;
  AllocateGlob(engine, kTypeFlobject, slot, static_cast<int64_t>(size));

  uint8_t* flobject = nullptr;
  uint8_t* unused = nullptr;
  StickAndGetGlobs(engine, kTypeFlobject, slot, kTypeRoom, room, flobject, unused);
  const std::span<const uint8_t> code =
      ObjectBlockInRoom(engine, room, code_offset, kIdObjectCode, object, kFlobjectCodeMessages);
  const std::span<const uint8_t> image =
      ObjectBlockInRoom(engine, room, image_offset, kIdObjectImage, object, kFlobjectImageMessages);
  WriteFlobjectHeader(flobject, static_cast<uint32_t>(size));
  std::memcpy(flobject + kBlockHeaderSize, code.data(), std::min(code_size, code.size()));
  std::memcpy(flobject + kBlockHeaderSize + code_size, image.data(), std::min(image_size, image.size()));
  UnstickGlobs(engine.store, kTypeFlobject, slot, kTypeRoom, room);

  const std::span<const uint8_t> copy{flobject, size};
  RoomObject& target = state.Objects[static_cast<size_t>(index)];
  target = RoomObject{};
  // The entry is rebuilt from the copy, not from the room: the code block sits right after the
  // header and the image block follows it.
  FillEntryFromHeader(target, *ReadCodeHeader(copy.subspan(kBlockHeaderSize, code_size)));
  // Of the image header's flags, only the kObjectOrZPlanes bits are kept.
  target.flags = ReadImageHeader(copy.subspan(kBlockHeaderSize + code_size))->flags & kObjectOrZPlanes;
  target.flobject_slot = slot;
  target.flobject_room = room;
  // The count only grows, so loading into a lower entry leaves it as it was.
  engine.room.object_count = std::max(engine.room.object_count, index);
}

void SetKeepFlag(Engine& engine, int32_t object, bool keep) {
  std::vector<RoomObject>& objects = engine.objects.Objects;
  for (int32_t i = 0; i <= engine.room.object_count && static_cast<size_t>(i) < objects.size(); ++i) {
    RoomObject& entry = objects[static_cast<size_t>(i)];
    if (entry.number != object) continue;
    // Only the first matching entry up to object_count is changed.
    entry.flags = keep ? (entry.flags | kObjectKeep) : (entry.flags & ~kObjectKeep);
    return;
  }
}

void SetNewName(Engine& engine, int32_t object, std::string_view text) {
  if (IsActorNumber(engine, object)) ReportError("Can't set actor %d name with new-name-of", object);
  if (WhereIsObject(engine, object) == ObjectWhere::Nowhere) ReportError("Can't set name of object %d", object);
  std::array<int32_t, kNewNameSlots>& names = engine.objects.NewNameObjectsNum;
  // Every earlier name of the object is freed first, so an object holds at most one name slot.
  // Slot 0 is never used.
  for (int32_t i = 1; i < kNewNameSlots; ++i) {
    if (names[static_cast<size_t>(i)] != object) continue;
    FreeGlob(engine, kTypeNewName, i);
    names[static_cast<size_t>(i)] = 0;
  }
  // The search starts at slot 1, so it may take a slot freed by the loop above.
  const auto free = std::find(names.begin() + 1, names.end(), 0);
  if (free == names.end()) ReportError("New name of %d overflows name table (max = %d)", object, kNewNameSlots);
  StoreTextResource(engine, kTypeNewName, static_cast<int32_t>(free - names.begin()), text);
  *free = object;
  // Runs only after the name is stored and its slot recorded.
  RunOwnerChangeScript(engine, 0);
}

}  // namespace zorbo
