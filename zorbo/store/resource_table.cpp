// The per-type resource tables, glob allocation with its purges, and the redirect table.
#include "zorbo/store/resource_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/memory_services.h"

namespace zorbo {
namespace {

using common::MakeBlockId;

// Where a type's count comes from: a field of the maxima, or a fixed number.
struct TypeInfo {
  // Empty for type 0 and type 15.
  const char* name;
  // Copied into the table by ResourceTablesInit.
  common::BlockId block_id;
  // Only on-disk types get DiskNumber and DiskOffset arrays and are loaded on demand by
  // GetGlobAddr.
  bool on_disk;
  // An index into the maxima array passed to CreateResourceTables.
  int32_t maxima_field;  // -1: fixed_count
  int32_t fixed_count;
};

// Indexed by type number. Entries 0 and 15 have a count of zero, so their tables stay empty and no
// number passes CheckGlobRange.
constexpr std::array<TypeInfo, kResourceTypeCount> kTypes = {{
    {"", 0, false, -1, 0},                                              // 0: no type
    {"room", MakeBlockId("RMDA"), true, kMaxRooms, 0},                 // 1
    {"script", MakeBlockId("SCRP"), true, kMaxScripts, 0},             // 2
    {"costume", MakeBlockId("AKOS"), true, kMaxCostumes, 0},           // 3
    {"sound", MakeBlockId("SOUN"), true, kMaxSounds, 0},               // 4
    {"inventory", MakeBlockId("NONE"), false, kMaxInventory, 0},       // 5
    {"charset", MakeBlockId("CHAR"), true, kMaxCharsets, 0},           // 6
    {"array", MakeBlockId("NONE"), false, kMaxArrays, 0},              // 7
    {"verb", MakeBlockId("NONE"), false, kMaxVerbs, 0},                // 8
    {"actor name", MakeBlockId("NONE"), false, -1, 30},                // 9
    {"buffer", MakeBlockId("NONE"), false, -1, 10},                    // 10
    {"scale table", MakeBlockId("NONE"), false, -1, 5},                // 11
    {"temp", MakeBlockId("NONE"), false, -1, 10},                      // 12
    {"flobject", MakeBlockId("NONE"), false, kMaxFlobjects, 0},        // 13
    {"boxes", MakeBlockId("NONE"), false, -1, 10},                     // 14
    {"", 0, false, -1, 0},                                              // 15: not created
    {"new name", MakeBlockId("NONE"), false, -1, 10},                  // 16
    {"spool buffer", MakeBlockId("NONE"), false, -1, 5},               // 17: one per sound channel
    {"room image", MakeBlockId("RMIM"), true, kMaxRooms, 0},           // 18
    {"images", MakeBlockId("AWIZ"), true, kMaxImages, 0},              // 19
}};
// The array is declared with kResourceTypeCount entries, so this pins that count at 20 and the
// table rows above must change along with it.
static_assert(kTypes.size() == 20);

// The types MakeRoom may choose from.
constexpr std::array<int32_t, 6> kMakeRoomTypes = {kTypeRoom, kTypeRoomImage, kTypeSound, kTypeScript, kTypeCostume, kTypeImages};

// No bounds check: callers must have range-checked the type.
ResourceTable& Table(StoreState& store, int32_t type) { return store.types[static_cast<size_t>(type)]; }
const ResourceTable& Table(const StoreState& store, int32_t type) { return store.types[static_cast<size_t>(type)]; }

// Flags and addresses of a number the caller has already range-checked.
uint8_t& StampOf(StoreState& store, int32_t type, int32_t number) { return Table(store, type).TimeStamp[static_cast<size_t>(number)]; }
// Status holds the clean, stuck and program-made bits. TimeStamp holds the age under kAgeMask plus
// the locked bit.
uint8_t& StatusOf(StoreState& store, int32_t type, int32_t number) { return Table(store, type).Status[static_cast<size_t>(number)]; }
uint8_t* AddressOf(const StoreState& store, int32_t type, int32_t number) {
  return Table(store, type).AddrTable[static_cast<size_t>(number)];
}

bool GlobStuck(const StoreState& store, int32_t type, int32_t number) {
  return (Table(store, type).Status[static_cast<size_t>(number)] & kStuckBit) != 0;
}

bool ProgramMade(const StoreState& store, int32_t type, int32_t number) {
  return (Table(store, type).Status[static_cast<size_t>(number)] & kProgramMadeBit) != 0;
}

// Purges pass over what is stuck in place and what cannot be read again.
bool Unpurgeable(const StoreState& store, int32_t type, int32_t number) {
  return GlobStuck(store, type, number) || ProgramMade(store, type, number);
}

// Sets the age to 1 and clears the clean bit, which removes the 10-point clean reduction in
// PurgePriority.
void MarkUsed(StoreState& store, int32_t type, int32_t number) {
  SetGlobAge(store, type, number, 1);
  StatusOf(store, type, number) &= static_cast<uint8_t>(~kCleanBit);
}

// Linear search over the fixed redirect table. At most one live entry per glob is kept, because
// AllocateRedirectGlob ends any old entry first.
RedirectEntry* FindRedirectEntry(StoreState& store, int32_t type, int32_t number) {
  for (RedirectEntry& entry : store.redirects) {
    if (entry.in_use && entry.type == type && entry.number == number) return &entry;
  }
  return nullptr;
}

// Frees the memory only when the redirect allocated it itself. Memory supplied by the caller is
// left alone.
void EndRedirect(Engine& engine, RedirectEntry& entry) {
  if (entry.owns_memory && entry.address != nullptr) PM_free(engine, entry.address);
  entry = RedirectEntry{};
}

// Passed to the heap as its pinned test. The tag carries the type in its high 16 bits and the
// number in its low 16. Out-of-range tags count as not pinned, and only the stuck bit counts, not
// the program-made bit.
bool IsPinned(const StoreState& store, uint32_t tag) {
  const auto type = static_cast<int32_t>(tag >> 16);
  const auto number = static_cast<int32_t>(tag & 0xFFFF);
  if (type < 1 || type >= kResourceTypeCount || number < 1 || number >= Table(store, type).count) return false;
  return GlobStuck(store, type, number);
}

// Truncates, so 1536 bytes becomes 1.
int32_t KiloBytes(int64_t bytes) { return static_cast<int32_t>(bytes / 1024); }

}  // namespace

// Resets every table, type 0 included, and drops any arrays it held.
void ResourceTablesInit(StoreState& store) {
  for (int32_t type = 0; type < kResourceTypeCount; ++type) {
    ResourceTable& table = Table(store, type);
    const TypeInfo& info = kTypes[static_cast<size_t>(type)];
    table = ResourceTable{};
    table.name = info.name;
    table.block_id = info.block_id;
    table.on_disk = info.on_disk;
    // Only sound tables set this. MakeRoom uses it to pass over sounds that IsGlobInUse reports as
    // in use.
    table.keep_while_in_use = type == kTypeSound;
  }
}

// Slot 0 of each array exists but is never used, since valid numbers start at 1.
void CreateResourceTables(StoreState& store, const std::array<uint16_t, common::kMaximaCount>& maxima) {
  ResourceTablesInit(store);
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    const TypeInfo& info = kTypes[static_cast<size_t>(type)];
    ResourceTable& table = Table(store, type);
    // For example, "actor name" always gets 30 slots, so numbers 1 to 29 are valid.
    table.count = info.maxima_field >= 0 ? maxima[static_cast<size_t>(info.maxima_field)] : info.fixed_count;
    const auto count = static_cast<size_t>(table.count);
    table.AddrTable.assign(count, nullptr);
    table.TimeStamp.assign(count, 0);
    table.Status.assign(count, 0);
    // -1 means the size is unknown, and GetGlobSize then reads it from the file.
    table.GlobSize.assign(count, -1);
    if (table.on_disk) {
      table.DiskNumber.assign(count, 0);
      table.DiskOffset.assign(count, -1);
    }
  }
}

