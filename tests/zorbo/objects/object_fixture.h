// Games whose rooms hold objects, for the tests of the object tables, inventory, flobjects, object
// images and verbs: the store is brought up and the script engine, screens, camera, room and
// object tables are reset as a restart does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/zorbo/display/room_blocks.h"
#include "tests/zorbo/store/store_fixture.h"
#include "tools/charset_writer.h"
#include "tools/object_writer.h"

namespace object_test {

// One object of a room: its blocks and its master list entries.
struct TestObject {
  int32_t number = 0;
  int32_t x = 0;  // box in room pixels
  int32_t y = 0;
  int32_t width = 8;
  int32_t height = 8;
  std::string name{};
  std::string verbs{};  // assembly after ".verbs"; empty: an empty verb table
  std::map<int32_t, rktool::IndexedPicture> pictures{};  // state -> picture; none: an empty image
  std::vector<std::pair<int16_t, int16_t>> hotspots{};
  uint8_t direction = 0;
  uint8_t state = 1;
  uint32_t classes = 0;
  uint8_t owner = 15;
};

struct TestRoom {
  room_test::RoomSpec spec;
  std::vector<TestObject> objects{};
};

// A picture of the size filled with one colour.
rktool::IndexedPicture Filled(int32_t width, int32_t height, uint8_t colour);

rktool::Bytes CodeBlock(const TestObject& object);
rktool::Bytes ImageBlock(const TestObject& object, std::optional<uint8_t> transparent = std::nullopt);

struct ObjectGameOptions {
  uint32_t heap_bytes = 1024 * 1024;
  uint16_t objects = 200;       // global objects
  uint16_t room_objects = 50;   // the room object table
  uint16_t inventory = 10;
  uint16_t flobjects = 10;
  uint16_t verbs = 20;
  std::map<int32_t, rktool::CharsetSource> charsets{};  // stored in the first room
};

class ObjectFixture {
 public:
  explicit ObjectFixture(const std::vector<TestRoom>& rooms, const std::map<int32_t, std::string>& scripts = {},
                         const ObjectGameOptions& options = {});

  zorbo::Engine& engine() { return store_.engine(); }
  int32_t& G(int32_t n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  void Enter(int32_t room);
  // Runs a global script now, as a frame's script would.
  void Start(int32_t number);
  // The object numbers of room object table entries 1 to n.
  std::vector<int32_t> Entries();

 private:
  store_test::StoreFixture store_;
};

}  // namespace object_test
