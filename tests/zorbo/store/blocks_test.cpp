// The block finders: checked walking, continuation, the two cursors, WRAP groups, ID texts.
#include <gtest/gtest.h>

#include "tests/zorbo/store/store_fixture.h"
#include "tools/block_writer.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"

namespace {

using common::MakeBlockId;
using rktool::Bytes;
using rktool::MakeBlock;
using rktool::MakeContainer;
using zorbo::BlockCursor;
using zorbo::FindBlockWith;

// A leaf block with one data byte. The tests read that byte at offset 8, after the 4-byte id and
// the 4-byte length.
Bytes Leaf(std::string_view id, uint8_t value) { return MakeBlock(id, std::vector<uint8_t>{value}); }

// The block's four id bytes as text, or "null", so a failed find prints readably.
std::string Id(const uint8_t* block) { return block == nullptr ? "null" : std::string(reinterpret_cast<const char*>(block), 4); }

TEST(FindBlock, EmptyParentYieldsNullForEveryId) {
  Bytes parent = MakeBlock("ROOM", {});
  BlockCursor cursor;
  // An empty parent has no children, so no id is found, not even the parent's own.
  for (const char* id : {"ROOM", "OBCD", "\0\0\0\0"}) {
    EXPECT_EQ(FindBlockWith(cursor, MakeBlockId(id), parent.data(), 1), nullptr) << id;
  }
}

TEST(FindBlock, DuplicateIdsContinueInOrderThenStop) {
  const std::vector<Bytes> children = {Leaf("AAAA", 1), Leaf("BBBB", 2), Leaf("AAAA", 3), Leaf("CCCC", 4)};
  Bytes parent = MakeContainer("ROOM", children);
  BlockCursor cursor;
  // A non-null parent starts a new walk on the cursor; nullptr continues from the cursor's last
  // match.
  const uint8_t* first = FindBlockWith(cursor, MakeBlockId("AAAA"), parent.data(), 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[8], 1);
  const uint8_t* second = FindBlockWith(cursor, MakeBlockId("AAAA"), nullptr, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[8], 3);
  // After the second AAAA only CCCC remains, so a third continuation returns null.
  EXPECT_EQ(FindBlockWith(cursor, MakeBlockId("AAAA"), nullptr, 1), nullptr);
  // The search for the last child starts over with the parent.
  EXPECT_EQ(Id(FindBlockWith(cursor, MakeBlockId("CCCC"), parent.data(), 1)), "CCCC");
  // After a failed search in another (smaller) parent, continuing finds nothing.
  Bytes small = MakeContainer("OBCD", std::vector<Bytes>{Leaf("VERB", 1)});
  EXPECT_EQ(FindBlockWith(cursor, MakeBlockId("CCCC"), small.data(), 1), nullptr);
  EXPECT_EQ(FindBlockWith(cursor, MakeBlockId("CCCC"), nullptr, 1), nullptr);
}

TEST(FindBlock, TwoCursorsWalkIndependently) {
  std::vector<Bytes> objects;
  for (uint8_t n = 1; n <= 3; ++n) {
    const std::vector<Bytes> parts = {Leaf("VERB", n), Leaf("CDHD", static_cast<uint8_t>(10 * n))};
    objects.push_back(MakeContainer("OBCD", parts));
    objects.push_back(Leaf("OBIM", n));
  }
  Bytes room = MakeContainer("RMDA", objects);
  // Each walk keeps its own cursor, so searching each OBCD with inner leaves the outer walk over
  // the room where it was.
  BlockCursor outer;
  BlockCursor inner;
  std::vector<int> headers;
  for (uint8_t* obcd = FindBlockWith(outer, MakeBlockId("OBCD"), room.data(), 1); obcd != nullptr;
       obcd = FindBlockWith(outer, MakeBlockId("OBCD"), nullptr, 1)) {
    const uint8_t* cdhd = FindBlockWith(inner, MakeBlockId("CDHD"), obcd, 1);
    ASSERT_NE(cdhd, nullptr);
    headers.push_back(cdhd[8]);
  }
  // One CDHD per object, in the order of the room: 10, 20, 30.
  EXPECT_EQ(headers, (std::vector<int>{10, 20, 30}));
}

struct DamagedCase {
  const char* name;
  uint32_t child_length;  // what the second child's header claims
  const char* message;
};

TEST(FindBlock, DamagedChildLengthIsFatalWithTheRoomAsThreeDigits) {
  // A length of zero, one below the 8-byte header, or one past the parent's end is fatal in each
  // case. The message prints the length as signed, so 0xFFFFFFF0 shows as -16.
  const DamagedCase cases[] = {
      {"zero", 0, "'CDHD' Not found in 005... illegal block len 0"},
      {"below header", 7, "'CDHD' Not found in 005... illegal block len 7"},
      {"past parent", 1000, "'CDHD' Not found in 005... illegal block len 1000"},
      {"negative", 0xFFFFFFF0u, "'CDHD' Not found in 005... illegal block len -16"},
  };
  for (const DamagedCase& c : cases) {
    const std::vector<Bytes> children = {Leaf("VERB", 1), Leaf("OBNA", 2), Leaf("CDHD", 3)};
    Bytes parent = MakeContainer("OBCD", children);
    // The second child (OBNA) starts after the 8-byte parent header and the 9-byte VERB leaf. Its
    // length field is at bytes 4 to 7, written big-endian.
    const size_t second = 8 + 9;
    parent[second + 4] = static_cast<uint8_t>(c.child_length >> 24);
    parent[second + 5] = static_cast<uint8_t>(c.child_length >> 16);
    parent[second + 6] = static_cast<uint8_t>(c.child_length >> 8);
    parent[second + 7] = static_cast<uint8_t>(c.child_length);
    BlockCursor cursor;
    try {
      // 5 is the room number, which the message prints with three digits as 005.
      FindBlockWith(cursor, MakeBlockId("CDHD"), parent.data(), 5);
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const zorbo::FatalError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(FindBlock, EngineFindersUseTheCurrentRoomInMessages) {
  store_test::StoreFixture fixture;
  // The engine's finders take the room for the message from this hook: 42, printed as 042.
  fixture.store().hooks.current_room = [] { return 42; };
  Bytes parent = MakeContainer("OBCD", std::vector<Bytes>{Leaf("VERB", 1)});
  // Byte 15 is the last byte of the VERB leaf's big-endian length of 9, whose other bytes are
  // zero, so the length becomes 0.
  parent[8 + 7] = 0;  // the child claims length 0
  EXPECT_THROW(
      {
        try {
          zorbo::findBlock(fixture.engine(), MakeBlockId("CDHD"), parent.data(), zorbo::Finder::Second);
        } catch (const zorbo::FatalError& error) {
          EXPECT_STREQ(error.what(), "'CDHD' Not found in 042... illegal block len 0");
          // Rethrown so that EXPECT_THROW also checks the type.
          throw;
        }
      },
      zorbo::FatalError);
}

TEST(FindWrappedBlock, ReachesEveryNumberedBlockAndStopsAtTheOffsTable) {
  const std::vector<Bytes> palettes = {Leaf("APAL", 0), Leaf("APAL", 1), MakeBlock("APAL", std::vector<uint8_t>(20, 2))};
  Bytes room = MakeContainer("RMDA", std::vector<Bytes>{Leaf("RMHD", 9), rktool::MakeWrapGroup(palettes)});
  BlockCursor cursor;
  for (int n = 0; n < 3; ++n) {
    // The n-th block of the room's WRAP group is reached through its OFFS table. Numbers 0 to 2
    // exist, and 3 is past the table and fatal.
    const uint8_t* block = zorbo::FindWrappedBlockWith(cursor, room.data(), n, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Id(block), "APAL");
    EXPECT_EQ(block[8], n);
  }
  EXPECT_THROW(zorbo::FindWrappedBlockWith(cursor, room.data(), 3, 1), zorbo::FatalError);
  Bytes no_wrap = MakeContainer("RMDA", std::vector<Bytes>{Leaf("RMHD", 9)});
  // A room with no WRAP group, or with a WRAP group lacking an OFFS table, gives null rather than
  // an error.
  EXPECT_EQ(zorbo::FindWrappedBlockWith(cursor, no_wrap.data(), 0, 1), nullptr);
  Bytes no_offs = MakeContainer("RMDA", std::vector<Bytes>{MakeContainer("WRAP", std::vector<Bytes>{Leaf("APAL", 0)})});
  EXPECT_EQ(zorbo::FindWrappedBlockWith(cursor, no_offs.data(), 0, 1), nullptr);
}

TEST(FindWrappedBlock, AnOffsetOutsideTheGroupIsFatal) {
  Bytes room = MakeContainer("RMDA", std::vector<Bytes>{rktool::MakeWrapGroup(std::vector<Bytes>{Leaf("APAL", 0)})});
  // 8 + 8 + 8 skips the room, WRAP and OFFS headers.
  room[8 + 8 + 8] = 0xF0;  // OFFS entry 0, low byte
  BlockCursor cursor;
  EXPECT_THROW(zorbo::FindWrappedBlockWith(cursor, room.data(), 0, 1), zorbo::FatalError);
}

TEST(BlockIdText, LettersAndDigitsAsTextElseHexOfTheLittleEndianNumber) {
  // Letters and digits print as text. A space or a dot makes the whole id print as hex of its four
  // bytes read little-endian: "AB C" is 41 42 20 43, shown as 0x43204241.
  EXPECT_EQ(zorbo::blockIdText(MakeBlockId("RMDA")), "RMDA");
  EXPECT_EQ(zorbo::blockIdText(MakeBlockId("AB12")), "AB12");
  EXPECT_EQ(zorbo::blockIdText(MakeBlockId("AB C")), "0x43204241");
  EXPECT_EQ(zorbo::blockIdText(MakeBlockId("AB.C")), "0x432e4241");
}

}  // namespace