// Drops any earlier heap first. The new heap's memory comes zero-filled from the guarded allocator
// and is counted against its budget.
bool InitHeap(Engine& engine, uint32_t size_bytes) {
  StoreState& store = engine.store;
  ReleaseHeap(engine);
  uint8_t* memory = PM_calloc(engine, size_bytes, 1, "InitHeap");
  if (memory == nullptr) return false;
  HeapInit(store.heap, memory, size_bytes);
  // Captures the store by reference, so the heap must not outlive this StoreState.
  store.heap.pinned = [&store](uint32_t tag) { return IsPinned(store, tag); };
  return true;
}

// Table addresses are cleared before the heap memory is freed, so no table keeps a pointer into
// released memory. Redirected globs live outside the heap and are not touched.
void ReleaseHeap(Engine& engine) {
  StoreState& store = engine.store;
  if (store.heap.base == nullptr) return;
  for (ResourceTable& table : store.types) std::fill(table.AddrTable.begin(), table.AddrTable.end(), nullptr);
  QL_EmptyQueue(store);
  PM_free(engine, store.heap.base);
  HeapForget(store.heap);
}

// Valid types run from 1 to kResourceTypeCount - 1, and valid numbers from 1 to count - 1.
void CheckGlobRange(const StoreState& store, const char* operation, int32_t type, int32_t number) {
  if (type < 1 || type >= kResourceTypeCount) ReportError("%s Illegal Glob type %d, %d", operation, type, number);
  const ResourceTable& table = Table(store, type);
  if (number < 1 || number >= table.count) {
    ReportError("%s Illegal Glob %s %d", operation, std::string(table.name).c_str(), number);
  }
}

