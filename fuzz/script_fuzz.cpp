// Fuzzes the interpreter: the input is the byte code of global script 1, run at the boot and for
// a few frames under an instruction budget. Every outcome must be a result or a fatal error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/engine_fixture.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

constexpr uint64_t kInstructionBudget = 20000;
constexpr int kFrames = 3;

// Variables, bit variables and arrays as a small game has them; scripts 1 to 9.
void SetUpScripts(zorbo::Engine& engine) {
  engine.script.TarskVariables.assign(100, 0);
  engine.script.BitVariables.assign(8, 0);
  zorbo::ResetScriptEngine(engine);
  zorbo::SeedRandom(engine.script, 1);
  engine.script.instruction_limit = kInstructionBudget;
}

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "script_fuzz",
                                      .maxima = fuzz::Maxima{100, 0, 64, 10, 8, 0, 10, 2, 10, 2, 10, 2, 2, 2, 2, 2},
                                      .prepare = SetUpScripts});
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  zorbo::Engine& engine = Fixture().Reset();
  try {
    // Script 1 is the input; script 2 the same code, so that starts of other scripts find code.
    for (int32_t number = 1; number <= 2; ++number) {
      uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeScript, number, static_cast<int64_t>(size) + 8);
      std::memcpy(glob, "SCRP", 4);
      const auto length = static_cast<uint32_t>(size + 8);
      const uint8_t header[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
      std::memcpy(glob + 4, header, 4);
      if (size != 0) std::memcpy(glob + 8, data, size);
    }
    std::array<int32_t, zorbo::kArgumentCount> arguments{};
    arguments[0] = 7;
    zorbo::StartScript(engine, 1, false, false, arguments);
    for (int frame = 0; frame < kFrames; ++frame) {
      zorbo::CountDownDelays(engine, 5);
      zorbo::RunFrameScripts(engine);
    }
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
