// The demo game end to end: zorbo plays it headless with the fixed input file for N frames, and
// the picture after frame N must equal golden/frame-NNNN.png index for index, palette included.
// Every golden picture in the folder is one case; update-goldens regenerates them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/demo/demo_runs.h"
#include "tests/support/temp_dir.h"
#include "zorbo/platform/png_io.h"

namespace {

namespace fs = std::filesystem;

fs::path GoldenDir() { return test_support::SourceDir() / "tests" / "demo" / "golden"; }

// The frame count of golden/frame-NNNN.png.
std::optional<int> FrameOf(const fs::path& golden) {
  const std::string name = golden.filename().string();
  if (!name.starts_with("frame-") || golden.extension() != ".png") return std::nullopt;
  return std::stoi(name.substr(6, name.size() - 10));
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
    std::string error;
    const auto got = demo_test::PlayFrames(demo_test::BuildDir() / "demo" / "TUMBLE", frame, dir.path(), error);
    ASSERT_TRUE(got) << error;
    const auto expected = zorbo::ReadIndexedPng(golden, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(demo_test::Difference(*got, *expected), "") << "compared with " << golden;
  }
}

}  // namespace
