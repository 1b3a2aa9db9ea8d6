// Script slots and scheduling.
//
// Scripts are cooperative: the scheduler runs each running slot once per frame until it gives up
// control (yield, delay, end, stop). A script started from another runs at once, nested: the
// caller's position is saved, an entry on the nesting stack records the caller, and when the
// callee gives up control the caller continues within the same frame, unless it was stopped,
// replaced or frozen meanwhile.
#include "zorbo/script/scheduler.h"

#include <algorithm>
#include <array>

#include "zorbo/engine.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/machine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Fills every field of a nesting entry that has no live caller: RunNested records it when nothing
// was current, and StopMatching writes it over an entry whose caller was stopped.
constexpr uint8_t kDeadEntry = 255;

bool IsScriptKind(int32_t kind) { return kind == kKindGlobal || kind == kKindRoomLocal; }
bool IsObjectKind(int32_t kind) { return kind == kKindInventory || kind == kKindRoom || kind == kKindFlobject; }

// Searches from slot 1, so slot 0 is never handed out. When every slot from 1 up is in use, it
// reports an error instead of returning a slot.
uint8_t FindFreeSlot(const ScriptState& script) {
  for (int slot = 1; slot < kSlotCount; ++slot) {
    if (script.slots[static_cast<size_t>(slot)].state == kSlotFree) return static_cast<uint8_t>(slot);
  }
  ReportError("Too many scripts running, %d max", kSlotCount);
}

// Falls back to room 0 when no room hook is installed; the value is used only in error messages.
int32_t CurrentRoom(Engine& engine) {
  return engine.store.hooks.current_room ? engine.store.hooks.current_room() : 0;
}

// Prepares a slot to run from pc. The caller must pick the slot with FindFreeSlot and then pass it
// to RunNested, or leave it for RunAllScripts.
void FillSlot(Engine& engine, uint8_t slot_index, int32_t number, int32_t kind, int32_t pc, bool freeze_resistant,
              bool recursive, ScriptArguments arguments) {
  ScriptSlot& slot = engine.script.slots[slot_index];
  // Resetting the whole slot first clears any delay, freeze_count, cutscene_count and frozen bit
  // left over from the previous occupant.
  slot = ScriptSlot{};
  slot.number = number;
  slot.PC = pc;
  slot.state = kSlotRunning;
  slot.kind = kind;
  slot.freeze_resistant = freeze_resistant ? 1 : 0;
  slot.recursive = recursive ? 1 : 0;
  std::array<int32_t, kLocalCount>& locals = engine.script.locals[slot_index];
  // Copies up to kArgumentCount arguments into the first locals and zeroes the rest. For example,
  // two arguments {7, 9} give locals 7, 9, 0, 0, and so on.
  for (size_t i = 0; i < kArgumentCount; ++i) locals[i] = i < arguments.size() ? arguments[i] : 0;
}

// Runs the slot nested in whatever is current, then returns to the caller when it may go on.
void RunNested(Engine& engine, uint8_t slot_index) {
  ScriptState& script = engine.script;
  ScriptRegisters& regs = script.regs;
  // Saves the caller's live pc into its slot, so the caller resumes after the start instruction
  // when control returns.
  if (regs.current_slot != kNoSlot) script.slots[regs.current_slot].PC = static_cast<int32_t>(regs.pc);
  if (script.nesting_depth >= kNestingDepth) ReportError("Too many nested scripts");
  // Records the caller by number, kind and slot. A slot reused by a different script after the
  // caller is freed then fails the identity check below.
  NestEntry& entry = script.nesting[script.nesting_depth++];
  if (regs.current_slot != kNoSlot) {
    const ScriptSlot& caller = script.slots[regs.current_slot];
    entry = NestEntry{caller.number, static_cast<uint8_t>(caller.kind), regs.current_slot};
  } else {
    entry = NestEntry{0, kDeadEntry, kNoSlot};
  }
  regs.current_slot = slot_index;
  LoadCodeBase(engine, slot_index);
  RunCurrentSlot(engine);

  // The pop mirrors the push above. Each RunNested call leaves nesting_depth as it found it,
  // however the callee gave up control.
  const NestEntry back = script.nesting[--script.nesting_depth];
  regs.current_slot = kNoSlot;
  if (back.slot >= kSlotCount) return;
  const ScriptSlot& caller = script.slots[back.slot];
  // The caller resumes only if the same script still holds its slot, is not free and is not
  // frozen. Otherwise current_slot stays kNoSlot, and the caller waits for RunAllScripts in a
  // later pass.
  if (caller.number == back.number && caller.kind == back.kind && caller.state != kSlotFree &&
      caller.freeze_count == 0) {
    regs.current_slot = back.slot;
    LoadCodeBase(engine, back.slot);
  }
}

