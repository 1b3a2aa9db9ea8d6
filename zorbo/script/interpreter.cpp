// The interpreter loop. The simple instructions (zorbo/script/simple_instructions.h) run inline,
// threaded from one to the next, over the pointer, the stack top and the code base held in locals:
// in memory they would be read and written again at every fetch and push, since stores to
// variables and the stack may alias them. Every other instruction is a call through the dispatch
// table with the registers written back to the engine first and read again after, when the code
// glob, the current slot or the stack may have changed.
#include "zorbo/script/interpreter.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "zorbo/engine.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/simple_instructions.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

using Handler = void (*)(Engine&);

#define ZORBO_DISPATCH_ROW(value, handler, mnemonic, operands, subs) &op::handler,
constexpr Handler kDispatch[] = {ZORBO_OPCODES(ZORBO_DISPATCH_ROW)};
#undef ZORBO_DISPATCH_ROW
static_assert(std::size(kDispatch) == 256, "one handler per opcode value");

// How the loop runs each opcode: through the table, or as one of the simple instructions.
enum LoopCase : uint8_t {
  kCallHandler,
#define ZORBO_LOOP_CASE(name) kCase##name,
  ZORBO_SIMPLE_INSTRUCTIONS(ZORBO_LOOP_CASE)
#undef ZORBO_LOOP_CASE
};

// Matched by the handler's name: not every compiler takes a comparison of two functions'
// addresses as a constant.
constexpr uint8_t CaseOf(std::string_view handler) {
#define ZORBO_CASE_OF(name) \
  if (handler == #name) return kCase##name;
  ZORBO_SIMPLE_INSTRUCTIONS(ZORBO_CASE_OF)
#undef ZORBO_CASE_OF
  return kCallHandler;
}

#define ZORBO_CASE_ROW(value, handler, mnemonic, operands, subs) CaseOf(#handler),
constexpr std::array<uint8_t, 256> kCases = {ZORBO_OPCODES(ZORBO_CASE_ROW)};
#undef ZORBO_CASE_ROW

[[noreturn]] void BudgetExhausted(const Engine& engine) {
  ReportError("Instruction budget of %llu exhausted", static_cast<unsigned long long>(engine.script.instruction_limit));
}

constexpr uint16_t kPlainVariableMask = 0xF000;
constexpr uint16_t kLocalVariableMask = 0xC000;
constexpr uint16_t kLocalVariableBits = 0x4000;
constexpr uint16_t kVariableNumber = 0x0FFF;

// The operand source of the simple instructions inside the loop. Its members stay in machine
// registers as long as the object's address is never taken: error paths write the registers
// back and raise the error through the engine alone.
class LoopRegisters {
 public:
  explicit LoopRegisters(Engine& engine) : engine_(engine) { Load(); }

  // The registers as the engine holds them, the code base found again if its glob moved.
  void Load() {
    ScriptState& script = engine_.script;
    EnsureCodeBase(engine_);
    base_ = script.regs.base;
    limit_ = script.regs.limit;
    pc_ = script.regs.pc;
    top_ = script.stack_top;
    variables_ = script.TarskVariables.data();
    variable_count_ = script.TarskVariables.size();
    locals_ = script.locals[script.regs.current_slot].data();
  }

  // The registers written back, before a handler of the table runs or an error is raised.
  void Store() const {
    engine_.script.regs.pc = pc_;
    engine_.script.stack_top = top_;
  }

  uint32_t pc() const { return pc_; }

  uint8_t FetchByte() {
    Need(1);
    return base_[pc_++];
  }

  uint16_t FetchUInt16() {
    Need(2);
    const uint8_t* p = base_ + pc_;
    pc_ += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }

  int16_t FetchInt16() { return static_cast<int16_t>(FetchUInt16()); }

  int32_t FetchInt32() {
    Need(4);
    const uint8_t* p = base_ + pc_;
    pc_ += 4;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
  }

  // A backward jump counts against the instruction budget: a loop cannot run on without it.
  void JumpBy(int32_t offset) {
    if (offset < 0) {
      ScriptState& script = engine_.script;
      if (++script.instructions_run == script.instruction_limit) [[unlikely]] {
        Store();
        BudgetExhausted(engine_);
      }
    }
    pc_ = static_cast<uint32_t>(static_cast<int64_t>(pc_) + offset);
  }

  void Push(int32_t value) {
    if (top_ >= kEvalStackSize) [[unlikely]] {
      Store();
      StackOverflow();
    }
    engine_.script.stack[static_cast<size_t>(top_++)] = value;
  }

  int32_t Pop() {
    if (top_ <= 0) [[unlikely]] {
      Store();
      StackUnderflow();
    }
    return engine_.script.stack[static_cast<size_t>(--top_)];
  }

  int32_t Peek() {
    if (top_ <= 0) [[unlikely]] {
      Store();
      StackUnderflow();
    }
    return engine_.script.stack[static_cast<size_t>(top_ - 1)];
  }

  // Global and local variables directly; bit variables and every error through the engine.
  int32_t ReadVariable(uint16_t word) {
    if ((word & kPlainVariableMask) == 0 && word < variable_count_) return variables_[word];
    if ((word & kLocalVariableMask) == kLocalVariableBits && (word & kVariableNumber) < kLocalCount) {
      return locals_[word & kVariableNumber];
    }
    Store();
    return zorbo::ReadVariable(engine_, word);
  }

  void WriteVariable(uint16_t word, int32_t value) {
    if ((word & kPlainVariableMask) == 0 && word < variable_count_) {
      variables_[word] = value;
    } else if ((word & kLocalVariableMask) == kLocalVariableBits && (word & kVariableNumber) < kLocalCount) {
      locals_[word & kVariableNumber] = value;
    } else {
      Store();
      zorbo::WriteVariable(engine_, word, value);
    }
  }

 private:
  void Need(uint32_t bytes) {
    if (uint64_t{pc_} + bytes > limit_) [[unlikely]] {
      Store();
      CodeOverrun(engine_, bytes);
    }
  }

  Engine& engine_;
  const uint8_t* base_ = nullptr;
  uint32_t limit_ = 0;
  uint32_t pc_ = 0;
  int32_t top_ = 0;
  int32_t* variables_ = nullptr;
  size_t variable_count_ = 0;
  int32_t* locals_ = nullptr;
};

}  // namespace

