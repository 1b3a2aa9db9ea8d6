// The resource heap and the glob operations on it, against a model of what every glob holds.
#include <gtest/gtest.h>

#include <map>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "tests/zorbo/store/store_fixture.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/resource_table.h"

namespace {

using store_test::SmallGame;
using store_test::StoreFixture;
using namespace zorbo;

// Runs action and returns the text of the FatalError it throws, or "(no error)" when it returns
// normally. Other exceptions pass through.
std::string FatalMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

class HeapTest : public ::testing::Test {
 protected:
  // The game files must be written before Start builds the store with a heap of the given size.
  void StartWithHeap(uint32_t bytes) {
    fixture_.WriteGame(rktool::BuildGameFiles(SmallGame()));
    fixture_.Start(bytes);
  }
  Engine& engine() { return fixture_.engine(); }
  StoreState& store() { return fixture_.store(); }
  StoreFixture fixture_;
};

TEST_F(HeapTest, SameSizeKeepsTheBlockAndAnotherSizeReplacesIt) {
  StartWithHeap(64 * 1024);
  uint8_t* a = AllocateGlob(engine(), kTypeArray, 1, 100);
  uint8_t* b = AllocateGlob(engine(), kTypeArray, 2, 100);
  a[0] = 0x5A;
  // Asking again with the same type, number and size returns the same block, its bytes intact, and
  // leaves other globs where they were.
  EXPECT_EQ(AllocateGlob(engine(), kTypeArray, 1, 100), a);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeArray, 2), b);
  EXPECT_EQ(a[0], 0x5A);
  const uint32_t free_before = HeapTotalFree(store().heap);
  // A new size replaces the block, and the free total rises by 100 - 40 = 60.
  AllocateGlob(engine(), kTypeArray, 1, 40);
  EXPECT_EQ(HeapTotalFree(store().heap), free_before + 60);
  EXPECT_EQ(GetGlobHeapSize(engine(), kTypeArray, 1), 40);
  EXPECT_EQ(GetGlobAddr(engine(), kTypeVerb, 3), nullptr);  // never allocated: null, no error
}

TEST_F(HeapTest, SizeLimitsAndOutOfMemory) {
  StartWithHeap(64 * 1024);
  // Sizes above 4000000 and negative sizes are refused by the size check.
  EXPECT_EQ(FatalMessage([&] { AllocateGlob(engine(), kTypeArray, 1, 4000001); }),
            "Invalid size allocating array 1 size 4000001");
  EXPECT_EQ(FatalMessage([&] { AllocateGlob(engine(), kTypeArray, 1, -1); }), "Invalid size allocating array 1 size -1");
  // 4000000 itself passes the size check and fails only for lack of memory. It shows as 3906K,
  // 4000000 / 1024 rounded down, against the 64K heap.
  const std::string message = FatalMessage([&] { AllocateGlob(engine(), kTypeArray, 1, 4000000); });
  EXPECT_EQ(message.rfind("OUT OF MEMORY(array 1)! total 64K need 3906K free ", 0), 0u) << message;
}

TEST_F(HeapTest, RangeChecksNameTheOperation) {
  StartWithHeap(64 * 1024);
  // Type 20 is printed by number after the word type, while type 15's empty name leaves a double
  // space.
  EXPECT_EQ(FatalMessage([&] { GetGlobAddr(engine(), 15, 1); }), "GetGlobAddr Illegal Glob  1"  /* type 15 has no tables and no name */);
  EXPECT_EQ(FatalMessage([&] { GetGlobAddr(engine(), 20, 1); }), "GetGlobAddr Illegal Glob type 20, 1");
  // Temp 10 and buffer 0 are refused, and each message starts with the name of the operation.
  EXPECT_EQ(FatalMessage([&] { GLOBSTUCK(store(), kTypeTemp, 10); }), "GLOBSTUCK Illegal Glob temp 10");
  EXPECT_EQ(FatalMessage([&] { AllocateGlob(engine(), kTypeBuffer, 0, 1); }), "Allocating Illegal Glob buffer 0");
}

TEST_F(HeapTest, AgeSaturatesAndLocksSurviveAging) {
  StartWithHeap(64 * 1024);
  AllocateGlob(engine(), kTypeArray, 1, 10);
  GLOBLOCKED(store(), kTypeArray, 1);
  // Array 2 alternates between sizes 10 and 11, so each call replaces its block. Across these 200
  // calls array 1's age rises and stops at 127, and its lock survives.
  for (int i = 0; i < 200; ++i) AllocateGlob(engine(), kTypeArray, 2, 10 + i % 2);
  EXPECT_EQ(GLOBTIME(store(), kTypeArray, 1), 127);
  EXPECT_TRUE(ISGLOBLOCKED(store(), kTypeArray, 1));
  EXPECT_TRUE(ISGLOBCLEAN(store(), kTypeArray, 1));
  // Fetching the address resets the age to 1 and marks the glob no longer clean.
  GetGlobAddr(engine(), kTypeArray, 1);
  EXPECT_EQ(GLOBTIME(store(), kTypeArray, 1), 1);
  EXPECT_FALSE(ISGLOBCLEAN(store(), kTypeArray, 1));
}

