// Our implode encoder: round trips through our explode in all six modes, and through node-pkware's
// explode (a decoder written outside this project) when node and tools/npm are installed.
#include "tools/implode.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "setup/explode.h"
#include "tests/support/temp_dir.h"

// Passed to posix_spawnp so that node runs with the test's own environment.
extern char** environ;

namespace rktool {
namespace {

namespace fs = std::filesystem;
using setup::LiteralMode;

struct Sample {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Inputs that reach every code: tiny ones, runs, text, and random bytes with copies at near and
// far distances (beyond the smaller dictionaries too).
std::vector<Sample> Samples() {
  // The list holds 7 inputs: empty, one byte above 0x7f, two bytes, short repeated pairs, 5000
  // zeros, 60 lines of prose and the mixed bytes.
  std::vector<Sample> samples;
  auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  samples.push_back({"empty", {}});
  samples.push_back({"one", {0x80}});
  samples.push_back({"two", text("ab")});
  samples.push_back({"pairs", text("abXabYabZab!ab")});
  samples.push_back({"run", std::vector<uint8_t>(5000, 0)});
  std::string prose;
  for (int i = 0; i < 60; ++i) prose += "Line " + std::to_string(i % 7) + ": the tide comes in, the tide goes out.\r\n";
  samples.push_back({"prose", text(prose)});
  std::vector<uint8_t> mixed;
  uint32_t state = 99;
  // A linear congruential step that returns its high 16 bits; the fixed seed 99 gives the same
  // bytes on every run.
  auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
  while (mixed.size() < 20000) {
    // The first 64 bytes are always literals, so that a copy has history to reach back into. After
    // that, about one step in three writes 1 to 20 random bytes and the rest copy earlier bytes.
    if (mixed.size() < 64 || next() % 3 == 0) {
      for (unsigned n = 1 + next() % 20; n > 0; --n) mixed.push_back(static_cast<uint8_t>(next()));
    } else {
      // Distances run from 1 to at most 4096 and lengths from 2 to 601, so some copies reach
      // beyond the 1024 and 2048 dictionaries, and a distance shorter than the length repeats
      // bytes that the same copy has just written.
      const size_t distance = 1 + next() % std::min<size_t>(mixed.size(), 4096);
      for (unsigned n = 2 + next() % 600; n > 0; --n) mixed.push_back(mixed[mixed.size() - distance]);
    }
  }
  samples.push_back({"mixed", mixed});
  return samples;
}

struct Mode {
  LiteralMode literal_mode;
  unsigned dictionary_size;
  const char* name;
};
// All six pairings of literal mode with dictionary size.
constexpr Mode kModes[] = {{LiteralMode::kBinary, 1024, "binary-1024"}, {LiteralMode::kBinary, 2048, "binary-2048"},
                           {LiteralMode::kBinary, 4096, "binary-4096"}, {LiteralMode::kAscii, 1024, "ascii-1024"},
                           {LiteralMode::kAscii, 2048, "ascii-2048"},   {LiteralMode::kAscii, 4096, "ascii-4096"}};

TEST(ImplodeTest, RoundTripsThroughOurExplodeInAllSixModes) {
  for (const Sample& sample : Samples()) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(sample.name + " " + mode.name);
      const std::vector<uint8_t> packed = Implode(sample.bytes, {mode.literal_mode, mode.dictionary_size});
      ASSERT_GE(packed.size(), 2u);
      // Header byte 0 is 1 for ascii and 0 for binary, and byte 1 is the dictionary size's log2
      // minus 6: 1024 gives 4, 2048 gives 5 and 4096 gives 6.
      EXPECT_EQ(packed[0], mode.literal_mode == LiteralMode::kAscii ? 1 : 0);
      EXPECT_EQ(packed[1], mode.dictionary_size == 1024 ? 4 : mode.dictionary_size == 2048 ? 5 : 6);
      std::vector<uint8_t> out;
      const setup::ExplodeResult result = setup::ExplodeBuffer(packed, out);
      ASSERT_TRUE(result.ok()) << setup::ExplodeStatusText(result.status);
      EXPECT_TRUE(out == sample.bytes);
      if (sample.name == "run" || sample.name == "prose" || sample.name == "mixed") {
        // Only the run, prose and mixed inputs are large and repetitive enough to be required to
        // pack below a third of their size.
        EXPECT_LT(packed.size(), sample.bytes.size() / 3);
      }
    }
  }
}

// The mixed input packs smaller with a 4096 dictionary than with 1024 because its farther copies
// can then be coded; a 512 dictionary throws invalid_argument.
TEST(ImplodeTest, LargerDictionariesPackFartherCopies) {
  const auto mixed = Samples().back().bytes;
  const size_t small = Implode(mixed, {LiteralMode::kBinary, 1024}).size();
  const size_t large = Implode(mixed, {LiteralMode::kBinary, 4096}).size();
  EXPECT_LT(large, small);
  EXPECT_THROW(Implode(mixed, {LiteralMode::kBinary, 512}), std::invalid_argument);
}

// Runs a program with an argument vector (no shell) and returns its exit status.
int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up on PATH. The function returns -1 when the spawn or the wait
  // fails or when the child did not exit normally, for example when a signal ended it.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Skipped unless both the node-pkware package and a working node are present.
TEST(ImplodeTest, NodePkwareExplodesOurStreams) {
  const fs::path tools = test_support::SourceDir() / "tools/npm";
  if (!fs::exists(tools / "node_modules/node-pkware") || RunProgram({"node", "--version"}) != 0) {
    GTEST_SKIP() << "node or tools/npm/node_modules is not installed";
  }
  test_support::TempDir temp;
  // A single node run handles all 42 streams (7 samples x 6 modes); the packed input and output
  // files are passed as pairs after the script.
  std::vector<std::string> command = {"node", (tools / "explode_file.mjs").string()};
  std::vector<std::pair<fs::path, const Sample*>> expected;
  const std::vector<Sample> samples = Samples();
  for (const Sample& sample : samples) {
    for (const Mode& mode : kModes) {
      const std::vector<uint8_t> packed = Implode(sample.bytes, {mode.literal_mode, mode.dictionary_size});
      const fs::path in = temp.path() / (sample.name + "." + mode.name + ".imp");
      const fs::path out = temp.path() / (sample.name + "." + mode.name + ".out");
      std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                static_cast<std::streamsize>(packed.size()));
      command.push_back(in.string());
      command.push_back(out.string());
      expected.emplace_back(out, &sample);
    }
  }
  ASSERT_EQ(RunProgram(command), 0);
  // Each output file must equal the sample it was packed from.
  for (const auto& [out, sample] : expected) EXPECT_TRUE(ReadFile(out) == sample->bytes) << out.filename();
}

}  // namespace
}  // namespace rktool
