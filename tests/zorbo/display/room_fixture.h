// Games made of rooms for the tests of room loading, the camera and the room instructions: the
// store is brought up, and the script engine, the virtual screens, the camera and the room state
// are reset as a restart does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/zorbo/store/store_fixture.h"
#include "tests/zorbo/display/room_blocks.h"

namespace room_test {

class RoomFixture {
 public:
  explicit RoomFixture(const std::vector<RoomSpec>& rooms, const std::map<int32_t, std::string>& scripts = {},
                       uint32_t heap_bytes = 1024 * 1024);

  zorbo::Engine& engine() { return store_.engine(); }
  int32_t& G(int32_t n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  // Starts a global script with no arguments, as a frame's script would.
  void Start(int32_t number);

 private:
  store_test::StoreFixture store_;
};

}  // namespace room_test
