// The core of the script machine: the code base, variables, the evaluation and string stacks.
#include "zorbo/script/machine.h"

#include <algorithm>

#include "zorbo/script/arrays.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// The top bits of a reference word choose its kind. 0x8000 marks a bit variable and 0x4000 a
// local. Without either, a word with any 0x3000 bit set names nothing.
constexpr uint16_t kBitVariableFlag = 0x8000;
constexpr uint16_t kLocalVariableFlag = 0x4000;
constexpr uint16_t kUnnamedBits = 0x3000;

// Gives 0 when no current-room hook is installed. The same rule holds for HookNumber below.
int32_t CurrentRoom(Engine& engine) {
  return engine.store.hooks.current_room ? engine.store.hooks.current_room() : 0;
}

int32_t HookNumber(const std::function<int32_t(int32_t)>& hook, int32_t object) {
  return hook ? hook(object) : 0;
}

// The resource type and number that hold the code of a slot.
void CodeGlobOf(Engine& engine, uint8_t slot_index, int32_t& type, int32_t& number) {
  // Room and room-local slots both take their code from the current room, not from slot.number. An
  // unknown kind is fatal.
  const ScriptSlot& slot = engine.script.slots[slot_index];
  switch (slot.kind) {
    case kKindInventory:
      type = kTypeInventory;
      number = HookNumber(engine.script.hooks.inventory_slot, slot.number);
      return;
    case kKindRoom:
    case kKindRoomLocal:
      type = kTypeRoom;
      number = CurrentRoom(engine);
      return;
    case kKindGlobal:
      type = kTypeScript;
      number = slot.number;
      return;
    case kKindFlobject:
      type = kTypeFlobject;
      number = HookNumber(engine.script.hooks.flobject_number, slot.number);
      return;
    default:
      ReportError("Bad type %d while getting base address (s=%d,n=%d)", slot.kind, slot_index, slot.number);
  }
}

// The bytes of the code glob: its block length, never more than its heap block holds.
uint32_t CodeLimit(Engine& engine, const uint8_t* glob, int32_t type, int32_t number) {
  // For a glob of at least 8 bytes, bytes 4 to 7 hold a big-endian length. For example, 00 00 01
  // 2C gives 300; if the heap block holds 256 bytes, the limit becomes 256.
  const int64_t heap_size = GetGlobHeapSize(engine, type, number);
  int64_t limit = heap_size;
  if (heap_size >= 8) {
    const int64_t length = (int64_t{glob[4]} << 24) | (int64_t{glob[5]} << 16) | (int64_t{glob[6]} << 8) | glob[7];
    limit = std::min(length, heap_size);
  }
  // A negative limit can only come from a negative heap size. It falls back to the redirect
  // entry's size, or to 0 when there is none.
  if (limit < 0) {
    const RedirectEntry* redirect = FindRedirect(engine.store, type, number);
    limit = redirect != nullptr ? redirect->size : 0;
  }
  return static_cast<uint32_t>(limit);
}

void SetCodeBase(Engine& engine, const uint8_t* glob) {
  ScriptRegisters& regs = engine.script.regs;
  // A null glob is fatal, so regs.base is never null after this call returns.
  if (glob == nullptr) {
    ReportError("Code of script %d is not in memory", engine.script.slots[regs.current_slot].number);
  }
  regs.base = glob;
  regs.limit = CodeLimit(engine, glob, regs.base_type, regs.base_number);
}

}  // namespace

void LoadCodeBase(Engine& engine, uint8_t slot) {
  ScriptRegisters& regs = engine.script.regs;
  int32_t type = 0;
  int32_t number = 0;
  CodeGlobOf(engine, slot, type, number);
  const uint8_t* glob = GetGlobAddr(engine, type, number);
  regs.base_type = type;
  regs.base_number = number;
  // The address of the resource table's cell is kept so that EnsureCodeBase can spot a moved or
  // freed glob with one pointer comparison.
  regs.base_cell = &engine.store.types[type].AddrTable[number];
  SetCodeBase(engine, glob);
  // The saved PC is an offset into the glob, so it stays good across a reload.
  regs.pc = static_cast<uint32_t>(engine.script.slots[slot].PC);
}

void ReloadCodeBase(Engine& engine) {
  ScriptRegisters& regs = engine.script.regs;
  // The cell is read first, and the glob is loaded again through GetGlobAddr only when the cell is
  // empty.
  const uint8_t* glob = *regs.base_cell;
  if (glob == nullptr) glob = GetGlobAddr(engine, regs.base_type, regs.base_number);
  SetCodeBase(engine, glob);
}

void CodeOverrun(Engine& engine, uint32_t wanted) {
  const ScriptRegisters& regs = engine.script.regs;
  // With no valid current slot, the overrun is still reported, naming script 0.
  const int32_t number = regs.current_slot < kSlotCount ? engine.script.slots[regs.current_slot].number : 0;
  ReportError("Script %d reads %u bytes at %u beyond its code (%u bytes)", number, wanted, regs.pc, regs.limit);
}

