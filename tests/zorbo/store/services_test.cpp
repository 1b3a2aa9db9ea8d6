// File and memory services: the guarded allocator, access checks, the file table and the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/zorbo/store/store_fixture.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/memory_services.h"
#include "zorbo/store/resource_table.h"

namespace {

using store_test::StoreFixture;

// Runs the action and returns the text of the FatalError it throws, or "(no error)" when it
// returns normally; exceptions of any other type pass through to the test.
std::string FatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const zorbo::FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(GuardedMemory, BrokenGuardIsReportedWithItsTagAndStillReleased) {
  StoreFixture fixture;
  fixture.StartServices();
  zorbo::Engine& engine = fixture.engine();
  uint8_t* block = zorbo::PM_alloc(engine, 16, "Verbs");
  ASSERT_NE(block, nullptr);
  // A fresh block passes the integrity check before anything is written past its 16 requested
  // bytes.
  EXPECT_TRUE(zorbo::PM_AllocationIntact(engine.store.memory, block));
  block[16 + 7] = 'X';  // the last guard byte
  EXPECT_FALSE(zorbo::PM_AllocationIntact(engine.store.memory, block));
  // The release reports the broken guard through the platform's message box but still frees the
  // block, so the budget below is back to its starting value.
  zorbo::PM_free(engine, block);
  ASSERT_EQ(fixture.platform().messages.size(), 1u);
  EXPECT_NE(fixture.platform().messages[0].find("failed integrity check! (Verbs)"), std::string::npos);
  EXPECT_EQ(engine.store.memory.budget, zorbo::kMemoryBudget);
  // A second release finds nothing.
  zorbo::PM_free(engine, block);
  ASSERT_EQ(fixture.platform().messages.size(), 2u);
  EXPECT_NE(fixture.platform().messages[1].find("Unable to find"), std::string::npos);
}

TEST(GuardedMemory, NegativeBudgetWarnsButAllocates) {
  StoreFixture fixture;
  fixture.StartServices();
  // With a budget of 100, asking for 200 drives it to 100 - 200 = -100; the allocator only warns
  // and still returns a block.
  fixture.store().memory.budget = 100;
  uint8_t* block = zorbo::PM_alloc(fixture.engine(), 200, "test");
  EXPECT_NE(block, nullptr);
  ASSERT_EQ(fixture.platform().messages.size(), 1u);
  EXPECT_NE(fixture.platform().messages[0].find("_pmHeapAllocLimit went negitive (-100 from 4194304)!"), std::string::npos);
}

TEST(GuardedMemory, TableOfFiveHundredTwelveRecords) {
  StoreFixture fixture;
  fixture.StartServices();
  // Every allocation takes one record, so kAllocationRecordCount one-byte blocks fill the table
  // and the next request gets nullptr.
  for (int i = 0; i < zorbo::kAllocationRecordCount; ++i) ASSERT_NE(zorbo::PM_alloc(fixture.engine(), 1, "x"), nullptr);
  EXPECT_EQ(zorbo::PM_alloc(fixture.engine(), 1, "x"), nullptr);
}

TEST(AccessCheck, LevelsAddTheirChecks) {
  StoreFixture fixture("CheckMemoryAccess=2\r\n");
  fixture.StartServices();
  zorbo::Engine& engine = fixture.engine();
  uint8_t* block = zorbo::PM_alloc(engine, 20, "t");
  // At level 2 the length is checked against the block: the block is 20 bytes, and 15 + 10 = 25
  // ends 5 bytes past it.
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, block + 15, 10, "ROOM.C", 7, false); }),
            "ROOM.C line 7 access would overindex pointer by 5 bytes");
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, nullptr, 1, "A", 1, false); }), "A line 1 NULL pointer passed!");
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, block, 0, "A", 2, false); }), "A line 2 invalid length 0 passed!");
  // An access of 10 bytes at offset 10 ends exactly at byte 20, the block's end, so it passes.
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, block + 10, 10, "A", 3, false); }), "(no error)");
  engine.store.memory.CheckMemoryAccess = 0;
  // Level 0 turns every check off, even for a null pointer with zero length.
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, nullptr, 0, "A", 1, false); }), "(no error)");
}

