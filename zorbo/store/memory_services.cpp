// The guarded allocator. A block of n bytes is taken from the system as n + 16 bytes: "TURD",
// n, the n user bytes, n again and "TURD" again, so that a write past either end shows at release.
#include "zorbo/store/memory_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/heap.h"

namespace zorbo {
namespace {

// The four bytes written at both outer ends of every raw block. GuardsMatch compares the leading
// copy with the trailing copy rather than with this array.
constexpr char kGuardWord[4] = {'T', 'U', 'R', 'D'};
// Bytes added on each side of the user area: a four-byte guard word plus a four-byte size. A
// request for n bytes therefore takes n + 16 from malloc.
constexpr size_t kGuardBytes = 8;

// memcpy stores the 32-bit size in host byte order and needs no alignment, since raw + 4 and user
// + size need not be aligned for uint32_t.
void PutU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t GetU32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Holds when the trailing guard word equals the leading one and the size after the user bytes
// equals the size before them. For a 10-byte block the tail size sits at user + 10 and the tail
// word at user + 14.
bool GuardsMatch(const AllocationRecord& record) {
  const uint8_t* tail = record.user + record.size;
  return std::memcmp(record.raw, tail + 4, 4) == 0 && GetU32(record.raw + 4) == GetU32(tail);
}

// Linear search of the fixed record table. Only an in-use record whose user pointer equals the
// address exactly will match, so a pointer into the middle of a block is not found.
AllocationRecord* FindRecord(MemoryState& memory, const void* address) {
  for (AllocationRecord& record : memory.records) {
    if (record.in_use && record.user == address) return &record;
  }
  return nullptr;
}

// Gives the block's bytes back to the budget and resets the record so PM_alloc can pick it again.
void Release(MemoryState& memory, AllocationRecord& record) {
  std::free(record.raw);
  memory.budget += record.size;
  record = AllocationRecord{};
}

// The lower bound is tested before the subtraction, so the subtraction cannot wrap. An address
// equal to first + size lies outside the range.
bool Contains(const uint8_t* first, uint64_t size, uintptr_t address) {
  const auto start = reinterpret_cast<uintptr_t>(first);
  return address >= start && address - start < size;
}

// Finds the first live allocation that holds the address and reports how far the access runs past
// last_byte. For a 10-byte block at U, an address of U + 8 with length 4 gives an end of U + 11
// against a last byte of U + 9, so 2 bytes over. An address in no allocation passes without a
// report.
void CheckAgainstAllocations(const MemoryState& memory, uintptr_t address, int64_t length,
                             const char* module, int line) {
  for (const AllocationRecord& record : memory.records) {
    if (!record.in_use || !Contains(record.user, record.size, address)) continue;
    const auto last = reinterpret_cast<uintptr_t>(record.last_byte);
    const uint64_t end = address + static_cast<uint64_t>(length) - 1;
    if (end > last) ReportError("%s line %d access would overindex pointer by %d bytes", module, line, static_cast<int>(end - last));
    return;
  }
}

// Does the same for globs in the resource heap, using the heap block size and an exclusive end. It
// stops at the first glob holding the address. Type 0 and number 0 are never scanned.
void CheckAgainstGlobs(const StoreState& store, uintptr_t address, int64_t length, const char* module, int line) {
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    const ResourceTable& table = store.types[type];
    for (int32_t number = 1; number < table.count; ++number) {
      const uint8_t* glob = table.AddrTable[number];
      if (glob == nullptr) continue;
      const int64_t size = HeapBlockSizeAt(store.heap, glob);
      if (size < 0 || !Contains(glob, static_cast<uint64_t>(size), address)) continue;
      const uint64_t end = address + static_cast<uint64_t>(length);
      const uint64_t glob_end = reinterpret_cast<uintptr_t>(glob) + static_cast<uint64_t>(size);
      if (end > glob_end) {
        ReportError("%s line %d access would overindex Glob(%s,%d) by %d bytes", module, line,
                    std::string(table.name).c_str(), number, static_cast<int>(end - glob_end));
      }
      return;
    }
  }
}

}  // namespace

MemoryState::~MemoryState() { PM_FreeAll(*this); }

