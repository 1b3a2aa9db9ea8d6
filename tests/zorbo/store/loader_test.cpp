// Loading globs: synchronous reads, damage and retries, the read-ahead queue, load percentages.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/zorbo/store/store_fixture.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

using store_test::FilledBlock;
using store_test::SmallGame;
using store_test::StoreFixture;
using namespace zorbo;

// GetGlobAddr loads the glob if it is not already loaded, so the bytes are copied from the heap
// for its heap size. The result is empty when no glob can be had.
std::vector<uint8_t> GlobBytes(Engine& engine, int32_t type, int32_t number) {
  const uint8_t* glob = GetGlobAddr(engine, type, number);
  if (glob == nullptr) return {};
  return {glob, glob + GetGlobHeapSize(engine, type, number)};
}

// Returns the FatalError text thrown by the action, or "(no error)" when the action finishes.
std::string FatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(LoadGlob, LoadsEachTypeAsItsWholeBlock) {
  StoreFixture fixture;
  fixture.WriteGame(rktool::BuildGameFiles(SmallGame()));
  fixture.Start();
  Engine& engine = fixture.engine();
  EXPECT_EQ(GlobBytes(engine, kTypeScript, 4), FilledBlock("SCRP", 3000, 6));
  EXPECT_EQ(GlobBytes(engine, kTypeRoom, 1), FilledBlock("RMDA", 300, 1));
  EXPECT_EQ(GlobBytes(engine, kTypeCostume, 1), FilledBlock("AKOS", 700, 7));
  // A sound's glob is the sound block inside its SOUN block.
  EXPECT_EQ(GlobBytes(engine, kTypeSound, 2), FilledBlock("DIGI", 1000, 4));
  EXPECT_EQ(GetGlobSize(engine, kTypeSound, 2), 1008);  // the directory gives the SOUN block's size
  // Without a directory size, GetGlobSize falls back to the size of the loaded DIGI glob.
  fixture.store().types[kTypeSound].GlobSize[2] = -1;
  EXPECT_EQ(GetGlobSize(engine, kTypeSound, 2), 1000);
  // A glob with a room but no offset is absent and stays absent; one without a room is undefined.
  fixture.store().types[kTypeScript].DiskNumber[1] = 2;
  EXPECT_EQ(GetGlobAddr(engine, kTypeScript, 1), nullptr);
  // Images 1 has no room, so reading it is fatal.
  EXPECT_EQ(FatalMessage([&] { ReadGlob(engine, kTypeImages, 1); }), "images 1 undefined");
}

TEST(LoadGlob, WrongBlockIdIsFatal) {
  StoreFixture fixture;
  rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  fixture.Start();
  // Point script 3 at the room image of room 1.
  fixture.store().types[kTypeScript].DiskOffset[3] = files.contents.directories[1][1].offset;
  EXPECT_EQ(FatalMessage([&] { GetGlobAddr(fixture.engine(), kTypeScript, 3); }),
            "script 3 not in room 1 at " + std::to_string(files.contents.room_offsets[1]) + "+" +
                std::to_string(files.contents.directories[1][1].offset));
}

TEST(LoadGlob, ATruncatedDataFileIsAFailedLoadNotStaleBytes) {
  StoreFixture fixture;
  rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  // Cutting 100 bytes off the end leaves the costume's read short.
  rktool::Bytes cut(files.data.begin(), files.data.end() - 100);  // inside the costume, the last glob
  fixture.WriteGameFile("PARK1.RK1", cut);
  fixture.Start();
  fixture.platform().answers = {MessageBoxAnswer::Yes, MessageBoxAnswer::Yes};
  const std::string message = FatalMessage([&] { GetGlobAddr(fixture.engine(), kTypeCostume, 1); });
  EXPECT_EQ(message, "Error reading file.  costume 1 could not be read");
  // Headless loads try kHeadlessReadRounds times and ask again between tries, which gives one
  // message fewer than the rounds.
  EXPECT_EQ(fixture.platform().messages.size(), static_cast<size_t>(kHeadlessReadRounds - 1));
  // After the failure no partial glob is left on the heap.
  EXPECT_EQ(GetRawGlobAddr(fixture.engine(), kTypeCostume, 1), nullptr);
  EXPECT_EQ(fixture.engine().errors.ErrorContext, std::vector<int32_t>{7});
}

