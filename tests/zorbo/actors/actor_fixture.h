// Games with rooms, scripts, costumes and charsets for the actor tests: the store is brought up and
// the script engine, the virtual screens, the camera, the actors, the objects, the room state and
// the messages are reset as a restart does. Frames run the room pass's actor steps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/zorbo/display/room_blocks.h"
#include "tests/zorbo/store/store_fixture.h"
#include "tools/costume_writer.h"
#include "tools/game_writer.h"
#include "zorbo/actors/actor_state.h"

namespace actor_test {

struct ActorGame {
  std::vector<room_test::RoomSpec> rooms = {room_test::RoomSpec{}};
  std::map<int32_t, std::string> scripts;       // global scripts as assembly text
  std::map<int32_t, rktool::Bytes> costumes;    // AKOS blocks by number
  std::vector<rktool::ObjectSource> objects;    // master list entries of the rooms' objects
  std::map<int32_t, rktool::Bytes> charsets;    // CHAR blocks by number
};

class ActorFixture {
 public:
  explicit ActorFixture(const ActorGame& game, uint32_t heap_bytes = 1024 * 1024);

  zorbo::Engine& engine() { return store_.engine(); }
  store_test::RecordingPlatform& platform() { return store_.platform(); }
  int32_t& G(int32_t n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  zorbo::Actor& A(int32_t n) { return engine().actors.actors.at(static_cast<size_t>(n)); }
  // Runs a global script to its end (or first yield).
  void Start(int32_t number);
  // The room pass from the actors' point of view: background redraw when asked, the restore
  // passes, then the actors drawn and animated.
  void Frame();

 private:
  store_test::StoreFixture store_;
};

// A costume whose cue for animation a in direction d runs sequence (start, command) on layer 0;
// the sequences are given as bytes. Cels are one pixel each unless given.
rktool::CostumeSource ProgramCostume(const rktool::Bytes& sequences,
                                     const std::map<int32_t, rktool::CueLayer>& cues_layer0,
                                     std::vector<rktool::CostumeCel> cels = {});

}  // namespace actor_test
