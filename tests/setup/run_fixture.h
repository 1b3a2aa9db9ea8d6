// An install run in the test's own process: a root folder, a source disk folder with a script,
// and an answers-file front end whose transcript the test can read.
#pragma once

#include <sstream>
#include <string>

#include "common/win_path.h"
#include "setup/install_run.h"
#include "setup/ui/answers_front_end.h"
#include "tests/support/temp_dir.h"

namespace setup_test {

struct RunFixture {
  test_support::TempDir temp;
  std::filesystem::path root_folder = temp.path() / "root";
  std::filesystem::path disk = temp.path() / "disk1";
  std::ostringstream transcript;

  RunFixture() {
    temp.Write("root/drive_c/WINDOWS/SYSTEM/.keep", "");
    temp.Write("disk1/.keep", "");
  }

  // Writes the script to the disk and runs setup on it; returns the exit status.
  int Run(const std::string& script, const std::string& answers) {
    temp.Write("disk1/SETUP.CFG", script);
    common::WinRoot root = common::WinRoot::AtFolder(root_folder);
    setup::AnswersFrontEnd ui(answers, temp.path(), transcript);
    setup::InstallRun run(root, ui, setup::MachineFacts{}, nullptr);
    return run.Main(setup::CommandLine{disk / "setup", {(disk / "SETUP.CFG").string()}});
  }
  bool Installed(const std::string& relative) const { return std::filesystem::exists(root_folder / "drive_c" / relative); }
};

}  // namespace setup_test
