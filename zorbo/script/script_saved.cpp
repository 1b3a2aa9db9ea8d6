// The script machine's areas of the state image.
//
// Records that the layout gives a fixed size have their fields in declaration order, each byte
// field followed by zeros up to the next 32-bit boundary: a sentence is verb, two-objects flag, 2
// zero bytes, object A, object B, freeze count, 3 zero bytes (16); a cutscene entry is first
// argument, override point, override slot, 3 zero bytes (12); a nesting entry is number, kind,
// slot, 2 zero bytes (8); a slot is its eleven 32-bit fields in the table's order (44).
#include "zorbo/script/script_saved.h"

#include "zorbo/engine.h"

namespace zorbo {

namespace {

// Writes and reads the script machine's areas of the state image, one area per call.
// WriteScriptArea picks the area and writes its fixed-size records through the helpers here.
// ReadScriptArea reads the same layout into the restored state's script machine. It returns false
// when a value falls outside the ranges the scheduler indexes by: slot states, slot numbers by
// kind, stack tops and slot indices. Each record is stored before it is checked, so a false return
// can leave earlier fields already overwritten.
constexpr int32_t kSlotStateMask = 0x7F;
constexpr uint8_t kDeadNestEntry = 255;
// 200 + 57 - 1 = 256, so room-local script numbers run from 200 to 256 inclusive.
constexpr int32_t kLastLocalScript = kFirstLocalScript + kLocalScriptEntries - 1;

// Each slot is 11 fields of 4 bytes, so 80 slots give 3520 bytes. The field order must stay the
// same as the list in ReadSlots.
void WriteSlots(const ScriptState& script, common::ByteWriter& out) {
  for (const ScriptSlot& slot : script.slots) {
    for (const int32_t field : {slot.PC, slot.delay, slot.number, slot.loop_counter, slot.state, slot.kind,
                                slot.freeze_resistant, slot.recursive, slot.freeze_count, slot.ran_this_frame,
                                slot.cutscene_count}) {
      PutI32(out, field);
    }
  }
}

void WriteSentences(const ScriptState& script, common::ByteWriter& out) {
  for (const SentenceEntry& entry : script.sentences) {
    out.U8(entry.verb);
    out.U8(entry.two_objects);
    out.Zeros(2);
    PutI32(out, entry.object_a);
    PutI32(out, entry.object_b);
    out.U8(entry.freeze_count);
    out.Zeros(3);
  }
}

void WriteCutscenes(const ScriptState& script, common::ByteWriter& out) {
  for (const CutsceneEntry& entry : script.cutscenes) {
    PutI32(out, entry.first_argument);
    PutI32(out, entry.override_point);
    out.U8(entry.override_slot);
    out.Zeros(3);
  }
}

void WriteNesting(const ScriptState& script, common::ByteWriter& out) {
  for (const NestEntry& entry : script.nesting) {
    PutI32(out, entry.number);
    out.U8(entry.kind);
    out.U8(entry.slot);
    out.Zeros(2);
  }
}

// The numbers a running slot of each kind may hold.
bool SlotNumberFits(const Engine& engine, const ScriptSlot& slot) {
  const int32_t objects = static_cast<int32_t>(engine.store.index.MasterObjectStateList.size());
  switch (slot.kind) {
    // Global script numbers run from 1 to the script type's count minus 1; number 0 is never a
    // running global script.
    case kKindGlobal: return slot.number >= 1 && slot.number < engine.store.types[kTypeScript].count;
    case kKindRoomLocal: return slot.number >= kFirstLocalScript && slot.number <= kLastLocalScript;
    // Room code also accepts the exit and entry code numbers (10001, 10002). Any other room number
    // falls through to the object check, which accepts 1 up to the master object list's size minus
    // 1.
    case kKindRoom:
      if (slot.number == kExitCodeNumber || slot.number == kEntryCodeNumber) return true;
      [[fallthrough]];
    case kKindInventory:
    case kKindFlobject: return slot.number >= 1 && slot.number < objects;
    default: return false;
  }
}

bool ReadSlots(RestoredState& state, common::ByteReader& in) {
  for (ScriptSlot& slot : state.script.slots) {
    for (int32_t* field : {&slot.PC, &slot.delay, &slot.number, &slot.loop_counter, &slot.state, &slot.kind,
                           &slot.freeze_resistant, &slot.recursive, &slot.freeze_count, &slot.ran_this_frame,
                           &slot.cutscene_count}) {
      *field = GetI32(in);
    }
    // The low 7 bits hold free, delayed or running, and 0x80 marks frozen. So 0x82 (frozen and
    // running) passes, while 0x83 (base 3) and 0x100 (an unknown bit) fail.
    const int32_t base_state = slot.state & kSlotStateMask;
    if ((slot.state & ~(kSlotStateMask | kSlotFrozen)) != 0 || base_state > kSlotRunning) return false;
    if (base_state == kSlotFree) {
      // A free slot must be exactly 0, so a frozen free slot (0x80) is rejected. The other fields
      // of a free slot are not checked.
      if (slot.state != kSlotFree) return false;
      continue;
    }
    // Only slots in use must have a number that fits their kind, a PC of 0 or more, and a freeze
    // count of 0 or more.
    if (!SlotNumberFits(state.engine, slot) || slot.PC < 0 || slot.freeze_count < 0) return false;
  }
  return true;
}

bool ReadSentences(ScriptState& script, common::ByteReader& in) {
  for (SentenceEntry& entry : script.sentences) {
    entry.verb = in.U8();
    entry.two_objects = in.U8();
    in.Skip(2);
    entry.object_a = GetI32(in);
    entry.object_b = GetI32(in);
    entry.freeze_count = in.U8();
    in.Skip(3);
  }
  // Sentence records are taken as read, with no range check.
  return true;
}

bool ReadCutscenes(ScriptState& script, common::ByteReader& in) {
  for (CutsceneEntry& entry : script.cutscenes) {
    entry.first_argument = GetI32(in);
    entry.override_point = GetI32(in);
    entry.override_slot = in.U8();
    in.Skip(3);
    // The override slot must index the slot table. An override point of 0 means none, and only a
    // negative point is rejected.
    if (entry.override_point < 0 || entry.override_slot >= kSlotCount) return false;
  }
  return true;
}

bool ReadNesting(ScriptState& script, common::ByteReader& in) {
  for (NestEntry& entry : script.nesting) {
    entry.number = GetI32(in);
    entry.kind = in.U8();
    entry.slot = in.U8();
    in.Skip(2);
    // A dead entry (kind 255) stands for a script that was stopped while it had others nested.
    const bool kind_fits = entry.kind <= kKindFlobject || entry.kind == kDeadNestEntry;
    // A nesting entry may carry kNoSlot (255) in place of a slot index; any other slot must be
    // below 80.
    if (!kind_fits || (entry.slot >= kSlotCount && entry.slot != kNoSlot)) return false;
  }
  return true;
}

template <typename Value>
void WriteInts(std::span<const Value> values, common::ByteWriter& out) {
  // Each value is narrowed or widened to a 32-bit signed field, whatever the element type.
  for (const Value value : values) PutI32(out, static_cast<int32_t>(value));
}

template <typename Value>
void ReadInts(std::span<Value> values, common::ByteReader& in) {
  for (Value& value : values) value = static_cast<Value>(GetI32(in));
}

}  // namespace

void WriteScriptArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const ScriptState& script = engine.script;
  switch (area) {
    case ImageArea::ScriptSlots: WriteSlots(script, out); return;
    case ImageArea::ArrayOwners: {
      // The table is sized on first use; until then every array is global.
      const auto count = static_cast<size_t>(std::max(engine.store.types[kTypeArray].count, 0));
      const std::vector<uint8_t>& owners = script.ArrayLocalScriptNumber;
      // Owners past the end of the table are written as 0 (global). The area therefore always
      // holds one byte per array, and none when the count is negative.
      for (size_t i = 0; i < count; ++i) out.U8(i < owners.size() ? owners[i] : 0);
      return;
    }
    case ImageArea::LocalScripts: WriteInts<int32_t>(script.local_script_offsets, out); return;
    case ImageArea::Variables: WriteInts<int32_t>(script.TarskVariables, out); return;
    case ImageArea::BitVariables: out.Bytes(script.BitVariables); return;
    case ImageArea::Locals:
      for (const auto& locals : script.locals) WriteInts<int32_t>(locals, out);
      return;
    case ImageArea::EvalStack: WriteInts<int32_t>(script.stack, out); return;
    case ImageArea::EvalStackTop: PutI32(out, script.stack_top); return;
    case ImageArea::SchedulerIndex: PutI32(out, script.scheduler_index); return;
    // The current slot is saved as one byte, where 255 stands for no slot.
    case ImageArea::CurrentSlot: out.U8(script.regs.current_slot); return;
    case ImageArea::SentenceTop: out.U8(script.sentence_top); return;
    case ImageArea::Sentences: WriteSentences(script, out); return;
    case ImageArea::CutsceneTop: out.U8(script.cutscene_top); return;
    case ImageArea::Cutscenes: WriteCutscenes(script, out); return;
    case ImageArea::Nesting: WriteNesting(script, out); return;
    case ImageArea::NestingDepth: out.U8(script.nesting_depth); return;
    // This area carries only the cutscene starter, widened to 32 bits.
    case ImageArea::ScriptEngineState: PutI32(out, script.cutscene_starter); return;
    default: return;
  }
}