TEST_F(HeapTest, PurgesSpareStuckGlobsAndGlobsInUse) {
  StartWithHeap(64 * 1024);
  std::set<std::pair<int32_t, int32_t>> in_use = {{kTypeScript, 3}};
  // The store asks this hook whether a glob is in use; at first only script 3 is.
  store().hooks.in_use = [&](int32_t type, int32_t number) { return in_use.count({type, number}) > 0; };
  AllocateGlob(engine(), kTypeScript, 3, 100);  // in use
  AllocateGlob(engine(), kTypeScript, 4, 100);  // stuck
  AllocateGlob(engine(), kTypeCostume, 1, 100);  // neither
  AllocateGlob(engine(), kTypeArray, 1, 100);    // made by the program: never purged
  SetGlobAge(store(), kTypeArray, 1, 127);
  GLOBSTUCK(store(), kTypeScript, 4);
  for (int32_t n : {3, 4}) SetGlobAge(store(), kTypeScript, n, 127);
  SetGlobAge(store(), kTypeScript, 3, 100);
  SetGlobAge(store(), kTypeCostume, 1, 127);
  GLOBDIRTY(store(), kTypeCostume, 1);
  // The in-use script's purge priority is 20. PurgeByPriority(43) purges exactly one glob, the
  // dirty costume at age 127, and keeps the in-use and stuck scripts.
  EXPECT_EQ(PurgePriority(engine(), kTypeScript, 3), 20);
  EXPECT_EQ(PurgeByPriority(engine(), 43), 1);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeCostume, 1), nullptr);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 3), nullptr);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 4), nullptr);
  // Even a demand of 1 << 30 bytes does not take the stuck script.
  MakeRoom(engine(), 1 << 30);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 4), nullptr);
  in_use.clear();
  // Once script 3 is no longer in use, FreeUnusedGlobs drops it. The stuck script and the array
  // made by the program stay.
  FreeUnusedGlobs(engine());
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 4), nullptr);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeScript, 3), nullptr);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeArray, 1), nullptr);
}

TEST_F(HeapTest, MakeRoomNeverChoosesAPlayingSound) {
  StartWithHeap(64 * 1024);
  store().hooks.sound_in_use = [](int32_t type, int32_t number) { return type == kTypeSound && number == 2; };
  AllocateGlob(engine(), kTypeSound, 2, 100);
  AllocateGlob(engine(), kTypeScript, 3, 100);
  AllocateGlob(engine(), kTypeCostume, 1, 100);
  SetGlobAge(store(), kTypeSound, 2, 127);
  SetGlobAge(store(), kTypeScript, 3, 5);
  SetGlobAge(store(), kTypeCostume, 1, 50);
  // Asking for one byte more than is free forces a purge. Sound 2 is the oldest, but the
  // sound_in_use hook protects it, so the costume at age 50 goes and that is enough.
  MakeRoom(engine(), HeapTotalFree(store().heap) + 1);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeSound, 2), nullptr);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeCostume, 1), nullptr);  // the highest priority that may go
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 3), nullptr);   // enough room was made
}

TEST_F(HeapTest, FreeAfterRestoreKeepsDiskGlobsBuffersAndTheFixedTemps) {
  StartWithHeap(64 * 1024);
  AllocateGlob(engine(), kTypeScript, 3, 10);
  GLOBLOCKED(store(), kTypeScript, 3);
  AllocateGlob(engine(), kTypeBuffer, 1, 10);
  AllocateGlob(engine(), kTypeTemp, 6, 10);
  AllocateGlob(engine(), kTypeTemp, 5, 10);
  AllocateGlob(engine(), kTypeArray, 2, 10);
  // Freeing after a restore also unlocks script 3. Temp 7 survives though this test never
  // allocated it.
  FreeAfterRestore(engine());
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeScript, 3), nullptr);
  EXPECT_FALSE(ISGLOBLOCKED(store(), kTypeScript, 3));
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeBuffer, 1), nullptr);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeTemp, 6), nullptr);
  EXPECT_NE(GetRawGlobAddr(engine(), kTypeTemp, 7), nullptr);  // the room names
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeTemp, 5), nullptr);
  EXPECT_EQ(GetRawGlobAddr(engine(), kTypeArray, 2), nullptr);
}

