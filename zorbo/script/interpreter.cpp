// The interpreter loop: fetch an opcode, mark the slot as having run, dispatch through the table.
#include "zorbo/script/interpreter.h"

#include <iterator>

#include "zorbo/engine.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

using Handler = void (*)(Engine&);

#define ZORBO_DISPATCH_ROW(value, handler, mnemonic, operands, subs) &op::handler,
constexpr Handler kDispatch[] = {ZORBO_OPCODES(ZORBO_DISPATCH_ROW)};
#undef ZORBO_DISPATCH_ROW
static_assert(std::size(kDispatch) == 256, "one handler per opcode value");

[[noreturn]] void BudgetExhausted(const Engine& engine) {
  ReportError("Instruction budget of %llu exhausted", static_cast<unsigned long long>(engine.script.instruction_limit));
}

}  // namespace

void IllegalOpcode(Engine& engine) { ReportError("Tarsk Opcode %d illegal", engine.script.regs.opcode); }

namespace op {
void Illegal(Engine& engine) { IllegalOpcode(engine); }
}  // namespace op

void RunCurrentSlot(Engine& engine) {
  ScriptState& script = engine.script;
  ScriptRegisters& regs = script.regs;
  while (regs.current_slot != kNoSlot) {
    regs.instruction_start = regs.pc;
    const uint8_t opcode = FetchByte(engine);
    regs.opcode = opcode;
    script.slots[regs.current_slot].ran_this_frame = 1;
    if (++script.instructions_run == script.instruction_limit) [[unlikely]] BudgetExhausted(engine);
    kDispatch[opcode](engine);
  }
}

}  // namespace zorbo
