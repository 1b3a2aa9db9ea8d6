// The demo's story played through headless. input.events takes the player from the opening in the
// meadow to the ending in the burrow and saves the game half-way, at the pond, from the pause
// dialog; a second run on the same machine folder loads that save at once and, with the rest of
// the input (restore.events), reaches the same ending. The ending is the golden picture
// golden/frame-2400.png, which the golden-frame test also plays to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/demo/demo_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "zorbo/platform/png_io.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStoryFrames = 2400;    // the whole story, the ending held for a while
constexpr int kRestoredFrames = 1200;  // the second half, from the save

fs::path DemoSource(const std::string& name) { return test_support::SourceDir() / "tests" / "demo" / name; }

// Plays the demo on the machine folder with the input and the dialog answers; the last picture.
std::optional<zorbo::Picture> Play(const fs::path& machine, int frames, const fs::path& events,
                                   const fs::path& answers, const fs::path& shot, std::string& error) {
  const std::vector<std::string> arguments = {
      "--headless", "--root", machine.string(), "--frames", std::to_string(frames), "--screenshot", shot.string(),
      "--events", events.string(), "--answers", answers.string(), (demo_test::BuildDir() / "demo" / "TUMBLE").string()};
  const test_support::ProgramResult run = test_support::RunProgram(demo_test::BuildDir() / "bin" / "zorbo", arguments);
  if (run.status != 0) {
    error = "zorbo exited with status " + std::to_string(run.status) + ": " + run.output;
    return std::nullopt;
  }
  return zorbo::ReadIndexedPng(shot, error);
}

TEST(DemoPlaythrough, TheStoryEndsAndAGameSavedHalfWayReachesTheSameEnding) {
  test_support::TempDir dir;
  const fs::path machine = dir.path() / "machine";
  std::ofstream(dir.path() / "save.answers") << "dialog pause options\n"
                                                "dialog options save \"path=C:\\Saved Games\"\n"
                                                "messagebox ok\n";
  std::ofstream(dir.path() / "load.answers") << "dialog pause options\n"
                                                "dialog options load\n";
  std::string error;
  const auto expected = zorbo::ReadIndexedPng(DemoSource("golden") / "frame-2400.png", error);
  ASSERT_TRUE(expected) << error;

  const auto played = Play(machine, kStoryFrames, DemoSource("input.events"), dir.path() / "save.answers",
                           dir.path() / "played.png", error);
  ASSERT_TRUE(played) << error;
  EXPECT_EQ(demo_test::Difference(*played, *expected), "") << "the story played through";
  ASSERT_TRUE(fs::is_regular_file(machine / "drive_c" / "Saved Games" / "TUMBLE.001")) << "saved at the pond";

  const auto restored = Play(machine, kRestoredFrames, DemoSource("restore.events"), dir.path() / "load.answers",
                             dir.path() / "restored.png", error);
  ASSERT_TRUE(restored) << error;
  EXPECT_EQ(demo_test::Difference(*restored, *expected), "") << "the story played on from the save";
}

}  // namespace