bool ReadScriptArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  ScriptState& script = state.script;
  switch (area) {
    case ImageArea::ScriptSlots: return ReadSlots(state, in);
    case ImageArea::ArrayOwners: {
      // The table takes all bytes left in the area, so its size comes from the area's length, not
      // from the array count.
      const std::span<const uint8_t> owners = in.Bytes(in.remaining());
      script.ArrayLocalScriptNumber.assign(owners.begin(), owners.end());
      return true;
    }
    case ImageArea::LocalScripts:
      ReadInts<int32_t>(script.local_script_offsets, in);
      for (const int32_t offset : script.local_script_offsets) {
        if (offset < 0) return false;
      }
      return true;
    case ImageArea::Variables: ReadInts<int32_t>(script.TarskVariables, in); return true;
    // The bit variables must already have their size, since the copy fills exactly that many bytes
    // and its result decides success.
    case ImageArea::BitVariables: return in.CopyTo(script.BitVariables.data(), script.BitVariables.size());
    case ImageArea::Locals:
      for (auto& locals : script.locals) ReadInts<int32_t>(locals, in);
      return true;
    case ImageArea::EvalStack: ReadInts<int32_t>(script.stack, in); return true;
    case ImageArea::EvalStackTop:
      script.stack_top = GetI32(in);
      // A top equal to 50 is accepted: a full evaluation stack.
      return script.stack_top >= 0 && script.stack_top <= kEvalStackSize;
    case ImageArea::SchedulerIndex:
      script.scheduler_index = GetI32(in);
      // The index may equal 80, one past the last slot.
      return script.scheduler_index >= 0 && script.scheduler_index <= kSlotCount;
    case ImageArea::CurrentSlot:
      script.regs.current_slot = in.U8();
      return script.regs.current_slot < kSlotCount || script.regs.current_slot == kNoSlot;
    case ImageArea::SentenceTop:
      script.sentence_top = in.U8();
      // 255 means an empty sentence stack; any other top must be below 6.
      return script.sentence_top < kSentenceCount || script.sentence_top == 255;
    case ImageArea::Sentences: return ReadSentences(script, in);
    case ImageArea::CutsceneTop:
      script.cutscene_top = in.U8();
      // Only 0 to 4 are accepted, since there are 5 cutscene entries.
      return script.cutscene_top < kCutsceneEntries;
    case ImageArea::Cutscenes: return ReadCutscenes(script, in);
    case ImageArea::Nesting: return ReadNesting(script, in);
    case ImageArea::NestingDepth:
      script.nesting_depth = in.U8();
      // The depth may equal 15, a nesting table in full use.
      return script.nesting_depth <= kNestingDepth;
    case ImageArea::ScriptEngineState: {
      const int32_t starter = GetI32(in);
      // The range is checked on the 32-bit value before narrowing. For example, 335 would narrow
      // to 79 but is rejected.
      script.cutscene_starter = static_cast<uint8_t>(starter);
      return (starter >= 0 && starter < kSlotCount) || starter == kNoSlot;
    }
    // Areas this file does not own are accepted without reading.
    default: return true;
  }
}

}  // namespace zorbo
