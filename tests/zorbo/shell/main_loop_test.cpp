// The run as a whole: start-up, restart, frames, the frame limit and quitting.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "zorbo/platform/scripted_input.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

// With a frame limit of 5 the run stops by itself after exactly five frames and returns 0; on
// failure the dialog log is printed to show what went wrong during start-up.
TEST(MainLoopTest, FrameLimitEndsTheRunAndTheResetRecordsTheVideoSpeed) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  engine.config.frame_limit = 5;
  EXPECT_EQ(RunGame(engine), 0) << fixture.dialog_log();
  EXPECT_EQ(engine.shell.frames_run, 5u);
  const Picture& picture = fixture.platform().LastPicture();
  // Checks three entries of the palette of the last picture shown: entry 0 is black and entry 255
  // is white.
  EXPECT_EQ(picture.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(picture.palette[70], (Rgb{6, 0, 0}));
  EXPECT_EQ(picture.palette[255], (Rgb{255, 255, 255}));
  // The reset measures a video speed above zero and keeps it under MyComputer in the settings, and
  // the script variable kVideoSpeed holds the same number.
  EXPECT_GT(ReadSettingInt(engine.settings, "MyComputer", "LastVideoSpeedResult", 0), 0);
  EXPECT_EQ(engine.script.TarskVariables[kVideoSpeed],
            ReadSettingInt(engine.settings, "MyComputer", "LastVideoSpeedResult", 0));
}

// Two close events come at 100 and 200 and are answered no, then yes. The first close is refused
// and the run goes on, the second quits, so the question is shown twice and the run ends well
// before 100000 frames.
TEST(MainLoopTest, CloseAsksAndQuitsOnYes) {
  EngineFixtureOptions options;
  options.headless.events = ParseEvents("100 close\n200 close\n", "events");
  options.headless.answers = ParseAnswers("messagebox no\nmessagebox yes\n", "answers");
  EngineFixture fixture(options);
  Engine& engine = fixture.engine();
  engine.config.frame_limit = 100000;
  EXPECT_EQ(RunGame(engine), 0);
  EXPECT_TRUE(engine.shell.shutdown_done);
  EXPECT_LT(engine.shell.frames_run, 100000u);
  const std::string log = fixture.dialog_log();
  const size_t first = log.find("Are you sure you want to leave the game?");
  ASSERT_NE(first, std::string::npos) << log;
  // The search starts one character after the first match, so it can only succeed on a second,
  // separate copy of the question.
  EXPECT_NE(log.find("Are you sure you want to leave the game?", first + 1), std::string::npos) << log;
}

// A kFrameJiffies value of 601 makes a single frame throw FatalError, so no run loop is needed to
// see it.
TEST(MainLoopTest, IllegalFrameJiffiesIsFatal) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  engine.script.TarskVariables[kFrameJiffies] = 601;
  EXPECT_THROW(EngineFrame(engine), FatalError);
}

TEST(MainLoopTest, MissingIndexShowsTheDiskProblemAndEndsWithStatusOne) {
  EngineFixtureOptions options;
  options.write_game = false;
  EngineFixture fixture(options);
  EXPECT_EQ(RunGame(fixture.engine()), 1);
  EXPECT_TRUE(fixture.engine().shell.shutdown_done);
  const std::string log = fixture.dialog_log();
  EXPECT_NE(log.find("Disk problem"), std::string::npos) << log;
  EXPECT_NE(log.find("Cannot open file 'C:\\GAMES\\PARK1\\PARK1.RK0'."), std::string::npos) << log;
}

TEST(MainLoopTest, StartRoomNamedOnTheCommandLineIsLookedUp) {
  // The argument naming PARK, the room that exists, gives boot parameter 1, and the unknown name
  // gives -1. A frame limit of 1 keeps each run short.
  for (const auto& [argument, boot] : {std::pair{"xPARK", 1}, std::pair{"xNOWHERE", -1}}) {
    EngineFixtureOptions options;
    options.arguments = {argument};
    EngineFixture fixture(options);
    fixture.engine().config.frame_limit = 1;
    EXPECT_EQ(RunGame(fixture.engine()), 0);
    EXPECT_EQ(fixture.engine().settings.BootParameter, boot) << argument;
  }
}

}  // namespace
}  // namespace zorbo