int32_t ReadVariable(Engine& engine, uint16_t word) {
  ScriptState& script = engine.script;
  if ((word & kBitVariableFlag) != 0) {
    // Reads take the same byte field as writes, so a bit reads back what was written to it.
    const int32_t byte = (word >> 3) & 0x0FFF;
    // For example, word 0x8013 selects byte 2, bit 3. The error reports bit numbers, byte * 8
    // against 0 to bytes * 8 - 1.
    const int32_t bytes = static_cast<int32_t>(script.BitVariables.size());
    if (byte >= bytes) FailRange("Bit variable %d out of range(r)", byte * 8, 0, bytes * 8 - 1);
    return (script.BitVariables[static_cast<size_t>(byte)] >> (word & 7)) & 1;
  }
  if ((word & kLocalVariableFlag) != 0) {
    const int32_t n = word & 0x0FFF;
    CheckRange("Local variable %d out of range(w)", n, 0, kLocalCount - 1);
    // Locals belong to a slot, so a current slot is required. The range check runs first.
    if (script.regs.current_slot >= kSlotCount) ReportError("Local variable %d used outside a script", n);
    return script.locals[script.regs.current_slot][static_cast<size_t>(n)];
  }
  // A word naming nothing reads as 0.
  if ((word & kUnnamedBits) != 0) return 0;
  // Plain words run from 0 to 0x0FFF. A word beyond the table's size is fatal.
  const int32_t count = static_cast<int32_t>(script.TarskVariables.size());
  if (word >= count) FailRange("Variable %d out of range(w)", word, 0, count - 1);
  return script.TarskVariables[word];
}

void WriteVariable(Engine& engine, uint16_t word, int32_t value) {
  ScriptState& script = engine.script;
  if ((word & kBitVariableFlag) != 0) {
    const int32_t byte = (word >> 3) & 0x0FFF;
    const int32_t bytes = static_cast<int32_t>(script.BitVariables.size());
    CheckRange("Bit variable %d out of range(w)", byte, 0, bytes - 1);
    uint8_t& cell = script.BitVariables[static_cast<size_t>(byte)];
    const auto mask = static_cast<uint8_t>(1u << (word & 7));
    // Any nonzero value sets the bit, and 0 clears it.
    cell = static_cast<uint8_t>(value != 0 ? (cell | mask) : (cell & ~mask));
    return;
  }
  if ((word & kLocalVariableFlag) != 0) {
    const int32_t n = word & 0x0FFF;
    CheckRange("Local variable %d out of range(w)", n, 0, kLocalCount - 1);
    if (script.regs.current_slot >= kSlotCount) ReportError("Local variable %d used outside a script", n);
    script.locals[script.regs.current_slot][static_cast<size_t>(n)] = value;
    return;
  }
  if ((word & kUnnamedBits) != 0) return;
  const int32_t count = static_cast<int32_t>(script.TarskVariables.size());
  if (word >= count) FailRange("Variable %d out of range(w)", word, 0, count - 1);
  script.TarskVariables[word] = value;
}

void StackOverflow() { ReportError("Stack overflow: more than %d values", kEvalStackSize); }
void StackUnderflow() { ReportError("Stack underflow: pop of an empty stack"); }

int32_t Peek(Engine& engine) {
  const ScriptState& script = engine.script;
  // The top value is returned but not removed.
  if (script.stack_top <= 0) StackUnderflow();
  return script.stack[static_cast<size_t>(script.stack_top - 1)];
}

int32_t PopList(Engine& engine, std::span<int32_t> buffer) {
  // Entries beyond the count stay 0.
  std::fill(buffer.begin(), buffer.end(), 0);
  const int32_t count = Pop(engine);
  // A negative count passes this check, pops nothing and gives 0. For example, a stack of 7 8 9 3
  // gives {7, 8, 9} and returns 3.
  if (count > static_cast<int32_t>(buffer.size())) ReportError("Too many items in stack list");
  for (int32_t i = count - 1; i >= 0; --i) buffer[static_cast<size_t>(i)] = Pop(engine);
  return std::max(count, 0);
}

void CheckStackEmpty(Engine& engine) {
  // Intended for points where every instruction should have consumed what it pushed.
  if (engine.script.stack_top != 0) ReportError("Internal stack not zero");
}

void ResetStringStack(ScriptState& script) {
  // Byte 0 stays 0 as a sentinel, so every string, the first included, follows a 0. A top of 1
  // means the stack is empty.
  script.string_stack[0] = 0;
  script.string_top = 1;
}

void PushInlineString(Engine& engine) {
  ScriptState& script = engine.script;
  for (;;) {
    const uint8_t byte = FetchByte(engine);
    // Checked before each byte is stored. The terminating 0 is pushed too, and it ends the loop.
    if (script.string_top + 1 >= kStringStackSize) ReportError("String stack overflow");
    script.string_stack[static_cast<size_t>(script.string_top++)] = byte;
    if (byte == 0) return;
  }
}

std::string PopString(Engine& engine, size_t size) {
  ScriptState& script = engine.script;
  // Any value other than -1 is an array number. It is stored in the work-array variable so that
  // ReadStringArray can read it.
  const int32_t array = Pop(engine);
  std::string text;
  if (array != -1) {
    script.TarskVariables[kWorkArray] = array;
    return ReadStringArray(engine, kWorkArray, size > 0 ? size - 1 : 0);
  }
  if (script.string_top <= 1) ReportError("String stack underflow");
  // The top string ends just below the top; find where it starts (after the previous 0).
  int32_t end = script.string_top - 1;
  int32_t start = end;
  while (start > 1 && script.string_stack[static_cast<size_t>(start - 1)] != 0) --start;
  // A length equal to size fails, so size 201 allows 200 characters. For example, stack 0 h i 0
  // with top 4 gives end 3, start 1, the text "hi", and a new top of 1.
  if (static_cast<size_t>(end - start) >= size) ReportError("String too long to pop");
  text.assign(reinterpret_cast<const char*>(script.string_stack.data()) + start, static_cast<size_t>(end - start));
  script.string_top = std::max(start, 1);
  return text;
}

}  // namespace zorbo
