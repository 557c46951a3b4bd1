#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// A target of a benchmark program: the measured benchmark takes at most `target` times what its
// baseline, measured in the same run, takes.
struct Goal {
    std::string name;
    std::string measured;
    std::string baseline;
    double target;
};

inline std::string goalLine(const Goal& goal, double ratio) {
    char line[256];
    std::snprintf(line, sizeof line, "goal %s: %.2fx (target %.2fx) %s\n", goal.name.c_str(), ratio,
                  goal.target, ratio <= goal.target ? "met" : "missed");
    return line;
}

// Console reporter that also prints, after the run, the ratio of each measured benchmark to its
// baseline by wall time, ending with one line per goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(std::vector<Goal> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "mean") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // On the reporter's own stream, so that the lines come after its table.
        std::ostream& out = GetOutputStream();
        for (const Goal& goal : goals_) {
            if (times_.count(goal.measured) && times_.count(goal.baseline) &&
                times_[goal.baseline] > 0) {
                out << goalLine(goal, times_[goal.measured] / times_[goal.baseline]);
            } else {
                out << "goal " << goal.name << ": not measured in this run\n";
            }
        }
        out.flush();
    }

private:
    std::vector<Goal> goals_;
    std::map<std::string, double> times_;
};

// Registered benchmarks, so that TALVEN_BENCH_ITERATIONS can fix their iteration counts.
inline std::vector<benchmark::internal::Benchmark*>& registered() {
    static std::vector<benchmark::internal::Benchmark*> all;
    return all;
}

inline benchmark::internal::Benchmark* add(const char* name, void (*function)(benchmark::State&)) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
    registered().push_back(b);
    return b;
}

// Runs the program's benchmarks and ends with its goals. `--talven_goals` prints the goals, one
// a line as NAME MEASURED BASELINE TARGET, for bench/count_instructions.sh. TALVEN_BENCH_ITERATIONS
// fixes the iteration count, for counting instructions under callgrind, where wall-clock
// calibration would take minutes.
inline int runBenchmarks(int argc, char** argv, const std::vector<Goal>& goals) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--talven_goals") == 0) {
            for (const Goal& goal : goals) {
                std::printf("%s %s %s %.2f\n", goal.name.c_str(), goal.measured.c_str(),
                            goal.baseline.c_str(), goal.target);
            }
            return 0;
        }
    }
    const int fixed = qEnvironmentVariableIntValue("TALVEN_BENCH_ITERATIONS");
    if (fixed > 0) {
        for (benchmark::internal::Benchmark* b : registered()) {
            b->Iterations(fixed);
        }
    }
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter(goals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
