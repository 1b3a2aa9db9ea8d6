// The plain state of the script machine: variables, the 80 script slots, the interpreter's
// registers, and the nesting, evaluation, string, sentence and cutscene stacks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zorbo {

// System variables: global variables whose numbers have a fixed meaning to the engine.
enum SystemVariable : int32_t {
  kWorkArray = 0,
  kDebugLevel = 1,
  kFrameJiffies = 2,
  kOverrideHit = 3,
  kLastRandom = 5,
  kSaveLoadResult = 8,
  kPlayerActor = 9,
  kMouseRoomX = 13,
  kMouseRoomY = 14,
  kMouseScreenX = 15,
  kMouseScreenY = 16,
  kLeftButtonHeld = 17,
  kRightButtonHeld = 18,
  kCursorState = 19,
  kInputEnableCount = 20,
  kCameraX = 24,
  kPlayerInputScript = 33,
  kSentenceScript = 34,
  kOwnerChangeScript = 35,
  kCutsceneBeginScript = 36,
  kCutsceneFinishScript = 37,
  kQuitScript = 40,
  kOptionsScript = 41,
  kPauseKey = 43,
  kOverrideKey = 44,
  kMessageSkipKey = 45,
  kMessageState = 46,
  kMessagesIgnoreSpeech = 47,
  kJiffiesPerCharacter = 48,
  kTalkingActor = 49,
  kLastSoundStarted = 50,
  kSpeechChannel = 51,
  kDefaultSoundChannel = 52,
  kSystemVariable53 = 53,
  kSoundScaleFactor = 55,
  kSystemVariable56 = 56,
  kVideoClearTest = 57,
  kVideoSpeed = 58,
  kTimer1Jiffies = 60,
  kTimer2Jiffies = 61,
  kTimer3Jiffies = 62,
  kClockHour = 63,
  kClockMinute = 64,
  kClockDay = 65,
  kClockMonth = 66,
  kClockYear = 67,
  kRoomCountVariable = 68,  // 68 to 74: the counts of rooms .. objects, each minus 1
  kFrameInputEvent = 75,
};

// The fixed-meaning variables come first; a game's index may ask for more but never fewer.
inline constexpr int32_t kSystemVariableCount = 77;

inline constexpr int kSlotCount = 80;
inline constexpr int kLocalCount = 17;
inline constexpr int kArgumentCount = 16;
inline constexpr int kNestingDepth = 15;
inline constexpr int kEvalStackSize = 50;
inline constexpr int kStringStackSize = 4096;
inline constexpr int kSentenceCount = 6;
inline constexpr int kCutsceneEntries = 5;  // entry 0 is never used
inline constexpr int kLocalScriptEntries = 57;
inline constexpr int32_t kFirstLocalScript = 200;
inline constexpr uint8_t kNoSlot = 255;
inline constexpr int32_t kExitCodeNumber = 10001;
inline constexpr int32_t kEntryCodeNumber = 10002;

// Where a running piece of code lives, which also says how its code base is found.
enum CodeKind : int32_t {
  kKindInventory = 0,
  kKindRoom = 1,
  kKindGlobal = 2,
  kKindRoomLocal = 3,
  kKindFlobject = 4,
};

enum SlotState : int32_t {
  kSlotFree = 0,
  kSlotDelayed = 1,
  kSlotRunning = 2,
  kSlotFrozen = 0x80,
};

struct ScriptSlot {
  int32_t PC = 0;
  int32_t delay = 0;
  int32_t number = 0;
  int32_t loop_counter = 0;
  int32_t state = kSlotFree;
  int32_t kind = 0;
  int32_t freeze_resistant = 0;
  int32_t recursive = 0;
  int32_t freeze_count = 0;
  int32_t ran_this_frame = 0;
  int32_t cutscene_count = 0;
};

struct NestEntry {
  int32_t number = 0;
  uint8_t kind = 0;
  uint8_t slot = kNoSlot;
};

struct SentenceEntry {
  uint8_t verb = 0;
  uint8_t two_objects = 0;
  int32_t object_a = 0;
  int32_t object_b = 0;
  uint8_t freeze_count = 0;
};

struct CutsceneEntry {
  int32_t first_argument = 0;
  int32_t override_point = 0;  // a code offset; 0 = none
  uint8_t override_slot = 0;
};

// Where an object's code is, as the object tables answer it.
struct ObjectCode {
  int32_t kind = -1;            // kKindInventory, kKindRoom or kKindFlobject; -1: no code here
  int32_t code_start = 0;       // offset of the object's code block in its code base
  int32_t entry_offset = 0;     // offset of the verb's entry from the code start; 0: no entry
};

// Answers that belong to subsystems built on top of the script machine; unset hooks answer "none".
struct ScriptHooks {
  std::function<ObjectCode(int32_t object, int32_t verb)> object_code;
  std::function<int32_t(int32_t object)> inventory_slot;   // the inventory glob holding the object
  std::function<int32_t(int32_t object)> flobject_number;  // the flobject glob holding the object
  std::function<int32_t(int32_t key)> verb_with_key;       // a verb slot's verb number, or 0
  std::function<int32_t(int32_t x, int32_t y)> verb_at_point;
};

// The interpreter's registers: the current slot and where its code is.
struct ScriptRegisters {
  uint8_t current_slot = kNoSlot;
  const uint8_t* base = nullptr;           // the code base as last read from its resource cell
  uint8_t* const* base_cell = nullptr;     // the resource table cell the base came from
  int32_t base_type = 0;
  int32_t base_number = 0;
  uint32_t limit = 0;                      // bytes of the code glob; no fetch reaches past it
  uint32_t pc = 0;                         // offset of the next byte from the base
  uint32_t instruction_start = 0;
  uint8_t opcode = 0;
};

struct ScriptState {
  std::vector<int32_t> TarskVariables = std::vector<int32_t>(kSystemVariableCount, 0);
  std::vector<uint8_t> BitVariables;

  std::array<ScriptSlot, kSlotCount> slots{};
  std::array<std::array<int32_t, kLocalCount>, kSlotCount> locals{};
  ScriptRegisters regs;
  int32_t scheduler_index = 0;

  std::array<NestEntry, kNestingDepth> nesting{};
  uint8_t nesting_depth = 0;

  std::array<int32_t, kEvalStackSize> stack{};
  int32_t stack_top = 0;

  std::array<uint8_t, kStringStackSize> string_stack{};
  int32_t string_top = 1;

  std::array<SentenceEntry, kSentenceCount> sentences{};
  uint8_t sentence_top = 255;  // 255: empty

  std::array<CutsceneEntry, kCutsceneEntries> cutscenes{};
  uint8_t cutscene_top = 0;
  uint8_t cutscene_starter = kNoSlot;

  std::array<int32_t, kArgumentCount> arguments{};
  std::array<int32_t, kLocalScriptEntries> local_script_offsets{};

  // ArrayLocalScriptNumber: the slot owning each array as a local array, 0 for a global one.
  std::vector<uint8_t> ArrayLocalScriptNumber;

  uint32_t random_state = 0;
  int32_t random_test = -1;       // "RandomTest", read at the first input event; -1 not yet read
  int32_t random_test_countdown = 0;

  // The file numbers the scripts opened themselves: they may use no other.
  std::array<bool, 16> script_files{};

  // Instructions run through the dispatch table, and backward jumps: every endless loop of code
  // counts up. A fuzzer or test bounds hostile code with the limit (0: none).
  uint64_t instructions_run = 0;
  uint64_t instruction_limit = 0;

  ScriptHooks hooks;
};

}  // namespace zorbo
