// Instructions on objects: their states, owners and classes, where they are, the inventory,
// flobjects, new names, distances, the object under a point, hit polygons and the drawing order.
//
// Choices where the behaviour is open:
// - object-of-class takes a list of classes; the object must pass every one of them (a class
//   value with bit 7 asks for the class, one without asks for its absence), as has-class tests.
// - object-x and object-y report the room object table's fields, in 8-pixel units (the units
//   draw-object and imprint-object take), so that a position read can be given back unchanged;
//   x-of and y-of report pixels.
// - set-owner with owner 0 always leaves the owner 0: when the running script is the object's own
//   inventory code, the owner-change script runs with 0 and the script ends; otherwise the
//   owner-change script runs with the object. (Taken out of the inventory with its owner left
//   unchanged, an object would be held by an actor that no longer has it.)
// - facing-of an object that is not in the current room is -1, as x-of and y-of are.
// - polygon-command define (246) makes a polygon that stays when the room is left; define-2
//   (248) one that is removed with the room (its flag set).
#include <array>

#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/objects/inventory.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr size_t kClassListSize = 16;
constexpr size_t kNameLength = 256;

using ClassList = std::array<int32_t, kClassListSize>;

std::span<const int32_t> PopClasses(Engine& engine, ClassList& list) {
  const int32_t count = PopList(engine, list);
  return {list.data(), static_cast<size_t>(count)};
}

// The object's position when it is in the current room.
std::optional<ObjectPosition> RoomPosition(Engine& engine, int32_t object) {
  if (!IsObjectInRoom(engine, object)) return std::nullopt;
  return PositionOf(engine, object);
}

enum class Coordinate { X, Y, Facing };

void PushCoordinateOf(Engine& engine, Coordinate which) {
  const int32_t number = zorbo::Pop(engine);
  if (IsActorNumber(engine, number)) {
    const ActorFacts actor = AskActor(engine, number);
    Push(engine, which == Coordinate::X ? actor.x : which == Coordinate::Y ? actor.y : actor.facing);
    return;
  }
  const std::optional<ObjectPosition> position = RoomPosition(engine, number);
  if (!position) {
    Push(engine, -1);
    return;
  }
  Push(engine, which == Coordinate::X ? position->x : which == Coordinate::Y ? position->y : position->direction);
}

void PushTableField(Engine& engine, int32_t RoomObject::*field) {
  const int32_t object = zorbo::Pop(engine);
  const int32_t entry = IsObjectInRoom(engine, object) ? FindObjectEntryFromEnd(engine, object) : -1;
  Push(engine, entry < 0 ? 0 : engine.objects.Objects[static_cast<size_t>(entry)].*field);
}

bool RunsOwnInventoryCode(const Engine& engine, int32_t object) {
  const uint8_t current = engine.script.regs.current_slot;
  if (current >= kSlotCount) return false;
  const ScriptSlot& slot = engine.script.slots[current];
  return slot.kind == kKindInventory && slot.number == object && slot.state != kSlotFree;
}

constexpr int32_t kPositionUnchanged = -100;

// draw-object and imprint-object: nothing for an object outside the room; otherwise the first entry.
int32_t RoomEntryOf(Engine& engine, int32_t object) {
  return IsObjectInRoom(engine, object) ? FindObjectEntry(engine, object) : -1;
}

void PlaceEntry(Engine& engine, int32_t index, int32_t x, int32_t y) {
  RoomObject& entry = engine.objects.Objects[static_cast<size_t>(index)];
  entry.x = x;
  entry.y = y;
}

void DrawObjectAt(Engine& engine, int32_t object, int32_t x, int32_t y, int32_t state) {
  const int32_t index = RoomEntryOf(engine, object);
  if (index < 0) return;
  if (x != kPositionUnchanged && y != kPositionUnchanged) PlaceEntry(engine, index, x, y);
  if (state == -1) return;
  QueueObjectForDrawing(engine.objects, index);
  putState(engine, object, state);
}

void DefinePolygonFromStack(Engine& engine, int32_t flag) {
  std::array<PolygonPoint, 4> corners;
  for (size_t i = corners.size(); i-- > 0;) {
    corners[i].y = zorbo::Pop(engine);
    corners[i].x = zorbo::Pop(engine);
  }
  const int32_t number = zorbo::Pop(engine);
  DefinePolygon(engine.objects, number, corners, flag);
}

}  // namespace

