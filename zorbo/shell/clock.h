// The time base, the frame clock's ticks and the three millisecond timers of the scripts.
#pragma once

#include <cstdint>

namespace zorbo {

struct Engine;

// Milliseconds since start-up.
int64_t TimeNow(const Engine& engine);
// Remembers the platform clock as the start of time.
void StartTimeBase(Engine& engine);

// Ticks of 1/240 second since the tick reference, which then moves to the present.
int64_t ElapsedTicks(Engine& engine);
void ResetTickReference(Engine& engine);

// The period of one frame in milliseconds: FrameJiffies jiffies, shortened while Control is held.
int64_t FramePeriodMs(const Engine& engine);
// Waits, in short sleeps, until the given time of the time base has come.
void WaitUntil(Engine& engine, int64_t due_ms);

// Timer n (1 to 3) starts now; ReadTimer gives the milliseconds since it started (since start-up
// for a timer never started). A number outside 1 to 3 is a fatal error.
void StartTimer(Engine& engine, int32_t n);
int32_t ReadTimer(const Engine& engine, int32_t n);

}  // namespace zorbo