// The glob is found in this order: a redirect, then finishing a queued read-ahead, then a
// synchronous load for on-disk globs. An absent glob of a non-disk type returns null.
uint8_t* GetGlobAddr(Engine& engine, int32_t type, int32_t number) {
  StoreState& store = engine.store;
  CheckGlobRange(store, "GetGlobAddr", type, number);
  // A negative value means the setting has not been read yet. It is read once and cached, and bit
  // 1 then runs CheckGlobIDs on every call.
  if (store.validate_heap < 0) store.validate_heap = ReadGameSettingInt(engine.settings, "validateHeap", 0);
  if ((store.validate_heap & 1) != 0) CheckGlobIDs(engine);
  // A redirected glob is returned before any queue or disk work, but its age and clean bit are
  // still updated.
  if (const RedirectEntry* redirect = FindRedirect(store, type, number)) {
    MarkUsed(store, type, number);
    return redirect->address;
  }
  if (QL_IsQueued(store, type, number)) {
    ContextScope context(engine.errors, 6);
    QL_FinishGlobRead(engine, type, number);
  }
  if (AddressOf(store, type, number) == nullptr && Table(store, type).on_disk) {
    // A load allocates, and allocating can purge other globs, so a load while store.guard is set
    // is reported.
    if (store.guard) ReportError("Heap shuffled during GetGlobAddr(%s, %d)", std::string(Table(store, type).name).c_str(), number);
    ContextScope context(engine.errors, 7);
    LoadGlob(engine, type, number);
  }
  MarkUsed(store, type, number);
  return AddressOf(store, type, number);
}

// Does no loading, no redirect lookup and no age update. It returns null when the glob is absent.
uint8_t* GetRawGlobAddr(Engine& engine, int32_t type, int32_t number) {
  CheckGlobRange(engine.store, "GetRawGlobAddr", type, number);
  return AddressOf(engine.store, type, number);
}

