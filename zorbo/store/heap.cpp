// The resource heap's descriptor table: last-fit allocation, merging on release, and incremental
// compaction that rewrites the owners' addresses.
#include "zorbo/store/heap.h"

#include <algorithm>
#include <cstring>

#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

using BlockIter = std::vector<HeapBlock>::iterator;

// Index of the used descriptor at this offset, or -1.
int32_t FindUsed(const HeapState& heap, uint32_t offset) {
  const auto it = std::lower_bound(heap.blocks.begin(), heap.blocks.end(), offset,
                                   [](const HeapBlock& block, uint32_t value) { return block.offset < value; });
  if (it == heap.blocks.end() || it->offset != offset || !it->used) return -1;
  return static_cast<int32_t>(it - heap.blocks.begin());
}

bool OffsetOf(const HeapState& heap, const uint8_t* address, uint32_t& offset) {
  if (heap.base == nullptr || address == nullptr) return false;
  const auto at = reinterpret_cast<uintptr_t>(address);
  const auto base = reinterpret_cast<uintptr_t>(heap.base);
  if (at < base || at - base >= heap.size) return false;
  offset = static_cast<uint32_t>(at - base);
  return true;
}

// The last free block in address order that holds size bytes, or -1.
int32_t LastFit(const HeapState& heap, uint32_t size) {
  for (int32_t i = static_cast<int32_t>(heap.blocks.size()) - 1; i >= 0; --i) {
    const HeapBlock& block = heap.blocks[static_cast<size_t>(i)];
    if (!block.used && block.size >= size) return i;
  }
  return -1;
}

void CheckTable(const HeapState& heap) {
  if (heap.check_level >= 10 && !HeapConsistent(heap)) ReportError("Heap block table damaged by a move");
}

bool Movable(const HeapState& heap, const HeapBlock& block) {
  return block.used && !(heap.pinned && heap.pinned(block.tag));
}

void FeedMixer(const std::function<void()>& feed_mixer) {
  if (feed_mixer) feed_mixer();
}

}  // namespace

void HeapInit(HeapState& heap, uint8_t* memory, uint32_t size) {
  heap.base = memory;
  heap.size = size;
  heap.total_free = size;
  heap.blocks.clear();
  heap.blocks.reserve(kHeapDescriptorLimit);
  if (size > 0) heap.blocks.push_back(HeapBlock{0, size, 0, nullptr, false});
}

void HeapForget(HeapState& heap) {
  heap.base = nullptr;
  heap.size = 0;
  heap.total_free = 0;
  heap.blocks.clear();
}

uint8_t* HeapAllocate(HeapState& heap, uint32_t size, uint32_t tag, uint8_t** owner,
                      const std::function<void()>& feed_mixer) {
  size = std::max<uint32_t>(size, 1);
  if (heap.total_free < size) return nullptr;
  int32_t index = LastFit(heap, size);
  if (index < 0) {
    HeapCompact(heap, size, feed_mixer);
    index = LastFit(heap, size);
  }
  if (index < 0) {
    HeapCompact(heap, size, feed_mixer);
    return nullptr;
  }
  HeapBlock& block = heap.blocks[static_cast<size_t>(index)];
  block.used = true;
  block.tag = tag;
  block.owner = owner;
  if (block.size > size && heap.blocks.size() < kHeapDescriptorLimit) {
    const HeapBlock rest{block.offset + size, block.size - size, 0, nullptr, false};
    block.size = size;
    heap.blocks.insert(heap.blocks.begin() + index + 1, rest);
  }
  const HeapBlock& taken = heap.blocks[static_cast<size_t>(index)];
  heap.total_free -= taken.size;
  return heap.base + taken.offset;
}

void HeapRelease(HeapState& heap, const uint8_t* address) {
  uint32_t offset = 0;
  if (!OffsetOf(heap, address, offset)) return;
  int32_t index = FindUsed(heap, offset);
  if (index < 0) return;
  auto at = static_cast<size_t>(index);
  HeapBlock& block = heap.blocks[at];
  block.used = false;
  block.tag = 0;
  block.owner = nullptr;
  heap.total_free += block.size;
  if (at + 1 < heap.blocks.size() && !heap.blocks[at + 1].used) {
    block.size += heap.blocks[at + 1].size;
    heap.blocks.erase(heap.blocks.begin() + static_cast<ptrdiff_t>(at) + 1);
  }
  if (at > 0 && !heap.blocks[at - 1].used) {
    heap.blocks[at - 1].size += heap.blocks[at].size;
    heap.blocks.erase(heap.blocks.begin() + static_cast<ptrdiff_t>(at));
  }
}

