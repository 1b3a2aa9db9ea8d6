// The inventory through take-object and set-owner, flobjects copied while the heap moves the
// room they come from and carried across rooms, new names, and the object instructions that read
// the tables.
#include "zorbo/objects/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/objects/object_fixture.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/arrays.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"

namespace {

using object_test::ObjectFixture;
using object_test::TestObject;
using object_test::TestRoom;
using room_test::RoomSpec;
using test_support::FatalMessage;

// Drives the inventory, flobjects, new names and object instructions through scripts run by
// ObjectFixture. Each test builds rooms of TestObjects and numbered global scripts, enters a room,
// starts scripts, and then checks the engine's tables, globs and variables. Take and Drop produce
// the assembly for take-object and set-owner on one object. The owner-change script turns each
// owner change into two more base-100 digits of G101, so one number records the order of changes.
// Fatal errors are checked through the message that FatalMessage returns.
RoomSpec SmallRoom(int32_t number) { return RoomSpec{.number = number, .width = 64, .height = 64}; }

// The owner-change script (variable 35) appends its argument to G101 in base 100.
constexpr int32_t kOwnerScript = 30;
// With G101 at 1011 and an argument of 12, the script stores 1011 * 100 + 12 = 101112.
const char* const kRecordOwnerChange = "push-var G101\n push-byte 100\n mul\n push-var L0\n add\n write-var G101\n end-script\n";

std::string Take(int32_t object) { return "push-byte " + std::to_string(object) + "\n push-byte 0\n take-object\n"; }
std::string Drop(int32_t object) { return "push-byte " + std::to_string(object) + "\n push-byte 0\n set-owner\n"; }

// Returns entries 1 to 4 of the inventory table and leaves out entry 0. No test here fills more
// than four slots.
std::vector<int32_t> Inventory(zorbo::Engine& e) {
  std::vector<int32_t> slots = e.objects.InventoryObjectNumber;
  return {slots.begin() + 1, slots.begin() + 5};
}

TEST(Inventory, OrderThroughPickingUpAndDropping) {
  // Verb 1 writes 5 to G102. Verb 2 drops the lamp before it writes 1 to G103, so G103 changes
  // only if the drop leaves the running verb code alive.
  TestObject lamp{.number = 10,
                  .verbs = ".verb 1 use\n.verb 2 throw\nuse: push-byte 5\n write-var G102\n end-script\n"
                           "throw: " + Drop(10) + " push-byte 1\n write-var G103\n end-script\n"};
  ObjectFixture f({TestRoom{SmallRoom(1), {lamp, TestObject{.number = 11}, TestObject{.number = 12}, TestObject{.number = 13}}},
                   TestRoom{SmallRoom(2)}},
                  {{20, Take(10) + Take(11) + Take(12) + "end-script\n"},
                   {21, Drop(11) + Take(13) + "end-script\n"},
                   {22, "push-byte 1\n push-byte 2\n inventory-item\n write-var G104\n push-byte 1\n inventory-count\n"
                        " write-var G105\n end-script\n"},
                   {23, "push-byte 10\n push-byte 1\n push-byte 0\n start-object 0\n end-script\n"},
                   {24, "push-byte 10\n push-byte 2\n push-byte 0\n start-object 0\n end-script\n"},
                   {kOwnerScript, kRecordOwnerChange}});
  zorbo::Engine& e = f.engine();
  // Taken objects go to actor 1, and every owner change starts script 30 through the variable
  // kOwnerChangeScript.
  f.G(zorbo::kPlayerActor) = 1;
  f.G(zorbo::kOwnerChangeScript) = kOwnerScript;
  f.Enter(1);
  f.Start(20);
  EXPECT_EQ(Inventory(e), (std::vector<int32_t>{10, 11, 12, 0}));
  // The three takes append 10, 11 and 12: first 10, then 10 * 100 + 11 = 1011, then 101112.
  EXPECT_EQ(f.G(101), 101112);
  EXPECT_EQ(zorbo::getOwner(e, 11), 1);
  const rktool::Bytes code = object_test::CodeBlock(lamp);
  // Inventory glob 1 belongs to the first slot, which holds the lamp.
  const uint8_t* copy = zorbo::GetGlobAddr(e, zorbo::kTypeInventory, 1);
  EXPECT_EQ(rktool::Bytes(copy, copy + code.size()), code) << "the inventory holds a copy of the code block";

  f.G(101) = 0;
  f.Start(21);
  EXPECT_EQ(Inventory(e), (std::vector<int32_t>{10, 13, 12, 0})) << "the freed slot is taken again";
  EXPECT_EQ(zorbo::getOwner(e, 11), 0);
  // After G101 is reset, dropping 11 and then taking 13 gives 11 * 100 + 13 = 1113.
  EXPECT_EQ(f.G(101), 1113);
  f.Start(22);
  // Script 22 reads item 2 of actor 1, which is 13 in slot 2, and actor 1's count of three
  // objects.
  EXPECT_EQ(f.G(104), 13);
  EXPECT_EQ(f.G(105), 3);

  f.Enter(2);
  // Room 2 holds no objects, so verb 1 of object 10 is found through the inventory.
  f.Start(23);
  EXPECT_EQ(f.G(102), 5) << "inventory code runs in any room";
  f.G(101) = 0;
  f.Start(24);
  EXPECT_EQ(f.G(103), 0) << "dropping the object ends its own inventory code";
  EXPECT_EQ(f.G(101), 0) << "the owner-change script ran with 0";
  EXPECT_EQ(Inventory(e), (std::vector<int32_t>{0, 13, 12, 0}));
  EXPECT_EQ(zorbo::getOwner(e, 10), 0);
  // Scripts 20 to 24, the owner-change runs and both verb runs have all ended, so no script slot
  // is still in use.
  for (const zorbo::ScriptSlot& slot : e.script.slots) EXPECT_EQ(slot.state, zorbo::kSlotFree);
}

TEST(Inventory, FullTableAndUnknownObjects) {
  ObjectFixture f({TestRoom{SmallRoom(1), {TestObject{.number = 10}, TestObject{.number = 11}}}},
                  {{20, Take(10) + Take(11) + "end-script\n"}, {21, Take(12) + "end-script\n"}}, {.inventory = 2});
  f.Enter(1);
  // The table maximum is 2, yet the second take already fails, and the message reports one usable
  // item.
  EXPECT_EQ(FatalMessage([&] { f.Start(20); }), "Inventory full, 1 max items");
  ObjectFixture g({TestRoom{SmallRoom(1), {TestObject{.number = 10}}}},
                  {{21, "push-byte 12\n push-byte 1\n take-object\n end-script\n"}});
  g.Enter(1);
  // Object 12 is in no room, so taking it in room 1 is fatal.
  EXPECT_EQ(FatalMessage([&] { g.Start(21); }), "Object 12 not found in room 1");
}

// An object with a picture large enough that its flobject does not fit the heap's holes.
TestObject Statue(int32_t number) {
  rktool::IndexedPicture picture = object_test::Filled(32, 32, 0);
  // The pixel values i * 37 % 251 change from one pixel to the next, which keeps the image block
  // large.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i * 37 % 251);
  return TestObject{.number = number, .width = 32, .height = 32, .name = "statue", .pictures = {{1, picture}}};
}

TEST(Flobjects, CopiedWhenTheAllocationMovesTheirRoom) {
  const TestObject statue = Statue(20);
  ObjectFixture f({TestRoom{SmallRoom(1)}, TestRoom{SmallRoom(2), {statue}}}, {}, {.heap_bytes = 96 * 1024});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  const rktool::Bytes code = object_test::CodeBlock(statue);
  const rktool::Bytes image = object_test::ImageBlock(statue);
  // A flobject block is an 8-byte header followed by the object's code block and image block.
  const auto need = static_cast<int64_t>(8 + code.size() + image.size());
  // A hole below room 2 and a little room above it: the flobject fits only once the heap is
  // compacted, which slides the room glob down.
  zorbo::AllocateGlob(e, zorbo::kTypeTemp, 1, need - 50);
  zorbo::LoadGlob(e, zorbo::kTypeRoom, 2);
  // Temp 3 takes all but 200 free bytes, and freeing temp 1 then leaves need - 50 bytes below the
  // room and 200 above it. That is need + 150 in all, but no single hole of need bytes.
  zorbo::AllocateGlob(e, zorbo::kTypeTemp, 3, zorbo::HeapTotalFree(e.store.heap) - 200);
  zorbo::FreeGlob(e, zorbo::kTypeTemp, 1);
  const uint8_t* before = zorbo::GetGlobAddr(e, zorbo::kTypeRoom, 2);

  zorbo::LoadFlobject(e, 20, -1);
  ASSERT_NE(zorbo::GetGlobAddr(e, zorbo::kTypeRoom, 2), before) << "the room glob was meant to move";
  const uint8_t* flobject = zorbo::GetGlobAddr(e, zorbo::kTypeFlobject, 1);
  ASSERT_NE(flobject, nullptr);
  rktool::Bytes expected = rktool::MakeBlock("FLOB", {});
  rktool::Append(expected, code);
  rktool::Append(expected, image);
  // The size goes big-endian into header bytes 6 and 7, and only its low 16 bits are kept.
  expected[7] = static_cast<uint8_t>(need);
  expected[6] = static_cast<uint8_t>(need >> 8);
  EXPECT_EQ(rktool::Bytes(flobject, flobject + need), expected);
  // Room 1 has no objects, so the flobject becomes entry 1.
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{20}));
  EXPECT_EQ(zorbo::WhereIsObject(e, 20), zorbo::ObjectWhere::Flobject);
  EXPECT_EQ(zorbo::NameOf(e, 20), "statue");
  // The width is stored in 8-pixel units: 32 / 8 = 4.
  EXPECT_EQ(e.objects.Objects[1].width, 4);
  EXPECT_EQ(e.objects.Objects[1].flobject_room, 2);
}

