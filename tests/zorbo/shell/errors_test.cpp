// Fatal errors, warnings, range checks and the record a fatal error leaves in the settings.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/project.h"
#include "zorbo/shell/settings.h"
#include "zorbo/platform/scripted_input.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

// Runs the action and returns the text of the FatalError it throws, or the marker "(no fatal
// error)" if it returns normally. Any other exception is not caught here and goes on to the test.
std::string FatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no fatal error)";
}

// Both limits count as in range, so with min 0 and max 29 the values 0 and 29 pass while 30 and -1
// throw. The thrown text is the formatted message with " (min 0, max 29)" appended. The last case
// passes the lowest int32 value, one below a min of INT32_MIN + 1, and expects it printed exactly.
TEST(CheckRangeTest, LimitsAreIncludedAndAppendedToTheMessage) {
  EXPECT_EQ(FatalMessage([] { CheckRange("Actor %d out of range", 0, 0, 29); }), "(no fatal error)");
  EXPECT_EQ(FatalMessage([] { CheckRange("Actor %d out of range", 29, 0, 29); }), "(no fatal error)");
  EXPECT_EQ(FatalMessage([] { CheckRange("Actor %d out of range", 30, 0, 29); }),
            "Actor 30 out of range (min 0, max 29)");
  EXPECT_EQ(FatalMessage([] { CheckRange("Actor %d out of range", -1, 0, 29); }),
            "Actor -1 out of range (min 0, max 29)");
  EXPECT_EQ(FatalMessage([] { CheckRange("v %d", INT32_MIN, INT32_MIN + 1, INT32_MAX); }),
            "v -2147483648 (min -2147483647, max 2147483647)");
}

// A 300-character argument formats to more than the message buffer holds, so the kept text has
// kMessageBufferSize - 1 characters.
TEST(ReportErrorTest, MessageIsCutToTheBuffer) {
  const std::string message = FatalMessage([] { ReportError("%s", std::string(300, 'x').c_str()); });
  EXPECT_EQ(message.size(), kMessageBufferSize - 1);
}

// Popping an empty stack leaves it empty and does not fail. Pushing 60 entries keeps only
// kErrorContextDepth of them.
TEST(ContextTest, StackIsBoundedAndKeptByAFatalError) {
  ErrorState errors;
  PopContext(errors);
  EXPECT_TRUE(errors.ErrorContext.empty());
  for (int i = 0; i < 60; ++i) PushContext(errors, i);
  EXPECT_EQ(errors.ErrorContext.size(), kErrorContextDepth);
  errors.ErrorContext.clear();

  {
    // A ContextScope pushes its value when built and pops it when destroyed. After the inner block
    // only 10 is left, and ContextPath writes each entry followed by a comma.
    ContextScope outer(errors, 10);
    { ContextScope inner(errors, 2); }
    EXPECT_EQ(ContextPath(errors), "10,");
  }
  EXPECT_EQ(ContextPath(errors), "");

  // ReportError throws from inside three scopes. Their entries are still on the stack after the
  // unwinding, so the path of the failure survives for the fatal-error record.
  EXPECT_THROW(
      {
        ContextScope outer(errors, 10);
        ContextScope middle(errors, 2);
        ContextScope inner(errors, 1);
        ReportError("boom");
      },
      FatalError);
  EXPECT_EQ(ContextPath(errors), "10,2,1,");
}