// Setting number to 0 keeps a freed slot from matching the number-based searches below. Clearing
// current_slot tells RunNested and the scheduler that the running script has ended.
void FreeSlot(Engine& engine, uint8_t slot_index) {
  ScriptSlot& slot = engine.script.slots[slot_index];
  slot.number = 0;
  slot.state = kSlotFree;
  FreeLocalArrays(engine, slot_index);
  // current_slot is cleared only when the freed slot is the running one. Stopping some other slot
  // leaves the current script running.
  if (engine.script.regs.current_slot == slot_index) engine.script.regs.current_slot = kNoSlot;
}

// Stops every slot whose number matches and whose kind passes; then no nesting entry returns there.
void StopMatching(Engine& engine, int32_t number, bool (*kind_matches)(int32_t), const char* cutscene_message) {
  ScriptState& script = engine.script;
  for (int i = 1; i < kSlotCount; ++i) {
    const ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    // Slot 0 is skipped, matching FindFreeSlot. A slot inside a cutscene or override reports an
    // error instead of being freed quietly.
    if (slot.number != number || !kind_matches(slot.kind) || slot.state == kSlotFree) continue;
    if (slot.cutscene_count != 0) ReportError(cutscene_message, number);
    FreeSlot(engine, static_cast<uint8_t>(i));
  }
  // A caller that is suspended on the nesting stack is not visible as a running slot. Its entry is
  // overwritten here, so RunNested no longer finds it as the caller to resume, and the entry's
  // local arrays are freed here too.
  for (int i = 0; i < script.nesting_depth; ++i) {
    NestEntry& entry = script.nesting[static_cast<size_t>(i)];
    if (entry.number != number || !kind_matches(entry.kind) || entry.slot >= kSlotCount) continue;
    FreeLocalArrays(engine, entry.slot);
    entry = NestEntry{kDeadEntry, kDeadEntry, kDeadEntry};
  }
}

// Reports an error whenever no slot is current. The cutscene, override, end and yield operations
// all rely on it.
ScriptSlot& CurrentSlot(Engine& engine) {
  const uint8_t current = engine.script.regs.current_slot;
  if (current >= kSlotCount) ReportError("No script is running");
  return engine.script.slots[current];
}

void RunRandomTest(Engine& engine) {
  ScriptState& script = engine.script;
  // A negative random_test means the setting has not been read yet. It is read once and clamped to
  // at least 0, and 0 turns the test off.
  if (script.random_test < 0) script.random_test = std::max(0, ReadGameSettingInt(engine.settings, "RandomTest", 0));
  if (script.random_test == 0) return;
  if (script.random_test_countdown > 0) {
    --script.random_test_countdown;
    return;
  }
  // Picks a random point with x in 0..640 and y in 0..480, stores it as the mouse position, and
  // posts a left-click event there.
  const int32_t x = NextRandom(script) % 641;
  const int32_t y = NextRandom(script) % 481;
  script.TarskVariables[kMouseRoomX] = x;
  script.TarskVariables[kMouseRoomY] = y;
  engine.input.InputEvent = 0x8000;
  engine.input.event_x = x;
  engine.input.event_y = y;
  // The next synthetic click comes after 0..random_test calls. For example, with random_test 3 the
  // countdown is 0 to 3, and each call decrements it until it reaches 0.
  script.random_test_countdown = NextRandom(script) % (script.random_test + 1);
}

constexpr int32_t kLeftClick = 0x8000;
constexpr int32_t kRightClick = 0x4000;

}  // namespace

