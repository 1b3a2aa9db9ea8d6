// Instructions of the machine itself: constants, variables, stack and arithmetic, comparisons and
// lists, jumps, script control, delays and waits, cutscenes, sentences, random numbers, the clock.
//
// Arithmetic is 32-bit two's complement and wraps, done in unsigned types. Division by zero is the
// fatal error "Divide by zero"; the one overflowing division, the most negative number divided by
// -1, gives the most negative number (the wrapped quotient), as does abs of it.
#include <array>
#include <ctime>
#include <limits>

#include "zorbo/actors/actors.h"
#include "zorbo/engine.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/script/simple_instructions.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/input.h"
#include "zorbo/shell/problems.h"

namespace zorbo {
namespace {

// The only quotient that overflows is kIntMin / -1, and Div returns kIntMin for it.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

using simple::U;
using simple::Wrap;

// The operand source of the simple instructions run as handlers of the table.
class EngineOperands {
 public:
  // Forwards each operand access to the engine's own registers and stack; one is built for each
  // handler call and holds only a reference to the engine.
  explicit EngineOperands(Engine& engine) : engine_(engine) {}
  uint8_t FetchByte() { return zorbo::FetchByte(engine_); }
  uint16_t FetchUInt16() { return zorbo::FetchUInt16(engine_); }
  int16_t FetchInt16() { return zorbo::FetchInt16(engine_); }
  int32_t FetchInt32() { return zorbo::FetchInt32(engine_); }
  void Push(int32_t value) { zorbo::Push(engine_, value); }
  int32_t Pop() { return zorbo::Pop(engine_); }
  int32_t Peek() { return zorbo::Peek(engine_); }
  int32_t ReadVariable(uint16_t word) { return zorbo::ReadVariable(engine_, word); }
  void WriteVariable(uint16_t word, int32_t value) { zorbo::WriteVariable(engine_, word, value); }
  void JumpBy(int32_t offset) { zorbo::JumpBy(engine_, offset); }

 private:
  Engine& engine_;
};

// The right operand is popped first because it was pushed last, so pushing 7 and then 2 makes Div
// compute 7 / 2 = 3.
template <typename F>
void Binary(Engine& engine, F f) {
  const int32_t b = Pop(engine);
  const int32_t a = Pop(engine);
  Push(engine, f(a, b));
}

// Indexes the slot table by the current slot register without a bounds check.
ScriptSlot& CurrentSlot(Engine& engine) { return engine.script.slots[engine.script.regs.current_slot]; }

// The start flags of start-script, start-object and chain-script.
constexpr uint8_t kFlagRecursive = 195;
// 195 is recursive only, 199 is freeze-resistant only and 200 is both; any other flags byte sets
// neither.
constexpr uint8_t kFlagFreezeResistant = 199;
constexpr uint8_t kFlagBoth = 200;
bool FlagsRecursive(uint8_t flags) { return flags == kFlagRecursive || flags == kFlagBoth; }
bool FlagsFreezeResistant(uint8_t flags) { return flags == kFlagFreezeResistant || flags == kFlagBoth; }

using ArgumentList = std::array<int32_t, kArgumentCount>;

// Unused entries stay 0, and the count that PopList returns is discarded.
ArgumentList PopArguments(Engine& engine) {
  ArgumentList list{};
  PopList(engine, list);
  return list;
}

// The delay and the delayed state are stored before yielding, so the slot is already marked
// delayed when control leaves the script.
void StartDelay(Engine& engine, int32_t jiffies) {
  ScriptSlot& slot = CurrentSlot(engine);
  slot.delay = jiffies;
  slot.state = kSlotDelayed;
  YieldCurrentScript(engine);
}

// Steps back onto this instruction and yields, so that it runs again at the slot's next turn.
void WaitHere(Engine& engine) {
  // Resetting pc to the instruction start makes the opcode and its operands be fetched again on
  // the rerun.
  engine.script.regs.pc = engine.script.regs.instruction_start;
  YieldCurrentScript(engine);
}

// Sentences count as pending when an unfrozen entry exists in 0..sentence_top, while that top is
// below kSentenceCount, or when any slot from 1 upward is running the sentence script.
bool SentencesPending(const Engine& engine) {
  const ScriptState& script = engine.script;
  if (script.sentence_top < kSentenceCount) {
    for (int i = 0; i <= script.sentence_top; ++i) {
      if (script.sentences[static_cast<size_t>(i)].freeze_count == 0) return true;
    }
  }
  const int32_t sentence_script = script.TarskVariables[kSentenceScript];
  for (int i = 1; i < kSlotCount; ++i) {
    const ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    if (slot.number == sentence_script && slot.state != kSlotFree) return true;
  }
  return false;
}

// A modulus of 0 is fatal; the drawn value is also stored in variable 5.
int32_t DrawRandom(Engine& engine, int64_t modulus) {
  if (modulus == 0) ReportError("Divide by zero");
  const auto value = static_cast<int32_t>(NextRandom(engine.script) % modulus);
  engine.script.TarskVariables[kLastRandom] = value;
  return value;
}

// Only the first count entries are scanned, and the direction changes the scan order, not the
// result.
template <size_t N>
bool ListContains(const std::array<int32_t, N>& list, int32_t count, int32_t value, bool from_end) {
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = from_end ? count - 1 - k : k;
    if (list[static_cast<size_t>(i)] == value) return true;
  }
  return false;
}

}  // namespace