TEST(FatalRecordTest, WritesTheMessageAndTheContextPath) {
  EngineFixtureOptions options;
  options.settings = "[MyComputer]\nLastErrorPath=old\n";
  EngineFixture fixture(options);
  Engine& engine = fixture.engine();
  FindProjectAndFiles(engine);

  // With no context held the old path stays.
  RecordAndShowFatalError(engine, FatalError("first"));
  // LastErrorPath is replaced only by a non-empty context path, while LastErrorString is written
  // on every call.
  EXPECT_EQ(ReadSetting(engine.settings, kMyComputer, "LastErrorPath", ""), "old");
  EXPECT_EQ(ReadSetting(engine.settings, kMyComputer, "LastErrorString", ""), "first");

  PushContext(engine.errors, 10);
  PushContext(engine.errors, 2);
  // With 10 and then 2 pushed, the recorded path is "10,2,", in push order. The "System problem"
  // dialog quotes the message.
  RecordAndShowFatalError(engine, FatalError("second"));
  EXPECT_EQ(ReadSetting(engine.settings, kMyComputer, "LastErrorPath", ""), "10,2,");
  EXPECT_EQ(ReadSetting(engine.settings, kMyComputer, "LastErrorString", ""), "second");
  EXPECT_NE(fixture.dialog_log().find("System problem"), std::string::npos);
  EXPECT_NE(fixture.dialog_log().find("The following error was detected: 'second'"), std::string::npos)
      << fixture.dialog_log();
}

// Answers are used up in order: a "help" answer takes one answer and the dialog shown again takes
// the next, so three calls consume all four lines. A tick counts only when the call asks for a
// check box, which is why the first call returns false.
TEST(ProblemDialogTest, CheckBoxVariantReturnsTheTickAndHelpShowsTheDialogAgain) {
  EngineFixtureOptions options;
  options.headless.answers = ParseAnswers(
      "problem ok+check\n"   // plain dialog: no box to tick
      "problem ok\n"         // box left unticked
      "problem help\n"       // help, then the dialog again
      "problem ok+check\n",
      "answers");
  EngineFixture fixture(options);
  Engine& engine = fixture.engine();
  EXPECT_FALSE(ShowProblem(engine, ProblemKind::Sound, kMsgNoSoundCard, std::nullopt, 0, false));
  EXPECT_FALSE(ShowProblem(engine, ProblemKind::Sound, kMsgNoSoundCard, std::nullopt, 0, true));
  EXPECT_TRUE(ShowProblem(engine, ProblemKind::Sound, kMsgNoSoundCard, std::nullopt, 0, true));
  EXPECT_NE(fixture.dialog_log().find("Sound device problem"), std::string::npos);
}

TEST(ProblemDialogTest, MessageTexts) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  // A message without "%s" shows alone, even with a text.
  EXPECT_FALSE(ShowProblem(engine, ProblemKind::Memory, kMsgNotEnoughMemory, "ignored", 0, false));
  // With no answers queued, a check-box dialog comes back unticked. A message number with no known
  // text falls back to a generic sentence.
  EXPECT_FALSE(ShowProblem(engine, ProblemKind::Disk, 9999, std::nullopt, 0, true));
  const std::string log = fixture.dialog_log();
  EXPECT_NE(log.find("Memory problem"), std::string::npos);
  EXPECT_EQ(log.find("ignored"), std::string::npos);
  EXPECT_NE(log.find("An unknown problem has caused an error."), std::string::npos) << log;
}

// Timers are numbered 1 to 3. Any other number is fatal; the "(3)" comes from the format and the
// limits are appended. After StartTimeBase and a 25 ms sleep, started timer 3 and never-started
// timer 1 both read 25.
TEST(TimerTest, NumbersOutsideOneToThreeAreFatal) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  StartTimeBase(engine);
  StartTimer(engine, 3);
  fixture.platform().SleepMs(25);
  EXPECT_EQ(ReadTimer(engine, 3), 25);
  EXPECT_EQ(ReadTimer(engine, 1), 25);  // never started: the time since start-up
  EXPECT_EQ(FatalMessage([&] { StartTimer(engine, 4); }), "Timer 4 out of range(3) (min 1, max 3)");
  EXPECT_EQ(FatalMessage([&] { ReadTimer(engine, 0); }), "Timer 0 out of range(3) (min 1, max 3)");
}

}  // namespace
}  // namespace zorbo
