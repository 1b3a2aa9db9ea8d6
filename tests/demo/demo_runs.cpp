// Running the demo headless from tests.
#include "tests/demo/demo_runs.h"

#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "zorbo/platform/png_io.h"

namespace demo_test {

namespace fs = std::filesystem;

// The test program sits in <build>/tests, so two parent_path steps from the running executable's
// path give the build folder; /proc/self/exe ties this to Linux.
fs::path BuildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::vector<fs::path> GameFiles() {
  std::vector<fs::path> files;
  // DEMO_GAME_FILES is a string compiled in. Splitting on '|' with getline gives one path per
  // entry, and an empty string gives none.
  std::istringstream list(DEMO_GAME_FILES);
  for (std::string file; std::getline(list, file, '|');) files.emplace_back(file);
  return files;
}

std::optional<zorbo::Picture> PlayFrames(const fs::path& game, int frames, const fs::path& work, std::string& error) {
  // The frame count in both names keeps runs of different lengths apart in one work folder.
  const fs::path root = work / ("machine-" + std::to_string(frames));
  const fs::path shot = work / ("shot-" + std::to_string(frames) + ".png");
  // Removing the old machine folder makes each run start from a fresh root rather than from
  // settings left by an earlier run.
  fs::remove_all(root);
  const std::vector<std::string> arguments = {
      "--headless", "--root", root.string(), "--frames", std::to_string(frames), "--screenshot", shot.string(),
      "--events", (test_support::SourceDir() / "tests" / "demo" / "input.events").string(), game.string()};
  const test_support::ProgramResult result = test_support::RunProgram(BuildDir() / "bin" / "zorbo", arguments);
  if (result.status != 0) {
    error = "zorbo " + game.string() + " exited with status " + std::to_string(result.status) + ": " + result.output;
    return std::nullopt;
  }
  return zorbo::ReadIndexedPng(shot, error);
}

std::string Difference(const zorbo::Picture& got, const zorbo::Picture& expected) {
  // A differing palette entry is reported alone, before any pixels are compared.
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
  // Pixels are stored row after row, so were the width 320, index 650 would give (10, 2).
  const auto x = *first % zorbo::kPictureWidth;
  const auto y = *first / zorbo::kPictureWidth;
  return std::to_string(count) + " pixels differ; the first at (" + std::to_string(x) + ", " + std::to_string(y) +
         "): index " + std::to_string(got.pixels[*first]) + " instead of " + std::to_string(expected.pixels[*first]);
}

}  // namespace demo_test