// Returns the heap block's size, which can differ from the stored size, or -1 when absent.
// Redirects are not looked at.
int64_t GetGlobHeapSize(Engine& engine, int32_t type, int32_t number) {
  CheckGlobRange(engine.store, "GetGlobHeapSize", type, number);
  const uint8_t* address = AddressOf(engine.store, type, number);
  return address == nullptr ? -1 : HeapBlockSizeAt(engine.store.heap, address);
}

// Program-made globs have no stored size, so their heap size is used. Otherwise the cached
// GlobSize is used, or the size is read from the file when it is -1. This function does not store
// the value it reads.
int64_t GetGlobSize(Engine& engine, int32_t type, int32_t number) {
  CheckGlobRange(engine.store, "GetGlobSize", type, number);
  if (ProgramMade(engine.store, type, number)) return GetGlobHeapSize(engine, type, number);
  const int32_t size = Table(engine.store, type).GlobSize[static_cast<size_t>(number)];
  return size != -1 ? size : ReadGlobSize(engine, type, number);
}

// Rooms, scripts and costumes ask the in_use hook, and sounds and spool buffers ask the
// sound_in_use hook. A missing hook means not in use.
bool IsGlobInUse(Engine& engine, int32_t type, int32_t number) {
  CheckGlobRange(engine.store, "IsGlobInUse", type, number);
  switch (type) {
    case kTypeRoom:
    case kTypeScript:
    case kTypeCostume:
      return engine.store.hooks.in_use && engine.store.hooks.in_use(type, number);
    case kTypeSound:
    case kTypeSpoolBuffer:
      return engine.store.hooks.sound_in_use && engine.store.hooks.sound_in_use(type, number);
    // Temp and new-name globs always count as in use, which takes 80 off their purge priority.
    case kTypeTemp:
    case kTypeNewName:
      return true;
    case kTypeRoomImage:
    case kTypeImages:
      return false;
    // Any other type is in use whenever it is present in the heap or redirected.
    default:
      return AddressOf(engine.store, type, number) != nullptr || FindRedirect(engine.store, type, number) != nullptr;
  }
}

// A redirect is looked up before the range and size checks, and its memory is returned if it is
// large enough.
uint8_t* AllocateGlob(Engine& engine, int32_t type, int32_t number, int64_t size) {
  StoreState& store = engine.store;
  if (type >= 1 && type < kResourceTypeCount) {
    if (RedirectEntry* redirect = FindRedirectEntry(store, type, number)) {
      if (size > redirect->size) {
        ReportError("AllocateGlob():Redirected glob size mismatch (%d < %d)!", redirect->size, static_cast<int>(size));
      }
      return redirect->address;
    }
  }
  if (size < 0 || size > kMaxGlobSize) {
    ReportError("Invalid size allocating %s %d size %ld",
                type >= 1 && type < kResourceTypeCount ? kTypes[static_cast<size_t>(type)].name : "", number,
                static_cast<long>(size));
  }
  CheckGlobRange(store, "Allocating", type, number);
  const auto wanted = static_cast<uint32_t>(size);
  uint8_t* old = AddressOf(store, type, number);
  // Zero-byte requests are compared as one byte. An existing block of exactly the wanted size is
  // reused in place, marked clean and no longer program-made.
  if (old != nullptr && HeapBlockSizeAt(store.heap, old) == std::max<uint32_t>(wanted, 1)) {
    AgeAllGlobs(store);
    SetGlobAge(store, type, number, 1);
    StatusOf(store, type, number) = static_cast<uint8_t>((StatusOf(store, type, number) | kCleanBit) & ~kProgramMadeBit);
    return old;
  }
  // The old block is always released before purging, so its space counts toward the new request.
  FreeGlob(engine, type, number);
  // Purges step down through thresholds 127, 123, … 43, 22 passes in all, and stop as soon as the
  // largest free block fits the request.
  for (int32_t threshold = 127; threshold >= 43 && HeapLargestFree(store.heap) < std::max<uint32_t>(wanted, 1);
       threshold -= 4) {
    PurgeByPriority(engine, threshold);
  }
  uint8_t** owner = &Table(store, type).AddrTable[static_cast<size_t>(number)];
  const uint32_t tag = GlobTag(type, number);
  uint8_t* address = nullptr;
  // The heap is tried first only if one free block is already large enough.
  if (HeapLargestFree(store.heap) >= std::max<uint32_t>(wanted, 1)) {
    address = HeapAllocate(store.heap, wanted, tag, owner, store.hooks.feed_mixer);
  }
  if (address == nullptr) {
    // MakeRoom runs only when total free space less 8 is below the size. The allocation is then
    // tried again whether or not MakeRoom freed enough.
    if (static_cast<int64_t>(HeapTotalFree(store.heap)) - 8 < size) MakeRoom(engine, size + 8);
    address = HeapAllocate(store.heap, wanted, tag, owner, store.hooks.feed_mixer);
  }
  if (address == nullptr) {
    ReportError("OUT OF MEMORY(%s %d)! total %dK need %ldK free %ldK", kTypes[static_cast<size_t>(type)].name, number,
                KiloBytes(store.heap.size), static_cast<long>(KiloBytes(size)),
                static_cast<long>(KiloBytes(HeapTotalFree(store.heap))));
  }
  *owner = address;
  // Every successful allocation ages all globs and then sets this one to age 1 and clean. FreeGlob
  // above has already cleared its program-made bit.
  AgeAllGlobs(store);
  SetGlobAge(store, type, number, 1);
  StatusOf(store, type, number) |= kCleanBit;
  return address;
}

