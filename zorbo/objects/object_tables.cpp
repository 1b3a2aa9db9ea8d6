// The object tables and the lookups on them.
//
// Choices where the behaviour is open:
// - An object held by an actor or by nobody (owner other than 15) is not found under a point, even
//   though its room entry stays: where-is already says it is not in the room, and clicking its old
//   place must not act on an object the player carries.
// - A point left of the room (x < 0) hits nothing, as one above it (y < 0) does; dividing by 8
//   towards zero would otherwise put x = -7..-1 into strip 0.
// - A flobject's position takes the hotspot from its copied image header, as the same object in
//   its own room does.
// - Names are read from the start of the stored text (offset 20 of a text resource), so stored
//   names show whole.
// - A number equal to variable 10 is an actor for the scale of a distance too, as it is for the
//   position (numbers up to variable 10 are actors).
// - A mean scale of 0 counts as 1.
#include "zorbo/objects/object_tables.h"

#include <algorithm>
#include <cstdlib>

#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// A class value carries the class number 1 to 32 in its low seven bits, and in bit 7 whether the
// class is to be set, or matched as set.
constexpr int32_t kClassMask = 0x7F;
constexpr int32_t kClassSetBit = 0x80;
// Every non-actor end of a distance counts with this scale; actors report their own.
constexpr int32_t kObjectScale = 255;

// Valid object numbers run from 0 to one less than the master state list's size.
int32_t ObjectCount(const Engine& engine) {
  return static_cast<int32_t>(engine.store.index.MasterObjectStateList.size());
}

// Object 0 passes this check; CheckObjectNumber is the stricter one, starting from 1.
size_t Checked(const Engine& engine, const char* format, int32_t object) {
  CheckRange(format, object, 0, ObjectCount(engine) - 1);
  return static_cast<size_t>(object);
}

// The set bit is masked off before the range check, so 0x85 and 5 both give class 5, bit 0x10.
uint32_t ClassBit(const char* format, int32_t class_value) {
  const int32_t value = class_value & kClassMask;
  CheckRange(format, value, 1, kClassCount);
  return 1u << (value - 1);
}

// There is no bounds check here: callers pass indices from 1 to the room's object count.
const RoomObject& Entry(const Engine& engine, int32_t index) {
  return engine.objects.Objects[static_cast<size_t>(index)];
}

}  // namespace

// The facts callback is installed by the actor subsystem; without it, any question about an actor
// is reported as an error instead of being answered.
ActorFacts AskActor(Engine& engine, int32_t actor) {
  CheckRange("Actor %d out of range", actor, 1, kLastActor);
  const ActorQueries& actors = engine.objects.actors;
  if (!actors.facts) ReportError("Actor %d cannot be asked: actors are not available in this version", actor);
  return actors.facts(actor);
}

namespace {

// An actor in another room has no position here; its facing becomes the direction.
std::optional<ObjectPosition> ActorInRoom(Engine& engine, int32_t actor) {
  const ActorFacts facts = AskActor(engine, actor);
  if (facts.room != engine.room.number) return std::nullopt;
  return ObjectPosition{facts.x, facts.y, facts.facing};
}

int32_t ScaleOf(Engine& engine, const DistanceEnd& end) {
  if (!end.number || !IsActorNumber(engine, *end.number)) return kObjectScale;
  return AskActor(engine, *end.number).scale;
}

// Pixels become 8-pixel strips and rows by truncating division: x 17, y 9 is strip 2, row 1,
// inside an entry at x 2, width 1, y 1, height 1. Callers must reject negative points first.
bool InBox(const RoomObject& entry, int32_t x, int32_t y) {
  const int32_t strip = x / 8;
  const int32_t row = y / 8;
  return strip >= entry.x && strip < entry.x + entry.width && row >= entry.y && row < entry.y + entry.height;
}

}  // namespace

int32_t getState(Engine& engine, int32_t object) {
  return engine.store.index.MasterObjectStateList[Checked(engine, "object %d out of range in getState", object)];
}

void putState(Engine& engine, int32_t object, int32_t state) {
  const size_t index = Checked(engine, "object %d out of range in putState", object);
  // States are limited to 0 to 15 and stored as a byte.
  CheckRange("state %d out of range in putState", state, 0, kMaxObjectState);
  engine.store.index.MasterObjectStateList[index] = static_cast<uint8_t>(state);
}

int32_t getOwner(Engine& engine, int32_t object) {
  return engine.store.index.MasterObjectOwnerList[Checked(engine, "object %d out of range in getOwner", object)];
}

