// The resource heap: one block of memory described by a table of up to 1024 descriptors in address
// order. Blocks are handed out last-fit, merged when freed, and compacted by sliding used blocks
// down; every moved block's owner slot receives its new address.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zorbo/store/store_state.h"

namespace zorbo {

// Takes over memory of size bytes (zero-filled by the caller) as one free block.
void HeapInit(HeapState& heap, uint8_t* memory, uint32_t size);
// Forgets the heap's memory and table; the caller releases the memory.
void HeapForget(HeapState& heap);

// A used block of size bytes with its tag and owner slot, or null. Compacts when no free block is
// large enough although the total free space is. A request of 0 bytes takes one byte, so that no
// two blocks share an address.
uint8_t* HeapAllocate(HeapState& heap, uint32_t size, uint32_t tag, uint8_t** owner,
                      const std::function<void()>& feed_mixer);
// Frees the used block at this address (nothing when there is none) and merges free neighbours.
void HeapRelease(HeapState& heap, const uint8_t* address);
// Slides used blocks down from the start of the heap until a free block of need bytes exists.
void HeapCompact(HeapState& heap, uint32_t need, const std::function<void()>& feed_mixer);

uint32_t HeapLargestFree(const HeapState& heap);
uint32_t HeapTotalFree(const HeapState& heap);
// The size of the used block at this address, or -1.
int64_t HeapBlockSizeAt(const HeapState& heap, const uint8_t* address);
// The tags of the used blocks in heap order, only those of the type when type is not 0.
std::vector<uint32_t> HeapUsedTags(const HeapState& heap, int32_t type);
// The table covers the heap in address order without gaps, and no two free blocks touch.
bool HeapConsistent(const HeapState& heap);

inline uint32_t GlobTag(int32_t type, int32_t number) {
  return static_cast<uint32_t>(type) * 65536u + static_cast<uint32_t>(number);
}

}  // namespace zorbo
