// The demo's install disks end to end: setup installs the game from the two disks the build wrote
// into a fresh machine folder, unattended, with its menu entry and registry key, and zorbo plays
// the installed copy exactly as it plays the build's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/demo/demo_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(DemoInstallDisks, SetupInstallsTheGameFromTwoDisksAndZorboPlaysIt) {
  const fs::path disks = demo_test::BuildDir() / "demo" / "disks";
  ASSERT_TRUE(fs::exists(disks / "TUMBLE1" / "SETUP.CFG"));
  // The archive runs on to the second disk.
  ASSERT_TRUE(fs::exists(disks / "TUMBLE2" / "TUMBLE.002"));

  test_support::TempDir temp;
  const fs::path root = temp.path() / "root";
  temp.Write("answers.txt",
             "screen.first = ok\n"
             "defaultdir = GAMES\\TUMBLE\n"
             "disk = " + (disks / "TUMBLE2").string() + "\n"
             "screen.last = ok\n");
  const test_support::ProgramResult setup = test_support::RunProgram(
      disks / "TUMBLE1" / "SETUP", {"--root", root.string(), "--answers", (temp.path() / "answers.txt").string()});
  ASSERT_EQ(setup.status, 0) << setup.output;
  EXPECT_NE(setup.output.find("disk: Please insert Tumbleroo Demo disk 2 -> "), std::string::npos) << setup.output;

  const fs::path installed = root / "drive_c" / "GAMES" / "TUMBLE";
  const std::string log = ReadFile(installed / "install.log");
  for (const fs::path& file : demo_test::GameFiles()) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(ReadFile(installed / file.filename()), ReadFile(file));
    EXPECT_NE(log.find("FILE: \"C:\\GAMES\\TUMBLE\\" + file.filename().string() + "\""), std::string::npos) << log;
  }

  // The program group's item starts zorbo with the installed game; the registry knows the folder.
  const std::string entry = ReadFile(root / "applications" / "Tumbleroo_Demo" / "Tumbleroo_Demo.desktop");
  EXPECT_NE(entry.find("\nExec=zorbo --root " + root.string() + " " + (installed / "TUMBLE").string() + "\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(log.find("WINITEM: \"Tumbleroo Demo\", \"Tumbleroo Demo\""), std::string::npos) << log;
  const std::string registry = ReadFile(root / "registry.reg");
  EXPECT_NE(registry.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tumbleroo\\Demo]"), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"Path\"=\"C:\\\\GAMES\\\\TUMBLE\""), std::string::npos) << registry;

  for (int frames : {60, 280}) {
    SCOPED_TRACE("frame " + std::to_string(frames));
    std::string error;
    const auto built = demo_test::PlayFrames(demo_test::BuildDir() / "demo" / "TUMBLE", frames, temp.path() / "built", error);
    ASSERT_TRUE(built) << error;
    const auto played = demo_test::PlayFrames(installed / "TUMBLE", frames, temp.path() / "installed", error);
    ASSERT_TRUE(played) << error;
    EXPECT_EQ(demo_test::Difference(*played, *built), "");
  }
}

}  // namespace
