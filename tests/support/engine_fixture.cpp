// An engine on the headless platform inside a fresh machine folder.
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "common/win_path.h"
#include "tools/game_writer.h"

namespace test_support {
namespace {

// Truncates any existing file first, so rewriting a shorter file leaves no tail of the longer one.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The prefix is the program's path without an extension, for example drive_c/GAMES/PARK1/PARK1;
// extensions are appended to its string, giving PARK1.RK0 for the index and PARK1.RK1 for the data
// of a game with only room 1, named PARK.
void WriteSmallGame(const std::filesystem::path& prefix) {
  rktool::GameSource game;
  game.rooms.push_back(rktool::RoomSource{1, "PARK", {}});
  const rktool::GameFiles files = rktool::BuildGameFiles(game);
  WriteBytes(prefix.string() + ".RK0", files.index);
  WriteBytes(prefix.string() + ".RK1", files.data);
  // The speech file: the drive speed test at start-up reads it.
  WriteBytes(prefix.string() + ".RK2", std::vector<uint8_t>(4096, 0));
}

// The game's cursor library is the one the build makes: without it the game does not start.
void CopyCursorLibrary(const std::filesystem::path& prefix) {
  const std::filesystem::path library = BinDir() / "glint.dll";
  if (!std::filesystem::is_regular_file(library)) {
    throw std::runtime_error("the cursor library " + library.string() + " is missing: build the glint target");
  }
  // Overwriting lets a second fixture in the same folder copy the library again without failing.
  std::filesystem::copy_file(library, prefix.string() + ".RK3", std::filesystem::copy_options::overwrite_existing);
}

// The Windows-style folder is turned into a host path, so "GAMES\\PARK1" becomes
// root/drive_c/GAMES/PARK1. WINDOWS/SYSTEM always exists, while rkgames.ini is written only for
// non-empty settings.
std::filesystem::path MakeMachine(const TempDir& dir, const EngineFixtureOptions& options) {
  const auto root = dir.path() / "root";
  std::filesystem::create_directories(root / "drive_c" / "WINDOWS" / "SYSTEM");
  std::string folder = options.game_folder;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const auto game = root / "drive_c" / folder;
  std::filesystem::create_directories(game);
  if (!options.settings.empty()) dir.Write("root/drive_c/WINDOWS/rkgames.ini", options.settings);
  if (options.write_game) WriteSmallGame(game / options.program);
  if (options.write_cursors) CopyCursorLibrary(game / options.program);
  return game;
}

// The stream must outlive the platform; the fixture passes its own log member.
zorbo::HeadlessOptions WithLog(zorbo::HeadlessOptions options, std::ostream& log) {
  options.dialog_log = &log;
  return options;
}

zorbo::EngineConfig MakeConfig(const std::filesystem::path& game, const EngineFixtureOptions& options) {
  zorbo::EngineConfig config;
  config.program = game / options.program;
  config.arguments = options.arguments;
  config.headless = true;
  return config;
}

}  // namespace

// Members are built in their declaration order, not this list's: dir_ must exist before
// MakeMachine writes into it, dialog_log_ before the platform takes its address, and platform_
// before the engine that uses it, so reordering the header's members breaks this.
EngineFixture::EngineFixture(EngineFixtureOptions options)
    : game_folder_(MakeMachine(dir_, options)),
      platform_(WithLog(options.headless, dialog_log_)),
      engine_(platform_, MakeConfig(game_folder_, options), common::WinRoot::AtFolder(dir_.path() / "root")) {}

std::string EngineFixture::settings_text() const { return dir_.Read("root/drive_c/WINDOWS/rkgames.ini"); }

}  // namespace test_support
