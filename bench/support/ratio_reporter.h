/*
 * Collects the wall time of each benchmark as its runs are reported, then divides the chosen pairs
 * once the run has ended.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console reporter that also prints, after the run, the ratio of each measured benchmark to its
// baseline measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> measuredToBaseline)
        : pairs_(std::move(measuredToBaseline)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                // Repeated runs overwrite each other until their mean arrives and replaces them.
                // The mean is stored under run_name, since its benchmark_name() ends in "_mean"
                // and would miss the pair.
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "mean") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [measured, baseline] : pairs_) {
            // A pair left out by a filter prints nothing. Times are in each benchmark's own unit,
            // so both must use the same one: 300 ns over 120 ns prints 2.50.
            if (times_.count(measured) && times_.count(baseline) && times_[baseline] > 0) {
                std::printf("ratio %s / %s = %.2f\n", measured.c_str(), baseline.c_str(),
                            times_[measured] / times_[baseline]);
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> times_;
};