TEST(AccessCheck, LevelThreeChecksGlobs) {
  StoreFixture fixture("CheckMemoryAccess=3\r\n");
  fixture.WriteGame(rktool::BuildGameFiles(store_test::SmallGame()));
  fixture.Start();
  zorbo::Engine& engine = fixture.engine();
  // A 30-byte array glob; 25 + 10 = 35 reaches 5 bytes past it when the last argument asks for the
  // glob check.
  uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeArray, 2, 30);
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, glob + 25, 10, "ARRAYS", 9, true); }),
            "ARRAYS line 9 access would overindex Glob(array,2) by 5 bytes");
  // The same access passes when the last argument is false.
  EXPECT_EQ(FatalMessage([&] { zorbo::PM_CheckAccess(engine, glob + 25, 10, "ARRAYS", 9, false); }), "(no error)");
}

TEST(FileTable, BadNumbersAreFatalAndMinusOneDoesNothing) {
  StoreFixture fixture;
  fixture.StartServices();
  zorbo::StoreState& store = fixture.store();
  // Handle 3 is in range but not open, and 16 is out of range; both are fatal, while -1 is quietly
  // accepted as "no file".
  EXPECT_EQ(FatalMessage([&] { zorbo::FileTell(store, 3); }), "Invalid file handle 3");
  EXPECT_EQ(FatalMessage([&] { zorbo::FileClose(store, 16); }), "Invalid file handle 16");
  EXPECT_EQ(zorbo::FileTell(store, -1), 0);
  EXPECT_TRUE(zorbo::FileAtEnd(store, -1));
  EXPECT_EQ(zorbo::FileOpen(store, fixture.dir().path() / "missing", "rb"), -1);
  // Opening in append mode gives -1 here, just as a missing file does in read mode.
  EXPECT_EQ(zorbo::FileOpen(store, fixture.dir().path() / "x", "ab"), -1);
  // Handles are handed out in order starting at 1, so slots 1 to kFileSlotCount - 1 fill the table
  // and the next open fails.
  for (int i = 1; i < zorbo::kFileSlotCount; ++i) ASSERT_EQ(zorbo::FileOpen(store, fixture.dir().path() / ("f" + std::to_string(i)), "wb"), i);
  EXPECT_EQ(zorbo::FileOpen(store, fixture.dir().path() / "one-too-many", "wb"), -1);
}

TEST(Stream, NumbersKeysLinesAndErrors) {
  StoreFixture fixture;
  fixture.StartServices();
  zorbo::Engine& engine = fixture.engine();
  // Eleven bytes: four for a big-endian number, one keyed byte, then "AB", CR LF and "CD" with no
  // final line end.
  fixture.dir().Write("drive_c/GAME/DATA.BIN", std::string("\x00\x00\x01\x02\x69" "AB\r\nCD", 11));
  // The DOS path in lower case finds the file written under drive_c/GAME in upper case.
  const int32_t file = zorbo::StreamOpen(engine, "c:\\game\\data.bin", zorbo::StreamMode::ReadFile);
  ASSERT_GT(file, 0);
  // The big-endian bytes 00 00 01 02 make 0x102, which is 258.
  EXPECT_EQ(zorbo::StreamRead32BE(engine, file), 258u);
  engine.store.stream.key = 0x69;
  // The stored byte 0x69 XOR the key 0x69 gives 0.
  EXPECT_EQ(zorbo::StreamReadByte(engine, file), 0);
  engine.store.stream.key = 0;
  std::string line;
  ASSERT_TRUE(zorbo::ReadLine(engine.store, file, line));
  EXPECT_EQ(line, "AB");
  // ReadLine drops the CR LF but consumes it: 5 bytes read before, plus "AB" and CR LF, makes
  // offset 9.
  EXPECT_EQ(zorbo::FileTell(engine.store, file), 9);
  ASSERT_TRUE(zorbo::ReadLine(engine.store, file, line));
  EXPECT_EQ(line, "CD");
  EXPECT_FALSE(zorbo::ReadLine(engine.store, file, line));
  // The end of the file is not a read error.
  zorbo::StreamReadByte(engine, file);
  EXPECT_FALSE(zorbo::StreamTakeError(engine.store));
  // Closing returns -1, the value used for "no file".
  EXPECT_EQ(zorbo::StreamClose(engine, file), -1);
  // A drive letter with no mapped folder makes the open fail with -1.
  EXPECT_EQ(zorbo::OpenWindowsFile(engine, "Q:\\nowhere.bin", "rb"), -1);
}

