// The objects' and verbs' share of a saved game: a room with a flobject, an inventory, a hit
// polygon, a new name and verbs comes back whole from a save, and files whose object tables no
// running game could hold are refused without changing anything.
#include "zorbo/objects/objects_saved.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/zorbo/objects/object_fixture.h"
#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/objects/inventory.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/saved_games.h"

namespace {

using object_test::Filled;
using object_test::ObjectFixture;
using object_test::TestObject;
using object_test::TestRoom;
using room_test::RoomSpec;
using Bytes = std::vector<uint8_t>;

RoomSpec SmallRoom(int32_t number) { return RoomSpec{.number = number, .width = 64, .height = 64}; }

// Room 1 holds objects 10 (a picture) and 11; room 2 holds object 12, which room 1 shows as a
// flobject.
ObjectFixture MakeGame() {
  return ObjectFixture({TestRoom{SmallRoom(1), {TestObject{.number = 10, .width = 16, .pictures = {{1, Filled(16, 8, 40)}}},
                                                TestObject{.number = 11, .x = 16}}},
                        TestRoom{SmallRoom(2), {TestObject{.number = 12, .x = 24, .y = 8, .pictures = {{1, Filled(8, 8, 50)}}}}}});
}

// Everything the objects and verbs keep, set by the operations a script would use.
void Play(ObjectFixture& f) {
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  zorbo::LoadFlobject(e, 12, -1);
  e.objects.Objects[3].x = 5;  // a flobject moved by a script keeps its place
  zorbo::PickUpObject(e, 11, 1);
  zorbo::putOwner(e, 11, 1);
  zorbo::DefinePolygon(e.objects, 10, {{{0, 0}, {31, 0}, {31, 7}, {0, 7}}}, 1);
  zorbo::SetNewName(e, 10, "brass lamp");
  const int32_t picture = zorbo::NewVerb(e, 7);
  zorbo::SetVerbPicture(e, picture, 10);
  e.verbs.Verbs[static_cast<size_t>(picture)].mode = zorbo::kVerbOn;
  const int32_t text = zorbo::NewVerb(e, 8);
  zorbo::SetVerbText(e, text, "look");
  zorbo::PutVerbsAside(e, 3, 8, 8);
  zorbo::QueueObjectForDrawing(e.objects, 1);
}

struct Snapshot {
  std::vector<zorbo::RoomObject> objects;
  std::vector<int32_t> inventory;
  std::array<int32_t, zorbo::kNewNameSlots> new_names;
  std::vector<int32_t> polygon_numbers;
  std::vector<std::pair<int32_t, int32_t>> verbs;  // id and save id of each slot
  Bytes inventory_copy;
  std::string name;
};

Snapshot Take(zorbo::Engine& e) {
  Snapshot s;
  s.objects = e.objects.Objects;
  s.inventory = e.objects.InventoryObjectNumber;
  s.new_names = e.objects.NewNameObjectsNum;
  for (const zorbo::HitPolygon& polygon : e.objects.polygons) s.polygon_numbers.push_back(polygon.number);
  for (const zorbo::VerbSlot& verb : e.verbs.Verbs) s.verbs.emplace_back(verb.id, verb.save_id);
  const std::span<const uint8_t> copy = zorbo::GlobBytes(e, zorbo::kTypeInventory, 1);
  s.inventory_copy.assign(copy.begin(), copy.end());
  s.name = zorbo::NameOf(e, 10);
  return s;
}

bool Same(const Snapshot& a, const Snapshot& b) {
  const auto entries = [](const std::vector<zorbo::RoomObject>& t) {
    return Bytes(reinterpret_cast<const uint8_t*>(t.data()), reinterpret_cast<const uint8_t*>(t.data() + t.size()));
  };
  return entries(a.objects) == entries(b.objects) && a.inventory == b.inventory && a.new_names == b.new_names &&
         a.polygon_numbers == b.polygon_numbers && a.verbs == b.verbs && a.inventory_copy == b.inventory_copy &&
         a.name == b.name;
}

// Where an area starts in the file: after the SAVE and VARS headers, past the areas before it.
size_t AreaOffset(const zorbo::Engine& e, zorbo::ImageArea area) {
  size_t offset = 16;
  for (const zorbo::ImageAreaInfo& info : zorbo::kImageAreas) {
    if (info.area == area) return offset;
    offset += zorbo::ImageAreaSize(e, info);
  }
  return offset;
}

TEST(ObjectsSaved, ARestoreBringsBackTheTablesTheInventoryAndTheFlobjects) {
  ObjectFixture f = MakeGame();
  zorbo::Engine& e = f.engine();
  Play(f);
  const Snapshot before = Take(e);
  ASSERT_NE(before.objects[3].flobject_slot, 0);
  ASSERT_EQ(before.inventory[1], 11);
  const Bytes saved = zorbo::BuildSaveFile(e);

  // The game moves on: the inventory, verbs, polygons and names change, the flobject goes.
  zorbo::RemoveObject(e, 11);
  zorbo::RemoveObject(e, 12);
  zorbo::DeletePolygons(e.objects, 0, 1000);
  zorbo::KillVerb(e, 1);
  zorbo::SetNewName(e, 10, "lamp");
  ASSERT_FALSE(Same(Take(e), before));

  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved));
  EXPECT_TRUE(Same(Take(e), before));
  EXPECT_EQ(zorbo::WhereIsObject(e, 12), zorbo::ObjectWhere::Flobject) << "the flobject is loaded again";
  EXPECT_EQ(e.objects.Objects[3].x, 5) << "in the place the file gave it";
  EXPECT_TRUE(e.objects.draw_queue.empty());
  EXPECT_EQ(zorbo::ObjectAtPoint(e, 20, 2), 10) << "the polygon is back";
  const Bytes again = zorbo::BuildSaveFile(e);
  for (const zorbo::ImageAreaInfo& info : zorbo::kImageAreas) {
    if (info.owner != zorbo::AreaOwner::Objects) continue;
    const size_t at = AreaOffset(e, info.area);
    const size_t size = zorbo::ImageAreaSize(e, info);
    EXPECT_TRUE(std::equal(saved.begin() + at, saved.begin() + at + size, again.begin() + at))
        << "area " << static_cast<int>(info.area) << " is saved again as it was";
  }
}

