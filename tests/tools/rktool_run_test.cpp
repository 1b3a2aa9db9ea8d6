// rktool as a program: pack a small game from a manifest, then dump what it wrote.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/block_writer.h"

extern char** environ;

namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

// The test programs live in <build>/tests and the programs in <build>/bin.
std::filesystem::path RktoolPath() {
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "rktool";
  return std::filesystem::exists(beside) ? beside : test_support::BinDir() / "rktool";
}

// Runs rktool with an argument vector (no shell) and collects its standard output.
RunResult RunRktool(const std::vector<std::string>& arguments) {
  const std::string program = RktoolPath().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  RunResult result;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<size_t>(got));
  close(pipe_ends[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string AsText(const rktool::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(RktoolProgram, PackThenDumpRoundTripsASmallGame) {
  test_support::TempDir dir;
  dir.Write("src/lobby.rmda", AsText(rktool::MakeBlock("RMDA", std::vector<uint8_t>(4, 1))));
  dir.Write("src/boot.scrp", AsText(rktool::MakeBlock("SCRP", std::vector<uint8_t>(3, 2))));
  dir.Write("src/game.rkm", "game PARK1\nroom 2 lobby\n  data lobby.rmda\n  script 1 boot.scrp\n");
  const std::string out = (dir.path() / "out").string();
  const RunResult pack = RunRktool({(dir.path() / "src/game.rkm").string(), out});
  ASSERT_EQ(pack.status, 2) << "usage error expected without the command name";
  ASSERT_EQ(RunRktool({"pack", (dir.path() / "src/game.rkm").string(), out}).status, 0);
  const RunResult index = RunRktool({"dump", out + "/PARK1.RK0"});
  EXPECT_EQ(index.status, 0);
  for (const char* expected : {"RNAM  offset 0", "      2  lobby", "rooms         3", "       1      2         12         11"}) {
    EXPECT_NE(index.output.find(expected), std::string::npos) << expected << "\n" << index.output;
  }
  const RunResult data = RunRktool({"dump", out + "/PARK1.RK1"});
  EXPECT_EQ(data.status, 0);
  EXPECT_NE(data.output.find("  SCRP  offset 20  length 11"), std::string::npos) << data.output;
  EXPECT_EQ(RunRktool({"dump", out + "/missing"}).status, 1);
}

}  // namespace