// With a player present, answering No to the second "Trying again?" ends the game with BailOut.
TEST(LoadGlob, ThePlayerMayQuitAPersistentReadError) {
  StoreFixture fixture("", /*headless=*/false);
  rktool::GameFiles files = rktool::BuildGameFiles(SmallGame());
  fixture.WriteGame(files);
  fixture.WriteGameFile("PARK1.RK1", rktool::Bytes(files.data.begin(), files.data.end() - 100));
  fixture.Start();
  fixture.platform().answers = {MessageBoxAnswer::Yes, MessageBoxAnswer::No};
  EXPECT_THROW(GetGlobAddr(fixture.engine(), kTypeCostume, 1), BailOut);
  ASSERT_EQ(fixture.platform().messages.size(), 2u);
  EXPECT_NE(fixture.platform().messages[0].find("Error reading file.  Trying again?"), std::string::npos);
}

TEST(LoadGlob, GuardFlagForbidsLoading) {
  StoreFixture fixture;
  fixture.WriteGame(rktool::BuildGameFiles(SmallGame()));
  fixture.Start();
  // The guard flag makes any load fatal, and the message names the call and the glob.
  fixture.store().guard = true;
  EXPECT_EQ(FatalMessage([&] { GetGlobAddr(fixture.engine(), kTypeScript, 3); }), "Heap shuffled during GetGlobAddr(script, 3)");
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.WriteGame(rktool::BuildGameFiles(SmallGame()));
    fixture_.Start();
    // At 100 bytes per millisecond, a step of 15 ms reads 1500 bytes.
    store().loader.rate_bytes_per_ms = 100;  // 100 bytes per millisecond of budget
  }
  Engine& engine() { return fixture_.engine(); }
  StoreState& store() { return fixture_.store(); }
  StoreFixture fixture_;
};

TEST_F(ReadAheadTest, AHalfReadGlobCompletesToTheSynchronousBytes) {
  QL_QueueGlobForLoad(engine(), kTypeScript, 4, 1);
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeScript, 4), 0);
  // 1500 of script 4's 3000 bytes gives 50 percent.
  QL_ReadAheadStep(engine(), 15);
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeScript, 4), 50);
  // Another file is read in between: the next step only moves the head back.
  GetGlobAddr(engine(), kTypeRoom, 2);
  QL_ReadAheadStep(engine(), 1);
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeScript, 4), 50);
  // Fetching the glob finishes the read at once and takes it off the queue.
  const std::vector<uint8_t> ahead = GlobBytes(engine(), kTypeScript, 4);
  EXPECT_FALSE(QL_IsQueued(store(), kTypeScript, 4));
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeScript, 4), 100);
  // Freeing the glob and loading it again synchronously must give the same bytes as the read-ahead
  // did.
  FreeGlob(engine(), kTypeScript, 4);
  EXPECT_EQ(ahead, GlobBytes(engine(), kTypeScript, 4));
  EXPECT_EQ(ahead, FilledBlock("SCRP", 3000, 6));
}

TEST_F(ReadAheadTest, SoundsReadAheadGiveTheSameGlobAsSynchronousLoads) {
  QL_QueueGlobForLoad(engine(), kTypeSound, 2, 1);
  // Five steps of 5 ms allow 2500 bytes, more than the 1008-byte SOUN block.
  for (int i = 0; i < 5; ++i) QL_ReadAheadStep(engine(), 5);
  EXPECT_FALSE(QL_IsQueued(store(), kTypeSound, 2));
  EXPECT_EQ(GlobBytes(engine(), kTypeSound, 2), FilledBlock("DIGI", 1000, 4));
}

TEST_F(ReadAheadTest, LowerPriorityIsReadFirstAndQueuingTwiceKeepsOneEntry) {
  QL_QueueGlobForLoad(engine(), kTypeCostume, 1, 5);
  QL_QueueGlobForLoad(engine(), kTypeScript, 3, 1);
  // The age is changed so that queuing again can be seen to set it back to 1.
  SetGlobAge(store(), kTypeScript, 3, 9);
  QL_QueueGlobForLoad(engine(), kTypeScript, 3, 1);
  EXPECT_EQ(GLOBTIME(store(), kTypeScript, 3), 1);
  int entries = 0;
  for (const QueueEntry& entry : store().loader.queue) entries += entry.in_use ? 1 : 0;
  EXPECT_EQ(entries, 2);
  // One step goes to script 3, which has priority 1, before the costume queued with priority 5.
  QL_ReadAheadStep(engine(), 1);
  EXPECT_FALSE(QL_IsQueued(store(), kTypeScript, 3));
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeCostume, 1), 0);
  // A queued glob not yet started is loaded at once when needed, and leaves the queue.
  EXPECT_EQ(GlobBytes(engine(), kTypeCostume, 1), FilledBlock("AKOS", 700, 7));
  EXPECT_FALSE(QL_IsQueued(store(), kTypeCostume, 1));
  // A glob that was never queued reports -1.
  EXPECT_EQ(QL_LoadPercentage(engine(), kTypeImages, 1), -1);
}