// Overview: walk the table from its start. At a free block F followed by a run of used blocks,
// the run's bytes slide down to F's address in one overlapping copy and each owner learns its new
// address; F's space now lies after the run and joins the free block there, if any, or becomes a
// free block of its own after the run. A stuck glob ends a run and never moves: whoever holds its
// address keeps a valid one. The largest free block only grows as the walk goes on, so
// it is kept up to date by the joins alone.
void HeapCompact(HeapState& heap, uint32_t need, const std::function<void()>& feed_mixer) {
  FeedMixer(feed_mixer);
  uint32_t largest = HeapLargestFree(heap);
  size_t i = 0;
  while (largest < need && i + 1 < heap.blocks.size()) {
    if (heap.blocks[i].used || !Movable(heap, heap.blocks[i + 1])) {
      ++i;
      continue;
    }
    const HeapBlock free_block = heap.blocks[i];
    size_t run_end = i + 1;
    while (run_end < heap.blocks.size() && Movable(heap, heap.blocks[run_end])) ++run_end;
    const uint32_t run_start = heap.blocks[i + 1].offset;
    const uint32_t run_bytes = heap.blocks[run_end - 1].offset + heap.blocks[run_end - 1].size - run_start;
    std::memmove(heap.base + free_block.offset, heap.base + run_start, run_bytes);
    for (size_t k = i + 1; k < run_end; ++k) {
      HeapBlock& moved = heap.blocks[k];
      moved.offset -= free_block.size;
      if (moved.owner != nullptr) *moved.owner = heap.base + moved.offset;
      heap.blocks[k - 1] = moved;
    }
    if (run_end < heap.blocks.size() && !heap.blocks[run_end].used) {
      HeapBlock& next_free = heap.blocks[run_end];
      next_free.offset -= free_block.size;
      next_free.size += free_block.size;
      largest = std::max(largest, next_free.size);
      heap.blocks.erase(heap.blocks.begin() + static_cast<ptrdiff_t>(run_end) - 1);
    } else {
      heap.blocks[run_end - 1] = HeapBlock{free_block.offset + run_bytes, free_block.size, 0, nullptr, false};
    }
    CheckTable(heap);
    i = run_end - 1;
  }
}

uint32_t HeapLargestFree(const HeapState& heap) {
  uint32_t largest = 0;
  for (const HeapBlock& block : heap.blocks) {
    if (!block.used) largest = std::max(largest, block.size);
  }
  return largest;
}

uint32_t HeapTotalFree(const HeapState& heap) { return heap.total_free; }

int64_t HeapBlockSizeAt(const HeapState& heap, const uint8_t* address) {
  uint32_t offset = 0;
  if (!OffsetOf(heap, address, offset)) return -1;
  const int32_t index = FindUsed(heap, offset);
  return index < 0 ? -1 : heap.blocks[static_cast<size_t>(index)].size;
}

std::vector<uint32_t> HeapUsedTags(const HeapState& heap, int32_t type) {
  std::vector<uint32_t> tags;
  for (const HeapBlock& block : heap.blocks) {
    if (block.used && (type == 0 || static_cast<int32_t>(block.tag >> 16) == type)) tags.push_back(block.tag);
  }
  return tags;
}

bool HeapConsistent(const HeapState& heap) {
  uint32_t expected = 0;
  uint32_t free_bytes = 0;
  bool previous_free = false;
  for (const HeapBlock& block : heap.blocks) {
    if (block.offset != expected || block.size == 0) return false;
    if (!block.used && previous_free) return false;
    if (block.used && block.owner != nullptr && *block.owner != heap.base + block.offset) return false;
    previous_free = !block.used;
    if (!block.used) free_bytes += block.size;
    expected += block.size;
  }
  return expected == heap.size && free_bytes == heap.total_free && heap.blocks.size() <= kHeapDescriptorLimit;
}

}  // namespace zorbo
