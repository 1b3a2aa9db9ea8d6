// The CPU time of the calling thread, and a memcpy of a whole 640x480 screen timed with it. The
// machine may be shared, so wall time would count other work; and each benchmark reports its
// speed against a copy measured in the same run, so that results compare across machines.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace bench {

inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per memcpy of a whole screen, measured now.
inline double ScreenMemcpySeconds() {
  constexpr size_t kScreenBytes = size_t{640} * 480;
  std::vector<uint8_t> from(kScreenBytes, 7);
  std::vector<uint8_t> to(kScreenBytes);
  constexpr int kRounds = 500;
  const double start = ThreadSeconds();
  for (int i = 0; i < kRounds; ++i) {
    from[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::memcpy(to.data(), from.data(), kScreenBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return (ThreadSeconds() - start) / kRounds;
}

}  // namespace bench
