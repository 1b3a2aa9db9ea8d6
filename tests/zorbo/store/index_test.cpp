// The index file: maxima, directories, room names, damage, and the room file handle table.
#include <gtest/gtest.h>

#include "tests/zorbo/store/store_fixture.h"
#include "tools/manifest.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

using store_test::SmallGame;
using store_test::StoreFixture;

// Runs the full start and hands back the text of the FatalError it throws. A start that succeeds
// returns "(no error)", so a comparison with the expected message fails and shows a readable
// value. Any other exception is not caught here and leaves the test.
std::string StartError(StoreFixture& fixture) {
  try {
    fixture.Start();
  } catch (const zorbo::FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

// Builds the small game with the packing tool, starts the store on it and checks what the index
// put into the maxima, the resource tables, the object lists and the variable tables.
TEST(IndexFile, ReadsMaximaDirectoriesObjectsAndArrays) {
  StoreFixture fixture;
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  std::vector<zorbo::ArrayDefinition> defined;
  // The hook is installed before Start so that array definitions made while starting reach this
  // vector.
  fixture.store().hooks.define_array = [&](const zorbo::ArrayDefinition& d) { defined.push_back(d); };
  fixture.Start();
  const zorbo::StoreState& store = fixture.store();
  EXPECT_EQ(store.index.maxima[zorbo::kMaxRooms], 3);
  // The expected value is the larger of 5 and the tool's default script maximum, so the check
  // holds whatever that default is.
  EXPECT_EQ(store.index.maxima[zorbo::kMaxScripts], std::max<uint16_t>(5, rktool::kDefaultMaxima[rktool::kScriptsMax]));
  EXPECT_EQ(store.types[zorbo::kTypeRoom].count, 3);
  EXPECT_EQ(store.types[zorbo::kTypeActorName].count, 30);
  const zorbo::ResourceTable& scripts = store.types[zorbo::kTypeScript];
  EXPECT_EQ(scripts.DiskNumber[4], 2);
  EXPECT_EQ(scripts.GlobSize[4], 3000);
  // An offset of -1 marks script 1 as having no place in any room.
  EXPECT_EQ(scripts.DiskOffset[1], -1);
  EXPECT_EQ(store.index.MasterLFLOffsets[2], files.contents.room_offsets[2]);
  EXPECT_EQ(store.index.MasterObjectOwnerList[5], 15);
  EXPECT_EQ(store.index.MasterObjectClassList[5], 0x80000001u);
  // The small game defines exactly one array, and the vector must hold only that one.
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(defined[0].variable, 90);
  EXPECT_EQ(defined[0].upper_a, 10);
  EXPECT_EQ(fixture.engine().script.TarskVariables.size(), 100u);
  EXPECT_EQ(fixture.engine().script.BitVariables.size(), 32u);
}

// Maxima below what the engine needs are raised, and the bit table is counted in units of eight
// bits.
TEST(IndexFile, VariableTablesHaveTheSystemMinimumAndRoundBitsUp) {
  StoreFixture fixture;
  rktool::GameSource game = SmallGame();
  game.maxima[0] = 10;   // variables
  // Nine bits need two eight-bit units, because 9 / 8 rounded up is 2, as the check on
  // BitVariables expects.
  game.maxima[2] = 9;    // bit variables
  fixture.WriteGame(rktool::BuildGameFiles(game));
  fixture.Start();
  EXPECT_EQ(fixture.engine().script.TarskVariables.size(), static_cast<size_t>(zorbo::kSystemVariableCount));
  EXPECT_EQ(fixture.engine().script.BitVariables.size(), 2u);
}

// Both eleven and thirteen blocks stop the start, and they give messages with the same wording
// that differ only in the count.
TEST(IndexFile, BlockCountMustBeTwelve) {
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  std::vector<rktool::Bytes> blocks = rktool::IndexBlocks(files.contents);
  struct Case {
    std::vector<rktool::Bytes> blocks;
    const char* message;
  };
  std::vector<rktool::Bytes> eleven(blocks.begin(), blocks.end() - 1);
  std::vector<rktool::Bytes> thirteen = blocks;
  // A copy of block 2 is appended, so the extra block is well formed and only the count is wrong.
  thirteen.push_back(blocks[2]);
  const Case cases[] = {
      {eleven, "Not enough blocks read from directory max got 11 need 12"},
      {thirteen, "Not enough blocks read from directory max got 13 need 12"},
  };
  for (const Case& c : cases) {
    StoreFixture fixture;
    fixture.WriteGame(files);
    // The index file is written after the whole game, so only the index differs from the good
    // files.
    fixture.WriteGameFile("PARK1.RK0", rktool::JoinIndex(c.blocks));
    EXPECT_EQ(StartError(fixture), c.message);
  }
}

// Each case damages one block of an otherwise good index, and the start must stop with the given
// message.
TEST(IndexFile, DamagedLengthsAndUnknownBlocksAreFatal) {
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  const std::vector<rktool::Bytes> good = rktool::IndexBlocks(files.contents);
  struct Case {
    size_t block;
    std::function<void(rktool::Bytes&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {3, [](rktool::Bytes& b) { b[7] = 0; b[6] = 0; b[5] = 0; b[4] = 0; }, "Bad block 'DIRI' length 0 in directory"},
      {3, [](rktool::Bytes& b) { b[4] = 0x7F; }, nullptr},
      {4, [](rktool::Bytes& b) { b[8] = 0xFF; b[9] = 0xFF; }, "Directory block DIRS is too short"},
      {1, [](rktool::Bytes& b) { b.resize(b.size() - 2); b[7] = static_cast<uint8_t>(b.size()); }, "MAXS block holds 30 bytes, need 32"},
      {11, [](rktool::Bytes& b) { b[0] = 'X'; }, "Bad ID (59524158) XARY found in directory"},
  };
  for (const Case& c : cases) {
    std::vector<rktool::Bytes> blocks = good;
    c.damage(blocks[c.block]);
    StoreFixture fixture;
    fixture.WriteGame(files);
    fixture.WriteGameFile("PARK1.RK0", rktool::JoinIndex(blocks));
    const std::string message = StartError(fixture);
    if (c.message != nullptr) {
      EXPECT_EQ(message, c.message);
    } else {
      // Only the start of the message is fixed for the large-length case.
      EXPECT_NE(message.find("Bad block 'DIRI' length"), std::string::npos) << message;
    }
  }
}

// Each game is written with a different data key and name mask, and the index read must find both
// by itself.
TEST(IndexFile, EachGameIsReadWithTheKeyAndMaskItWasWrittenWith) {
  // 0x20 turns the IDs into lower-case letters; 0x00 leaves the files plain.
  const rktool::DataKeys keys[] = {{0x69, 0xFF}, {0x00, 0x00}, {0x20, 0x20}, {0xA5, 0x3C}};
  for (const rktool::DataKeys& k : keys) {
    rktool::GameSource game = SmallGame();
    game.keys = k;
    // Room 9's name fills its field with no room left for an end byte.
    game.rooms.push_back({9, "longname", {}});  // a name of eight characters fills its field
    StoreFixture fixture;
    fixture.WriteGame(rktool::BuildGameFiles(game));
    fixture.Start();
    zorbo::Engine& engine = fixture.engine();
    // Failures are tagged with the key of the round they came from.
    SCOPED_TRACE(int{k.data_key});
    EXPECT_EQ(engine.store.index.data_key, k.data_key);
    EXPECT_EQ(engine.store.index.name_mask, k.name_mask);
    EXPECT_EQ(zorbo::RoomName(engine, 2), "garden");
    EXPECT_EQ(zorbo::RoomName(engine, 9), "longname");
    // "gard" is a prefix of room 2's name and finds that room.
    EXPECT_EQ(zorbo::LookupRoomByName(engine, "gard"), 2);
    // Script 4 is read from the data file with the same key, and its first four bytes read "SCRP"
    // only if the key was applied correctly.
    const uint8_t* script = zorbo::GetGlobAddr(engine, zorbo::kTypeScript, 4);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(script), 4), "SCRP");
  }
}

// An index whose first block or room names cannot be decoded is refused with a reason after the
// file's path.
TEST(IndexFile, AnIndexThatDecodesToNoKeyOrMaskIsRefused) {
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  const std::vector<rktool::Bytes> good = rktool::IndexBlocks(files.contents);
  struct Case {
    std::function<void(std::vector<rktool::Bytes>&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {[](std::vector<rktool::Bytes>& b) { b[0][2] ^= 0x01; }, "its first block does not read RNAM with any data key"},
      {[](std::vector<rktool::Bytes>& b) { std::swap(b[0], b[1]); }, "its first block does not read RNAM with any data key"},
      {[](std::vector<rktool::Bytes>& b) { b[0][8 + 2 * 10 - 1] ^= 0x10; }, "its room names do not decode with one name mask"},
  };
  for (const Case& c : cases) {
    std::vector<rktool::Bytes> blocks = good;
    c.damage(blocks);
    StoreFixture fixture;
    fixture.WriteGame(files);
    fixture.WriteGameFile("PARK1.RK0", rktool::JoinIndex(blocks));
    EXPECT_EQ(StartError(fixture), std::string("'C:\\GAME\\PARK1.RK0' is not a game's index file: ") + c.reason);
  }
}

// 500 sound entries past the sound maximum are added to a copy of the contents, and the index is
// rewritten from that copy.
TEST(IndexFile, DirectoryEntriesBeyondTheMaximaAreSkipped) {
  rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  rktool::IndexContents contents = files.contents;
  auto& sounds = contents.directories[static_cast<size_t>(rktool::Directory::Sounds)];
  sounds.resize(sounds.size() + 500, rktool::DirectoryEntry{7, 1234, 99});
  StoreFixture fixture;
  fixture.WriteGame(files);
  fixture.WriteGameFile("PARK1.RK0", rktool::WriteIndex(contents));
  fixture.Start();
  const zorbo::ResourceTable& table = fixture.store().types[zorbo::kTypeSound];
  // The table keeps only count entries, so the extra entries are dropped and not stored.
  EXPECT_EQ(table.DiskOffset.size(), static_cast<size_t>(table.count));
  // Entries inside the maximum are still read as before.
  EXPECT_EQ(table.DiskNumber[2], 1);
}

// Only the services start here and no game is written, so the index file cannot be opened.
TEST(IndexFile, MissingIndexShowsTheDiskProblemAndBailsOut) {
  StoreFixture fixture;
  fixture.StartServices();
  EXPECT_THROW(zorbo::ReadIndexFile(fixture.engine()), zorbo::BailOut);
  ASSERT_FALSE(fixture.platform().messages.empty());
  EXPECT_NE(fixture.platform().messages[0].find("Cannot open file 'C:\\GAME\\PARK1.RK0'."), std::string::npos)
      << fixture.platform().messages[0];
}

// Lookups by name work after StartServices alone, before the index is read.
TEST(RoomNames, LookupsByNumberAndByName) {
  StoreFixture fixture;
  rktool::GameSource game = SmallGame();
  game.rooms.push_back({9, "garage", {}});
  fixture.WriteGame(rktool::BuildGameFiles(game));
  zorbo::Engine& engine = fixture.engine();
  fixture.StartServices();
  EXPECT_EQ(zorbo::LookupRoomByName(engine, "gar"), 9);  // the last match wins
  EXPECT_EQ(zorbo::LookupRoomByName(engine, "lobby"), 1);
  // Matching is case sensitive.
  EXPECT_EQ(zorbo::LookupRoomByName(engine, "Lobby"), -1);
  // A name longer than the room's own name does not match it.
  EXPECT_EQ(zorbo::LookupRoomByName(engine, "lobbyist"), -1);
  zorbo::ReadIndexFile(engine);
  // Once the index is read, names are not yet available until the heap exists and StoreRestartRead
  // has run.
  EXPECT_EQ(zorbo::RoomName(engine, 2), "(no names)");
  ASSERT_TRUE(zorbo::InitHeap(engine, 64 * 1024));
  zorbo::StoreRestartRead(engine);
  EXPECT_EQ(zorbo::RoomName(engine, 2), "garden");
  // Asking for room 3's name throws instead of returning a placeholder.
  EXPECT_THROW(zorbo::RoomName(engine, 3), zorbo::FatalError);
}

// Every room in the packed data file comes through one file handle, and OpenRoomFile returns where
// the room starts in that file.
TEST(RoomFiles, DataFileStaysOpenAcrossRooms) {
  StoreFixture fixture;
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  fixture.Start();
  zorbo::Engine& engine = fixture.engine();
  int32_t handle = -1;
  EXPECT_EQ(zorbo::OpenRoomFile(engine, 1, handle), files.contents.room_offsets[1]);
  const int32_t first = handle;
  // The data file is read with the default data key.
  EXPECT_EQ(engine.store.stream.key, common::kDefaultDataKey);
  EXPECT_EQ(zorbo::OpenRoomFile(engine, 2, handle), files.contents.room_offsets[2]);
  EXPECT_EQ(handle, first);
  EXPECT_EQ(zorbo::OpenRoomFile(engine, 0, handle), 0);  // the index takes the slot over
  // Room -1 closes the file, sets the handle back to -1 and clears the stream key.
  zorbo::OpenRoomFile(engine, -1, handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(engine.store.stream.key, 0);
  // Room 200 is past the room table and is fatal.
  EXPECT_THROW(zorbo::OpenRoomFile(engine, 200, handle), zorbo::FatalError);
}

// With RoomFilesPath set, each room opens from its own .lfl file named after the room, at offset 0
// and with no key.
TEST(RoomFiles, DevelopmentRoomFilesOpenOncePerRoom) {
  StoreFixture fixture;
  const rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  fixture.Start();
  zorbo::Engine& engine = fixture.engine();
  fixture.dir().Write("drive_c/GAME/ROOMS/lobby.lfl", "one");
  fixture.dir().Write("drive_c/GAME/ROOMS/garden.lfl", "two");
  engine.settings.RoomFilesPath = "C:\\GAME\\ROOMS\\";
  int32_t handle = -1;
  EXPECT_EQ(zorbo::OpenRoomFile(engine, 1, handle), 0);
  const int32_t first = handle;
  EXPECT_EQ(engine.store.stream.key, 0);
  // Opening the same room again keeps the handle it already has.
  EXPECT_EQ(zorbo::OpenRoomFile(engine, 1, handle), 0);
  EXPECT_EQ(handle, first);
  zorbo::OpenRoomFile(engine, 2, handle);
  // The first byte of garden.lfl, which holds "two", shows that room 2's own file is now the one
  // being read.
  EXPECT_EQ(zorbo::RawReadByte(engine.store, handle), 't');
  // The first room file was closed: only one file is open.
  int open_files = 0;
  for (const zorbo::FileSlot& slot : engine.store.files.slots) open_files += slot.in_use ? 1 : 0;
  EXPECT_EQ(open_files, 1);
}

// A room name with ".." parts would reach outside RoomFilesPath, and opening that room is fatal.
TEST(RoomFiles, RoomNamesCannotLeadOutOfTheRoomFolder) {
  StoreFixture fixture;
  rktool::GameSource game = SmallGame();
  game.rooms.push_back({7, "..\\..\\x", {}});
  fixture.WriteGame(rktool::BuildGameFiles(game));
  fixture.Start();
  fixture.engine().settings.RoomFilesPath = "C:\\GAME\\ROOMS\\";
  int32_t handle = -1;
  EXPECT_THROW(zorbo::OpenRoomFile(fixture.engine(), 7, handle), zorbo::FatalError);
}

}  // namespace

namespace {

// Sources go through the manifest parser and the packing tool, then are read back by the store.
TEST(PackedGame, TheStoreReadsWhatPackWrote) {
  test_support::TempDir sources;
  // The 4-byte length after "RMDA" is 10, the whole block including its 8-byte header.
  sources.Write("lobby.rmda", std::string("RMDA\0\0\0\x0A\x01\x02", 10));
  sources.Write("boot.scrp", std::string("SCRP\0\0\0\x09\x07", 9));
  const rktool::Manifest manifest =
      rktool::ParseManifest("room 4 lobby\n data lobby.rmda\n script 2 boot.scrp\n", sources.path(), "park1.rkm");
  StoreFixture fixture;
  fixture.WriteGame(rktool::BuildGameFiles(manifest.game));
  fixture.Start();
  zorbo::Engine& engine = fixture.engine();
  EXPECT_EQ(zorbo::RoomName(engine, 4), "lobby");
  const uint8_t* script = zorbo::GetGlobAddr(engine, zorbo::kTypeScript, 2);
  ASSERT_NE(script, nullptr);
  // Byte 8 is the first byte after the script block's header, which boot.scrp sets to 7.
  EXPECT_EQ(script[8], 7);
  // Byte 9 of room 4's glob is the second byte after lobby.rmda's header.
  EXPECT_EQ(zorbo::GetGlobAddr(engine, zorbo::kTypeRoom, 4)[9], 2);
}

}  // namespace