// Out-of-range and redirected globs are skipped without a report.
void FreeGlob(Engine& engine, int32_t type, int32_t number) {
  StoreState& store = engine.store;
  if (type < 1 || type >= kResourceTypeCount || number < 1 || number >= Table(store, type).count) return;
  if (FindRedirect(store, type, number) != nullptr) return;
  // Removed from the read-ahead queue and stripped of the program-made bit even when nothing is
  // held. The stuck, clean and age state is kept.
  QL_KillGlobInQueue(store, type, number);
  StatusOf(store, type, number) &= static_cast<uint8_t>(~kProgramMadeBit);
  uint8_t*& slot = Table(store, type).AddrTable[static_cast<size_t>(number)];
  if (slot == nullptr) return;
  HeapRelease(store.heap, slot);
  slot = nullptr;
}

// Types and numbers are not range-checked here. Any existing redirect for the glob is ended first,
// which frees its memory if that memory was owned.
uint8_t* AllocateRedirectGlob(Engine& engine, int32_t type, int32_t number, int32_t size, uint8_t* memory) {
  StoreState& store = engine.store;
  RedirectEntry* entry = FindRedirectEntry(store, type, number);
  if (entry != nullptr) EndRedirect(engine, *entry);
  entry = nullptr;
  for (RedirectEntry& candidate : store.redirects) {
    if (!candidate.in_use) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) ReportError("AllocateRedirectGlob():Out of handles!");
  // With no memory supplied, size bytes are taken from the guarded allocator (a negative size
  // counts as 0) and owned by the entry. Otherwise the caller's memory is borrowed.
  const bool owns = memory == nullptr;
  if (owns) {
    memory = PM_alloc(engine, static_cast<size_t>(std::max(size, 0)), "Redirected glob");
    if (memory == nullptr) ReportError("AllocateRedirectGlob():Out of memory!");
  }
  *entry = RedirectEntry{true, owns, type, number, size, memory};
  return memory;
}

// Does nothing when the glob has no redirect.
void RemoveRedirect(Engine& engine, int32_t type, int32_t number) {
  if (RedirectEntry* entry = FindRedirectEntry(engine.store, type, number)) EndRedirect(engine, *entry);
}

void ClearRedirectTable(Engine& engine) {
  for (RedirectEntry& entry : engine.store.redirects) {
    if (entry.in_use) EndRedirect(engine, entry);
  }
}