// Script number 0 is ignored. A non-recursive start first stops every running copy of the same
// script, so only one instance stays alive.
void StartScript(Engine& engine, int32_t number, bool freeze_resistant, bool recursive, ScriptArguments arguments) {
  if (number == 0) return;
  if (!recursive) StopScript(engine, number);
  int32_t kind = kKindGlobal;
  int32_t pc = 8;
  if (number < kFirstLocalScript) {
    GetGlobAddr(engine, kTypeScript, number);
  } else {
    // Numbers from kFirstLocalScript upward index the room's local script table. For example,
    // kFirstLocalScript + 2 reads entry 2. An index past the table, or an offset of 0, reports
    // that the script is not in the room.
    const int64_t entry = int64_t{number} - kFirstLocalScript;
    const int32_t offset =
        entry < kLocalScriptEntries ? engine.script.local_script_offsets[static_cast<size_t>(entry)] : 0;
    if (offset == 0) ReportError("Local script %d is not in room %d", number, CurrentRoom(engine));
    kind = kKindRoomLocal;
    pc = offset + 9;
  }
  // The new script runs at once, nested inside whatever is current, before StartScript returns.
  const uint8_t slot = FindFreeSlot(engine.script);
  FillSlot(engine, slot, number, kind, pc, freeze_resistant, recursive, arguments);
  RunNested(engine, slot);
}

void StartObjectCode(Engine& engine, int32_t object, int32_t verb, bool freeze_resistant, bool recursive,
                     ScriptArguments arguments) {
  if (object == 0) return;
  if (!recursive) StopObjectCode(engine, object);
  // Without an object_code hook, the default ObjectCode is used. A negative kind reports that the
  // object's code is not in the room.
  const ObjectCode code = engine.script.hooks.object_code ? engine.script.hooks.object_code(object, verb) : ObjectCode{};
  if (code.kind < 0) ReportError("Code for object %d not in room %d", object, CurrentRoom(engine));
  const uint8_t slot = FindFreeSlot(engine.script);
  if (code.entry_offset == 0) return;
  FillSlot(engine, slot, object, code.kind, code.code_start + code.entry_offset, freeze_resistant, recursive, arguments);
  RunNested(engine, slot);
}

// Fills the shared argument block in engine.script with four values and zeros, then starts the
// script. Number 0 starts nothing.
void StartScriptWithArgs(Engine& engine, int32_t number, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  std::array<int32_t, kArgumentCount>& block = engine.script.arguments;
  block.fill(0);
  block[0] = a1;
  block[1] = a2;
  block[2] = a3;
  block[3] = a4;
  if (number != 0) StartScript(engine, number, false, false, block);
}

void StartInputScript(Engine& engine, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  std::array<int32_t, kArgumentCount>& block = engine.script.arguments;
  block.fill(0);
  block[0] = a1;
  block[1] = a2;
  block[2] = a3;
  block[3] = a4;
  block[4] = a5;
  // The script to run comes from a game variable, so input is ignored while that variable is 0.
  const int32_t number = engine.script.TarskVariables[kPlayerInputScript];
  if (number != 0) StartScript(engine, number, false, false, block);
}

// Passes the object as the first argument to the script named by the owner-change variable.
void RunOwnerChangeScript(Engine& engine, int32_t object) {
  StartScriptWithArgs(engine, engine.script.TarskVariables[kOwnerChangeScript], object, 0, 0, 0);
}

// Unlike StartScript, this stops no earlier copy, so room code with the same number may run
// alongside it.
void StartRoomCode(Engine& engine, int32_t number, int32_t code_offset) {
  const uint8_t slot = FindFreeSlot(engine.script);
  FillSlot(engine, slot, number, kKindRoom, code_offset + 8, false, false, {});
  RunNested(engine, slot);
}

void StopScript(Engine& engine, int32_t number) {
  if (number == 0) return;
  StopMatching(engine, number, IsScriptKind, "Script %d stopped with active cutscene/override");
}

void StopObjectCode(Engine& engine, int32_t object) {
  if (object == 0) return;
  StopMatching(engine, object, IsObjectKind, "Object %d stopped with active cutscene/override");
}

// Frees the running slot, then reports an error if it ends while still counting a cutscene or
// override.
void EndCurrentScript(Engine& engine) {
  const uint8_t current = engine.script.regs.current_slot;
  const ScriptSlot& slot = CurrentSlot(engine);
  if (slot.cutscene_count != 0) {
    ReportError(IsScriptKind(slot.kind) ? "Script %d ending with active cutscene/override"
                                        : "Object %d ending with active cutscene/override",
                slot.number);
  }
  FreeSlot(engine, current);
}

