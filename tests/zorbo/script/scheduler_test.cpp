// Slots and scheduling: nested starts, stops, freezing, delays, yields, cutscenes and overrides,
// sentences, the slot dump.
#include <gtest/gtest.h>

#include "tests/zorbo/script/script_fixture.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/input.h"

namespace script_test {
namespace {

// Script 2 records its turns in G110 and yields; script 1 starts it and then marks G111.
const char* kCaller = R"(
  push-byte 2
  push-byte 0
  start-script-plain
  push-byte 1
  write-var G111
  end-script
)";

// Script 1 starts script 2, which runs until its first yield. Control then returns to script 1
// within the same Start, so both G110 and G111 are 1, and script 1 has ended and freed its slot.
TEST(Scheduler, YieldingCalleeLetsTheCallerGoOnInTheSameFrame) {
  ScriptFixture f({{{1, kCaller}, {2, "loop:\n inc-var G110\n yield-frame\n jump loop\n"}}});
  f.Start(1);
  EXPECT_EQ(f.G(110), 1);
  EXPECT_EQ(f.G(111), 1);
  EXPECT_EQ(f.SlotOf(1), nullptr);
  // From then on only the callee is left, and it adds one to G110 on each frame.
  f.Frame();
  EXPECT_EQ(f.G(110), 2) << "the callee runs once per frame afterwards";
}

// The callee stops script 1, its caller, and then finishes by itself: G110 still goes up, but the
// caller never gets back to writing G111.
TEST(Scheduler, StoppedCallerDoesNotResume) {
  ScriptFixture f({{{1, kCaller}, {2, "push-byte 1\n stop-script\n inc-var G110\n end-script\n"}}});
  f.Start(1);
  EXPECT_EQ(f.G(110), 1);
  EXPECT_EQ(f.G(111), 0);
  EXPECT_EQ(f.SlotOf(1), nullptr);
}

// First run: G112 becomes 1, which is below 2, so script 1 starts itself. The new instance sets
// G112 to 2, the comparison holds, and it jumps to done. The first instance is gone, so G113 stays
// 0.
TEST(Scheduler, RestartingTheRunningScriptStopsTheOldInstance) {
  // Script 1 starts itself once (G112 counts): the old instance is stopped and never resumes.
  ScriptFixture f({{{1, R"(
  inc-var G112
  push-var G112
  push-byte 2
  ge
  jump-if done
  push-byte 1
  push-byte 0
  start-script-plain
  inc-var G113
done:
  end-script
)"}}});
  f.Start(1);
  EXPECT_EQ(f.G(112), 2);
  EXPECT_EQ(f.G(113), 0);
}

// Both starts use the same start-script form. With that form the second start adds a slot instead
// of replacing the first, so two slots hold script 2.
TEST(Scheduler, RecursiveFlagStartsASecondInstance) {
  ScriptFixture f({{{1, "push-byte 2\n push-byte 0\n start-script 195\n push-byte 2\n push-byte 0\n start-script 195\n end-script\n"},
                    {2, "loop:\n inc-var G110\n yield-frame\n jump loop\n"}}});
  f.Start(1);
  int instances = 0;
  for (const zorbo::ScriptSlot& slot : f.engine().script.slots) instances += slot.number == 2 ? 1 : 0;
  EXPECT_EQ(instances, 2);
}

// Script 2 freezes every other script, script 1 among them, and then yields. Script 1 is left
// running but frozen with one freeze, and it is passed over until script 2's next turn clears the
// freeze.
TEST(Scheduler, FrozenCallerWaitsForUnfreezing) {
  // Script 2 freezes everything but itself, so its caller must not continue after it yields.
  ScriptFixture f({{{1, kCaller}, {2, "push-byte 1\n freeze-scripts\n yield-frame\n push-byte 0\n freeze-scripts\n end-script\n"}}});
  f.Start(1);
  EXPECT_EQ(f.G(111), 0);
  ASSERT_NE(f.SlotOf(1), nullptr);
  EXPECT_EQ(f.SlotOf(1)->state, zorbo::kSlotRunning | zorbo::kSlotFrozen);
  EXPECT_EQ(f.SlotOf(1)->freeze_count, 1);
  f.Frame();
  EXPECT_EQ(f.G(111), 0) << "the caller's turn came before the callee unfroze it";
  f.Frame();
  EXPECT_EQ(f.G(111), 1);
}

// Script 2 gets three freezes in all: the two plain ones and the 128 one. Script 3 is started with
// the first flag set and takes only the 128 freeze. After two unfreezes script 2 still has one
// freeze left, and the third unfreeze clears it.
TEST(Scheduler, FreezeCountsNestAndResistantSlotsNeedAStrongFreeze) {
  ScriptFixture f({{{2, "loop:\n yield-frame\n jump loop\n"}, {3, "loop:\n yield-frame\n jump loop\n"}}});
  zorbo::Engine& e = f.engine();
  f.Start(2);
  zorbo::StartScript(e, 3, true, false, {});
  zorbo::FreezeScripts(e, 1);
  zorbo::FreezeScripts(e, 1);
  EXPECT_EQ(f.SlotOf(2)->freeze_count, 2);
  EXPECT_EQ(f.SlotOf(3)->freeze_count, 0);
  zorbo::FreezeScripts(e, 128);
  EXPECT_EQ(f.SlotOf(3)->freeze_count, 1);
  zorbo::UnfreezeAllScripts(e);
  zorbo::UnfreezeAllScripts(e);
  EXPECT_NE(f.SlotOf(2)->state & zorbo::kSlotFrozen, 0);
  zorbo::UnfreezeAllScripts(e);
  EXPECT_EQ(f.SlotOf(2)->state, zorbo::kSlotRunning);
  EXPECT_EQ(f.SlotOf(3)->state, zorbo::kSlotRunning);
}

// Trace: the delay of 0 ends on the next frame, which gives 1. The delay of 3 needs more than 3
// jiffies, so 3 is not enough and 3 + 1 = 4 is, which gives 2. yield-frames 2 then gives up two
// turns. On the next turn both remaining increments run, because yield-frames 0 gives up no turn.
TEST(Scheduler, DelaysAndYieldFrames) {
  ScriptFixture f({{{2, "push-byte 0\n delay\n inc-var G110\n push-byte 3\n delay\n inc-var G110\n"
                        " push-byte 2\n yield-frames\n inc-var G110\n push-byte 0\n yield-frames\n inc-var G110\n end-script\n"}}});
  f.Start(2);
  EXPECT_EQ(f.G(110), 0);
  f.Frame(1);  // a delay of 0 ends at the next frame
  EXPECT_EQ(f.G(110), 1);
  f.Frame(3);  // 3 jiffies are not more than 3
  EXPECT_EQ(f.G(110), 1);
  f.Frame(1);
  EXPECT_EQ(f.G(110), 2) << "the delay ends once more than N jiffies passed";
  f.Frame();
  EXPECT_EQ(f.G(110), 2);
  f.Frame();
  EXPECT_EQ(f.G(110), 4) << "yield-frames 2 gives up two turns; yield-frames 0 none";
  EXPECT_EQ(f.SlotOf(2), nullptr);
}

// Script 1 begins a cutscene with an override, then waits; script 36 and 37 mark the cutscene.
const char* kCutscene = R"(
  push-byte 7
  push-byte 1
  cutscene-begin
  override-begin
  jump skipped
  push-byte 100
  delay
  push-byte 1
  write-var G120
skipped:
  override-end
  cutscene-end
  push-var G3
  write-var G121
  end-script
)";

// Without the key, the script steps past the jump into the 100-jiffy delay. When the key is hit,
// it resumes at the jump to skipped instead. Scripts 36 and 37 copy their first local into G122
// and G123.
TEST(Scheduler, OverrideKeyResumesTheCutsceneAtItsOverridePoint) {
  ScriptFixture f({{{1, kCutscene}, {36, "push-var L0\n write-var G122\n end-script\n"},
                    {37, "push-var L0\n write-var G123\n end-script\n"}}});
  f.G(zorbo::kCutsceneBeginScript) = 36;
  f.G(zorbo::kCutsceneFinishScript) = 37;
  f.G(zorbo::kOverrideKey) = 27;
  f.Start(1);
  EXPECT_EQ(f.G(122), 7) << "the begin script gets the list";
  EXPECT_EQ(f.SlotOf(1)->cutscene_count, 2);
  // The key pushed, 27, is the one stored in kOverrideKey, so taking the frame's input sets
  // kOverrideHit.
  zorbo::PushKey(f.engine().input, 27);
  zorbo::TakeFrameInput(f.engine());
  EXPECT_EQ(f.G(zorbo::kOverrideHit), 1);
  f.Frame();
  EXPECT_EQ(f.G(120), 0) << "the delayed part is skipped";
  EXPECT_EQ(f.G(121), 0) << "override-end and cutscene-end clear variable 3";
  EXPECT_EQ(f.G(123), 7) << "the end script gets the cutscene's first argument";
  EXPECT_EQ(f.SlotOf(1), nullptr);
}

TEST(Scheduler, WithoutTheKeyTheCutsceneRunsThroughAndCountsBalance) {
  ScriptFixture f({{{1, kCutscene}}});
  f.Start(1);
  // 101 jiffies is more than the 100 the delay asks for, so the delay ends and the marked line
  // runs.
  f.Frame(101);
  EXPECT_EQ(f.G(120), 1);
  EXPECT_EQ(f.SlotOf(1), nullptr) << "ending with balanced cutscene counts is no error";
}

// Script 1 keeps beginning cutscenes without ever ending one. Script 2 keeps starting itself in
// the form that adds a slot each time. The sentence queue takes exactly kSentenceCount entries,
// and one more is fatal.
TEST(Scheduler, StackBoundsOfCutscenesNestingAndSentences) {
  ScriptFixture f({{{1, "loop:\n push-byte 0\n cutscene-begin\n jump loop\n"},
                    {2, "push-byte 2\n push-byte 0\n start-script 195\n"},
                    {3, "push-byte 1\n end-script\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "Cutscene stack overflow");
  ScriptFixture g({{{2, "push-byte 2\n push-byte 0\n start-script 195\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { g.Start(2); }), "Too many nested scripts");
  ScriptFixture h({{{3, "end-script\n"}}});
  for (int i = 0; i < zorbo::kSentenceCount; ++i) zorbo::QueueSentence(h.engine(), 1, 2, 3);
  EXPECT_NE(test_support::FatalMessage([&] { zorbo::QueueSentence(h.engine(), 1, 2, 3); }).find("Sentence stack overflow"),
            std::string::npos);
}

// Sentences come off last in, first out. The 8, 6, 6 sentence is taken on the first frame and
// dropped because both of its objects are 6. The 9, 5, 0 sentence runs on the next frame with its
// three values in L0 to L2.
TEST(Scheduler, SentencesRunTheSentenceScriptAndDropSameObjectPairs) {
  ScriptFixture f({{{34, "push-var L0\n write-var G130\n push-var L1\n write-var G131\n push-var L2\n write-var G132\n end-script\n"}}});
  f.G(zorbo::kSentenceScript) = 34;
  zorbo::QueueSentence(f.engine(), 9, 5, 0);
  zorbo::QueueSentence(f.engine(), 8, 6, 6);
  f.Frame();
  EXPECT_EQ(f.G(130), 0) << "the same object twice is dropped without running";
  f.Frame();
  EXPECT_EQ(f.G(130), 9);
  EXPECT_EQ(f.G(131), 5);
  EXPECT_EQ(f.G(132), 0);
}

// The input script receives a kind code in L0 and the event in L1. A key gives kind 4 with the key
// itself. The 0x8000 event gives kind 2 and passes event_x in L3.
TEST(Scheduler, InputEventStartsTheInputScript) {
  ScriptFixture f({{{33, "push-var L0\n write-var G140\n push-var L1\n write-var G141\n push-var L3\n write-var G142\n end-script\n"}}});
  f.G(zorbo::kPlayerInputScript) = 33;
  f.engine().input.InputEvent = 'k';
  f.Frame();
  EXPECT_EQ(f.G(140), 0) << "input is off while the user-input counter is 0";
  f.G(zorbo::kInputEnableCount) = 1;
  f.Frame();
  EXPECT_EQ(f.G(140), 4);
  EXPECT_EQ(f.G(141), 'k');
  f.engine().input.InputEvent = 0x8000;
  f.engine().input.event_x = 17;
  f.Frame();
  EXPECT_EQ(f.G(140), 2);
  EXPECT_EQ(f.G(142), 17);
}

// Script 2 sleeps on its delay of 5, so the dump shows it with that sleep. The dump must begin
// with the dashed line and hold 81 lines in all.
TEST(Scheduler, DumpListsEverySlot) {
  ScriptFixture f({{{2, "push-byte 5\n delay\n"}}});
  f.Start(2);
  const std::string dump = zorbo::DumpScripts(f.engine());
  EXPECT_EQ(dump.rfind("----------------------------------------------\n", 0), 0u);
  EXPECT_NE(dump.find("script 2, state 1, sleep 5, PC 11\n"), std::string::npos);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 81);
}

}  // namespace
}  // namespace script_test
