// The demo's sound end to end: zorbo plays it headless with the fixed input file and writes what
// its virtual sound card played; the WAV must be what sox reads as 8-bit mono 11025 Hz, as long
// as the frames run, the same on every run, not silent where the meadow's tune plays, and equal
// byte for byte to golden/sound-NNNN.wav (update-goldens makes it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr size_t kWavHeader = 44;
constexpr size_t kBytesPerSecond = 11025;
constexpr size_t kFrameBytes = kBytesPerSecond * 3 / 60;  // the demo runs a frame every 3 jiffies
constexpr size_t kOneBuffer = 4096;                        // the virtual card's buffer size

fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path SourceFile(const std::string& name) { return test_support::SourceDir() / "tests" / "demo" / name; }

std::vector<uint8_t> PlayDemo(const test_support::TempDir& dir, int frames, const std::string& name) {
  const fs::path wav = dir.path() / name;
  const std::vector<std::string> arguments = {
      "--headless", "--root", (dir.path() / ("root-" + name)).string(), "--frames", std::to_string(frames),
      "--audio-out", wav.string(), "--events", SourceFile("input.events").string(), (BuildDir() / "demo" / "TUMBLE").string()};
  EXPECT_EQ(test_support::RunProgram(BuildDir() / "bin" / "zorbo", arguments).status, 0);
  return common::ReadWholeFile(wav).value_or(std::vector<uint8_t>{});
}

double Rms(const std::vector<uint8_t>& wav, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += (wav[i] - 128.0) * (wav[i] - 128.0);
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(DemoGoldenSound, HeadlessRunWritesTheSoundItPlayed) {
  test_support::TempDir dir;
  const std::vector<uint8_t> first = PlayDemo(dir, kFrames, "first.wav");
  const std::vector<uint8_t> second = PlayDemo(dir, kFrames, "second.wav");
  const std::vector<uint8_t> longer = PlayDemo(dir, kFrames + 100, "longer.wav");
  ASSERT_GT(first.size(), kWavHeader);
  EXPECT_EQ(first, second);

  const auto info = test_support::RunProgram("/usr/bin/sox", {"--i", (dir.path() / "first.wav").string()});
  ASSERT_EQ(info.status, 0) << info.output;
  for (const char* line : {"Channels       : 1", "Sample Rate    : 11025", "Precision      : 8-bit",
                           "Sample Encoding: 8-bit Unsigned Integer PCM"}) {
    EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;
  }

  // 100 frames more are 100 frames of sound more, within one buffer; and the run holds its frames.
  const auto extra = static_cast<int64_t>(longer.size()) - static_cast<int64_t>(first.size());
  EXPECT_LE(std::abs(extra - static_cast<int64_t>(100 * kFrameBytes)), static_cast<int64_t>(kOneBuffer));
  EXPECT_GE(first.size() - kWavHeader + kOneBuffer, kFrames * kFrameBytes);

  // The meadow's tune plays from the third to the sixth second of the run.
  EXPECT_GT(Rms(first, kWavHeader + 3 * kBytesPerSecond, kWavHeader + 6 * kBytesPerSecond), 8.0);

  const auto golden = common::ReadWholeFile(SourceFile("golden/sound-0300.wav"));
  ASSERT_TRUE(golden) << "golden/sound-0300.wav is missing: run tests/demo/update-goldens";
  EXPECT_TRUE(first == *golden) << "the sound differs from golden/sound-0300.wav";
}

}  // namespace