namespace op {

// The simple instructions over the engine's own registers.
#define ZORBO_SIMPLE_HANDLER(name)          \
  void name(Engine& engine) {               \
    EngineOperands operands(engine);        \
    simple::name(operands);                 \
  }
// Defines one handler for each simple instruction, each running the shared code on an
// EngineOperands.
ZORBO_SIMPLE_INSTRUCTIONS(ZORBO_SIMPLE_HANDLER)
#undef ZORBO_SIMPLE_HANDLER

void PushString(Engine& engine) { PushInlineString(engine); }

// Other quotients truncate toward zero, so -7 / 2 gives -3.
void Div(Engine& engine) {
  Binary(engine, [](int32_t a, int32_t b) {
    if (b == 0) ReportError("Divide by zero");
    if (a == kIntMin && b == -1) return kIntMin;
    return a / b;
  });
}

// The list comes off first and the tested value lies beneath it; the list holds up to 128 entries.
void InList(Engine& engine) {
  std::array<int32_t, 128> list{};
  const int32_t count = PopList(engine, list);
  const int32_t value = zorbo::Pop(engine);
  Push(engine, ListContains(list, count, value, false) ? 1 : 0);
}

// Holds up to 100 entries and scans from the end.
void InList2(Engine& engine) {
  std::array<int32_t, 100> list{};
  const int32_t count = PopList(engine, list);
  const int32_t value = zorbo::Pop(engine);
  Push(engine, ListContains(list, count, value, true) ? 1 : 0);
}

// Discards a list and the value beneath it and pushes nothing.
void IgnoreList(Engine& engine) {
  std::array<int32_t, 100> list{};
  PopList(engine, list);
  zorbo::Pop(engine);
}

// An index from 0 to count is accepted; with 3 entries, index 3 reads the cleared extra slot and
// pushes 0.
void Pick(Engine& engine) {
  // One entry beyond the capacity, cleared: an index equal to the count reads 0.
  std::array<int32_t, 101> list{};
  const int32_t count = PopList(engine, std::span<int32_t>(list.data(), 100));
  const int32_t index = zorbo::Pop(engine);
  if (index < 0 || index > count) ReportError("pick out of range");
  Push(engine, list[static_cast<size_t>(index)]);
}

// The fallback is on top, then the list, then the index; any index outside 0..count-1 pushes the
// fallback.
void PickOrDefault(Engine& engine) {
  const int32_t fallback = zorbo::Pop(engine);
  std::array<int32_t, 100> list{};
  const int32_t count = PopList(engine, list);
  const int32_t index = zorbo::Pop(engine);
  Push(engine, index >= 0 && index < count ? list[static_cast<size_t>(index)] : fallback);
}

// The argument list is on top of the stack and the script number is beneath it.
void StartScriptOp(Engine& engine) {
  const uint8_t flags = FetchByte(engine);
  const ArgumentList list = PopArguments(engine);
  const int32_t number = zorbo::Pop(engine);
  StartScript(engine, number, FlagsFreezeResistant(flags), FlagsRecursive(flags), list);
}

void StartScriptPlain(Engine& engine) {
  const ArgumentList list = PopArguments(engine);
  StartScript(engine, zorbo::Pop(engine), false, false, list);
}

void StartScriptRecursive(Engine& engine) {
  const ArgumentList list = PopArguments(engine);
  StartScript(engine, zorbo::Pop(engine), false, true, list);
}

// The verb lies beneath the argument list and the object beneath the verb.
void StartObjectOp(Engine& engine) {
  const uint8_t flags = FetchByte(engine);
  const ArgumentList list = PopArguments(engine);
  const int32_t verb = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  StartObjectCode(engine, object, verb, FlagsFreezeResistant(flags), FlagsRecursive(flags), list);
}

void StartObjectRecursive(Engine& engine) {
  const ArgumentList list = PopArguments(engine);
  const int32_t verb = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  StartObjectCode(engine, object, verb, false, true, list);
}

// Every operand is fetched and popped before the current script is ended, and the new script then
// starts under the same flag rules as start-script.
void ChainScript(Engine& engine) {
  const uint8_t flags = FetchByte(engine);
  const ArgumentList list = PopArguments(engine);
  const int32_t number = zorbo::Pop(engine);
  EndCurrentScript(engine);
  StartScript(engine, number, FlagsFreezeResistant(flags), FlagsRecursive(flags), list);
}

void EndScript(Engine& engine) { EndCurrentScript(engine); }

// A script number of 0 ends the running script itself.
void StopScriptOp(Engine& engine) {
  const int32_t number = zorbo::Pop(engine);
  if (number == 0) {
    EndCurrentScript(engine);
  } else {
    StopScript(engine, number);
  }
}

void EndObjectCode(Engine& engine) { StopObjectCode(engine, zorbo::Pop(engine)); }
void ScriptRunning(Engine& engine) { Push(engine, IsScriptRunning(engine, zorbo::Pop(engine)) ? 1 : 0); }
void RoomCodeRunning(Engine& engine) { Push(engine, IsRoomCodeRunning(engine, zorbo::Pop(engine)) ? 1 : 0); }

// A nonzero flag is passed on to FreezeScripts; 0 unfreezes every script.
void FreezeScriptsOp(Engine& engine) {
  const int32_t flag = zorbo::Pop(engine);
  if (flag != 0) {
    FreezeScripts(engine, flag);
  } else {
    UnfreezeAllScripts(engine);
  }
}

void YieldFrame(Engine& engine) { YieldCurrentScript(engine); }
void Delay(Engine& engine) { StartDelay(engine, zorbo::Pop(engine)); }
// Seconds and minutes become jiffies in unsigned arithmetic that wraps, so 2 seconds are 120
// jiffies.
void DelaySeconds(Engine& engine) { StartDelay(engine, Wrap(U(zorbo::Pop(engine)) * 60u)); }
void DelayMinutes(Engine& engine) { StartDelay(engine, Wrap(U(zorbo::Pop(engine)) * 3600u)); }

// The slot's loop counter carries state across reruns: a counter of 0 pops n, and every rerun
// decrements it, so n = 3 stays here on two reruns and continues on the third.
void YieldFrames(Engine& engine) {
  ScriptSlot& slot = CurrentSlot(engine);
  if (slot.loop_counter == 0) {
    slot.loop_counter = zorbo::Pop(engine);
    if (slot.loop_counter != 0) WaitHere(engine);
    return;
  }
  if (--slot.loop_counter != 0) WaitHere(engine);
}

void Wait(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  switch (sub) {
    // Waits while the message state variable is nonzero.
    case 169:
      if (engine.script.TarskVariables[kMessageState] != 0) WaitHere(engine);
      return;
    case 171:
      if (SentencesPending(engine)) WaitHere(engine);
      return;
    // The actor is popped before the offset is fetched; while the actor walks, the script jumps by
    // the offset and yields.
    case 168: {
      const int32_t actor = zorbo::Pop(engine);
      const int16_t offset = FetchInt16(engine);
      if (ActorAt(engine, actor).walk_state != 0) {
        JumpBy(engine, offset);
        YieldCurrentScript(engine);
      }
      return;
    }
    case 170:  // the camera's destination: the camera is not built yet
      IllegalOpcode(engine);
    default:
      return;
  }
}

void CutsceneBegin(Engine& engine) {
  const ArgumentList list = PopArguments(engine);
  BeginCutscene(engine, list);
}

void CutsceneEnd(Engine& engine) { EndCutscene(engine); }
void CutsceneReset(Engine& engine) { AbortCutscenes(engine); }
void OverrideBegin(Engine& engine) { BeginOverride(engine); }
void OverrideEnd(Engine& engine) { EndOverride(engine); }

// Pops object_b, discards the value beneath it, then pops object_a and the verb.
void QueueSentence(Engine& engine) {
  const int32_t object_b = zorbo::Pop(engine);
  zorbo::Pop(engine);
  const int32_t object_a = zorbo::Pop(engine);
  const int32_t verb = zorbo::Pop(engine);
  zorbo::QueueSentence(engine, verb, object_a, object_b);
}

// Clears the queue, stops the sentence script and flushes pending input.
void ClearSentences(Engine& engine) {
  ClearSentenceStack(engine);
  StopScript(engine, engine.script.TarskVariables[kSentenceScript]);
  FlushInput(engine.input);
}

// Draws in 0..max inclusive; max = -1 gives modulus 0, which is the fatal "Divide by zero".
void Random(Engine& engine) {
  const int32_t max = zorbo::Pop(engine);
  Push(engine, DrawRandom(engine, int64_t{max} + 1));
}

// For min -3 and max 3 the modulus is 7 and the draw of 0..6 becomes -3..3; a reversed range is
// reported without stopping, pushes 0 and leaves variable 5 unchanged.
void RandomRange(Engine& engine) {
  const int32_t max = zorbo::Pop(engine);
  const int32_t min = zorbo::Pop(engine);
  if (max < min) {
    ReportProblem(engine, "Illegal random range");
    Push(engine, 0);
    return;
  }
  // Variable 5 keeps the whole result, as the costume command that draws in a range leaves it.
  const int32_t value = Wrap(U(min) + U(DrawRandom(engine, int64_t{max} - min + 1)));
  engine.script.TarskVariables[kLastRandom] = value;
  Push(engine, value);
}

// Pushes nothing; tm_mon counts from 0 and tm_year from 1900, and both are stored unchanged.
void ReadClock(Engine& engine) {
  const std::time_t now = engine.platform.TimeOfDay();
  std::tm local{};
  localtime_r(&now, &local);
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  vars[kClockHour] = local.tm_hour;
  vars[kClockMinute] = local.tm_min;
  vars[kClockDay] = local.tm_mday;
  vars[kClockMonth] = local.tm_mon;
  vars[kClockYear] = local.tm_year;
}

void NoOp(Engine&) {}

// Discards a string of up to 1024 characters and the value beneath it, and prints nothing.
void Trace(Engine& engine) {
  PopString(engine, 1024);
  zorbo::Pop(engine);
}

void ClosestActor(Engine&) { ReportError("closest-actor function has been removed"); }
void SetBoxPath(Engine&) { ReportError("set-box-path not implemented in this version"); }

// Pops the argument list before the fatal error is reported.
void SoundKludge(Engine& engine) {
  PopArguments(engine);
  ReportError("sound-kludge not working");
}

}  // namespace op
}  // namespace zorbo
