// Instructions: arithmetic and comparisons, lists, jumps, the random generator, variables,
// stacks and strings, files and settings, and the fatal errors of hostile byte code.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/zorbo/script/script_fixture.h"
#include "tools/block_writer.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/resource_table.h"

namespace script_test {
namespace {

// Runs "push a, push b, op" as script 1 and returns the value left in G150.
int32_t Evaluate(int32_t a, int32_t b, const std::string& op) {
  // b is pushed last, so it is the operator's right-hand operand: sub of 3 and 5 gives -2.
  // push-dword carries any int32 unchanged, which the cases near INT32_MIN and INT32_MAX need.
  ScriptFixture f({{{1, "push-dword " + std::to_string(a) + "\n push-dword " + std::to_string(b) + "\n " + op +
                            "\n write-var G150\n end-script\n"}}});
  f.Start(1);
  return f.G(150);
}

TEST(Instructions, ArithmeticAndComparisonsWrapAt32Bits) {
  struct Case {
    int32_t a, b;
    const char* op;
    int32_t expected;
  };
  const int32_t kMin = INT32_MIN;
  // Results wrap as two's complement: INT32_MAX + 1 gives INT32_MIN and 65536 x 65536 gives 0.
  // Division truncates toward zero, so -7 / 2 and 7 / -2 both give -3, and INT32_MIN / -1 gives
  // INT32_MIN. Comparisons and logical operators give 0 or 1, with any non-zero operand true; 12
  // bit-and 10 is 1100 & 1010 = 1000, or 8.
  const Case cases[] = {
      {7, 5, "add", 12},           {kMin, -1, "add", INT32_MAX}, {INT32_MAX, 1, "add", kMin},
      {3, 5, "sub", -2},           {kMin, 1, "sub", INT32_MAX},  {65536, 65536, "mul", 0},
      {-7, 2, "mul", -14},         {-7, 2, "div", -3},           {7, -2, "div", -3},
      {kMin, -1, "div", kMin},     {3, 3, "eq", 1},              {3, 4, "ne", 1},
      {-1, 0, "gt", 0},            {-1, 0, "lt", 1},             {4, 4, "le", 1},
      {4, 5, "ge", 0},             {2, 0, "logical-and", 0},     {2, -3, "logical-and", 1},
      {0, -3, "logical-or", 1},    {0, 0, "logical-or", 0},      {12, 10, "bit-and", 8},
      {12, 3, "bit-or", 15},       {1, 2, "pop-under", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.a, c.b, c.op), c.expected) << c.a << " " << c.op << " " << c.b;
}

TEST(Instructions, DivisionByZeroIsFatal) {
  ScriptFixture f({{{1, "push-byte 1\n push-byte 0\n div\n"}}});
  // Unlike the INT32_MIN / -1 case, a zero divisor ends the run with a fatal error.
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "Divide by zero");
}

TEST(Instructions, UnaryAndLists) {
  // The count is pushed last with the items under it, and the searched value or the index lies
  // under the items; pick counts from 0, so index 1 of 10, 20 is 20. With two items an index of 2
  // gives 0 and 3 is fatal, while pick-or-default, whose default is pushed after the count, gives
  // 99 for index 5 of a one-item list.
  const std::pair<const char*, int32_t> cases[] = {
      {"push-dword -2147483648\n abs", INT32_MIN},
      {"push-word -5\n abs", 5},
      {"push-byte 0\n not", 1},
      {"push-byte 3\n push-byte 0\n in-list", 0},
      {"push-byte 3\n push-byte 1\n push-byte 3\n push-byte 2\n in-list", 1},
      {"push-byte 3\n push-byte 3\n push-byte 1\n in-list-2", 1},
      {"push-byte 2\n push-byte 10\n push-byte 20\n push-byte 2\n pick", 0},
      {"push-byte 1\n push-byte 10\n push-byte 20\n push-byte 2\n pick", 20},
      {"push-byte 5\n push-byte 10\n push-byte 1\n push-byte 99\n pick-or-default", 99},
      {"push-byte 0\n push-byte 10\n push-byte 1\n push-byte 99\n pick-or-default", 10},
      {"push-byte 9\n dup\n add", 18},
  };
  for (const auto& [code, expected] : cases) {
    ScriptFixture f({{{1, std::string(code) + "\n write-var G150\n end-script\n"}}});
    f.Start(1);
    EXPECT_EQ(f.G(150), expected) << code;
    // Every case must leave the value stack empty: each operator consumes its count, its items and
    // any index, value or default.
    EXPECT_EQ(f.engine().script.stack_top, 0) << code;
  }
  ScriptFixture f({{{1, "push-byte 3\n push-byte 10\n push-byte 20\n push-byte 2\n pick\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "pick out of range");
}

TEST(Instructions, JumpsByOffsetsFromTheirEnd) {
  // Jump offsets count from the end of the jump, so jump 0 goes on to the next instruction and
  // jump-unless 3 steps over inc-var G151; the loop raises G150 from 0 until 5 < 5 fails.
  ScriptFixture f({{{1, R"(
  jump 0
  push-byte 0
  write-var G150
again:
  inc-var G150
  push-var G150
  push-byte 5
  lt
  jump-if again
  push-byte 0
  jump-unless 3
  inc-var G151
  end-script
)"}}});
  f.Start(1);
  EXPECT_EQ(f.G(150), 5);
  EXPECT_EQ(f.G(151), 0) << "jump-unless 3 skips the inc-var";
}

TEST(Instructions, RandomSequenceFromAFixedSeed) {
  ScriptFixture f({{{1, "push-word 1000\n random\n write-var G150\n push-byte 10\n push-byte 20\n random-range\n"
                        " write-var G151\n end-script\n"}}});
  zorbo::SeedRandom(f.engine().script, 1);
  f.Start(1);
  // state 1 -> 2745024 (result 41) -> 1210316419 (result 18467)
  EXPECT_EQ(f.G(150), 41 % 1001);
  // random 1000 takes its result modulo 1001, so 1000 itself can come out; random-range 10 20
  // spans 11 values, so 18467 gives 10 + 9 = 19.
  EXPECT_EQ(f.G(151), 10 + 18467 % 11);
  EXPECT_EQ(f.G(zorbo::kLastRandom), 10 + 18467 % 11) << "variable 5 holds random-range's whole result";
}

// The game's clock is the platform's time of day, so a headless run reads the same time every run.
TEST(Instructions, ReadClockTakesThePlatformsTimeOfDay) {
  ScriptFixture f({{{1, "read-clock\n end-script\n"}}});
  f.platform().time_of_day = 851090400;
  // The expected fields come from localtime_r on the same instant, so the test holds in any time
  // zone; the variables get the raw tm fields, the year counted from 1900 and the month from 0.
  std::tm expected{};
  const std::time_t when = 851090400;
  localtime_r(&when, &expected);
  f.Start(1);
  EXPECT_EQ(f.G(zorbo::kClockYear), expected.tm_year);
  EXPECT_EQ(f.G(zorbo::kClockMonth), expected.tm_mon);
  EXPECT_EQ(f.G(zorbo::kClockDay), expected.tm_mday);
  EXPECT_EQ(f.G(zorbo::kClockHour), expected.tm_hour);
  EXPECT_EQ(f.G(zorbo::kClockMinute), expected.tm_min);
}

TEST(Instructions, BitVariablesAtByteBoundaries) {
  ScriptFixture f({{{1, R"(
  push-byte 1
  write-var B7
  push-byte 5
  write-var B8
  push-var B7
  write-var G150
  push-var B8
  write-var G151
  push-var B6
  write-var G152
  push-byte 0
  write-var B7
  push-var B7
  write-var G153
  end-script
)"}}});
  f.Start(1);
  EXPECT_EQ(f.G(150), 1);
  EXPECT_EQ(f.G(151), 1) << "any non-zero value sets the bit";
  EXPECT_EQ(f.G(152), 0);
  EXPECT_EQ(f.G(153), 0);
  // B8 lands in the low bit of byte 1, away from B0 to B7, and clearing B7 leaves byte 0 at 0.
  EXPECT_EQ(f.engine().script.BitVariables[0], 0x00);
  EXPECT_EQ(f.engine().script.BitVariables[1], 0x01);
}

TEST(Instructions, VariableRangesAreFatal) {
  // Each limit in the messages is the last valid number: globals 0 to 199, locals 0 to 16. For B64
  // the write reports byte 8 against bytes 0 to 7, while the read reports the bit number against 0
  // to 63.
  const std::pair<const char*, const char*> cases[] = {
      {"push-var G200", "Variable 200 out of range(w) (min 0, max 199)"},
      {"push-byte 1\n write-var B64", "Bit variable 8 out of range(w) (min 0, max 7)"},
      {"push-var B64", "Bit variable 64 out of range(r) (min 0, max 63)"},
      {"push-var L17", "Local variable 17 out of range(w) (min 0, max 16)"},
  };
  for (const auto& [code, message] : cases) {
    ScriptFixture f({{{1, std::string(code) + "\n end-script\n"}}});
    EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), message) << code;
  }
  ScriptFixture f({{{1, "push-var V0x3000\n write-var G150\n push-byte 4\n write-var V0x1005\n end-script\n"}}});
  f.Start(1);
  EXPECT_EQ(f.G(150), 0) << "a word naming nothing reads as 0 and ignores writes";
}

TEST(Instructions, EvaluationAndStringStacksAreBoundedAtBothEnds) {
  // Scripts 1 and 3 push without end, values and ten-character strings, until a stack is full;
  // script 4's -1 asks trace for a string from the empty string stack.
  ScriptFixture f({{{1, "loop:\n push-byte 1\n jump loop\n"}, {2, "pop\n"},
                    {3, "loop:\n push-string \"0123456789\"\n jump loop\n"}, {4, "push-word -1\n trace\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "Stack overflow: more than 50 values");
  // The stack top is reset by hand so that script 2 pops from an empty stack rather than from what
  // script 1 pushed.
  f.engine().script.stack_top = 0;
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(2); }), "Stack underflow: pop of an empty stack");
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(3); }), "String stack overflow");
  // Script 3 filled the string stack, so both stacks are emptied before script 4 reaches the
  // string underflow.
  zorbo::ResetStringStack(f.engine().script);
  f.engine().script.stack_top = 0;
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(4); }), "String stack underflow");
}

TEST(Instructions, AnEndlessLoopStopsAtTheInstructionBudget) {
  ScriptFixture f({{{1, "loop:\n inc-var G150\n jump loop\n"}}});
  // The budget is counted per backward jump rather than per instruction, so 1000 turns of the
  // two-instruction loop leave G150 at 1000 instead of about 500.
  f.engine().script.instruction_limit = 1000;
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "Instruction budget of 1000 exhausted");
  EXPECT_EQ(f.G(150), 1000) << "each turn's backward jump counts";
}

TEST(Instructions, StringsPopInPushOrderAndFromArrays) {
  ScriptFixture f({{{1, "end-script\n"}}});
  zorbo::Engine& e = f.engine();
  zorbo::StartScript(e, 1, false, false, {});
  e.script.regs.current_slot = 1;
  // Two strings on the string stack: the last pushed pops first, and the top moves back.
  const std::string a = "first", b = "second";
  for (const std::string* s : {&a, &b}) {
    // Each string is copied byte by byte with a terminating 0, string_top rising past each byte:
    // 'first' takes 6 bytes and 'second' 7.
    for (const char c : *s) e.script.string_stack[static_cast<size_t>(e.script.string_top++)] = static_cast<uint8_t>(c);
    e.script.string_stack[static_cast<size_t>(e.script.string_top++)] = 0;
  }
  // Pushing -1 makes PopString take its string from the string stack, the newest first.
  zorbo::Push(e, -1);
  EXPECT_EQ(zorbo::PopString(e, 100), "second");
  zorbo::Push(e, -1);
  // A limit of 5 is refused for the five letters of 'first', and the refused pop leaves it in
  // place for the next pop.
  EXPECT_EQ(test_support::FatalMessage([&] { zorbo::PopString(e, 5); }), "String too long to pop");
  zorbo::Push(e, -1);
  EXPECT_EQ(zorbo::PopString(e, 100), "first");
  EXPECT_EQ(e.script.string_top, 1);
}

TEST(Instructions, IllegalAndPendingOpcodesAndCodeOverrun) {
  // Reported positions and sizes count the whole block from its start: one code byte makes a
  // 9-byte block and three make 11, so a read just past the last code byte reports the size as its
  // position.
  const std::pair<rktool::Bytes, const char*> cases[] = {
      {{0x05}, "Tarsk Opcode 5 illegal"},
      {{0xFD}, "Tarsk Opcode 253 illegal"},
      {{0xB4, 0x4B, 'a'}, "Script 1 reads 1 bytes at 11 beyond its code (11 bytes)"},
      {{0x00}, "Script 1 reads 1 bytes at 9 beyond its code (9 bytes)"},
      {{0x73, 0x10, 0x00}, "Script 1 reads 1 bytes at 27 beyond its code (11 bytes)"},
      {{0x86}, "closest-actor function has been removed"},
  };
  for (const auto& [code, message] : cases) {
    ScriptFixture f({{{1, "db 0"}}});
    // Replace script 1's glob with the raw code.
    const rktool::Bytes block = rktool::MakeBlock("SCRP", code);
    // Allocating script 1's glob again and copying the block into it puts the raw bytes where
    // Start(1) reads its code, in place of the assembled db 0.
    uint8_t* glob = zorbo::AllocateGlob(f.engine(), zorbo::kTypeScript, 1, static_cast<int64_t>(block.size()));
    std::copy(block.begin(), block.end(), glob);
    EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), message);
  }
}

TEST(Instructions, AMovedCodeGlobIsFoundAgain) {
  // The script's glob sits above a free gap; the array it dimensions fits nowhere until the
  // heap is compacted, which slides the running script's code down.
  ScriptFixture f({{{1, R"(
  yield-frame
  push-dword 45000
  dim int32 G150
  push-byte 7
  write-var G152
  end-script
)"}}});
  zorbo::Engine& e = f.engine();
  // This glob is freed only after the script yields; the 45000-entry int32 array then needs 180000
  // bytes, more than the 100000 freed.
  zorbo::AllocateGlob(e, zorbo::kTypeTemp, 1, 100000);
  f.Start(1);
  // The code address is taken while script 1 waits at its yield-frame, before the heap changes.
  const uint8_t* before = zorbo::GetGlobAddr(e, zorbo::kTypeScript, 1);
  zorbo::FreeGlob(e, zorbo::kTypeTemp, 1);
  f.Frame();
  // G152 gets 7 only if the instructions after dim ran from the code's new address.
  EXPECT_EQ(f.G(152), 7);
  EXPECT_NE(zorbo::GetGlobAddr(e, zorbo::kTypeScript, 1), before) << "the code glob moved while it ran";
}

TEST(Instructions, SettingsRefuseKeysThatWouldRewriteOthers) {
  ScriptFixture f({{{1, R"(
  push-string "Volume"
  push-word -1
  push-byte 12
  write-ini int
  push-string "Name"
  push-word -1
  push-string "a]b"
  push-word -1
  write-ini string
  push-string "Volume"
  push-word -1
  read-ini int
  write-var G150
  end-script
)"}}});
  f.Start(1);
  EXPECT_EQ(f.G(150), 12);
  // The Volume setting written before the refused 'a]b' value still reads back as 12, and the
  // refusal leaves a message naming the key.
  ASSERT_FALSE(f.platform().messages.empty());
  EXPECT_NE(f.platform().messages.back().find("Setting 'Name' not written"), std::string::npos);
}

TEST(Instructions, FilesArePlainNamesInTheGameFolder) {
  ScriptFixture f({{{1, R"(
  push-string "notes.dat"
  push-word -1
  push-byte 2
  open-file
  write-var G150
  push-var G150
  push-word 513
  write word
  push-var G150
  close-file
  push-string "notes.dat"
  push-word -1
  push-byte 1
  open-file
  write-var G151
  push-var G151
  read word
  write-var G152
  push-var G151
  close-file
  push-string "..\\escape.dat"
  push-word -1
  push-byte 2
  open-file
  write-var G153
  end-script
)"}}});
  f.Start(1);
  // The first open creates notes.dat and returns a handle above 0; the word 513 written through it
  // is read back through the second handle.
  EXPECT_GT(f.G(150), 0);
  EXPECT_EQ(f.G(152), 513);
  EXPECT_EQ(f.G(153), -1) << "a name with a folder is refused";
  ScriptFixture g({{{1, "push-byte 1\n close-file\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { g.Start(1); }), "Invalid file handle 1") << "only files the scripts opened";
}

TEST(Instructions, TimersHeapAndSystemCommands) {
  ScriptFixture f({{{1, R"(
  push-byte 2
  set-timer start
  yield-frame
  push-byte 2
  get-timer elapsed
  write-var G150
  push-byte 2
  get-timer 9
  write-var G151
  heap-info free-bytes
  write-var G152
  system-command restart
  end-script
)"}}});
  f.Start(1);
  // The platform clock moves 250 ms between the start and the frame, so the elapsed time read
  // after the yield is exactly 250.
  f.platform().clock_ms += 250;
  f.Frame();
  EXPECT_EQ(f.G(150), 250);
  EXPECT_EQ(f.G(151), 0) << "other subs push 0";
  EXPECT_GT(f.G(152), 0);
  EXPECT_TRUE(f.engine().shell.RestartRequested);
  ScriptFixture g({{{1, "push-byte 1\n set-timer 5\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { g.Start(1); }), "TIMER command 5?\n");
}

TEST(Instructions, CursorCommandKeepsTheCursorAndInputCounts) {
  ScriptFixture f({{{1, R"(
  cursor-command cursor-on
  cursor-command input-on
  cursor-command input-inc
  cursor-command cursor-inc
  cursor-command cursor-dec
  cursor-command cursor-dec
  cursor-command input-dec
  cursor-command input-dec
  cursor-command input-dec
  end-script
)"}}});
  // The cursor goes 1, 2, 1, 0 and the input count 1, 2, 1, 0, -1, so the input count is not held
  // at 0; only the step to 2 warns.
  f.Start(1);
  EXPECT_EQ(f.G(zorbo::kCursorState), 0);
  EXPECT_EQ(f.G(zorbo::kInputEnableCount), -1);
  ASSERT_EQ(f.platform().messages.size(), 1u) << "a cursor state above 1 is a warning";
  EXPECT_NE(f.platform().messages[0].find("Cursor state greater than 1 in script 1"), std::string::npos);
  ScriptFixture g({{{1, "push-word 165\n cursor-command cursor-image\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { g.Start(1); }), "Invalid cursor resource ID 165 (min 101, max 164)");
  ScriptFixture h({{{1, "push-byte 1\n cursor-command charset\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { h.Start(1); }), "charset 1 undefined") << "the game has no charset 1";
}

TEST(Instructions, ResourceCommandsLoadLockAndFreeGlobs) {
  ScriptFixture f({{{1, R"(
  push-byte 2
  resource-command load-script
  push-byte 2
  resource-command lock-script
  push-byte 2
  get-resource-state script
  write-var G150
  yield-frame
  push-byte 2
  resource-command unlock-script
  push-byte 2
  resource-command nuke-script
  push-byte 2
  get-resource-state script
  write-var G151
  end-script
)"}, {2, "end-script\n"}}});
  zorbo::Engine& e = f.engine();
  // Start runs up to the yield-frame, by which script 2 is loaded and locked; the next Frame
  // unlocks and nukes it.
  f.Start(1);
  EXPECT_NE(zorbo::GetRawGlobAddr(e, zorbo::kTypeScript, 2), nullptr);
  EXPECT_TRUE(zorbo::ISGLOBLOCKED(e.store, zorbo::kTypeScript, 2));
  f.Frame();
  EXPECT_FALSE(zorbo::ISGLOBLOCKED(e.store, zorbo::kTypeScript, 2));
  EXPECT_EQ(zorbo::GetRawGlobAddr(e, zorbo::kTypeScript, 2), nullptr);
  EXPECT_EQ(f.G(150), 100);
  EXPECT_EQ(f.G(151), -1);
  ScriptFixture g({{{1, "push-byte 1\n get-resource-state 7\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { g.Start(1); }), "Illegal subopcode 242,7");
}

TEST(Instructions, SoundInstructionsBuildAndQueueRequests) {
  ScriptFixture f({{{1, R"(
        push-byte 7
        start-sound sound        ; offset 0, the default channel (variable 52), no flags
        push-byte 3
        start-sound channel
        push-word 500
        start-sound offset
        push-word 8000
        start-sound rate         ; kept, never used
        start-sound flag-1
        start-sound flag-4
        start-sound start
        start-sound start        ; the same request again, its flags back to 0: a duplicate
        push-byte 9
        start-sound-simple
        push-byte 9
        sound-running
        write-var G100
        push-byte 0
        sound-running
        write-var G101
        push-word 4321
        sound-command frequency
        push-byte 9
        stop-sound
        push-byte 9
        sound-running
        write-var G102
        push-byte 9
        sound-position
        write-var G103
        end-script
)"}}});
  f.G(zorbo::kDefaultSoundChannel) = 1;
  f.Start(1);
  const zorbo::SoundState& sound = f.engine().sound;
  EXPECT_EQ(f.G(zorbo::kLastSoundStarted), 9);
  // Two entries are queued, the first start of sound 7 and the simple start of 9; the second
  // start-sound start, its flags back at 0, adds none.
  ASSERT_EQ(sound.SoundQuePointer, 2);
  EXPECT_EQ(sound.SoundQue[0].sound, 7);
  EXPECT_EQ(sound.SoundQue[0].offset, 500);
  EXPECT_EQ(sound.SoundQue[0].channel, 3);
  EXPECT_EQ(sound.SoundQue[0].flags, zorbo::kRequestLoop | zorbo::kRequestSoftStart);
  EXPECT_EQ(sound.SoundQue[1].sound, 0);  // sound 9, cancelled by the stop
  EXPECT_EQ(sound.SoundQue[1].channel, 0);
  EXPECT_EQ(sound.request_rate, 8000);
  EXPECT_EQ(sound.next_frequency, 4321);
  // sound-running gave 9 for sound 9 after its start, 0 for sound 0 and 0 once 9 was stopped;
  // sound-position then gives -1.
  EXPECT_EQ(f.G(100), 9);
  EXPECT_EQ(f.G(101), 0);
  EXPECT_EQ(f.G(102), 0);
  EXPECT_EQ(f.G(103), -1);
}

}  // namespace
}  // namespace script_test
