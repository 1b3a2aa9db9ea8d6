// rktool as a program: pack a small game from a manifest, then dump what it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/block_writer.h"

namespace {

using RunResult = test_support::ProgramResult;

RunResult RunRktool(const std::vector<std::string>& arguments) {
  return test_support::RunProgram(test_support::BuiltProgram("rktool"), arguments);
}

std::string AsText(const rktool::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(RktoolProgram, PackThenDumpRoundTripsASmallGame) {
  test_support::TempDir dir;
  // A 4-byte room payload and a 3-byte script payload. The dump figures below add 8 to each: 12
  // and 11.
  dir.Write("src/lobby.rmda", AsText(rktool::MakeBlock("RMDA", std::vector<uint8_t>(4, 1))));
  dir.Write("src/boot.scrp", AsText(rktool::MakeBlock("SCRP", std::vector<uint8_t>(3, 2))));
  dir.Write("src/game.rkm", "game PARK1\nroom 2 lobby\n  data lobby.rmda\n  script 1 boot.scrp\n");
  const std::string out = (dir.path() / "out").string();
  // Without "pack" as the first argument, rktool reports a usage error with status 2, not 0.
  const RunResult pack = RunRktool({(dir.path() / "src/game.rkm").string(), out});
  ASSERT_EQ(pack.status, 2) << "usage error expected without the command name";
  ASSERT_EQ(RunRktool({"pack", (dir.path() / "src/game.rkm").string(), out}).status, 0);
  const RunResult index = RunRktool({"dump", out + "/PARK1.RK0"});
  EXPECT_EQ(index.status, 0);
  // Room 2 makes the room maximum 3. Script 1 sits in room 2 at offset 12 with length 11.
  for (const char* expected : {"RNAM  offset 0", "      2  lobby", "rooms         3", "       1      2         12         11"}) {
    EXPECT_NE(index.output.find(expected), std::string::npos) << expected << "\n" << index.output;
  }
  const RunResult data = RunRktool({"dump", out + "/PARK1.RK1"});
  EXPECT_EQ(data.status, 0);
  // The script follows the single LFLF's 8 bytes and the 12-byte room data, at 20.
  EXPECT_NE(data.output.find("  SCRP  offset 20  length 11"), std::string::npos) << data.output;
  // A file that cannot be read gives status 1, distinct from the usage status 2.
  EXPECT_EQ(RunRktool({"dump", out + "/missing"}).status, 1);
}

}  // namespace
