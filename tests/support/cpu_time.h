#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// The processor time this thread has used. Unlike time on the wall it does not grow while a
// loaded machine runs other work, so tests compare costs with it.
inline std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time `work` takes on this thread. With BRIVO_REPORT_CPU_TIME set, each is printed,
// to see how far below its limit a check stays in a given build and on a given machine.
template <class F>
std::chrono::nanoseconds cpuTimeOf(F&& work) {
  const auto start = threadCpuTime();
  work();
  const auto took = threadCpuTime() - start;
  static const bool report = std::getenv("BRIVO_REPORT_CPU_TIME") != nullptr;
  if (report) {
    std::printf("[cpu time] %.1f ms\n", std::chrono::duration<double, std::milli>(took).count());
    std::fflush(stdout);
  }
  return took;
}

// The least processor time `work` takes in `runs` runs: a loaded machine still slows a run now and
// then (caches, a slower clock), and the least of a few is what the work itself costs.
template <class F>
std::chrono::nanoseconds leastCpuTimeOf(int runs, F&& work) {
  auto least = cpuTimeOf(work);
  for (int run = 1; run < runs; ++run) least = std::min(least, cpuTimeOf(work));
  return least;
}

#if defined(__SANITIZE_ADDRESS__)
#define BRIVO_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIVO_TESTS_UNDER_ASAN 1
#endif
#endif

// How many times the processor time of the program as it ships (optimised, no sanitizer) the same
// work takes in this build, at most. AddressSanitizer checks every access and its allocator is
// slower: laying out a long text of many one-line blocks costs 27 times more on a busy machine, a
// stream's parse 7 times, refusing a huge reply 3 times. Without the optimiser the JSON reader's
// templates cost 15 times more.
inline constexpr int kAddressSanitizerCost = 24;
inline constexpr int kUnoptimisedCost = 16;
inline constexpr int kBuildCost =
#if defined(BRIVO_TESTS_UNDER_ASAN)
    kAddressSanitizerCost *
#endif
#if !defined(__OPTIMIZE__)
    kUnoptimisedCost *
#endif
    1;

// A time limit in a test guards against a fault that costs many times the work's own time (a
// quadratic path, a page built on the UI thread), never against the work being a little slower:
// that is a benchmark's question. Each is set for the program as it ships, at least three times
// what the work takes at -O1 on a busy two-core machine, and scaled by this for the build the test
// runs in.
template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> inThisBuild(std::chrono::duration<Rep, Period> limit) {
  return limit * kBuildCost;
}

// The processor time a test allows work that must not hold the window for more than a frame or
// two, such as laying out the longest message: five times what the dearest such work takes, a
// fraction of the seconds or minutes a quadratic path costs.
inline constexpr auto kResponsiveLimit = inThisBuild(std::chrono::seconds(1));

// Two costs a test expects to be alike, each the least of three runs (refusing a malformed text
// against reading a good one of its size), differ by up to this, in any build on a busy machine;
// the faults such a comparison guards make one ten times the other and more.
inline constexpr int kAlikeCosts = 4;
