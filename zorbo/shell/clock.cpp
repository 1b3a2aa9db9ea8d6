// The time base, the frame clock and the script timers. Times and their products are 64-bit.
#include "zorbo/shell/clock.h"

#include <algorithm>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr int64_t kTicksPerSecond = 240;
constexpr int64_t kJiffiesPerSecond = 60;
// Waiting for a frame sleeps in slices this long at most, so that the clock is looked at often.
constexpr int64_t kSleepSliceMs = 2;

void CheckTimer(int32_t n) {
  if (n < 1 || n > kTimerCount) ReportError("Timer %d out of range(%d) (min %d, max %d)", n, kTimerCount, 1, kTimerCount);
}

}  // namespace

int64_t TimeNow(const Engine& engine) {
  return static_cast<int64_t>(engine.platform.ClockMs() - engine.shell.clock_start_ms);
}

void StartTimeBase(Engine& engine) {
  engine.shell.clock_start_ms = engine.platform.ClockMs();
  engine.shell.tick_reference_ms = 0;
}

int64_t ElapsedTicks(Engine& engine) {
  const int64_t now = TimeNow(engine);
  const int64_t ticks = (now - engine.shell.tick_reference_ms) * kTicksPerSecond / 1000;
  engine.shell.tick_reference_ms = now;
  return ticks;
}

void ResetTickReference(Engine& engine) { engine.shell.tick_reference_ms = TimeNow(engine); }

int64_t FramePeriodMs(const Engine& engine) {
  const int64_t jiffies = engine.script.TarskVariables[kFrameJiffies];
  const int64_t ms_per_second = engine.platform.ControlHeld() ? engine.shell.FastKeyPeriod : 1000;
  return jiffies * ms_per_second / kJiffiesPerSecond;
}

void WaitUntil(Engine& engine, int64_t due_ms) {
  for (int64_t left = due_ms - TimeNow(engine); left > 0; left = due_ms - TimeNow(engine)) {
    engine.platform.SleepMs(static_cast<uint32_t>(std::min(left, kSleepSliceMs)));
  }
}

void StartTimer(Engine& engine, int32_t n) {
  CheckTimer(n);
  engine.shell.timers[static_cast<size_t>(n - 1)] = static_cast<int32_t>(TimeNow(engine));
}

int32_t ReadTimer(const Engine& engine, int32_t n) {
  CheckTimer(n);
  return static_cast<int32_t>(TimeNow(engine) - engine.shell.timers[static_cast<size_t>(n - 1)]);
}

}  // namespace zorbo