// Saves the live pc so the slot resumes there on its next run. The slot stays running, so
// RunAllScripts picks it up again later.
void YieldCurrentScript(Engine& engine) {
  ScriptRegisters& regs = engine.script.regs;
  CurrentSlot(engine).PC = static_cast<int32_t>(regs.pc);
  regs.current_slot = kNoSlot;
}

// Frees room-object, flobject and room-local script slots when the room is left. Global scripts
// and inventory-object slots survive.
void StopRoomCode(Engine& engine) {
  ScriptState& script = engine.script;
  for (int i = 1; i < kSlotCount; ++i) {
    const ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    if (slot.state == kSlotFree) continue;
    const bool object = slot.kind == kKindRoom || slot.kind == kKindFlobject;
    if (!object && slot.kind != kKindRoomLocal) continue;
    if (slot.cutscene_count != 0) {
      ReportError(object ? "Object %d stopped with active cutscene/override in exit"
                         : "Script %d stopped with active cutscene/override in exit",
                  slot.number);
    }
    FreeSlot(engine, static_cast<uint8_t>(i));
  }
}

// Matches on number alone, with no kind or state test, unlike IsScriptRunning and
// IsRoomCodeRunning.
bool IsScriptInSlots(const Engine& engine, int32_t number) {
  return std::any_of(engine.script.slots.begin() + 1, engine.script.slots.end(),
                     [number](const ScriptSlot& slot) { return slot.number == number; });
}

bool IsScriptRunning(const Engine& engine, int32_t number) {
  return std::any_of(engine.script.slots.begin() + 1, engine.script.slots.end(), [number](const ScriptSlot& slot) {
    return slot.number == number && IsScriptKind(slot.kind) && slot.state != kSlotFree;
  });
}

bool IsRoomCodeRunning(const Engine& engine, int32_t number) {
  return std::any_of(engine.script.slots.begin() + 1, engine.script.slots.end(), [number](const ScriptSlot& slot) {
    return slot.number == number && slot.kind == kKindRoom && slot.state != kSlotFree;
  });
}

// Every call raises the freeze count by one on each affected slot, so nested freezes need the same
// number of UnfreezeAllScripts calls to clear.
void FreezeScripts(Engine& engine, int32_t flag) {
  ScriptState& script = engine.script;
  for (int i = 1; i < kSlotCount; ++i) {
    ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    if (i == script.regs.current_slot || slot.state == kSlotFree) continue;
    // A flag of 128 or more freezes even freeze-resistant slots. Below that, only slots without
    // freeze_resistant are frozen.
    if (slot.freeze_resistant == 0 || flag >= 128) {
      slot.state |= kSlotFrozen;
      ++slot.freeze_count;
    }
  }
  // Every sentence entry is counted as frozen, including unused ones, and RunSentence will not run
  // an entry whose freeze_count is nonzero.
  for (SentenceEntry& sentence : script.sentences) ++sentence.freeze_count;
  // The slot that is starting a cutscene stays runnable, even when the cutscene's begin script
  // freezes everything else.
  if (script.cutscene_starter < kSlotCount) {
    ScriptSlot& starter = script.slots[script.cutscene_starter];
    starter.state &= ~kSlotFrozen;
    starter.freeze_count = 0;
  }
}

// Only slots with the frozen bit set are touched. Each one loses one freeze level and is unfrozen
// when its count reaches 0.
void UnfreezeAllScripts(Engine& engine) {
  ScriptState& script = engine.script;
  for (int i = 1; i < kSlotCount; ++i) {
    ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    if ((slot.state & kSlotFrozen) == 0) continue;
    // The count is clamped at 0, so an extra unfreeze cannot leave a negative count behind.
    if (--slot.freeze_count <= 0) {
      slot.freeze_count = 0;
      slot.state &= ~kSlotFrozen;
    }
  }
  for (SentenceEntry& sentence : script.sentences) --sentence.freeze_count;
}

// Counts delays down on every slot, slot 0 included. A slot wakes only once its delay goes below
// 0. For example, delay 5 with jiffies 3 leaves 2, and the next call with 3 gives -1, so the slot
// runs again with delay 0.
void CountDownDelays(Engine& engine, int32_t jiffies) {
  for (ScriptSlot& slot : engine.script.slots) {
    if (slot.state != kSlotDelayed) continue;
    slot.delay -= jiffies;
    if (slot.delay < 0) {
      slot.state = kSlotRunning;
      slot.delay = 0;
    }
  }
}

