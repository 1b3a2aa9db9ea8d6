// The resource table: for each resource type, per-number tables of directory data, flags, age and
// address, and the operations by which every subsystem obtains, allocates, pins and frees globs.
// A glob's address is valid only until the next operation that can allocate: the heap moves every
// glob that is not stuck and writes the new address into AddrTable[].
#pragma once

#include <array>
#include <cstdint>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

inline constexpr int64_t kMaxGlobSize = 4000000;

// Start-up: no tables yet. Then, once the maxima are known, every type's tables.
void ResourceTablesInit(StoreState& store);
void CreateResourceTables(StoreState& store, const std::array<uint16_t, common::kMaximaCount>& maxima);

// The heap of size bytes from the guarded allocator (tag "InitHeap"), zero-filled; false when the
// memory cannot be had. Releasing frees every glob's address and the memory.
bool InitHeap(Engine& engine, uint32_t size_bytes);
void ReleaseHeap(Engine& engine);

// The fatal range check every per-glob operation begins with.
void CheckGlobRange(const StoreState& store, const char* operation, int32_t type, int32_t number);

uint8_t* GetGlobAddr(Engine& engine, int32_t type, int32_t number);
uint8_t* GetRawGlobAddr(Engine& engine, int32_t type, int32_t number);
int64_t GetGlobHeapSize(Engine& engine, int32_t type, int32_t number);
int64_t GetGlobSize(Engine& engine, int32_t type, int32_t number);
bool IsGlobInUse(Engine& engine, int32_t type, int32_t number);
uint8_t* AllocateGlob(Engine& engine, int32_t type, int32_t number, int64_t size);
void FreeGlob(Engine& engine, int32_t type, int32_t number);

uint8_t* AllocateRedirectGlob(Engine& engine, int32_t type, int32_t number, int32_t size, uint8_t* memory);
void RemoveRedirect(Engine& engine, int32_t type, int32_t number);
void ClearRedirectTable(Engine& engine);
const RedirectEntry* FindRedirect(const StoreState& store, int32_t type, int32_t number);

void GLOBDIRTY(StoreState& store, int32_t type, int32_t number);
void GLOBCLEAN(StoreState& store, int32_t type, int32_t number);
bool ISGLOBCLEAN(const StoreState& store, int32_t type, int32_t number);
void GLOBSTUCK(StoreState& store, int32_t type, int32_t number);
void GLOBUNSTUCK(StoreState& store, int32_t type, int32_t number);
bool ISGLOBSTUCK(const StoreState& store, int32_t type, int32_t number);
int32_t GLOBTIME(const StoreState& store, int32_t type, int32_t number);
void GLOBLOCKED(StoreState& store, int32_t type, int32_t number);
void GLOBUNLOCKED(StoreState& store, int32_t type, int32_t number);
bool ISGLOBLOCKED(const StoreState& store, int32_t type, int32_t number);
// A glob of a data-file type that the program made itself (a captured image): it is never purged
// nor read from the data file in its place, GetGlobSize gives its own size, and it lasts until it
// is freed or replaced, or the game restarts or restores a saved game. Allocating or freeing the
// glob clears the mark.
void MarkGlobProgramMade(StoreState& store, int32_t type, int32_t number);
bool IsGlobProgramMade(const StoreState& store, int32_t type, int32_t number);
// Sets the age (1 marks a use) keeping the locked flag.
void SetGlobAge(StoreState& store, int32_t type, int32_t number, int32_t age);

// Stick then fetch; for two globs both are stuck before either is fetched.
uint8_t* StickAndGetGlob(Engine& engine, int32_t type, int32_t number);
void StickAndGetGlobs(Engine& engine, int32_t type1, int32_t number1, int32_t type2, int32_t number2,
                      uint8_t*& address1, uint8_t*& address2);
void UnstickGlob(StoreState& store, int32_t type, int32_t number);
void UnstickGlobs(StoreState& store, int32_t type1, int32_t number1, int32_t type2, int32_t number2);

void AgeAllGlobs(StoreState& store);
int32_t PurgePriority(Engine& engine, int32_t type, int32_t number);
int32_t PurgeByPriority(Engine& engine, int32_t threshold);
void MakeRoom(Engine& engine, int64_t need);
void FreeUnusedGlobs(Engine& engine);
// After a saved game is loaded, and at every restart: on-disk globs are unlocked and kept (those the
// program made are freed); globs of the other types are freed, except temp 2, 6 and 7 and all
// buffers.
void FreeAfterRestore(Engine& engine);
void CheckGlobIDs(Engine& engine);

}  // namespace zorbo