TEST(Stream, WritesKeyedBytesAndMemoryModesStayInsideTempGlobThree) {
  StoreFixture fixture;
  fixture.WriteGame(rktool::BuildGameFiles(store_test::SmallGame()));
  fixture.Start();
  zorbo::Engine& engine = fixture.engine();
  int32_t file = zorbo::StreamOpen(engine, "C:\\GAME\\OUT.BIN", zorbo::StreamMode::WriteFile);
  engine.store.stream.key = 0x0F;
  zorbo::StreamWrite16(engine, file, 0x1234);
  zorbo::StreamWrite32(engine, file, 0xA0B0C0D0);
  engine.store.stream.key = 0;
  zorbo::StreamClose(engine, file);
  // Both values are written low byte first and XORed with 0x0F: 0x34 becomes 0x3B and 0x12 becomes
  // 0x1D, then D0, C0, B0, A0 become DF, CF, BF, AF.
  EXPECT_EQ(fixture.dir().Read("drive_c/GAME/OUT.BIN"), std::string("\x3B\x1D\xDF\xCF\xBF\xAF", 6));

  // Temp glob 3 of 4 bytes is the buffer used by the memory modes opened below.
  zorbo::AllocateGlob(engine, zorbo::kTypeTemp, 3, 4);
  file = zorbo::StreamOpen(engine, "", zorbo::StreamMode::WriteMemory);
  // Memory modes hand back -1 instead of a file handle, and later calls take that -1 as the
  // handle.
  EXPECT_EQ(file, -1);
  zorbo::StreamWrite32(engine, file, 0x04030201);
  // Four bytes exactly fill the 4-byte glob, so no error is set yet.
  EXPECT_FALSE(zorbo::StreamTakeError(engine.store));
  zorbo::StreamWriteByte(engine, file, 5);  // past the buffer
  EXPECT_TRUE(zorbo::StreamTakeError(engine.store));
  // Reopening in read mode starts again at the beginning of the same glob, so the four bytes just
  // written come back little-endian.
  zorbo::StreamOpen(engine, "", zorbo::StreamMode::ReadMemory);
  EXPECT_EQ(zorbo::StreamRead32LE(engine, file), 0x04030201u);
  uint8_t past[4] = {9, 9, 9, 9};
  // The buffer is used up, so a further read copies nothing.
  EXPECT_EQ(zorbo::StreamReadBytes(engine, file, past, 4), 0u);
  zorbo::StreamOpen(engine, "", zorbo::StreamMode::CountOnly);
  zorbo::StreamWrite32(engine, file, 1);
  // Count-only mode writes nothing but still advances the position by the 4 bytes of the number.
  EXPECT_EQ(zorbo::StreamTell(engine, file), 4);
}

// A write the disk refuses is remembered: nothing after it is written until the error is taken,
// so that a file with a hole in it is never reported as written.
TEST(Stream, AWriteErrorStaysUntilTaken) {
  StoreFixture fixture;
  fixture.StartServices();
  zorbo::Engine& engine = fixture.engine();
  // On Linux every write to /dev/full fails because the device reports no space left.
  const int32_t file = zorbo::FileOpen(engine.store, "/dev/full", "wb");
  ASSERT_NE(file, -1);
  engine.store.stream.mode = zorbo::StreamMode::WriteFile;
  const std::vector<uint8_t> bytes(1 << 16, 7);
  EXPECT_LT(zorbo::StreamWriteBytes(engine, file, bytes.data(), bytes.size()), bytes.size());
  zorbo::StreamWriteByte(engine, file, 1);
  // After the first failure the stored error stops all later writes, so this call writes 0 bytes.
  EXPECT_EQ(zorbo::StreamWriteBytes(engine, file, bytes.data(), 10), 0u);
  EXPECT_TRUE(zorbo::StreamTakeError(engine.store));
  // Taking the error clears it, so a second take reports false.
  EXPECT_FALSE(zorbo::StreamTakeError(engine.store));
  zorbo::FileClose(engine.store, file);
}

}  // namespace
