// The resource store's speed: glob allocate/free churn, full compaction of a 2 MB heap, and
// findBlock over a large room.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/data_format.h"
#include "tools/block_writer.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

constexpr uint32_t kTwoMegabytes = 2 * 1024 * 1024;

// 1000 allocations and frees of arrays and verbs (up to 8 KB each) in a 2 MB heap, as a game's
// scripts make them; every allocation also ages every glob.
void BM_AllocateFreeChurn(benchmark::State& state) {
  zorbo::HeadlessPlatform platform({.quiet = true});
  zorbo::Engine engine(platform, {}, common::WinRoot::AtFolder("/nonexistent-bench-root"));
  zorbo::StoreInitMemory(engine);
  std::array<uint16_t, common::kMaximaCount> maxima{};
  maxima[zorbo::kMaxArrays] = 200;
  maxima[zorbo::kMaxVerbs] = 200;
  zorbo::CreateResourceTables(engine.store, maxima);
  zorbo::InitHeap(engine, kTwoMegabytes);
  std::mt19937 random(7);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int32_t type = (random() & 1) != 0 ? zorbo::kTypeArray : zorbo::kTypeVerb;
      const auto number = static_cast<int32_t>(1 + random() % 199);
      if ((random() % 3) == 0) {
        zorbo::FreeGlob(engine, type, number);
      } else {
        benchmark::DoNotOptimize(zorbo::AllocateGlob(engine, type, number, random() % 8192));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AllocateFreeChurn)->Unit(benchmark::kMicrosecond);

// A 2 MB heap with 512 used blocks and a free hole after every other one, compacted until all
// free space is one block.
void BM_FullCompaction2MB(benchmark::State& state) {
  std::vector<uint8_t> memory(kTwoMegabytes);
  std::vector<uint8_t*> owners(512);
  zorbo::HeapState heap;
  for (auto _ : state) {
    state.PauseTiming();
    zorbo::HeapInit(heap, memory.data(), kTwoMegabytes);
    for (size_t i = 0; i < owners.size(); ++i) owners[i] = zorbo::HeapAllocate(heap, 4000, 1, &owners[i], {});
    for (size_t i = 0; i < owners.size(); i += 2) zorbo::HeapRelease(heap, owners[i]);
    state.ResumeTiming();
    zorbo::HeapCompact(heap, zorbo::HeapTotalFree(heap), {});
    benchmark::DoNotOptimize(heap.blocks.data());
  }
}
BENCHMARK(BM_FullCompaction2MB)->Unit(benchmark::kMicrosecond);

// A room of 2000 objects: every OBCD found with the first finder and its CDHD with the second.
void BM_FindBlockLargeRoom(benchmark::State& state) {
  std::vector<rktool::Bytes> children;
  for (int i = 0; i < 2000; ++i) {
    const std::vector<rktool::Bytes> parts = {rktool::MakeBlock("VERB", std::vector<uint8_t>(40, 1)),
                                              rktool::MakeBlock("OBNA", std::vector<uint8_t>(12, 2)),
                                              rktool::MakeBlock("CDHD", std::vector<uint8_t>(16, 3))};
    children.push_back(rktool::MakeContainer("OBCD", parts));
    children.push_back(rktool::MakeBlock("OBIM", std::vector<uint8_t>(200, 4)));
  }
  rktool::Bytes room = rktool::MakeContainer("RMDA", children);
  zorbo::BlockCursor first;
  zorbo::BlockCursor second;
  for (auto _ : state) {
    int found = 0;
    for (uint8_t* obcd = zorbo::FindBlockWith(first, common::MakeBlockId("OBCD"), room.data(), 1); obcd != nullptr;
         obcd = zorbo::FindBlockWith(first, common::MakeBlockId("OBCD"), nullptr, 1)) {
      found += zorbo::FindBlockWith(second, common::MakeBlockId("CDHD"), obcd, 1) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(room.size()));
}
BENCHMARK(BM_FindBlockLargeRoom)->Unit(benchmark::kMicrosecond);

}  // namespace