const RedirectEntry* FindRedirect(const StoreState& store, int32_t type, int32_t number) {
  for (const RedirectEntry& entry : store.redirects) {
    if (entry.in_use && entry.type == type && entry.number == number) return &entry;
  }
  return nullptr;
}

void GLOBDIRTY(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBDIRTY", type, number);
  StatusOf(store, type, number) &= static_cast<uint8_t>(~kCleanBit);
}
void GLOBCLEAN(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBCLEAN", type, number);
  StatusOf(store, type, number) |= kCleanBit;
}
bool ISGLOBCLEAN(const StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "ISGLOBCLEAN", type, number);
  return (Table(store, type).Status[static_cast<size_t>(number)] & kCleanBit) != 0;
}
// Stuck globs are skipped by every purge, and the heap's pinned test reports them as pinned.
void GLOBSTUCK(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBSTUCK", type, number);
  StatusOf(store, type, number) |= kStuckBit;
}
void GLOBUNSTUCK(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBUNSTUCK", type, number);
  StatusOf(store, type, number) &= static_cast<uint8_t>(~kStuckBit);
}
bool ISGLOBSTUCK(const StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "ISGLOBSTUCK", type, number);
  return GlobStuck(store, type, number);
}
// Age 0 means the glob has not been used since it was freed or created. Higher ages mean older.
int32_t GLOBTIME(const StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBTIME", type, number);
  return Table(store, type).TimeStamp[static_cast<size_t>(number)] & kAgeMask;
}
// The locked bit lives in TimeStamp rather than Status. It takes 30 off purge priority,
// FreeUnusedGlobs skips locked globs, and FreeAfterRestore clears the bit.
void GLOBLOCKED(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBLOCKED", type, number);
  StampOf(store, type, number) |= kLockedBit;
}
void GLOBUNLOCKED(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "GLOBUNLOCKED", type, number);
  StampOf(store, type, number) &= static_cast<uint8_t>(~kLockedBit);
}
bool ISGLOBLOCKED(const StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "ISGLOBLOCKED", type, number);
  return (Table(store, type).TimeStamp[static_cast<size_t>(number)] & kLockedBit) != 0;
}

// Program-made globs cannot be read again, so purges skip them and GetGlobSize uses their heap
// size.
void MarkGlobProgramMade(StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "MarkGlobProgramMade", type, number);
  StatusOf(store, type, number) |= kProgramMadeBit;
}
bool IsGlobProgramMade(const StoreState& store, int32_t type, int32_t number) {
  CheckGlobRange(store, "IsGlobProgramMade", type, number);
  return ProgramMade(store, type, number);
}

// Not range-checked: callers must have checked the type and number.
void SetGlobAge(StoreState& store, int32_t type, int32_t number, int32_t age) {
  uint8_t& stamp = StampOf(store, type, number);
  // Replaces the age and keeps the locked bit. Ages above kAgeMask are masked off.
  stamp = static_cast<uint8_t>((stamp & kLockedBit) | (age & kAgeMask));
}

// The glob is stuck before it is fetched, so purges run by its own load cannot free it.
uint8_t* StickAndGetGlob(Engine& engine, int32_t type, int32_t number) {
  GLOBSTUCK(engine.store, type, number);
  return GetGlobAddr(engine, type, number);
}

// Both globs are stuck before either is fetched, so loading the second cannot purge the first.
void StickAndGetGlobs(Engine& engine, int32_t type1, int32_t number1, int32_t type2, int32_t number2,
                      uint8_t*& address1, uint8_t*& address2) {
  GLOBSTUCK(engine.store, type1, number1);
  GLOBSTUCK(engine.store, type2, number2);
  address1 = GetGlobAddr(engine, type1, number1);
  address2 = GetGlobAddr(engine, type2, number2);
}

