// The demo's pause dialog: the space bar pauses the game; from the options dialog the player sets
// a new save folder (created when asked) and saves, later loads, and finally quits from the pause
// dialog, all answered through the answers file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo/demo_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoPause, TheSpaceBarPausesAndTheOptionsSaveLoadAndQuit) {
  test_support::TempDir dir;
  std::ofstream(dir.path() / "keys.events") << "1000 char #32\n3000 char #32\n5000 char #32\n";
  std::ofstream(dir.path() / "answers") << "dialog pause options\n"
                                           "dialog options save \"path=C:\\Saved Games\"\n"
                                           "messagebox ok\n"
                                           "dialog pause options\n"
                                           "dialog options load\n"
                                           "dialog pause quit\n"
                                           "messagebox yes\n";
  const fs::path machine = dir.path() / "machine";
  const std::vector<std::string> arguments = {
      "--headless", "--root", machine.string(), "--frames", "400", "--stats",
      "--events", (dir.path() / "keys.events").string(), "--answers", (dir.path() / "answers").string(),
      (demo_test::BuildDir() / "demo" / "TUMBLE").string()};
  const test_support::ProgramResult run = test_support::RunProgram(demo_test::BuildDir() / "bin" / "zorbo", arguments);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(machine / "drive_c" / "Saved Games" / "TUMBLE.001")) << run.output;
  // The quit at 5 s ends the run long before its 400 frames (20 a second).
  const size_t frames = run.output.find("frames ");
  ASSERT_NE(frames, std::string::npos) << run.output;
  EXPECT_LT(std::stoi(run.output.substr(frames + 7)), 120) << run.output;
}

}  // namespace