TEST(Flobjects, KeptOnesGoToTheNextRoomAndTheOthersAreFreed) {
  ObjectFixture f({TestRoom{SmallRoom(1), {TestObject{.number = 10}}},
                   TestRoom{SmallRoom(2), {TestObject{.number = 20, .name = "kite"}, TestObject{.number = 21}}},
                   TestRoom{SmallRoom(3)}},
                  {{20, "push-byte 20\n resource-command load-flobject\n push-byte 21\n resource-command load-flobject\n"
                        " push-byte 20\n resource-command keep-object\n end-script\n"},
                   {21, Take(20) + "end-script\n"}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  f.Start(20);
  // The second run loads 20 and 21 again, and the entries must stay unchanged.
  f.Start(20);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{10, 20, 21})) << "loading an object already in the table adds nothing";
  // Entry 1 is room 1's object 10, so entry 2 is the kite.
  const int32_t kite_slot = e.objects.Objects[2].flobject_slot;
  // Entering room 3 leaves only the kept kite in the table.
  f.Enter(3);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{20}));
  EXPECT_NE(zorbo::GetGlobAddr(e, zorbo::kTypeFlobject, kite_slot), nullptr);
  EXPECT_EQ(zorbo::GetGlobAddr(e, zorbo::kTypeFlobject, 2), nullptr) << "the flobject not kept was freed";
  f.G(zorbo::kPlayerActor) = 1;
  f.Start(21);
  EXPECT_EQ(zorbo::InventorySlotOf(e, 20), 1) << "taken from the flobject's copy";
  EXPECT_EQ(zorbo::NameOf(e, 20), "kite");
  // When room 1 is entered again, the kept kite follows room 1's own object 10.
  f.Enter(1);
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{10, 20})) << "the keep flag travels with the entry";
}