void putOwner(Engine& engine, int32_t object, int32_t owner) {
  const size_t index = Checked(engine, "object %d out of range in putOwner", object);
  CheckRange("owner %d out of range in putOwner", owner, 0, kMaxOwner);
  engine.store.index.MasterObjectOwnerList[index] = static_cast<uint8_t>(owner);
}

// The answer is 0 or 1; bit 7 of the class value plays no part here.
int32_t getClass(Engine& engine, int32_t object, int32_t class_value) {
  const size_t index = Checked(engine, "object %d out of range in getClass", object);
  const uint32_t bit = ClassBit("class %d out of range in getClass", class_value);
  return (engine.store.index.MasterObjectClassList[index] & bit) != 0 ? 1 : 0;
}

void putClass(Engine& engine, int32_t object, int32_t class_value, bool set) {
  const size_t index = Checked(engine, "object %d out of range in putClass", object);
  const uint32_t bit = ClassBit("class %d out of range in putClass", class_value);
  uint32_t& classes = engine.store.index.MasterObjectClassList[index];
  classes = set ? (classes | bit) : (classes & ~bit);
}

// Value 0 clears every class at once. Otherwise bit 7 says set or clear, so 0x83 sets class 3 and
// 3 clears it.
void ApplyClassValue(Engine& engine, int32_t object, int32_t value) {
  if (value == 0) {
    engine.store.index.MasterObjectClassList[Checked(engine, "object %d out of range in putClass", object)] = 0;
    return;
  }
  putClass(engine, object, value, (value & kClassSetBit) != 0);
}

// Each value asks for its class to be set when bit 7 is on and clear when it is off; an empty list
// matches any object.
bool MatchesClasses(Engine& engine, int32_t object, std::span<const int32_t> values) {
  return std::all_of(values.begin(), values.end(), [&](int32_t value) {
    return getClass(engine, object, value) == ((value & kClassSetBit) != 0 ? 1 : 0);
  });
}

int32_t getRoom(Engine& engine, int32_t object) {
  return engine.store.index.MasterObjectRoomList[Checked(engine, "object %d out of range in getRoom", object)];
}

void CheckObjectNumber(const Engine& engine, const char* format, int32_t object) {
  CheckRange(format, object, 1, ObjectCount(engine) - 1);
}

// One object may have several entries: the room's own first, flobject entries after it. This finds
// the first, the from-end version finds the last, and both give -1 when the object is absent.
int32_t FindObjectEntry(const Engine& engine, int32_t object) {
  for (int32_t i = 1; i <= engine.room.object_count; ++i) {
    if (Entry(engine, i).number == object) return i;
  }
  return -1;
}

int32_t FindObjectEntryFromEnd(const Engine& engine, int32_t object) {
  for (int32_t i = engine.room.object_count; i >= 1; --i) {
    if (Entry(engine, i).number == object) return i;
  }
  return -1;
}