void IllegalOpcode(Engine& engine) { ReportError("Tarsk Opcode %d illegal", engine.script.regs.opcode); }

namespace op {
void Illegal(Engine& engine) { IllegalOpcode(engine); }
}  // namespace op

// Threaded: each instruction ends with its own jump to the next, which predicts better than one
// shared jump. Taking the address of a label is an extension that GCC and Clang both offer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
void RunCurrentSlot(Engine& engine) {
  ScriptState& script = engine.script;
  ScriptRegisters& regs = script.regs;
  if (regs.current_slot == kNoSlot) return;
  script.slots[regs.current_slot].ran_this_frame = 1;
  LoopRegisters m(engine);
  static const void* const kLabels[] = {
      &&call_handler,
#define ZORBO_LOOP_LABEL(name) &&run_##name,
      ZORBO_SIMPLE_INSTRUCTIONS(ZORBO_LOOP_LABEL)
#undef ZORBO_LOOP_LABEL
  };
  uint32_t start = 0;
  uint8_t opcode = 0;
#define ZORBO_NEXT()           \
  start = m.pc();              \
  opcode = m.FetchByte();      \
  goto* kLabels[kCases[opcode]]

  ZORBO_NEXT();

call_handler:
  regs.instruction_start = start;
  regs.opcode = opcode;
  m.Store();
  if (++script.instructions_run == script.instruction_limit) [[unlikely]] BudgetExhausted(engine);
  kDispatch[opcode](engine);
  if (regs.current_slot == kNoSlot) return;
  script.slots[regs.current_slot].ran_this_frame = 1;
  m.Load();
  ZORBO_NEXT();

#define ZORBO_LOOP_BODY(name) \
  run_##name:                 \
  simple::name(m);            \
  ZORBO_NEXT();
  ZORBO_SIMPLE_INSTRUCTIONS(ZORBO_LOOP_BODY)
#undef ZORBO_LOOP_BODY
#undef ZORBO_NEXT
}
#pragma GCC diagnostic pop

}  // namespace zorbo