TEST_F(HeapTest, RedirectedGlobsLiveOutsideTheHeap) {
  StartWithHeap(64 * 1024);
  uint8_t outside[64];
  // The redirected glob's address is the outside memory. Allocating it again at the same size
  // returns that memory, and a larger size is fatal.
  EXPECT_EQ(AllocateRedirectGlob(engine(), kTypeBuffer, 1, 64, outside), outside);
  EXPECT_EQ(GetGlobAddr(engine(), kTypeBuffer, 1), outside);
  EXPECT_EQ(AllocateGlob(engine(), kTypeBuffer, 1, 64), outside);
  EXPECT_EQ(FatalMessage([&] { AllocateGlob(engine(), kTypeBuffer, 1, 65); }),
            "AllocateGlob():Redirected glob size mismatch (64 < 65)!");
  // FreeGlob leaves the redirect in place; only RemoveRedirect clears it.
  FreeGlob(engine(), kTypeBuffer, 1);
  EXPECT_EQ(GetGlobAddr(engine(), kTypeBuffer, 1), outside);
  // Sixteen redirects succeed (buffers 1 to 9 and boxes 1 to 7), and the seventeenth finds no free
  // handle.
  for (int32_t n = 2; n <= 9; ++n) AllocateRedirectGlob(engine(), kTypeBuffer, n, 8, nullptr);
  for (int32_t n = 1; n <= 7; ++n) AllocateRedirectGlob(engine(), kTypeBoxes, n, 8, nullptr);
  EXPECT_EQ(FatalMessage([&] { AllocateRedirectGlob(engine(), kTypeBoxes, 8, 8, nullptr); }),
            "AllocateRedirectGlob():Out of handles!");
  RemoveRedirect(engine(), kTypeBuffer, 1);
  EXPECT_EQ(GetGlobAddr(engine(), kTypeBuffer, 1), nullptr);
  // Clears the table so that no entry still points at the local outside array when the test
  // returns.
  ClearRedirectTable(engine());
}

// Owners follow every move; the table stays whole; a full table hands out whole free blocks.
TEST(HeapTable, CompactionMovesUsedBlocksDownAndRewritesOwners) {
  std::vector<uint8_t> memory(1000);
  HeapState heap;
  HeapInit(heap, memory.data(), 1000);
  uint8_t* owners[4] = {};
  for (int i = 0; i < 4; ++i) {
    // &owners[i] is the owner slot that the heap rewrites whenever it moves the block.
    owners[i] = HeapAllocate(heap, 100, static_cast<uint32_t>(i + 1), &owners[i], {});
    std::memset(owners[i], 'a' + i, 100);
  }
  // Last fit: the only free block is the remainder after each allocation.
  EXPECT_EQ(owners[3], memory.data() + 300);
  // Block 1 leaves a 100-byte hole at 100. Block 3 merges with the 600-byte remainder into 700
  // free at 300, the largest free block.
  HeapRelease(heap, owners[1]);
  owners[1] = nullptr;
  HeapRelease(heap, owners[3]);
  owners[3] = nullptr;
  EXPECT_EQ(HeapLargestFree(heap), 700u);
  // Compacting for 800 moves block 2 from 200 down to 100, joining the two holes into one 800-byte
  // free block.
  HeapCompact(heap, 800, {});
  EXPECT_EQ(HeapLargestFree(heap), 800u);
  EXPECT_TRUE(HeapConsistent(heap));
  EXPECT_EQ(owners[0][0], 'a');
  EXPECT_EQ(owners[2][99], 'c');
  EXPECT_EQ(owners[0], memory.data());  // already at the start: not moved
  EXPECT_EQ(owners[2], memory.data() + 100);
}

TEST(HeapTable, FullDescriptorTableGivesTheWholeFreeBlock) {
  std::vector<uint8_t> memory(4096);
  HeapState heap;
  HeapInit(heap, memory.data(), 4096);
  std::vector<uint8_t*> owners(kHeapDescriptorLimit);
  // kHeapDescriptorLimit - 1 one-byte blocks plus the free remainder fill the descriptor table.
  for (int i = 0; i < kHeapDescriptorLimit - 1; ++i) {
    owners[i] = HeapAllocate(heap, 1, 1, &owners[i], {});
    ASSERT_NE(owners[i], nullptr);
  }
  ASSERT_EQ(heap.blocks.size(), static_cast<size_t>(kHeapDescriptorLimit));
  // With no descriptor left to split off a remainder, the 10-byte request gets the whole free
  // block, which is 4096 minus the used bytes, so nothing stays free.
  owners.back() = HeapAllocate(heap, 10, 2, &owners.back(), {});
  ASSERT_NE(owners.back(), nullptr);
  EXPECT_EQ(HeapBlockSizeAt(heap, owners.back()), 4096 - (kHeapDescriptorLimit - 1));
  EXPECT_EQ(HeapTotalFree(heap), 0u);
}