// Makes one pass over the slots in index order, running each running slot that has not run yet
// this frame. scheduler_index lives in the script state, so code run during the pass can see which
// slot the scheduler has reached.
void RunAllScripts(Engine& engine) {
  ScriptState& script = engine.script;
  // The flag is cleared on every slot first, so only a setting made during this pass can make a
  // slot be skipped.
  for (ScriptSlot& slot : script.slots) slot.ran_this_frame = 0;
  script.regs.current_slot = kNoSlot;
  for (script.scheduler_index = 0; script.scheduler_index < kSlotCount; ++script.scheduler_index) {
    const auto index = static_cast<uint8_t>(script.scheduler_index);
    const ScriptSlot& slot = script.slots[index];
    if (slot.state != kSlotRunning || slot.ran_this_frame != 0) continue;
    script.regs.current_slot = index;
    LoadCodeBase(engine, index);
    RunCurrentSlot(engine);
  }
}

// Turns this frame's input event into a call to the player-input script. The frame-event variable
// is reset on every call and set only when input is enabled and an event is present.
void RunInputEvent(Engine& engine) {
  ScriptState& script = engine.script;
  RunRandomTest(engine);
  script.TarskVariables[kFrameInputEvent] = 0;
  const int32_t event = engine.input.InputEvent;
  if (script.TarskVariables[kInputEnableCount] <= 0 || event == 0) return;
  script.TarskVariables[kFrameInputEvent] = event;
  const ScriptHooks& hooks = script.hooks;
  // Events below 512 are treated as keys. A key bound to a verb passes (1, verb, 1); otherwise the
  // key itself is passed as (4, key, 1).
  if (event < 512) {
    const int32_t verb = hooks.verb_with_key ? hooks.verb_with_key(event) : 0;
    if (verb != 0) {
      StartInputScript(engine, 1, verb, 1, 0, 0);
    } else {
      StartInputScript(engine, 4, event, 1, 0, 0);
    }
    return;
  }
  if ((event & (kLeftClick | kRightClick)) == 0) return;
  // The left button wins when both bits are set. An event with neither click bit starts nothing.
  const int32_t button = (event & kLeftClick) != 0 ? 1 : 2;
  const int32_t x = engine.input.event_x;
  const int32_t y = engine.input.event_y;
  const int32_t verb = hooks.verb_at_point ? hooks.verb_at_point(x, y) : 0;
  const VirtualScreen& room_view = engine.screens.screens[kMainScreen];
  const bool in_main_screen = y >= room_view.top && y < room_view.top + room_view.height;
  // For example, a left click inside the main screen's rows where no verb is found starts the
  // input script with (2, 0, 1, x, y). A click outside those rows, or on a verb, passes (1, verb,
  // button, x, y).
  if (in_main_screen && verb == 0) {
    StartInputScript(engine, 2, 0, button, x, y);
  } else {
    StartInputScript(engine, 1, verb, button, x, y);
  }
}

// Runs the top queued sentence, but only when the sentence script is not already running unfrozen.
// Otherwise the sentence waits for a later frame.
void RunSentence(Engine& engine) {
  ScriptState& script = engine.script;
  script.arguments.fill(0);
  const int32_t sentence_script = script.TarskVariables[kSentenceScript];
  for (int i = 1; i < kSlotCount; ++i) {
    const ScriptSlot& slot = script.slots[static_cast<size_t>(i)];
    if (slot.number == sentence_script && slot.kind == kKindGlobal && slot.state != kSlotFree &&
        (slot.state & kSlotFrozen) == 0) {
      return;
    }
  }
  // A top of 255, as set by ClearSentenceStack, falls out here as an empty stack.
  if (script.sentence_top >= kSentenceCount) return;
  const SentenceEntry entry = script.sentences[script.sentence_top];
  if (entry.freeze_count != 0) return;
  // The entry is popped before the checks below, so a sentence whose two objects are the same is
  // dropped, not retried. Popping from 0 wraps back to 255, meaning empty.
  script.sentence_top = static_cast<uint8_t>(script.sentence_top - 1);
  if (entry.two_objects != 0 && entry.object_a == entry.object_b) return;
  script.arguments[0] = entry.verb;
  script.arguments[1] = entry.object_a;
  script.arguments[2] = entry.object_b;
  // With no current slot, RunNested records no caller, and nothing resumes after the sentence
  // script gives up control.
  script.regs.current_slot = kNoSlot;
  StartScript(engine, sentence_script, false, false, script.arguments);
}

