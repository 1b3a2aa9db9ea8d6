// An engine on the headless platform inside a fresh machine folder, for tests of the interpreter.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"

namespace test_support {

struct EngineFixtureOptions {
  std::string game_folder = "GAMES\\PARK1";  // below drive C:
  std::string program = "PARK1";
  std::vector<std::string> arguments;
  std::string settings;  // initial contents of rkgames.ini
  bool write_game = true;  // a small game (one room, no scripts) as PROGRAM.RK0 to .RK2
  bool write_cursors = true;  // the built cursor library (glint.dll) as PROGRAM.RK3
  zorbo::HeadlessOptions headless;
};

class EngineFixture {
 public:
  explicit EngineFixture(EngineFixtureOptions options = {});

  zorbo::Engine& engine() { return engine_; }
  zorbo::HeadlessPlatform& platform() { return platform_; }
  const TempDir& dir() const { return dir_; }
  std::filesystem::path drive_c() const { return dir_.path() / "root" / "drive_c"; }
  std::filesystem::path game_folder() const { return game_folder_; }
  std::string settings_text() const;
  // Everything the dialogs printed.
  std::string dialog_log() const { return dialog_log_.str(); }

 private:
  TempDir dir_;
  std::filesystem::path game_folder_;
  std::ostringstream dialog_log_;
  zorbo::HeadlessPlatform platform_;
  zorbo::Engine engine_;
};

}  // namespace test_support
