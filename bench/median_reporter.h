#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Keeps the CPU time per iteration of every repetition of every benchmark, so that ratios are
// taken between medians rather than from whichever repetition ran last.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration)
        cpuTimes_[nameOf(run)].push_back(run.GetAdjustedCPUTime());
    ConsoleReporter::ReportRuns(runs);
  }

  // The median CPU time per iteration of a benchmark ("BM_Name", or "BM_Name/arguments"), or 0
  // when it did not run.
  double median(const std::string& name) const {
    const auto found = cpuTimes_.find(name);
    if (found == cpuTimes_.end() || found->second.empty()) return 0;
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
  size_t repetitions(const std::string& name) const {
    const auto found = cpuTimes_.find(name);
    return found == cpuTimes_.end() ? 0 : found->second.size();
  }

 private:
  static std::string nameOf(const Run& run) {
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
  }

  std::map<std::string, std::vector<double>> cpuTimes_;
};

// Enough repetitions for a median that one noisy run does not move.
inline constexpr int kRepetitions = 7;
