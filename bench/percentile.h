#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The nearest-rank percentile of times sorted in ascending order: the least value at or below
// which the share `q` of them lie (q = 0.95: the 95th percentile). For a handful of samples it is
// the largest, never one that most of them exceed.
inline double percentileOf(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto rank = std::size_t(std::ceil(q * double(sorted.size())));
  return sorted[rank == 0 ? 0 : rank - 1];
}
