// Games with any data key: the demo packed by rktool pack with three other keys and name masks
// plays exactly as the build's copy does, and an index that decodes with no key is refused.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/demo/demo_runs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Keys {
  const char* key;
  const char* mask;
};

// Packs the demo with the key and mask into folder; the files pack does not write (the cursor
// library, the speech file while the demo has no speech) come from the build.
void PackDemo(const Keys& keys, const fs::path& folder) {
  const test_support::ProgramResult packed = test_support::RunProgram(
      demo_test::BuildDir() / "bin" / "rktool",
      {"pack", "--key", keys.key, "--mask", keys.mask, (test_support::SourceDir() / "demo" / "tumble.manifest").string(),
       folder.string()});
  ASSERT_EQ(packed.status, 0) << packed.output;
  for (const fs::path& file : demo_test::GameFiles()) {
    if (!fs::exists(folder / file.filename())) fs::copy_file(file, folder / file.filename());
  }
}

TEST(DemoDataKeys, TheDemoPackedWithThreeKeysPlaysIdentically) {
  test_support::TempDir temp;
  const Keys cases[] = {{"0", "0"}, {"0x20", "0x20"}, {"0xC3", "90"}};
  for (int frames : {60, 280}) {
    std::string error;
    const auto built = demo_test::PlayFrames(demo_test::BuildDir() / "demo" / "TUMBLE", frames, temp.path() / "built", error);
    ASSERT_TRUE(built) << error;
    for (const Keys& keys : cases) {
      SCOPED_TRACE(std::string("key ") + keys.key + ", frame " + std::to_string(frames));
      const fs::path folder = temp.path() / (std::string("key-") + keys.key);
      if (!fs::exists(folder)) PackDemo(keys, folder);
      const auto played = demo_test::PlayFrames(folder / "TUMBLE", frames, folder, error);
      ASSERT_TRUE(played) << error;
      EXPECT_EQ(demo_test::Difference(*played, *built), "");
    }
  }
}

TEST(DemoDataKeys, AnIndexWithNoKeyIsRefusedWithItsReason) {
  test_support::TempDir temp;
  PackDemo({"0x69", "0xff"}, temp.path() / "game");
  {
    // One flipped bit in the block ID: no key turns the first block into RNAM.
    std::fstream index(temp.path() / "game" / "TUMBLE.RK0", std::ios::in | std::ios::out | std::ios::binary);
    index.seekp(1);
    index.put(static_cast<char>('N' ^ 0x69 ^ 0x04));
  }
  const fs::path root = temp.path() / "machine";
  const test_support::ProgramResult result = test_support::RunProgram(
      demo_test::BuildDir() / "bin" / "zorbo", {"--headless", "--root", root.string(), "--frames", "10",
                                                (temp.path() / "game" / "TUMBLE").string()});
  EXPECT_EQ(result.status, 1);
  const std::string settings = temp.Read("machine/drive_c/WINDOWS/rkgames.ini");
  EXPECT_NE(settings.find("is not a game's index file: its first block does not read RNAM with any data key"), std::string::npos)
      << settings;
}

}  // namespace
