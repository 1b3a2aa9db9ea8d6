// A game whose global scripts are assembled from source text, with the store brought up and the
// script engine reset as a restart does; frames run the scripts as the engine frame does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/store/store_fixture.h"

namespace script_test {

struct GameScripts {
  GameScripts(std::map<int, std::string> scripts_in = {}) : scripts(std::move(scripts_in)) {}  // NOLINT: implicit
  std::map<int, std::string> scripts;  // global script number -> assembly source
  std::vector<rktool::ArrayEntry> arrays;
  uint16_t variables = 200;
  uint16_t bit_variables = 64;
  uint16_t array_count = 20;
};

class ScriptFixture {
 public:
  explicit ScriptFixture(const GameScripts& game, const std::string& settings_text = "");

  zorbo::Engine& engine() { return store_.engine(); }
  store_test::RecordingPlatform& platform() { return store_.platform(); }
  int32_t& G(int n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  // Starts a global script as the engine does, with up to 16 arguments.
  void Start(int32_t number, std::vector<int32_t> arguments = {});
  // One frame's script work: delays counted down by jiffies, then every script, input, sentence.
  void Frame(int32_t jiffies = 1);
  const zorbo::ScriptSlot* SlotOf(int32_t number);

 private:
  store_test::StoreFixture store_;
};

}  // namespace script_test
