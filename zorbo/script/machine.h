// The core of the script machine: fetching operands from the current code glob, variables named
// by reference words, the evaluation stack and the string stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "zorbo/engine.h"

namespace zorbo {

// ---- Code base and fetching ----
// Makes the slot's code glob the code base (loading it when needed) and its PC the pointer.
void LoadCodeBase(Engine& engine, uint8_t slot);
// The code glob moved or went away: find it again. The pointer is an offset, so it stays valid.
void ReloadCodeBase(Engine& engine);
[[noreturn]] void CodeOverrun(Engine& engine, uint32_t wanted);

// Every fetch checks the resource cell (one comparison) and the glob's end: hostile byte code
// never reads outside its glob.
inline void EnsureCodeBase(Engine& engine) {
  ScriptRegisters& regs = engine.script.regs;
  if (*regs.base_cell != regs.base) [[unlikely]] ReloadCodeBase(engine);
}

inline uint8_t FetchByte(Engine& engine) {
  EnsureCodeBase(engine);
  ScriptRegisters& regs = engine.script.regs;
  if (regs.pc >= regs.limit) [[unlikely]] CodeOverrun(engine, 1);
  return regs.base[regs.pc++];
}

inline uint16_t FetchUInt16(Engine& engine) {
  EnsureCodeBase(engine);
  ScriptRegisters& regs = engine.script.regs;
  if (regs.limit - regs.pc < 2 || regs.pc > regs.limit) [[unlikely]] CodeOverrun(engine, 2);
  const uint8_t* p = regs.base + regs.pc;
  regs.pc += 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int16_t FetchInt16(Engine& engine) { return static_cast<int16_t>(FetchUInt16(engine)); }

inline int32_t FetchInt32(Engine& engine) {
  EnsureCodeBase(engine);
  ScriptRegisters& regs = engine.script.regs;
  if (regs.limit - regs.pc < 4 || regs.pc > regs.limit) [[unlikely]] CodeOverrun(engine, 4);
  const uint8_t* p = regs.base + regs.pc;
  regs.pc += 4;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Adds a signed jump offset to the pointer; a target outside the glob is found at the next fetch.
inline void JumpBy(Engine& engine, int32_t offset) {
  ScriptRegisters& regs = engine.script.regs;
  regs.pc = static_cast<uint32_t>(static_cast<int64_t>(regs.pc) + offset);
}

// ---- Variables ----
int32_t ReadVariable(Engine& engine, uint16_t word);
void WriteVariable(Engine& engine, uint16_t word, int32_t value);

// ---- Evaluation stack (50 entries, both ends checked) ----
[[noreturn]] void StackOverflow();
[[noreturn]] void StackUnderflow();

inline void Push(Engine& engine, int32_t value) {
  ScriptState& script = engine.script;
  if (script.stack_top >= kEvalStackSize) [[unlikely]] StackOverflow();
  script.stack[script.stack_top++] = value;
}

inline int32_t Pop(Engine& engine) {
  ScriptState& script = engine.script;
  if (script.stack_top <= 0) [[unlikely]] StackUnderflow();
  return script.stack[--script.stack_top];
}

int32_t Peek(Engine& engine);
// Clears the buffer, pops a count (more than the buffer holds is fatal) and then the values, so
// that the value pushed first ends at index 0. Returns the count.
int32_t PopList(Engine& engine, std::span<int32_t> buffer);
void CheckStackEmpty(Engine& engine);

// ---- String stack (4096 bytes; byte 0 is always 0) ----
void PushInlineString(Engine& engine);
// An array number, or -1 for the top string of the string stack; at most size - 1 characters.
std::string PopString(Engine& engine, size_t size);
void ResetStringStack(ScriptState& script);

}  // namespace zorbo
