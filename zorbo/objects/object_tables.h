// The object tables and the lookups scripts make on them: the master lists (state, owner, room,
// classes), where an object is, its code and verb scripts, position, name, distances, the object
// under a point, and the order of the room object table.
//
// Object numbers and actor numbers share one number space: numbers up to variable 10 are actors.
// Only the position, name and distance lookups make that distinction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zorbo/objects/object_state.h"
#include "zorbo/script/script_state.h"

namespace zorbo {

struct Engine;

// ---- The master lists; every out-of-range argument is a fatal range error ----
int32_t getState(Engine& engine, int32_t object);
void putState(Engine& engine, int32_t object, int32_t state);
int32_t getOwner(Engine& engine, int32_t object);
void putOwner(Engine& engine, int32_t object, int32_t owner);
// Class values use their low 7 bits, which must lie in 1..32.
int32_t getClass(Engine& engine, int32_t object, int32_t class_value);
void putClass(Engine& engine, int32_t object, int32_t class_value, bool set);
// The script form: 0 clears every class; else bit 7 says whether the class is set or cleared.
void ApplyClassValue(Engine& engine, int32_t object, int32_t value);
// Whether the object passes every class value of the list: a value with bit 7 asks for the
// class, one without asks for its absence.
bool MatchesClasses(Engine& engine, int32_t object, std::span<const int32_t> values);
int32_t getRoom(Engine& engine, int32_t object);

// Fatal unless the number names a global object (1 to the object count - 1).
void CheckObjectNumber(const Engine& engine, const char* format, int32_t object);

// ---- The room object table ----
// The entry of the object searched from entry 1 upwards (FindObjectEntry) or from entry n
// downwards (FindObjectEntryFromEnd); -1 when absent.
int32_t FindObjectEntry(const Engine& engine, int32_t object);
int32_t FindObjectEntryFromEnd(const Engine& engine, int32_t object);

enum class ObjectWhere : int32_t { Nowhere = -1, Inventory = 0, Room = 1, Flobject = 4 };
ObjectWhere WhereIsObject(Engine& engine, int32_t object);
// Where-is gives the room or a flobject.
bool IsObjectInRoom(Engine& engine, int32_t object);

// The inventory slot holding the object, or 0.
int32_t InventorySlotOf(const Engine& engine, int32_t object);
// The flobject resource of the object's last entry that has one, or 0.
int32_t FlobjectSlotOf(const Engine& engine, int32_t object);

// Where the object's code is: its code kind, the code block's offset in the glob that holds it,
// and the verb's script offset from the code block (0: no script for the verb).
ObjectCode FindObjectCode(Engine& engine, int32_t object, int32_t verb);
// The object's OBCD block; empty when the object has no code here.
std::span<const uint8_t> ObjectCodeBlock(Engine& engine, int32_t object);
// The OBIM block of a room table entry (in the room or its flobject); empty when it has none.
std::span<const uint8_t> EntryImageBlock(Engine& engine, const RoomObject& entry);

// The verb script offset of the object's code, counted from its code block; 0 when the object is
// nowhere or has no script for the verb.
int32_t VerbScriptOffset(Engine& engine, int32_t object, int32_t verb);

// ---- Positions, names and distances ----
struct ObjectPosition {
  int32_t x = 0;
  int32_t y = 0;
  int32_t direction = 0;
};

bool IsActorNumber(const Engine& engine, int32_t number);
// What the actor subsystem tells of an actor (1 to 29, else a fatal range error).
ActorFacts AskActor(Engine& engine, int32_t actor);
// The position of an actor in the current room or of an object, nothing when there is none. An
// object's position remembers its direction for the saved game.
std::optional<ObjectPosition> PositionOf(Engine& engine, int32_t number);
// The actor's or object's name; " " when it has none.
std::string NameOf(Engine& engine, int32_t number);

// One end of a distance: an actor or object number, or a point.
struct DistanceEnd {
  std::optional<int32_t> number;
  int32_t x = 0;
  int32_t y = 0;
};
// The larger of |dx| and |dy| times 255, divided by the mean of the two scales; -1 when either
// position is unknown.
int32_t Distance(Engine& engine, const DistanceEnd& a, const DistanceEnd& b);

// ---- The object under a point, and the drawing order ----
// The first entry from 1 upwards that the point hits and that passes the classes; 0 when none.
int32_t ObjectAtPoint(Engine& engine, int32_t x, int32_t y, std::span<const int32_t> classes = {});
// When both objects are in the table and a comes after b, their scripts are stopped and the two
// entries exchanged, so that a is drawn over b.
void ReorderObjects(Engine& engine, int32_t a, int32_t b);

// The objects of the current room in table order (entries with a number).
std::vector<int32_t> RoomObjectNumbers(const Engine& engine);

}  // namespace zorbo
