// The resource store's entry points, called by the shell.
#include "zorbo/store/store.h"

#include "zorbo/engine.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/memory_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Used when the settings give no "HeapSize".
constexpr int32_t kDefaultHeapKilobytes = 2048;
// The heap's table addresses it with 32-bit offsets.
constexpr int64_t kLargestHeapKilobytes = 1024 * 1024;
// Temp glob number and byte size that StoreAllocateMessageGlob requests.
constexpr int32_t kMessageGlob = 6;
constexpr int64_t kMessageGlobSize = 500;

}  // namespace

void StoreInitMemory(Engine& engine) {
  // The block table is set up before the setting is read, and the setting is then only stored.
  PM_Init(engine);
  // The block finder is always the checked one; the setting is read for compatibility only.
  engine.store.use_c_find_block_code = ReadGameSettingInt(engine.settings, "UseCFindBlockCode", 0);
}

void StoreInitResourceTables(Engine& engine) { ResourceTablesInit(engine.store); }

bool StoreInitFiles(Engine& engine) {
  StoreState& store = engine.store;
  FileServicesInit(store);
  // Every room slot returns to room -1 with no file, and both stream handles are cleared, so no
  // stale handle points at a closed slot. The function always reports success.
  store.index.room_files.fill(RoomFileSlot{});
  store.stream.handle = kNoFile;
  store.loader.handle = kNoFile;
  return true;
}

void ReadIndexFile(Engine& engine) {
  ReadMaxima(engine);
  // Glob checks are switched on only after the maxima have been read.
  engine.store.memory.glob_checks = true;
}

bool CreateResourceHeap(Engine& engine) {
  const int64_t kilobytes = ReadGameSettingInt(engine.settings, "HeapSize", kDefaultHeapKilobytes);
  // Accepts 1 to 1048576 kilobytes. The upper bound keeps kilobytes x 1024 within 32 bits, for
  // example the default 2048 gives 2097152 bytes. Any other value fails without touching the heap.
  if (kilobytes <= 0 || kilobytes > kLargestHeapKilobytes) return false;
  return InitHeap(engine, static_cast<uint32_t>(kilobytes * 1024));
}

void StoreSetUpReadAhead(Engine& engine) { QL_SetUpReadAhead(engine); }

void StoreRestartRelease(Engine& engine) { FreeAfterRestore(engine); }

void StoreRestartRead(Engine& engine) {
  ReadRoomNames(engine);
  ReadDirectory(engine);
}

void StoreAllocateMessageGlob(Engine& engine) { AllocateGlob(engine, kTypeTemp, kMessageGlob, kMessageGlobSize); }

void StoreIdle(Engine& engine, int64_t budget_ms) { QL_ReadAheadStep(engine, budget_ms); }

int32_t LookupRoomByName(Engine& engine, std::string_view text) { return RoomNumber(engine, text); }

void StoreReleaseHeap(Engine& engine) {
  // The redirect table is cleared before the heap it may point into is released.
  ClearRedirectTable(engine);
  ReleaseHeap(engine);
}

void StoreCloseFiles(Engine& engine) {
  StoreState& store = engine.store;
  // The file slots are closed first, then room slots and handles are reset exactly as
  // StoreInitFiles leaves them.
  FileCloseAll(store);
  store.index.room_files.fill(RoomFileSlot{});
  store.stream.handle = kNoFile;
  store.loader.handle = kNoFile;
}

// Runs last, after the heap and files are released.
void StoreFreeMemory(Engine& engine) { PM_FreeAll(engine.store.memory); }

}  // namespace zorbo