// A seeded random run of allocations, frees, sticks and compactions against a model of what each
// glob holds. Non-disk globs are never purged; disk globs may vanish unless stuck. Every unstuck
// glob may move, and its AddrTable[] entry follows; a stuck glob stays where it was.
TEST_F(HeapTest, RandomOperationsAgreeWithTheModel) {
  StartWithHeap(48 * 1024);
  struct ModelGlob {
    std::vector<uint8_t> bytes;
    uint8_t* stuck_at = nullptr;
  };
  std::map<std::pair<int32_t, int32_t>, ModelGlob> model;
  // A fixed seed makes every run take the same 3000 steps.
  std::mt19937 random(20261216);
  const std::pair<int32_t, int32_t> kinds[] = {{kTypeArray, 40}, {kTypeCostume, 2}, {kTypeScript, 5}, {kTypeVerb, 40}};
  auto pick = [&] {
    // Numbers run from 1 to count - 1: arrays and verbs 1 to 39, costume 1 only, scripts 1 to 4.
    const auto& [type, count] = kinds[random() % 4];
    return std::make_pair(type, 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(count - 1)));
  };
  for (int step = 0; step < 3000; ++step) {
    const auto key = pick();
    const auto [type, number] = key;
    const uint32_t action = random() % 10;
    // Stuck globs are neither reallocated nor freed, so a stuck entry's recorded address stays
    // valid.
    if (action < 5 && !ISGLOBSTUCK(store(), type, number)) {
      const auto size = static_cast<int64_t>(random() % 3000);
      uint8_t* glob = nullptr;
      const std::string error = FatalMessage([&] { glob = AllocateGlob(engine(), type, number, size); });
      if (error != "(no error)") {
        // Only running out of memory is allowed. The model then drops the glob, since its contents
        // are no longer known.
        ASSERT_EQ(error.rfind("OUT OF MEMORY", 0), 0u) << error;
        model.erase(key);
        continue;
      }
      ModelGlob& entry = model[key];
      entry.bytes.resize(static_cast<size_t>(size));
      // Random model bytes make any move that loses or mixes data show up in the memcmp below.
      for (auto& byte : entry.bytes) byte = static_cast<uint8_t>(random());
      if (size > 0) std::memcpy(glob, entry.bytes.data(), static_cast<size_t>(size));
    } else if (action < 7 && !ISGLOBSTUCK(store(), type, number)) {
      FreeGlob(engine(), type, number);
      model.erase(key);
    } else if (action < 8 && model.count(key) != 0) {
      // Sticking is tried only for globs the model holds; stuck_at is the address the glob must
      // keep.
      GLOBSTUCK(store(), type, number);
      model[key].stuck_at = GetRawGlobAddr(engine(), type, number);
    } else if (action < 9) {
      // GLOBUNSTUCK is called whether or not the model holds the glob.
      GLOBUNSTUCK(store(), type, number);
      if (model.count(key) != 0) model[key].stuck_at = nullptr;
    } else {
      // Compacting for the whole free total asks for all free space in one block, so every unstuck
      // glob may move.
      HeapCompact(store().heap, HeapTotalFree(store().heap), {});
    }
    // After every step the heap table must be consistent, and each modelled glob must be where and
    // what the model says.
    ASSERT_TRUE(HeapConsistent(store().heap)) << "step " << step;
    for (auto it = model.begin(); it != model.end();) {
      const auto [t, n] = it->first;
      const uint8_t* address = GetRawGlobAddr(engine(), t, n);
      if (address == nullptr) {
        // A glob may vanish only if its type is on disk and it is not stuck; it then leaves the
        // model.
        ASSERT_TRUE(store().types[t].on_disk) << "non-disk glob lost at step " << step;
        ASSERT_EQ(it->second.stuck_at, nullptr) << "stuck glob purged at step " << step;
        it = model.erase(it);
        continue;
      }
      if (it->second.stuck_at != nullptr) {
        ASSERT_EQ(address, it->second.stuck_at) << "stuck glob moved at step " << step;
      }
      ASSERT_EQ(std::memcmp(address, it->second.bytes.data(), it->second.bytes.size()), 0) << "bytes differ at step " << step;
      ++it;
    }
  }
}

}  // namespace