void UnstickGlob(StoreState& store, int32_t type, int32_t number) { GLOBUNSTUCK(store, type, number); }

void UnstickGlobs(StoreState& store, int32_t type1, int32_t number1, int32_t type2, int32_t number2) {
  GLOBUNSTUCK(store, type1, number1);
  GLOBUNSTUCK(store, type2, number2);
}

// Only ages 1 to 126 move up by one. Age 0 stays 0, and 127 stays 127, so 126 becomes 127 and then
// holds.
void AgeAllGlobs(StoreState& store) {
  for (ResourceTable& table : store.types) {
    for (uint8_t& stamp : table.TimeStamp) {
      const uint8_t age = stamp & kAgeMask;
      if (age >= 1 && age <= 126) stamp = static_cast<uint8_t>((stamp & kLockedBit) | (age + 1));
    }
  }
}

// Higher values are purged sooner. Only the first matching rule applies: 80 off when in use, 30
// off when locked, 10 off when queued or clean. An in-use glob aged 90 scores 10, below every
// PurgeByPriority threshold.
int32_t PurgePriority(Engine& engine, int32_t type, int32_t number) {
  StoreState& store = engine.store;
  const int32_t age = Table(store, type).TimeStamp[static_cast<size_t>(number)] & kAgeMask;
  if (IsGlobInUse(engine, type, number)) return age - 80;
  if ((Table(store, type).TimeStamp[static_cast<size_t>(number)] & kLockedBit) != 0) return age - 30;
  if (QL_IsQueued(store, type, number) || (Table(store, type).Status[static_cast<size_t>(number)] & kCleanBit) != 0) {
    return age - 10;
  }
  return age;
}

namespace {

// The globs of the data files that are in the heap, as (type, number). Purges look only at these:
// the tables can hold 65,535 numbers of each type (an index sets their sizes), and walking every
// slot on every purge made each allocation that had to wait cost millions of steps. Which globs
// a purge frees does not depend on the order it frees them in.
std::vector<std::pair<int32_t, int32_t>> DiskGlobsInHeap(const StoreState& store) {
  // A block counts only when it is currently the table address of the glob its tag names, so
  // blocks whose tags no longer match are skipped.
  std::vector<std::pair<int32_t, int32_t>> globs;
  for (const HeapBlock& block : store.heap.blocks) {
    if (!block.used) continue;
    const auto type = static_cast<int32_t>(block.tag >> 16);
    const auto number = static_cast<int32_t>(block.tag & 0xFFFF);
    if (type < 1 || type >= kResourceTypeCount || number < 1 || number >= Table(store, type).count) continue;
    if (!Table(store, type).on_disk || AddressOf(store, type, number) != store.heap.base + block.offset) continue;
    globs.emplace_back(type, number);
  }
  return globs;
}

}  // namespace

// Frees every purgeable on-disk glob whose priority is at or above the threshold, and returns how
// many it freed. Non-disk globs are never freed here.
int32_t PurgeByPriority(Engine& engine, int32_t threshold) {
  StoreState& store = engine.store;
  int32_t freed = 0;
  for (const auto& [type, number] : DiskGlobsInHeap(store)) {
    if (Unpurgeable(store, type, number)) continue;
    if (PurgePriority(engine, type, number) >= threshold) {
      FreeGlob(engine, type, number);
      ++freed;
    }
  }
  return freed;
}

