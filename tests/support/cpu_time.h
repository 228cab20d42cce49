#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>

// The processor time this thread has used. Unlike time on the wall it does not grow while a
// loaded machine runs other work, so tests compare costs with it.
inline std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time `work` takes on this thread.
template <class F>
std::chrono::nanoseconds cpuTimeOf(F&& work) {
  const auto start = threadCpuTime();
  work();
  return threadCpuTime() - start;
}

// The least processor time `work` takes in `runs` runs: a loaded machine still slows a run now and
// then (caches, a slower clock), and the least of a few is what the work itself costs.
template <class F>
std::chrono::nanoseconds leastCpuTimeOf(int runs, F&& work) {
  auto least = cpuTimeOf(work);
  for (int run = 1; run < runs; ++run) least = std::min(least, cpuTimeOf(work));
  return least;
}

// The processor time a test allows work that must not hold the window for more than a frame or
// two: a small fraction of the seconds or minutes a quadratic path costs, with room for a loaded
// machine and for AddressSanitizer, whose allocator makes long texts several times dearer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::milliseconds kResponsiveLimit{4000};
#else
inline constexpr std::chrono::milliseconds kResponsiveLimit{500};
#endif