// Slot 0 is never searched, so 0 can mean not held.
int32_t InventorySlotOf(const Engine& engine, int32_t object) {
  const std::vector<int32_t>& slots = engine.objects.InventoryObjectNumber;
  for (size_t i = 1; i < slots.size(); ++i) {
    if (slots[i] == object) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t FlobjectSlotOf(const Engine& engine, int32_t object) {
  for (int32_t i = engine.room.object_count; i >= 1; --i) {
    const RoomObject& entry = Entry(engine, i);
    if (entry.number == object && entry.flobject_slot != 0) return entry.flobject_slot;
  }
  return 0;
}

// The owner decides before any table is read. An owner of 15 with no entry is Nowhere even if an
// inventory slot names the object, and the last entry decides between flobject and room.
ObjectWhere WhereIsObject(Engine& engine, int32_t object) {
  if (getOwner(engine, object) == kOwnerInRoom) {
    const int32_t entry = FindObjectEntryFromEnd(engine, object);
    if (entry < 0) return ObjectWhere::Nowhere;
    return Entry(engine, entry).flobject_slot != 0 ? ObjectWhere::Flobject : ObjectWhere::Room;
  }
  return InventorySlotOf(engine, object) != 0 ? ObjectWhere::Inventory : ObjectWhere::Nowhere;
}

bool IsObjectInRoom(Engine& engine, int32_t object) {
  const ObjectWhere where = WhereIsObject(engine, object);
  return where == ObjectWhere::Room || where == ObjectWhere::Flobject;
}

ObjectCode FindObjectCode(Engine& engine, int32_t object, int32_t verb) {
  ObjectCode code;
  if (getOwner(engine, object) == kOwnerInRoom) {
    const int32_t index = FindObjectEntryFromEnd(engine, object);
    if (index < 0) return code;
    const RoomObject& entry = Entry(engine, index);
    code.kind = entry.flobject_slot != 0 ? kKindFlobject : kKindRoom;
    // The code start is where the code block lies in its glob: its offset in the room glob, just
    // past the FLOB glob's own header for a flobject, and 0 for an inventory glob, which is the
    // code block itself.
    code.code_start = entry.flobject_slot != 0 ? static_cast<int32_t>(common::kBlockHeaderSize) : entry.code_offset;
  } else {
    if (InventorySlotOf(engine, object) == 0) return code;
    code.kind = kKindInventory;
    code.code_start = 0;
  }
  code.entry_offset = VerbEntryOffset(ObjectCodeBlock(engine, object), object, verb);
  return code;
}

std::span<const uint8_t> ObjectCodeBlock(Engine& engine, int32_t object) {
  if (getOwner(engine, object) != kOwnerInRoom) {
    const int32_t slot = InventorySlotOf(engine, object);
    return slot == 0 ? std::span<const uint8_t>{} : BlockAt(GlobBytes(engine, kTypeInventory, slot), 0);
  }
  const int32_t index = FindObjectEntryFromEnd(engine, object);
  if (index < 0) return {};
  const RoomObject& entry = Entry(engine, index);
  if (entry.flobject_slot != 0) {
    return BlockAt(GlobBytes(engine, kTypeFlobject, entry.flobject_slot), common::kBlockHeaderSize);
  }
  return BlockAt(GlobBytes(engine, kTypeRoom, engine.room.number), static_cast<size_t>(entry.code_offset));
}

std::span<const uint8_t> EntryImageBlock(Engine& engine, const RoomObject& entry) {
  if (entry.flobject_slot != 0) {
    const std::span<const uint8_t> flobject = GlobBytes(engine, kTypeFlobject, entry.flobject_slot);
    const std::span<const uint8_t> code = BlockAt(flobject, common::kBlockHeaderSize);
    if (code.empty()) return {};
    // Inside a FLOB glob the OBIM block follows the OBCD block directly, so its offset is the
    // header size plus the code block's length.
    return BlockAt(flobject, common::kBlockHeaderSize + code.size());
  }
  if (entry.image_offset == 0) return {};
  return BlockAt(GlobBytes(engine, kTypeRoom, engine.room.number), static_cast<size_t>(entry.image_offset));
}

int32_t VerbScriptOffset(Engine& engine, int32_t object, int32_t verb) {
  // An object that is nowhere yields 0 instead of reaching the fatal missing-VERB report on an
  // empty block.
  if (WhereIsObject(engine, object) == ObjectWhere::Nowhere) return 0;
  return VerbEntryOffset(ObjectCodeBlock(engine, object), object, verb);
}

bool IsActorNumber(const Engine& engine, int32_t number) {
  // Every number up to the variable counts as an actor, 0 and negative numbers included.
  return number <= engine.script.TarskVariables[kHighestActorNumber];
}

std::optional<ObjectPosition> PositionOf(Engine& engine, int32_t number) {
  if (IsActorNumber(engine, number)) {
    return ActorInRoom(engine, number);
  }
  switch (WhereIsObject(engine, number)) {
    case ObjectWhere::Nowhere:
      return std::nullopt;
    case ObjectWhere::Inventory: {
      const int32_t owner = getOwner(engine, number);
      // An inventory object owned by nobody (owner 0) has no position.
      if (owner < 1) return std::nullopt;
      return ActorInRoom(engine, owner);
    }
    case ObjectWhere::Room:
    case ObjectWhere::Flobject:
      break;
  }
  // WhereIsObject answers Room or Flobject only when an entry exists, so this search cannot give
  // -1.
  const RoomObject& entry = Entry(engine, FindObjectEntryFromEnd(engine, number));
  // The position is the entry's corner in pixels plus the hotspot of the current state: x 3, y 5
  // with hotspot (4, -2) gives (28, 38). Only this path updates last_direction.
  ObjectPosition position{entry.x * 8, entry.y * 8, entry.direction & 3};
  if (const std::optional<ImageHeader> header = ReadImageHeader(EntryImageBlock(engine, entry))) {
    int32_t hot_x = 0;
    int32_t hot_y = 0;
    HotspotFor(*header, getState(engine, number), hot_x, hot_y);
    position.x += hot_x;
    position.y += hot_y;
  }
  engine.objects.last_direction = position.direction;
  return position;
}

std::string NameOf(Engine& engine, int32_t number) {
  std::string name;
  if (IsActorNumber(engine, number)) {
    CheckRange("Actor %d out of range", number, 1, kLastActor);
    name = TextResource(engine, kTypeActorName, number);
  } else {
    const std::array<int32_t, kNewNameSlots>& names = engine.objects.NewNameObjectsNum;
    // New-name slots 1 to 9 are searched first, so a new name hides the object's stored name.
    const auto slot = std::find(names.begin() + 1, names.end(), number);
    if (slot != names.end()) {
      name = TextResource(engine, kTypeNewName, static_cast<int32_t>(slot - names.begin()));
    } else if (WhereIsObject(engine, number) != ObjectWhere::Nowhere) {
      name = ObjectNameText(ObjectCodeBlock(engine, number)).value_or("");
    }
  }
  // An empty name becomes a single space.
  return name.empty() ? " " : name;
}

int32_t Distance(Engine& engine, const DistanceEnd& a, const DistanceEnd& b) {
  const auto position = [&engine](const DistanceEnd& end) -> std::optional<ObjectPosition> {
    if (end.number) return PositionOf(engine, *end.number);
    return ObjectPosition{end.x, end.y, 0};
  };
  const std::optional<ObjectPosition> pa = position(a);
  const std::optional<ObjectPosition> pb = position(b);
  // The result is -1 when either end has no position, for example an actor in another room.
  if (!pa || !pb) return -1;
  const int64_t dx = std::llabs(int64_t{pa->x} - pb->x);
  const int64_t dy = std::llabs(int64_t{pa->y} - pb->y);
  int64_t mean = (int64_t{ScaleOf(engine, a)} + ScaleOf(engine, b)) / 2;
  if (mean == 0) mean = 1;
  // The distance is the larger of the two axis distances, rescaled by 255 over the mean scale.
  // With dx 30, dy 40 and scales 255 and 127, the mean is 191 and the result is 40 * 255 / 191 =
  // 53. The arithmetic is 64-bit, so large coordinates do not overflow before the division.
  return static_cast<int32_t>(std::max(dx, dy) * kObjectScale / mean);
}

int32_t ObjectAtPoint(Engine& engine, int32_t x, int32_t y, std::span<const int32_t> classes) {
  if (engine.room.object_count == 0 || x < 0 || y < 0) return 0;
  const std::vector<int32_t> polygons = UsedPolygonSlots(engine.objects);
  const bool polygons_only = engine.script.TarskVariables[kPolygonsOnly] != 0;
  // Entries are tried in table order and the first that passes every test wins, so earlier entries
  // take the click.
  for (int32_t i = 1; i <= engine.room.object_count; ++i) {
    const RoomObject& entry = Entry(engine, i);
    const int32_t number = entry.number;
    if (number == 0 || getClass(engine, number, kUntouchableClass) != 0) continue;
    if (getOwner(engine, number) != kOwnerInRoom) continue;
    bool hit = false;
    // An object with hit polygons is tested against them first. A miss falls back to its box
    // unless the polygons-only variable is set, and a polygon hit counts even outside the box.
    if (ObjectHasPolygon(engine.objects, polygons, number)) {
      hit = PointInObjectPolygon(engine.objects, polygons, number, x, y);
      if (!hit && polygons_only) continue;
    }
    if (!hit && !InBox(entry, x, y)) continue;
    if (!MatchesClasses(engine, number, classes)) continue;
    return number;
  }
  return 0;
}

void ReorderObjects(Engine& engine, int32_t a, int32_t b) {
  const int32_t entry_a = FindObjectEntry(engine, a);
  const int32_t entry_b = FindObjectEntry(engine, b);
  // The entries are swapped only when a lies after b, so a ends up as the earlier entry. The code
  // of both objects is stopped before the swap.
  if (entry_a < 0 || entry_b < 0 || entry_a <= entry_b) return;
  StopObjectCode(engine, a);
  StopObjectCode(engine, b);
  std::swap(engine.objects.Objects[static_cast<size_t>(entry_a)], engine.objects.Objects[static_cast<size_t>(entry_b)]);
}

std::vector<int32_t> RoomObjectNumbers(const Engine& engine) {
  std::vector<int32_t> numbers;
  // Deleted entries are listed as 0, so each number stays at its entry's position minus one.
  for (int32_t i = 1; i <= engine.room.object_count; ++i) numbers.push_back(Entry(engine, i).number);
  return numbers;
}

}  // namespace zorbo