TEST_F(ReadAheadTest, FreeingAQueuedGlobDropsItsEntry) {
  QL_QueueGlobForLoad(engine(), kTypeScript, 4, 1);
  // One step makes script 4 the current read.
  QL_ReadAheadStep(engine(), 1);
  FreeGlob(engine(), kTypeScript, 4);
  EXPECT_FALSE(QL_IsQueued(store(), kTypeScript, 4));
  // Freeing the current glob also clears the loader's current entry, so later steps load nothing
  // for it.
  EXPECT_EQ(store().loader.current, -1);
  QL_ReadAheadStep(engine(), 100);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeScript, 4), nullptr);
}

TEST_F(ReadAheadTest, WarningsLeaveTheQueueAlone) {
  // Finishing a glob that is not queued only warns.
  QL_FinishGlobRead(engine(), kTypeScript, 3);
  // Marking every slot in use fills the queue, so the next queue call warns QUEUE FULL.
  for (int n = 0; n < kQueueSize; ++n) store().loader.queue[static_cast<size_t>(n)].in_use = true;
  QL_QueueGlobForLoad(engine(), kTypeScript, 3, 1);
  ASSERT_EQ(fixture_.platform().messages.size(), 2u);
  EXPECT_NE(fixture_.platform().messages[0].find("QL_FinishGlobRead(script,3):Not in queue?"), std::string::npos);
  EXPECT_NE(fixture_.platform().messages[1].find("QL_QueueGlobForLoad(script,3):QUEUE FULL"), std::string::npos);
  // A script with no room is fatal, unlike the warnings above.
  EXPECT_EQ(FatalMessage([&] { QL_QueueGlobForLoad(engine(), kTypeScript, 9, 1); }), "script 9 undefined in loader");
}

TEST(ReadAheadSetUp, SettingsDecideQueuingAndRate) {
  // NoCDBuffering turns queuing off. The drive test result and the buffering speed come from the
  // settings text.
  StoreFixture fixture("NoCDBuffering=1\r\nCDROMBufferingSpeed=1000\r\n[MyComputer]\r\nDriveCBufferingTestResult=300\r\n");
  fixture.WriteGame(rktool::BuildGameFiles(SmallGame()));
  fixture.Start();
  StoreSetUpReadAhead(fixture.engine());
  EXPECT_EQ(fixture.store().loader.drive_speed, 300);
  EXPECT_DOUBLE_EQ(fixture.store().loader.rate_bytes_per_ms, 1024);
  QL_QueueGlobForLoad(fixture.engine(), kTypeScript, 3, 1);
  // With queuing off, the call neither queues nor loads the glob.
  EXPECT_FALSE(QL_IsQueued(fixture.store(), kTypeScript, 3));
  EXPECT_EQ(GetRawGlobAddr(fixture.engine(), kTypeScript, 3), nullptr);
}

TEST(ReadAheadSetUp, HeadlessRunsSkipTheDriveTest) {
  StoreFixture fixture;
  fixture.WriteGame(rktool::BuildGameFiles(SmallGame()));
  fixture.Start();
  StoreSetUpReadAhead(fixture.engine());
  // Headless runs skip the drive test, take 221 and write no test result to the settings file.
  EXPECT_EQ(fixture.store().loader.drive_speed, 221);
  EXPECT_EQ(fixture.dir().Read("drive_c/WINDOWS/rkgames.ini").find("BufferingTestResult"), std::string::npos);
}

TEST(ReadAheadSetUp, TheDriveTestReadsTheSpeechFileAndStoresItsResult) {
  StoreFixture fixture("", /*headless=*/false);
  fixture.WriteGame(rktool::BuildGameFiles(SmallGame()));
  fixture.Start();
  // The drive test reads PARK1.RK2, and a missing file is fatal.
  EXPECT_EQ(FatalMessage([&] { StoreSetUpReadAhead(fixture.engine()); }), "Unable to open \"C:\\GAME\\PARK1.RK2\" file");
  fixture.WriteGameFile("PARK1.RK2", rktool::Bytes(4096, 1));
  StoreSetUpReadAhead(fixture.engine());
  // The virtual clock does not move while reading: too fast to measure counts as a fast drive.
  EXPECT_EQ(fixture.store().loader.drive_speed, 221);
  EXPECT_NE(fixture.dir().Read("drive_c/WINDOWS/rkgames.ini").find("DriveCBufferingTestResult=221"), std::string::npos);
}

}  // namespace
