// Loading globs from the data file: the synchronous loader with its retries, the read-ahead queue
// that reads announced globs a little at a time in the idle time before each frame, the drive
// speed test that sets its rate, and the load percentage scripts can ask for.
#pragma once

#include <cstdint>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

// Makes an on-disk glob present: reads it when absent, finishes its read-ahead when queued.
void LoadGlob(Engine& engine, int32_t type, int32_t number);
// The synchronous read: 1 when read, 0 when the directory marks the glob absent.
int32_t ReadGlob(Engine& engine, int32_t type, int32_t number);
// The glob's size as stored in the file, or -1 when it cannot be read. A sound's glob is its
// first child block, so its size is that block's length.
int64_t ReadGlobSize(Engine& engine, int32_t type, int32_t number);

void QL_QueueGlobForLoad(Engine& engine, int32_t type, int32_t number, int32_t priority);
void QL_FinishGlobRead(Engine& engine, int32_t type, int32_t number);
void QL_KillGlobInQueue(StoreState& store, int32_t type, int32_t number);
bool QL_IsQueued(const StoreState& store, int32_t type, int32_t number);
void QL_EmptyQueue(StoreState& store);
// 0..100 while queued, 100 when in memory and not queued, -1 otherwise.
int32_t QL_LoadPercentage(Engine& engine, int32_t type, int32_t number);
// The idle-time step of the main loop: reads what the budget allows at the measured rate.
void QL_ReadAheadStep(Engine& engine, int64_t budget_ms);
// Start-up: settings, the drive speed (stored or measured), an empty queue.
void QL_SetUpReadAhead(Engine& engine);
// Kilobytes per second of the speech file's drive.
int32_t TestDriveSpeed(Engine& engine);

// Rounds of five attempts a headless run makes before a persistent read error becomes fatal.
inline constexpr int32_t kHeadlessReadRounds = 3;

}  // namespace zorbo
