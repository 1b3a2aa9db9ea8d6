// The instruction handlers, one per row of the opcode table. Each reads its operands through the
// fetch and stack operations and gives up control by making no slot current.
#pragma once

#include <cstdint>

#include "zorbo/script/opcode_table.h"

namespace zorbo {

struct Engine;

namespace op {

#define ZORBO_DECLARE_HANDLER(value, handler, mnemonic, operands, subs) void handler(Engine& engine);
ZORBO_OPCODES(ZORBO_DECLARE_HANDLER)
#undef ZORBO_DECLARE_HANDLER

}  // namespace op

// Raises "Tarsk Opcode %d illegal" for the instruction being executed.
[[noreturn]] void IllegalOpcode(Engine& engine);

}  // namespace zorbo
