// The resource store's entry points for the shell's start-up, restart, idle and shutdown orders.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorbo {

struct Engine;

// Start-up, in the shell's order.
void StoreInitMemory(Engine& engine);          // memory block table; reads "CheckMemoryAccess", "UseCFindBlockCode"
void StoreInitResourceTables(Engine& engine);  // resource table (no tables until the maxima are read)
bool StoreInitFiles(Engine& engine);           // file table and room file handles
// Reads the index file's maxima and creates every table they size. An index that cannot be opened
// shows "Cannot open file '%s'." and ends the game (bail_out); damage is a fatal error.
void ReadIndexFile(Engine& engine);
// The resource heap of "HeapSize" kilobytes (default 2048); false when the memory cannot be had.
bool CreateResourceHeap(Engine& engine);
// The read-ahead settings and drive speed; call once the settings are read and before frames run.
void StoreSetUpReadAhead(Engine& engine);

// Restart.
void StoreRestartRelease(Engine& engine);  // as after loading a saved game
void StoreRestartRead(Engine& engine);     // room names, then the directories
void StoreAllocateMessageGlob(Engine& engine);  // temp glob 6, 500 bytes

// Idle time before a frame: the read-ahead gets budget_ms milliseconds.
void StoreIdle(Engine& engine, int64_t budget_ms);

// The room whose name begins with text (the command line's start room), or -1.
int32_t LookupRoomByName(Engine& engine, std::string_view text);

// Shutdown, in the shell's order: the heap first, files later, memory blocks last.
void StoreReleaseHeap(Engine& engine);
void StoreCloseFiles(Engine& engine);
void StoreFreeMemory(Engine& engine);

}  // namespace zorbo