namespace op {

void ObjectOfClass(Engine& engine) {
  ClassList list{};
  const std::span<const int32_t> classes = PopClasses(engine, list);
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  Push(engine, ObjectAtPoint(engine, x, y, classes));
}

void ObjectX(Engine& engine) { PushTableField(engine, &RoomObject::x); }
void ObjectY(Engine& engine) { PushTableField(engine, &RoomObject::y); }

void HasClass(Engine& engine) {
  ClassList list{};
  const std::span<const int32_t> classes = PopClasses(engine, list);
  const int32_t object = zorbo::Pop(engine);
  Push(engine, MatchesClasses(engine, object, classes) ? 1 : 0);
}

void SetClass(Engine& engine) {
  ClassList list{};
  const std::span<const int32_t> classes = PopClasses(engine, list);
  const int32_t object = zorbo::Pop(engine);
  for (const int32_t value : classes) ApplyClassValue(engine, object, value);
}

void DrawObjectOp(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  int32_t x = kPositionUnchanged;
  int32_t y = kPositionUnchanged;
  int32_t state = 1;
  switch (sub) {
    case 62:
      state = zorbo::Pop(engine);
      y = zorbo::Pop(engine);
      x = zorbo::Pop(engine);
      break;
    case 63:
      state = zorbo::Pop(engine);
      if (state == 0) state = 1;
      break;
    case 65:
      y = zorbo::Pop(engine);
      x = zorbo::Pop(engine);
      break;
    default:
      ReportError("Illegal draw-object subopcode\n");
  }
  DrawObjectAt(engine, zorbo::Pop(engine), x, y, state);
}

void ImprintObject(Engine& engine) {
  const int32_t state = zorbo::Pop(engine);
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  const int32_t index = RoomEntryOf(engine, object);
  if (index < 0) return;
  if (x != -1) PlaceEntry(engine, index, x, y);
  putState(engine, object, state == 0 ? 1 : state);
  DrawObject(engine, index, ObjectStrips::All);
}

void SetState(Engine& engine) {
  const int32_t value = zorbo::Pop(engine);
  SetObjectState(engine, zorbo::Pop(engine), value);
}

void GetState(Engine& engine) { Push(engine, getState(engine, zorbo::Pop(engine))); }
void GetOwner(Engine& engine) { Push(engine, getOwner(engine, zorbo::Pop(engine))); }

void SetOwner(Engine& engine) {
  const int32_t owner = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  if (owner != 0) {
    putOwner(engine, object, owner);
    RunOwnerChangeScript(engine, object);
    return;
  }
  const bool own_code = RunsOwnInventoryCode(engine, object);
  RemoveObject(engine, object);
  putOwner(engine, object, 0);
  // The object's own inventory code was stopped with the object's code, which ends the script.
  RunOwnerChangeScript(engine, own_code ? 0 : object);
}

void TakeObject(Engine& engine) {
  int32_t room = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  if (room == 0) room = getRoom(engine, object);
  PickUpObject(engine, object, room);
  putOwner(engine, object, engine.script.TarskVariables[kPlayerActor]);
  RunOwnerChangeScript(engine, object);
}

void RoomOf(Engine& engine) {
  const int32_t number = zorbo::Pop(engine);
  Push(engine, IsActorNumber(engine, number) ? AskActor(engine, number).room : getRoom(engine, number));
}

void XOf(Engine& engine) { PushCoordinateOf(engine, Coordinate::X); }
void YOf(Engine& engine) { PushCoordinateOf(engine, Coordinate::Y); }
void FacingOf(Engine& engine) { PushCoordinateOf(engine, Coordinate::Facing); }

void InventoryItemOp(Engine& engine) {
  const int32_t n = zorbo::Pop(engine);
  const int32_t owner = zorbo::Pop(engine);
  Push(engine, InventoryItem(engine, owner, n));
}

void InventoryCountOp(Engine& engine) { Push(engine, InventoryCount(engine, zorbo::Pop(engine))); }

void NewNameOf(Engine& engine) {
  const std::string name = PopString(engine, kNameLength);
  const int32_t object = zorbo::Pop(engine);
  SetNewName(engine, object, name);
}

void ObjectUnderPoint(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  Push(engine, ObjectAtPoint(engine, x, y));
}

void VerbCodeOffset(Engine& engine) {
  const int32_t verb = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  Push(engine, VerbScriptOffset(engine, object, verb));
}

void ObjectDistance(Engine& engine) {
  const int32_t b = zorbo::Pop(engine);
  const int32_t a = zorbo::Pop(engine);
  Push(engine, Distance(engine, DistanceEnd{a}, DistanceEnd{b}));
}

void ObjectPointDistance(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  Push(engine, Distance(engine, DistanceEnd{object}, DistanceEnd{std::nullopt, x, y}));
}

void PointDistance(Engine& engine) {
  const int32_t y2 = zorbo::Pop(engine);
  const int32_t x2 = zorbo::Pop(engine);
  const int32_t y1 = zorbo::Pop(engine);
  const int32_t x1 = zorbo::Pop(engine);
  Push(engine, Distance(engine, DistanceEnd{std::nullopt, x1, y1}, DistanceEnd{std::nullopt, x2, y2}));
}

void FindAllObjects(Engine& engine) {
  const int32_t room = zorbo::Pop(engine);
  if (room != engine.room.number) ReportError("find-all-objects in current-room only");
  const std::vector<int32_t> numbers = RoomObjectNumbers(engine);
  WriteVariable(engine, kWorkArray, 0);
  const auto count = static_cast<int32_t>(numbers.size());
  const int32_t array = DimArray(engine, kWorkArray, kArrayInt32, 0, 0, 0, count);
  WriteArrayElement(engine, array, 0, 0, count);
  for (int32_t i = 0; i < count; ++i) WriteArrayElement(engine, array, 0, i + 1, numbers[static_cast<size_t>(i)]);
  Push(engine, array);
}

void PolygonCommand(Engine& engine) {
  switch (FetchByte(engine)) {
    case 246: DefinePolygonFromStack(engine, 0); return;
    case 248: DefinePolygonFromStack(engine, 1); return;
    case 247: {
      const int32_t last = zorbo::Pop(engine);
      const int32_t first = zorbo::Pop(engine);
      DeletePolygons(engine.objects, first, last);
      return;
    }
    default: return;
  }
}

void PolygonHit(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  Push(engine, PolygonAtPoint(engine.objects, x, y));
}

}  // namespace op
}  // namespace zorbo