// Overwrites a little-endian number of the width in bytes.
void PutAt(Bytes& bytes, size_t at, int32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST(ObjectsSaved, TablesNoGameCouldHoldAreRefused) {
  ObjectFixture f = MakeGame();
  zorbo::Engine& e = f.engine();
  Play(f);
  const Bytes saved = zorbo::BuildSaveFile(e);
  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved)) << "the undamaged file is taken";
  const Snapshot before = Take(e);
  const size_t entry1 = AreaOffset(e, zorbo::ImageArea::RoomObjects) + 56;
  const size_t verb1 = AreaOffset(e, zorbo::ImageArea::Verbs) + 48;
  const size_t names = AreaOffset(e, zorbo::ImageArea::NewNames);
  const size_t polygons = AreaOffset(e, zorbo::ImageArea::HitPolygons);
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    size_t width = 4;
  };
  const Case cases[] = {
      {"an object number past the master lists", entry1 + 8, 200},
      {"a state past 15", entry1 + 40, 16},
      {"a flobject slot past its table", entry1 + 44, 10},
      {"an unknown flag", entry1 + 52, 4},
      {"a verb mode that does not exist", verb1 + 39, 3, 1},
      {"a picture verb of no object", verb1 + 44, -1},
      {"a new name in the unused entry", names, 10},
      {"a polygon with six vertices", polygons + 15 * 4, 6},
  };
  for (const Case& c : cases) {
    Bytes damaged = saved;
    PutAt(damaged, c.at, c.value, c.width);
    EXPECT_FALSE(zorbo::RestoreFromBytes(e, damaged)) << c.what;
    EXPECT_TRUE(Same(Take(e), before)) << c.what << ": the game is left as it was";
  }
  // An inventory glob names the object its slot holds: 0 is none.
  Bytes orphan = saved;
  const std::string heap_glob = "HBGL";
  for (size_t at = AreaOffset(e, zorbo::ImageArea::ColourTable); at + 16 < orphan.size(); ++at) {
    if (std::memcmp(orphan.data() + at, heap_glob.data(), 4) != 0 || orphan[at + 12] != zorbo::kTypeInventory) continue;
    const uint32_t size = orphan[at + 8] | orphan[at + 9] << 8 | orphan[at + 10] << 16 | orphan[at + 11] << 24;
    PutAt(orphan, at + 16 + size, 0, 2);
  }
  EXPECT_FALSE(zorbo::RestoreFromBytes(e, orphan));
  EXPECT_TRUE(Same(Take(e), before));
}

}  // namespace
