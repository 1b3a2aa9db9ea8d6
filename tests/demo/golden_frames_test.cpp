// The demo game end to end: zorbo plays it headless with the fixed input file for N frames, and
// the picture after frame N must equal golden/frame-NNNN.png index for index, palette included.
// Every golden picture in the folder is one case; update-goldens regenerates them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "zorbo/platform/png_io.h"

namespace {

namespace fs = std::filesystem;

// The test program lives in <build>/tests, the programs in <build>/bin, the game in <build>/demo.
fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path GoldenDir() { return test_support::SourceDir() / "tests" / "demo" / "golden"; }

// The frame count of golden/frame-NNNN.png.
std::optional<int> FrameOf(const fs::path& golden) {
  const std::string name = golden.filename().string();
  if (!name.starts_with("frame-") || golden.extension() != ".png") return std::nullopt;
  return std::stoi(name.substr(6, name.size() - 10));
}

// Empty when the pictures are equal; else how many pixels differ and where the first one is.
std::string Difference(const zorbo::Picture& got, const zorbo::Picture& expected) {
  for (size_t i = 0; i < got.palette.size(); ++i) {
    if (got.palette[i] != expected.palette[i]) return "palette entry " + std::to_string(i) + " differs";
  }
  size_t count = 0;
  std::optional<size_t> first;
  for (size_t i = 0; i < got.pixels.size(); ++i) {
    if (got.pixels[i] == expected.pixels[i]) continue;
    ++count;
    if (!first) first = i;
  }
  if (count == 0) return {};
  const auto x = *first % zorbo::kPictureWidth;
  const auto y = *first / zorbo::kPictureWidth;
  return std::to_string(count) + " pixels differ; the first at (" + std::to_string(x) + ", " + std::to_string(y) +
         "): index " + std::to_string(got.pixels[*first]) + " instead of " + std::to_string(expected.pixels[*first]);
}

TEST(DemoGoldenFrames, HeadlessRunWithTheFixedInputMatchesEveryGoldenFrame) {
  std::vector<std::pair<int, fs::path>> goldens;
  for (const auto& entry : fs::directory_iterator(GoldenDir())) {
    if (const auto frame = FrameOf(entry.path())) goldens.emplace_back(*frame, entry.path());
  }
  std::sort(goldens.begin(), goldens.end());
  ASSERT_GE(goldens.size(), 3u) << "golden frames missing in " << GoldenDir();
  for (const auto& [frame, golden] : goldens) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    test_support::TempDir dir;
    const fs::path shot = dir.path() / "shot.png";
    const std::vector<std::string> arguments = {
        "--headless", "--root", (dir.path() / "root").string(), "--frames", std::to_string(frame),
        "--screenshot", shot.string(), "--events",
        (test_support::SourceDir() / "tests" / "demo" / "input.events").string(),
        (BuildDir() / "demo" / "TUMBLE").string()};
    ASSERT_EQ(test_support::RunProgram(BuildDir() / "bin" / "zorbo", arguments).status, 0);
    std::string error;
    const auto got = zorbo::ReadIndexedPng(shot, error);
    ASSERT_TRUE(got) << error;
    const auto expected = zorbo::ReadIndexedPng(golden, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(Difference(*got, *expected), "") << "compared with " << golden;
  }
}

}  // namespace
