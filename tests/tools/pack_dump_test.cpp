// rktool pack and dump: the manifest reader, the game file builder and the dump, round trip.
#include <gtest/gtest.h>

#include <sstream>

#include "common/data_format.h"
#include "tests/support/temp_dir.h"
#include "tools/block_writer.h"
#include "tools/data_dump.h"
#include "tools/game_writer.h"
#include "tools/manifest.h"

namespace {

using rktool::Bytes;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three blocks with distinct tags, payload sizes 12, 5 and 30 and fill bytes 1, 2 and 3, which
    // the manifest names by relative path.
    dir_.Write("blocks/lobby.rmda", AsText(rktool::MakeBlock("RMDA", std::vector<uint8_t>(12, 1))));
    dir_.Write("blocks/boot.scrp", AsText(rktool::MakeBlock("SCRP", std::vector<uint8_t>(5, 2))));
    dir_.Write("blocks/ding.digi", AsText(rktool::MakeBlock("DIGI", std::vector<uint8_t>(30, 3))));
  }
  // Paths in the manifest resolve against the test's folder; "game.rkm" prefixes error messages.
  rktool::Manifest Parse(const std::string& text) { return rktool::ParseManifest(text, dir_.path(), "game.rkm"); }
  std::string ParseError(const std::string& text) {
    try {
      Parse(text);
    } catch (const rktool::ManifestError& error) {
      // A parse that succeeds returns "(no error)", so a missing error shows up as a mismatch in
      // the comparison.
      return error.what();
    }
    return "(no error)";
  }
  test_support::TempDir dir_;
};

// A '#' starts a comment at the start of a line or after a statement. Room 3 has no resources, and
// the object and array lines stand outside the rooms.
constexpr const char* kManifest =
    "# a tiny game\n"
    "maxima variables=200 rooms=4\n"
    "room 1 lobby\n"
    "  data blocks/lobby.rmda   # the room\n"
    "  script 7 blocks/boot.scrp\n"
    "  sound 2 blocks/ding.digi\n"
    "room 3 attic\n"
    "object 3 state=1 owner=15 room=1 class=0x10\n"
    "array 80 a=5 b=0 kind=1\n";

TEST_F(PackTest, ManifestNamesRoomsResourcesObjectsAndArrays) {
  const rktool::Manifest manifest = Parse(kManifest);
  // With no "game" statement, the name is "GAME".
  EXPECT_EQ(manifest.game_name, "GAME");
  ASSERT_EQ(manifest.game.rooms.size(), 2u);
  EXPECT_EQ(manifest.game.rooms[0].name, "lobby");
  ASSERT_EQ(manifest.game.rooms[0].resources.size(), 3u);
  EXPECT_EQ(manifest.game.rooms[0].resources[1].number, 7);
  EXPECT_EQ(manifest.game.rooms[0].resources[0].number, 1);  // the room's data takes the room's number
  EXPECT_EQ(manifest.game.objects[0].classes, 0x10u);
  EXPECT_EQ(manifest.game.arrays[0].upper_a, 5);
  // "variables=200" lands in maxima slot 0.
  EXPECT_EQ(manifest.game.maxima[0], 200);
}

TEST_F(PackTest, ManifestErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"script 1 blocks/boot.scrp\n", "game.rkm:1: 'script' before the first 'room'"},
      {"room 1 lobby\nscript x blocks/boot.scrp\n", "game.rkm:2: 'x' is not a number"},
      {"room 0 lobby\n", "game.rkm:1: 0 is outside 1 to 255"},
      {"room 1 averylongname\n", "game.rkm:1: room name 'averylongname' is longer than 8 characters"},
      {"room 1 a\nscript 1 missing.scrp\n", nullptr},
      {"maxima colours=3\n", "game.rkm:1: unknown key 'colours'"},
      {"\n\nfrobnicate\n", "game.rkm:3: unknown statement 'frobnicate'"},
  };
  for (const auto& [text, message] : cases) {
    const std::string error = ParseError(text);
    if (message != nullptr) {
      EXPECT_EQ(error, message);
    } else {
      // The reason for a failed read comes from the system and varies, so only the prefix is
      // checked; rfind from position 0 tests for a match at the start.
      EXPECT_EQ(error.rfind("game.rkm:2: cannot read", 0), 0u) << error;
    }
  }
}

TEST_F(PackTest, BuilderRefusesWhatTheInterpreterCouldNotUse) {
  rktool::GameSource game = Parse(kManifest).game;
  // Script 7's slot now holds an AKOS block instead of a SCRP block. Each case parses again so it
  // starts from the whole game.
  game.rooms[0].resources[1].block = rktool::MakeBlock("AKOS", {});
  EXPECT_THROW(rktool::BuildGameFiles(game), std::invalid_argument);
  game = Parse(kManifest).game;
  game.maxima[10] = 3;  // scripts: script 7 needs 8
  EXPECT_THROW(rktool::BuildGameFiles(game), std::invalid_argument);
  game = Parse(kManifest).game;
  // A room number that appears twice is refused.
  game.rooms.push_back(game.rooms[1]);
  EXPECT_THROW(rktool::BuildGameFiles(game), std::invalid_argument);
}

TEST_F(PackTest, DumpShowsTheTreeAndTheIndexTables) {
  const rktool::GameFiles files = rktool::BuildGameFiles(Parse(kManifest).game);
  std::ostringstream data_dump;
  ASSERT_TRUE(rktool::DumpDataFile(files.data, data_dump));
  EXPECT_NE(data_dump.str().find("LFLF  offset 0"), std::string::npos);
  EXPECT_NE(data_dump.str().find("    DIGI  offset"), std::string::npos) << data_dump.str();
  std::ostringstream index_dump;
  ASSERT_TRUE(rktool::DumpDataFile(files.index, index_dump));
  const std::string text = index_dump.str();
  for (const char* expected : {"scrambled with the data key", "AARY  offset", "      1  lobby", "      3  attic",
                               "variables     200", "rooms         4", "directory DIRS (8 entries)",
                               "       7      1         20         13", "variable 80  0..5 x 0..0  bytes"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST_F(PackTest, DumpReportsDamageWithoutReadingPastIt) {
  Bytes data = rktool::BuildGameFiles(Parse(kManifest).game).data;
  // Byte 4 is the first byte after the block's four-byte tag.
  data[4 + 0] ^= 0x10;  // the LFLF length now runs past the file
  std::ostringstream out;
  EXPECT_FALSE(rktool::DumpDataFile(data, out));
  EXPECT_NE(out.str().find("damaged: LFLF at offset 0 claims length"), std::string::npos) << out.str();
  std::ostringstream junk;
  // Three bytes are too few for any block, and the dump reports failure.
  EXPECT_FALSE(rktool::DumpDataFile(Bytes{1, 2, 3}, junk));
}

}  // namespace