// Any earlier blocks are freed first, and only then is the budget set, so the sizes they return
// are overwritten rather than added. The heap's check level copies the same setting.
void PM_Init(Engine& engine) {
  MemoryState& memory = engine.store.memory;
  PM_FreeAll(memory);
  memory.budget = kMemoryBudget;
  memory.CheckMemoryAccess = ReadGameSettingInt(engine.settings, "CheckMemoryAccess", 0);
  engine.store.heap.check_level = memory.CheckMemoryAccess;
}

uint8_t* PM_alloc(Engine& engine, size_t size, std::string_view tag) {
  MemoryState& memory = engine.store.memory;
  // Rejects sizes that would not fit the record's 32-bit size field once the guard areas are
  // counted.
  if (size > UINT32_MAX - 2 * kGuardBytes) return nullptr;
  const auto free_record = std::find_if(memory.records.begin(), memory.records.end(),
                                        [](const AllocationRecord& r) { return !r.in_use; });
  if (free_record == memory.records.end()) return nullptr;
  AllocationRecord* record = &*free_record;
  auto* raw = static_cast<uint8_t*>(std::malloc(size + 2 * kGuardBytes));
  if (raw == nullptr) return nullptr;
  record->in_use = true;
  record->raw = raw;
  record->user = raw + kGuardBytes;
  record->last_byte = record->user + size - 1;
  record->size = static_cast<uint32_t>(size);
  record->tag = std::string(tag);
  const int64_t before = memory.budget;
  memory.budget -= static_cast<int64_t>(size);
  // Warns only when the budget crosses from zero or above to below zero, so later allocations
  // while over budget do not repeat the report. The allocation goes ahead either way.
  if (memory.budget < 0 && before >= 0) {
    ReportProblem(engine, "_pmHeapAllocLimit went negitive (%d from %d)!", static_cast<int>(memory.budget),
                  static_cast<int>(kMemoryBudget));
  }
  // After these four writes the raw block reads: word, size, user bytes, size, word.
  std::memcpy(raw, kGuardWord, 4);
  PutU32(raw + 4, record->size);
  PutU32(record->user + size, record->size);
  std::memcpy(record->user + size + 4, kGuardWord, 4);
  return record->user;
}

uint8_t* PM_calloc(Engine& engine, size_t count, size_t size, std::string_view tag) {
  // Tests the product for size_t overflow before it is passed on. A zero element size skips the
  // test and gives a zero-length block.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  uint8_t* block = PM_alloc(engine, count * size, tag);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}

void PM_free(Engine& engine, void* address) {
  MemoryState& memory = engine.store.memory;
  // A null address is handled like an unknown one: it is reported and nothing is released.
  AllocationRecord* record = address == nullptr ? nullptr : FindRecord(memory, address);
  if (record == nullptr) {
    PM_MessagePrintf(engine, "PM_free():Unable to find %p in list!", address);
    return;
  }
  // A failed guard check is only reported; the block is still released below.
  if (!GuardsMatch(*record)) {
    PM_MessagePrintf(engine, "PM_free():Allocation %p failed integrity check! (%s)", address, record->tag.c_str());
  }
  Release(memory, *record);
}

// Returns false both for an unknown address and for broken guards.
bool PM_AllocationIntact(const MemoryState& memory, const void* address) {
  for (const AllocationRecord& record : memory.records) {
    if (record.in_use && record.user == address) return GuardsMatch(record);
  }
  return false;
}

void PM_FreeAll(MemoryState& memory) {
  for (AllocationRecord& record : memory.records) {
    if (record.in_use) Release(memory, record);
  }
}

// At level 1 only null and length are checked. Level 2 adds the allocation table. Level 3 adds the
// glob scan, but only when both check_globs and memory.glob_checks are set.
void PM_CheckAccess(Engine& engine, const void* address, int64_t length, const char* module, int line,
                    bool check_globs) {
  const StoreState& store = engine.store;
  const int32_t level = store.memory.CheckMemoryAccess;
  if (level < 1) return;
  if (address == nullptr) ReportError("%s line %d NULL pointer passed!", module, line);
  if (length < 1) ReportError("%s line %d invalid length %d passed!", module, line, static_cast<int>(length));
  const auto at = reinterpret_cast<uintptr_t>(address);
  if (level >= 2) CheckAgainstAllocations(store.memory, at, length, module, line);
  if (level >= 3 && check_globs && store.memory.glob_checks) CheckAgainstGlobs(store, at, length, module, line);
}

}  // namespace zorbo