TEST(NewNames, ReplaceTheNameUntilTheObjectsRoomIsLeft) {
  ObjectFixture f({TestRoom{SmallRoom(1), {TestObject{.number = 10, .name = "lamp"}, TestObject{.number = 11, .name = "key"}}},
                   TestRoom{SmallRoom(2)}},
                  {{20, "push-byte 10\n push-string \"brass lamp\"\n push-word -1\n new-name-of\n"
                        " push-byte 10\n push-string \"old lamp\"\n push-word -1\n new-name-of\n"
                        " push-byte 11\n push-string \"bent key\"\n push-word -1\n new-name-of\n end-script\n"},
                   {21, Take(11) + "end-script\n"},
                   {22, "push-byte 3\n push-string \"x\"\n push-word -1\n new-name-of\n end-script\n"},
                   {23, "push-byte 12\n push-string \"x\"\n push-word -1\n new-name-of\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  // Numbers up to 5 count as actors, so script 22's object 3 is refused as an actor name.
  f.G(zorbo::kHighestActorNumber) = 5;
  f.Enter(1);
  f.Start(20);
  EXPECT_EQ(zorbo::NameOf(e, 10), "old lamp");
  EXPECT_EQ((std::vector<int32_t>{e.objects.NewNameObjectsNum[1], e.objects.NewNameObjectsNum[2]}),
            (std::vector<int32_t>{10, 11}))
      << "renaming frees the old name's slot and takes the first free one";
  f.Start(21);
  f.Enter(2);
  EXPECT_EQ(zorbo::NameOf(e, 11), "bent key") << "a carried object keeps its new name";
  // Leaving room 1 removes object 10's new name from the table. Object 11 was taken into the
  // inventory first, so its name survives.
  EXPECT_EQ(std::count(e.objects.NewNameObjectsNum.begin(), e.objects.NewNameObjectsNum.end(), 10), 0);
  EXPECT_EQ(FatalMessage([&] { f.Start(22); }), "Can't set actor 3 name with new-name-of");
  EXPECT_EQ(FatalMessage([&] { f.Start(23); }), "Can't set name of object 12");
}

TEST(ObjectInstructions, ReadTheTablesAndReorderThem) {
  TestObject box{.number = 10, .x = 16, .y = 8, .width = 8, .height = 8, .hotspots = {{2, 3}}};
  ObjectFixture f({TestRoom{SmallRoom(1), {box, TestObject{.number = 11}, TestObject{.number = 12}}}},
                  {{20, "push-byte 10\n x-of\n write-var G100\n push-byte 10\n y-of\n write-var G101\n"
                        " push-byte 10\n object-x\n write-var G102\n push-byte 12\n y-of\n write-var G103\n"
                        " push-byte 1\n find-all-objects\n write-var G104\n"
                        " push-byte 12\n push-byte 10\n room-command swap-objects\n"
                        " push-byte 17\n push-byte 9\n object-under-point\n write-var G105\n end-script\n"},
                   {21, "push-byte 2\n find-all-objects\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // With owner 0, object 12 makes y-of return -1 below.
  zorbo::putOwner(e, 12, 0);
  f.Start(20);
  // x-of and y-of add the hotspot, giving 16 + 2 = 18 and 8 + 3 = 11. object-x gives 16 / 8 = 2,
  // in 8-pixel units.
  EXPECT_EQ((std::vector<int32_t>{f.G(100), f.G(101), f.G(102), f.G(103)}), (std::vector<int32_t>{18, 11, 2, -1}));
  const int32_t array = f.G(104);
  // Element 0 holds 3 and the object numbers start at element 1, so 12 is still listed at element
  // 3 even with owner 0.
  EXPECT_EQ((std::vector<int32_t>{zorbo::ReadArrayElement(e, array, 0, 0), zorbo::ReadArrayElement(e, array, 0, 1),
                                  zorbo::ReadArrayElement(e, array, 0, 3)}),
            (std::vector<int32_t>{3, 10, 12}));
  EXPECT_EQ(f.Entries(), (std::vector<int32_t>{12, 11, 10})) << "12 now comes before 10";
  // The point (17, 9) lies in object 10's box, 16 to 23 by 8 to 15. Object 12 now comes first, but
  // its default box at (0, 0) misses the point.
  EXPECT_EQ(f.G(105), 10);
  // Script 21 asks for room 2 while room 1 is the current room.
  EXPECT_EQ(FatalMessage([&] { f.Start(21); }), "find-all-objects in current-room only");
}

}  // namespace
