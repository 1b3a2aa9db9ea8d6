// The interpreter loop over the dispatch table, and the random generator all instructions share.
#pragma once

#include <cstdint>

#include "zorbo/script/script_state.h"

namespace zorbo {

struct Engine;

// Runs instructions of the current slot until no slot is current.
void RunCurrentSlot(Engine& engine);

// The generator: state = state * 214013 + 2531011, result bits 16 to 30.
inline int32_t NextRandom(ScriptState& script) {
  script.random_state = script.random_state * 214013u + 2531011u;
  return static_cast<int32_t>((script.random_state >> 16) & 0x7FFF);
}
inline void SeedRandom(ScriptState& script, uint32_t seed) { script.random_state = seed; }

}  // namespace zorbo
