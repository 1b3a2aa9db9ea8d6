// The object tables: room entry filling the room object table from damaged and sound rooms, the
// master lists' range checks, the object under a point (boxes, polygons, classes, owners), hit
// polygons, positions, names and distances, and verb code found through the tables.
#include "zorbo/objects/object_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/objects/object_fixture.h"
#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/store/resource_table.h"

namespace {

using object_test::ObjectFixture;
using object_test::TestObject;
using object_test::TestRoom;
using room_test::RoomSpec;
using test_support::FatalMessage;

// A room of 64 by 64 pixels.
RoomSpec SmallRoom(int32_t number) { return RoomSpec{.number = number, .width = 64, .height = 64}; }

TEST(RoomObjects, RoomEntryFillsTheTableFromTheObjectBlocks) {
  TestObject lamp{.number = 10, .x = 16, .y = 24, .width = 32, .height = 16, .name = "lamp", .direction = 5};
  TestObject rug{.number = 11, .x = 80, .y = 0, .width = 8, .height = 8};
  ObjectFixture f({TestRoom{SmallRoom(1), {lamp, rug}}, TestRoom{SmallRoom(2)}});
  f.Enter(1);
  ASSERT_EQ(f.Entries(), (std::vector<int32_t>{10, 11}));
  const zorbo::RoomObject& entry = f.engine().objects.Objects[1];
  // The table keeps x, y, width and height in 8-pixel units, so 16, 24, 32 and 16 become 2, 3, 4
  // and 2; the direction is kept as given.
  EXPECT_EQ((std::vector<int32_t>{entry.x, entry.y, entry.width, entry.height, entry.direction}),
            (std::vector<int32_t>{2, 3, 4, 2, 5}));
  const uint8_t* room = zorbo::GetGlobAddr(f.engine(), zorbo::kTypeRoom, 1);
  // code_offset and image_offset are byte offsets into the room's glob, each landing on the 4-byte
  // tag of the object's block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(room + entry.code_offset), 4), "OBCD");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(room + entry.image_offset), 4), "OBIM");
  EXPECT_EQ(zorbo::NameOf(f.engine(), 10), "lamp");
  EXPECT_EQ(zorbo::NameOf(f.engine(), 11), " ") << "an object without a name";

  f.Enter(2);
  // Entering a room without objects empties the table, and object 10, listed only in room 1, is
  // then nowhere.
  EXPECT_EQ(f.engine().room.object_count, 0);
  EXPECT_EQ(zorbo::WhereIsObject(f.engine(), 10), zorbo::ObjectWhere::Nowhere);
}

TEST(RoomObjects, DamagedRoomsAreRefused) {
  const TestObject a{.number = 10};
  const TestObject b{.number = 11};
  const TestObject stray{.number = 12};
  const TestObject huge{.number = 500};
  struct Case {
    const char* name;
    std::vector<rktool::Bytes> blocks;
    int32_t count;
    std::string message;
  };
  using object_test::CodeBlock;
  using object_test::ImageBlock;
  // With room_objects 2 the table holds one object, since entries start at index 1, so two code
  // blocks are one too many; object 500 is past the master lists, whose last index is 199.
  const Case cases[] = {
      {"more objects than the table", {CodeBlock(a), CodeBlock(b), ImageBlock(a), ImageBlock(b)}, -1,
       "More than 1 objects in room 1"},
      {"a code block short", {CodeBlock(a), ImageBlock(a), ImageBlock(b)}, 2, "Room 1 missing object code block(s)"},
      {"an image block short", {CodeBlock(a), CodeBlock(b), ImageBlock(a)}, 2, "Room 1 missing object image block(s)"},
      {"an image of no object", {CodeBlock(a), ImageBlock(stray)}, 1, "Room 1 object image 12 has no object code block"},
      {"an object number beyond the lists", {CodeBlock(huge), ImageBlock(huge)}, 1,
       "Room object 500 out of range (min 1, max 199)"},
  };
  for (const Case& c : cases) {
    RoomSpec spec = SmallRoom(1);
    spec.objects = c.blocks;
    spec.object_count = c.count;
    const bool table_of_two = std::string(c.name) == "more objects than the table";
    // Only the first case shrinks the room object table; the others get 50 entries, so a different
    // check fails for each.
    ObjectFixture f({TestRoom{spec}}, {}, {.room_objects = static_cast<uint16_t>(table_of_two ? 2 : 50)});
    EXPECT_EQ(FatalMessage([&] { f.Enter(1); }), c.message) << c.name;
  }
}

TEST(MasterLists, RangesAreChecked) {
  // Bit 4 is class 5, since classes count from 1.
  ObjectFixture f({TestRoom{SmallRoom(1), {TestObject{.number = 10, .classes = 1u << 4}}}});
  zorbo::Engine& e = f.engine();
  EXPECT_EQ(zorbo::getClass(e, 10, 0x85), 1) << "only the low 7 bits name the class";
  EXPECT_EQ(zorbo::getClass(e, 10, 0x05), 1);
  EXPECT_EQ(zorbo::getClass(e, 10, 6), 0);
  // A class value with bit 7 sets the class in its low bits and one without clears it: class 32
  // sets bit 31, and class 5 (bit 4, set from the start) is cleared, leaving 0x80000000.
  zorbo::ApplyClassValue(e, 10, 0x80 | 32);
  zorbo::ApplyClassValue(e, 10, 5);
  EXPECT_EQ(e.store.index.MasterObjectClassList[10], 0x80000000u);
  zorbo::ApplyClassValue(e, 10, 0);
  EXPECT_EQ(e.store.index.MasterObjectClassList[10], 0u) << "class value 0 clears every class";
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // States and owners run 0 to 15, classes 1 to 32 and objects 0 to 199; getClass with 0x80 asks
  // for class 0 once bit 7 is dropped.
  const Case cases[] = {
      {[&] { zorbo::putState(e, 10, 16); }, "state 16 out of range in putState (min 0, max 15)"},
      {[&] { zorbo::putOwner(e, 10, 16); }, "owner 16 out of range in putOwner (min 0, max 15)"},
      {[&] { zorbo::getClass(e, 10, 0x80); }, "class 0 out of range in getClass (min 1, max 32)"},
      {[&] { zorbo::putClass(e, 10, 33, true); }, "class 33 out of range in putClass (min 1, max 32)"},
      {[&] { zorbo::getState(e, 200); }, "object 200 out of range in getState (min 0, max 199)"},
      {[&] { zorbo::getRoom(e, -1); }, "object -1 out of range in getRoom (min 0, max 199)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.call), c.message);
}

// Objects over one another: 10 and 11 overlap (10 is listed first), 12 is untouchable, 13 is held
// by an actor, 14 has a triangular polygon inside a larger box.
std::vector<TestObject> CrowdedObjects() {
  // The table keeps this order, so 10 comes before 11 where they overlap; 1 << 2 is class 3 and 1
  // << 31 is class 32.
  return {TestObject{.number = 10, .x = 0, .y = 0, .width = 32, .height = 32},
          TestObject{.number = 11, .x = 16, .y = 16, .width = 32, .height = 32, .classes = 1u << 2},
          TestObject{.number = 12, .x = 80, .y = 0, .width = 16, .height = 16, .classes = 1u << 31},
          TestObject{.number = 13, .x = 120, .y = 0, .width = 16, .height = 16, .owner = 2},
          TestObject{.number = 14, .x = 160, .y = 0, .width = 64, .height = 64}};
}

TEST(ObjectAtPoint, FindsTheFirstEntryHitAndSkipsWhatCannotBeTouched) {
  RoomSpec spec{.number = 1, .width = 256, .height = 64};
  ObjectFixture f({TestRoom{spec, CrowdedObjects()}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // The triangle runs along the top from x 160 to 223 and down the left side to y 63, so (220, 60)
  // is in the box but outside it; the last argument 1 is the kind DeleteRoomPolygons removes in
  // the next test.
  zorbo::DefinePolygon(e.objects, 14, {{{160, 0}, {223, 0}, {160, 63}, {160, 0}}}, 1);
  struct Case {
    int32_t x, y, polygons_only;
    std::vector<int32_t> classes;
    int32_t expected;
  };
  const Case cases[] = {
      {20, 20, 0, {}, 10},                      // both overlap here: the earlier entry wins
      {40, 40, 0, {}, 11},                      // only the later one
      {31, 31, 0, {}, 10},                      // the last pixel of a box
      {32, 8, 0, {}, 0},                        // right of the first box, above the second
      {-3, 5, 0, {}, 0},                        // left of the room: not strip 0
      {5, -1, 0, {}, 0},                        // above the room
      {84, 4, 0, {}, 0},                        // untouchable (class 32)
      {124, 4, 0, {}, 0},                       // held by an actor
      {20, 20, 0, {0x80 | 3}, 11},              // object-of-class: only 11 has class 3
      {20, 20, 0, {3}, 10},                     // ... and asking for its absence
      {20, 20, 0, {0x80 | 3, 0x80 | 4}, 0},     // every class of the list must match
      {165, 5, 0, {}, 14},                      // inside the polygon
      {220, 60, 0, {}, 14},                     // outside the polygon, inside the box
      {220, 60, 1, {}, 0},                      // ... not when variable 76 asks for polygons only
      {165, 5, 1, {}, 14},
  };
  for (const Case& c : cases) {
    // With the polygons-only variable at 1, a point inside the box but outside the polygon no
    // longer hits, while one inside the polygon still does.
    f.G(zorbo::kPolygonsOnly) = c.polygons_only;
    EXPECT_EQ(zorbo::ObjectAtPoint(e, c.x, c.y, c.classes), c.expected) << c.x << "," << c.y;
  }
}

TEST(HitPolygons, CrossingTestOverConvexAndConcaveCorners) {
  zorbo::ObjectState state;
  zorbo::DefinePolygon(state, 1, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 0);
  // An arrow head pointing down: its notch between (0, 0), (10, 10) and (20, 0) is outside.
  zorbo::DefinePolygon(state, 2, {{{100, 0}, {110, 10}, {120, 0}, {110, 20}}}, 1);
  struct Case {
    int32_t x, y, expected;
  };
  // On the square the left, right and bottom edges count as inside but the top edge at y 0 does
  // not; (110, 5) lies in the notch above the middle vertex (110, 10).
  const Case cases[] = {
      {5, 5, 1},   {0, 5, 1},     {10, 5, 1},    {5, 10, 1},    {5, 0, 0},     {11, 5, 0},  // square and its edges
      {110, 15, 2}, {110, 5, 0},  {104, 6, 2},   {116, 6, 2},   {100, 1, 0},   {110, 20, 2},  // arrow head
  };
  for (const Case& c : cases) EXPECT_EQ(zorbo::PolygonAtPoint(state, c.x, c.y), c.expected) << c.x << "," << c.y;
  zorbo::DeleteRoomPolygons(state);
  EXPECT_EQ(zorbo::PolygonAtPoint(state, 110, 15), 0) << "the room's polygon went with the room";
  // Deletes the polygons numbered from 1 to 1.
  zorbo::DeletePolygons(state, 1, 1);
  EXPECT_EQ(zorbo::PolygonAtPoint(state, 5, 5), 0);
  // Repeating one number takes a new slot each time until kPolygonSlots are used; one more is
  // fatal.
  for (int32_t i = 0; i < zorbo::kPolygonSlots; ++i) zorbo::DefinePolygon(state, 3, {}, 0);
  EXPECT_EQ(FatalMessage([&] { zorbo::DefinePolygon(state, 3, {}, 0); }), "Out of polygon slots, max = 200");
}

TEST(ObjectPosition, HotspotOfTheStateAndTheActorsTheObjectsAsk) {
  // Hotspots are per state, added to the object's corner: state 1 uses {3, 4} and state 2 {−8,
  // 20}.
  TestObject door{.number = 10, .x = 40, .y = 16, .width = 16, .height = 16, .hotspots = {{3, 4}, {-8, 20}}, .direction = 6};
  ObjectFixture f({TestRoom{SmallRoom(1), {door}}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // Numbers up to the highest actor number are treated as actors, so PositionOf(3) below asks for
  // an actor.
  f.G(zorbo::kHighestActorNumber) = 5;
  struct Case {
    int32_t state, x, y;
  };
  // State 0 gets state 1's spot (40 + 3, 16 + 4); state 2 gives (40 − 8, 16 + 20) = (32, 36);
  // state 3 has no hotspot and falls back to the corner (40, 16).
  for (const Case& c : {Case{0, 43, 20}, Case{1, 43, 20}, Case{2, 32, 36}, Case{3, 40, 16}}) {
    zorbo::putState(e, 10, c.state);
    const auto position = zorbo::PositionOf(e, 10);
    ASSERT_TRUE(position);
    EXPECT_EQ((std::pair{position->x, position->y}), (std::pair{c.x, c.y})) << "state " << c.state;
    EXPECT_EQ(position->direction, 2) << "the low two bits of the direction byte";
  }
  EXPECT_EQ(e.objects.last_direction, 2);

  EXPECT_EQ(FatalMessage([&] { zorbo::PositionOf(e, 3); }),
            "Actor 3 cannot be asked: actors are not available in this version");
  e.objects.actors.facts = [](int32_t actor) {
    return actor == 1 ? zorbo::ActorFacts{140, 20, 1, 1, 128} : zorbo::ActorFacts{0, 0, 0, 2, 0};
  };
  zorbo::putState(e, 10, 3);
  using End = zorbo::DistanceEnd;
  // The expected values fit the larger of |dx| and |dy| times 255 over the mean of the ends'
  // scales, an object or point counting 255: actor x 140 to object x 40 gives 100 × 255 / ((128 +
  // 255) / 2 = 191) = 133.
  EXPECT_EQ(zorbo::Distance(e, End{1}, End{10}), 133) << "100 pixels from an actor at scale 128";
  EXPECT_EQ(zorbo::Distance(e, End{2}, End{10}), -1) << "an actor in another room has no position";
  // Two points, mean scale 255: max(3, 7) = 7.
  EXPECT_EQ(zorbo::Distance(e, End{std::nullopt, 0, 0}, End{std::nullopt, 3, -7}), 7);
  e.objects.actors.facts = [](int32_t) { return zorbo::ActorFacts{10, 0, 0, 1, 0}; };
  EXPECT_EQ(zorbo::Distance(e, End{1}, End{2}), 0);
  EXPECT_EQ(zorbo::Distance(e, End{1}, End{std::nullopt, 12, 0}), 4) << "scales 0 and 255 give the mean 127";
  e.objects.actors.facts = [](int32_t actor) { return zorbo::ActorFacts{actor == 1 ? 0 : 2, 0, 0, 1, 0}; };
  // Two pixels apart at a mean scale taken as 1: 2 × 255 = 510.
  EXPECT_EQ(zorbo::Distance(e, End{1}, End{2}), 510) << "a mean scale of 0 counts as 1";
}

TEST(ObjectCode, VerbScriptsRunFromTheRoomTable) {
  TestObject bell{.number = 10,
                  .verbs = ".verb 1 ring\n.verb 255 other\nring: push-byte 7\n write-var G100\n end-script\n"
                           "other: push-byte 9\n write-var G100\n end-script\n"};
  TestObject mute{.number = 11, .verbs = ".verb 2 hum\nhum: end-script\n"};
  // Script 20 starts object 10 with verb 1, script 21 with verb 4, which object 10 has no entry
  // for.
  ObjectFixture f({TestRoom{SmallRoom(1), {bell, mute}}},
                  {{20, "push-byte 10\n push-byte 1\n push-byte 0\n start-object 0\n end-script\n"},
                   {21, "push-byte 10\n push-byte 4\n push-byte 0\n start-object 0\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  f.Start(20);
  EXPECT_EQ(f.G(100), 7);
  f.Start(21);
  EXPECT_EQ(f.G(100), 9) << "the default entry answers any verb";
  // Object 11 has only verb 2 and no 255 entry, so verb 3 finds no code and the offset is 0.
  EXPECT_EQ(zorbo::VerbScriptOffset(e, 11, 3), 0) << "no entry for the verb";
  EXPECT_GT(zorbo::VerbScriptOffset(e, 11, 2), 0);
  EXPECT_EQ(zorbo::FindObjectCode(e, 10, 1).kind, zorbo::kKindRoom);
  // Object 12 is in no room of this game.
  EXPECT_EQ(zorbo::FindObjectCode(e, 12, 1).kind, -1) << "an object that is nowhere";
}

}  // namespace