// Pushes a sentence. The first push after a clear wraps 255 to 0 through the uint8_t cast. A
// second object of 0 marks the sentence as having one object.
void QueueSentence(Engine& engine, int32_t verb, int32_t object_a, int32_t object_b) {
  ScriptState& script = engine.script;
  const auto top = static_cast<uint8_t>(script.sentence_top + 1);
  if (top >= kSentenceCount) ReportError("Sentence stack overflow: more than %d sentences", kSentenceCount);
  script.sentence_top = top;
  SentenceEntry& entry = script.sentences[top];
  entry.verb = static_cast<uint8_t>(verb);
  entry.object_a = object_a;
  entry.object_b = object_b;
  entry.two_objects = object_b != 0 ? 1 : 0;
  entry.freeze_count = 0;
}

// 255 marks the stack as empty, and QueueSentence's increment wraps it to slot 0.
void ClearSentenceStack(Engine& engine) { engine.script.sentence_top = 255; }

// Pushes a cutscene entry that remembers the first argument, or 0 when the list is empty, then
// runs the begin script nested.
void BeginCutscene(Engine& engine, ScriptArguments list) {
  ScriptState& script = engine.script;
  ScriptSlot& slot = CurrentSlot(engine);
  if (script.cutscene_top + 1 >= kCutsceneEntries) ReportError("Cutscene stack overflow");
  ++slot.cutscene_count;
  ++script.cutscene_top;
  script.cutscene_starter = script.regs.current_slot;
  // cutscene_starter is set only while the begin script runs, so FreezeScripts called from it
  // leaves the starting slot runnable.
  script.cutscenes[script.cutscene_top] = CutsceneEntry{list.empty() ? 0 : list[0], 0, 0};
  StartScript(engine, script.TarskVariables[kCutsceneBeginScript], false, false, list);
  script.cutscene_starter = kNoSlot;
}

// Pops the top cutscene and runs the finish script with the remembered first argument.
void EndCutscene(Engine& engine) {
  ScriptState& script = engine.script;
  if (script.cutscene_top == 0) ReportError("Cutscene stack underflow: no cutscene to end");
  CutsceneEntry& entry = script.cutscenes[script.cutscene_top];
  ScriptSlot& slot = CurrentSlot(engine);
  --slot.cutscene_count;
  script.arguments.fill(0);
  script.arguments[0] = entry.first_argument;
  script.TarskVariables[kOverrideHit] = 0;
  // An override still pending on the entry also added to the slot's count, so it is removed here
  // as well.
  if (entry.override_point != 0) --slot.cutscene_count;
  entry.override_point = 0;
  entry.override_slot = 0;
  --script.cutscene_top;
  StartScript(engine, script.TarskVariables[kCutsceneFinishScript], false, false, script.arguments);
}

// Records the current pc and slot as the override point, then skips the pc forward by 3 so the
// script continues past this point for now. Repeated calls on one entry raise cutscene_count only
// once.
void BeginOverride(Engine& engine) {
  ScriptState& script = engine.script;
  CutsceneEntry& entry = script.cutscenes[script.cutscene_top];
  ScriptSlot& slot = CurrentSlot(engine);
  if (entry.override_point == 0) ++slot.cutscene_count;
  entry.override_point = static_cast<int32_t>(script.regs.pc);
  entry.override_slot = script.regs.current_slot;
  script.regs.pc += 3;
  script.TarskVariables[kOverrideHit] = 0;
}

// Releases the override's extra count only if an override point was set, which keeps the count
// balanced with BeginOverride.
void EndOverride(Engine& engine) {
  ScriptState& script = engine.script;
  CutsceneEntry& entry = script.cutscenes[script.cutscene_top];
  if (entry.override_point != 0) --CurrentSlot(engine).cutscene_count;
  entry.override_point = 0;
  entry.override_slot = 0;
  script.TarskVariables[kOverrideHit] = 0;
}

