// The boot script of a packed game runs under the whole program: the restart starts global script
// 1 with the boot parameter, and every frame runs it until it yields.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/engine_fixture.h"
#include "tools/game_writer.h"
#include "tools/script_asm.h"
#include "zorbo/shell/main_loop.h"

namespace {

// Writes the whole vector as raw bytes, replacing any file of that name; the temporary stream
// closes at the end of the statement, so the file is complete before the next line runs.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Boot, GameRunsItsBootScriptEveryFrame) {
  test_support::EngineFixtureOptions options;
  // The test builds and writes its own game files below, so the fixture must not write one.
  options.write_game = false;
  // The 7 given with -B reaches script 1 as its local L0, which the script saves as the Boot
  // setting.
  options.arguments = {"-B7"};
  test_support::EngineFixture fixture(options);
  rktool::GameSource game;
  // Room for 200 globals keeps G100 in range.
  game.maxima[zorbo::kMaxVariables] = 200;
  game.rooms.push_back(rktool::RoomSource{1, "PARK", {}});
  game.rooms[0].resources.push_back(rktool::ResourceSource{rktool::Directory::Scripts, 1, rktool::AssembleScript(R"(
  push-string "Boot"
  push-word -1
  push-var L0
  write-ini int
loop:
  inc-var G100
  push-string "Frames"
  push-word -1
  push-var G100
  write-ini int
  yield-frame
  jump loop
)")});
  const rktool::GameFiles files = rktool::BuildGameFiles(game);
  const std::filesystem::path prefix = fixture.game_folder() / "PARK1";
  WriteBytes(prefix.string() + ".RK0", files.index);
  WriteBytes(prefix.string() + ".RK1", files.data);
  WriteBytes(prefix.string() + ".RK2", std::vector<uint8_t>(4096, 0));
  // Each frame resumes script 1 after its yield-frame, so it passes the loop once per frame.
  fixture.engine().config.frame_limit = 10;
  EXPECT_EQ(zorbo::RunGame(fixture.engine()), 0) << fixture.dialog_log();
  const std::string settings = fixture.settings_text();
  EXPECT_NE(settings.find("Boot=7"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Frames=11"), std::string::npos) << "the start and ten frames\n" << settings;
}

}  // namespace