// Priorities are computed once, when candidates are gathered. Each round then frees the highest,
// with ties going to the later candidate, until total free space reaches need or the candidates
// run out.
void MakeRoom(Engine& engine, int64_t need) {
  StoreState& store = engine.store;
  struct Candidate {
    int32_t type;
    int32_t number;
    int32_t priority;
  };
  std::vector<Candidate> candidates;
  size_t collected = 0;  // at most 256 tags are looked at, the stuck ones included
  for (const uint32_t tag : HeapUsedTags(store.heap, 0)) {
    const auto type = static_cast<int32_t>(tag >> 16);
    const auto number = static_cast<int32_t>(tag & 0xFFFF);
    if (std::find(kMakeRoomTypes.begin(), kMakeRoomTypes.end(), type) == kMakeRoomTypes.end()) continue;
    // The count rises before the number and purge tests, so skipped tags also use up the 256
    // slots.
    if (collected++ == 256) break;
    if (number >= Table(store, type).count || Unpurgeable(store, type, number)) continue;
    candidates.push_back({type, number, PurgePriority(engine, type, number)});
  }
  for (size_t round = candidates.size(); round > 0 && static_cast<int64_t>(HeapTotalFree(store.heap)) < need; --round) {
    int32_t best = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const Candidate& c = candidates[i];
      // Checked again each round, since a sound's in-use state comes from the hook.
      if (Table(store, c.type).keep_while_in_use && IsGlobInUse(engine, c.type, c.number)) continue;
      if (best < 0 || c.priority >= candidates[static_cast<size_t>(best)].priority) best = static_cast<int32_t>(i);
    }
    // Every remaining candidate is a sound in use, so the function stops even if still short of
    // the need.
    if (best < 0) return;
    const Candidate chosen = candidates[static_cast<size_t>(best)];
    candidates.erase(candidates.begin() + best);
    FreeGlob(engine, chosen.type, chosen.number);
  }
}

// Frees on-disk globs that are not in use, locked, stuck or program-made, then compacts the heap
// with its total free space.
void FreeUnusedGlobs(Engine& engine) {
  StoreState& store = engine.store;
  for (const auto& [type, number] : DiskGlobsInHeap(store)) {
    if (IsGlobInUse(engine, type, number) || ISGLOBLOCKED(store, type, number) || Unpurgeable(store, type, number)) {
      continue;
    }
    FreeGlob(engine, type, number);
  }
  HeapCompact(store.heap, HeapTotalFree(store.heap), store.hooks.feed_mixer);
}

// On-disk program-made globs are freed. Other on-disk globs are kept but unlocked. Non-disk globs
// are freed except buffers and temp numbers 2, 6 and 7. Redirected globs stay, because FreeGlob
// skips them.
void FreeAfterRestore(Engine& engine) {
  StoreState& store = engine.store;
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    ResourceTable& table = Table(store, type);
    for (int32_t number = 1; number < table.count; ++number) {
      if (table.on_disk && ProgramMade(store, type, number)) {
        FreeGlob(engine, type, number);
      } else if (table.on_disk) {
        StampOf(store, type, number) &= static_cast<uint8_t>(~kLockedBit);
      } else if (type != kTypeBuffer && !(type == kTypeTemp && (number == 2 || number == 6 || number == 7))) {
        FreeGlob(engine, type, number);
      }
    }
  }
}

// Each present on-disk glob of at least 4 bytes must start with four alphanumeric bytes. Queued
// globs are skipped, since their read may still be under way.
void CheckGlobIDs(Engine& engine) {
  StoreState& store = engine.store;
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    const ResourceTable& table = Table(store, type);
    if (!table.on_disk) continue;
    for (int32_t number = 1; number < table.count; ++number) {
      const uint8_t* glob = AddressOf(store, type, number);
      if (glob == nullptr || QL_IsQueued(store, type, number) || HeapBlockSizeAt(store.heap, glob) < 4) continue;
      bool good = true;
      // The uint8_t bytes reach isalnum as non-negative values, which is what it requires.
      for (int i = 0; i < 4; ++i) good = good && std::isalnum(glob[i]) != 0;
      if (!good) {
        const uint32_t id = glob[0] | (uint32_t{glob[1]} << 8) | (uint32_t{glob[2]} << 16) | (uint32_t{glob[3]} << 24);
        ReportError("Glob %s number %d failed ID check (0x%08lx)", table.name.data(), number, static_cast<unsigned long>(id));
      }
    }
  }
}

}  // namespace zorbo
