// The demo's map: the P key pressed in the burrow prints the map on the wall, which a headless run
// writes as one PDF page into its --print-to folder; the same key in the meadow prints nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/demo/demo_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Pages(const fs::path& folder) {
  std::vector<fs::path> pages;
  if (!fs::exists(folder)) return pages;
  for (const auto& entry : fs::directory_iterator(folder)) pages.push_back(entry.path());
  return pages;
}

TEST(DemoMap, ThePKeyInTheBurrowPrintsTheMap) {
  test_support::TempDir dir;
  // At 20 frames a second the meadow shows until Tumbleroo reaches the door (about 11.5 s), the
  // burrow from about 12 s.
  std::ofstream(dir.path() / "keys.events") << "1000 char p\n12800 char p\n";
  const fs::path pages = dir.path() / "pages";
  const std::vector<std::string> arguments = {
      "--headless", "--root", (dir.path() / "machine").string(), "--frames", "270", "--print-to", pages.string(),
      "--events", (dir.path() / "keys.events").string(), (demo_test::BuildDir() / "demo" / "TUMBLE").string()};
  const test_support::ProgramResult run = test_support::RunProgram(demo_test::BuildDir() / "bin" / "zorbo", arguments);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<fs::path> printed = Pages(pages);
  ASSERT_EQ(printed.size(), 1u) << "one page, from the burrow only";
  EXPECT_EQ(printed[0].filename(), "Quillmoor-001.pdf");
  const std::string info = "\n" + test_support::RunProgram("/usr/bin/pdfinfo", {printed[0].string()}).output;
  const size_t pages_at = info.find("\nPages:");
  ASSERT_NE(pages_at, std::string::npos) << info;
  const size_t value = info.find_first_not_of(' ', pages_at + 7);
  EXPECT_EQ(info.substr(value, info.find('\n', value) - value), "1") << "one page: " << info;
}

}  // namespace