// Drops all cutscene state at once: the stack is emptied and every slot's count is set to 0. Only
// the top entry's override fields are cleared explicitly.
void AbortCutscenes(Engine& engine) {
  ScriptState& script = engine.script;
  CutsceneEntry& entry = script.cutscenes[script.cutscene_top];
  entry.override_point = 0;
  entry.override_slot = 0;
  script.cutscene_top = 0;
  for (ScriptSlot& slot : script.slots) slot.cutscene_count = 0;
  script.TarskVariables[kOverrideHit] = 0;
}

// Sends the override slot back to its recorded point, running and unfrozen. It returns false when
// no override point is set or the recorded slot is out of range.
bool TakeOverride(Engine& engine) {
  ScriptState& script = engine.script;
  CutsceneEntry& entry = script.cutscenes[script.cutscene_top];
  if (entry.override_point == 0 || entry.override_slot >= kSlotCount) return false;
  ScriptSlot& slot = script.slots[entry.override_slot];
  slot.PC = entry.override_point;
  slot.state = kSlotRunning;
  slot.freeze_count = 0;
  --slot.cutscene_count;
  script.TarskVariables[kOverrideHit] = 1;
  entry.override_point = 0;
  entry.override_slot = 0;
  return true;
}

// Lists every slot, slot 0 and free slots included, one line each.
std::string DumpScripts(const Engine& engine) {
  std::string text = "----------------------------------------------\n";
  for (const ScriptSlot& slot : engine.script.slots) {
    text += FormatText("script %d, state %d, sleep %d, PC %d\n", slot.number, slot.state, slot.delay, slot.PC);
  }
  return text;
}

// Returns all slots, locals, registers, nesting, cutscene and sentence state to empty. Here
// sentence_top is 255 and cutscene_starter is kNoSlot.
void ResetScriptEngine(Engine& engine) {
  ScriptState& script = engine.script;
  ResetStringStack(script);
  script.stack_top = 0;
  script.slots.fill(ScriptSlot{});
  for (auto& locals : script.locals) locals.fill(0);
  script.regs = ScriptRegisters{};
  script.nesting_depth = 0;
  script.cutscenes.fill(CutsceneEntry{});
  script.cutscene_top = 0;
  script.cutscene_starter = kNoSlot;
  script.sentences.fill(SentenceEntry{});
  script.sentence_top = 255;
  script.ArrayLocalScriptNumber.assign(script.ArrayLocalScriptNumber.size(), 0);
  // The hook captures engine by reference, so engine must outlive the store's hook.
  engine.store.hooks.define_array = [&engine](const ArrayDefinition& definition) {
    DefineGlobalArray(engine, definition);
  };
}

// Writes one count per listed resource type into consecutive variables starting at
// kRoomCountVariable, each count minus 1. The -1 entry instead takes the object state list size.
void SetGameVariables(Engine& engine) {
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  const StoreState& store = engine.store;
  const std::array<int32_t, 7> counted = {kTypeRoom, kTypeScript, kTypeSound, kTypeCostume,
                                          kTypeImages, kTypeCharset, -1};
  for (size_t i = 0; i < counted.size(); ++i) {
    const int32_t count = counted[i] > 0 ? store.types[static_cast<size_t>(counted[i])].count
                                         : static_cast<int32_t>(store.index.MasterObjectStateList.size());
    vars[kRoomCountVariable + i] = count - 1;
  }
  vars[kJiffiesPerCharacter] = 4;
  vars[kSpeechChannel] = 2;
  vars[kDefaultSoundChannel] = 1;
  vars[kSystemVariable53] = 0;
  vars[kSystemVariable56] = 3;
  vars[kVideoClearTest] = 0;
}

void StartBootScript(Engine& engine, int32_t boot_parameter) {
  // A game whose directory lists no script 1 (a bare test game) has nothing to boot.
  const ResourceTable& scripts = engine.store.types[kTypeScript];
  if (scripts.count <= 1 || scripts.DiskOffset.size() <= 1 || scripts.DiskOffset[1] == -1) return;
  // The boot parameter becomes the first argument of script 1, and the other arguments are zero.
  std::array<int32_t, kArgumentCount> arguments{};
  arguments[0] = boot_parameter;
  StartScript(engine, 1, false, false, arguments);
}

// Order matters: scheduled slots run first, then input and sentence scripts start. Scripts started
// here run at once, nested, within the same frame.
void RunFrameScripts(Engine& engine) {
  RunAllScripts(engine);
  RunInputEvent(engine);
  RunSentence(engine);
}

}  // namespace zorbo
