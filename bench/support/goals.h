#pragma once

#include "support/no_questions.h"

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

// A target on a figure a benchmark reports as a counter (memory, a ratio of memory): at most
// `target`, printed with `unit` after the figure.
struct CounterGoal {
    std::string name;
    std::string benchmark;
    std::string counter;
    double target;
    std::string unit;
};

inline std::string goalLine(const Goal& goal, double ratio) {
    char line[256];
    std::snprintf(line, sizeof line, "goal %s: %.2fx (target %.2fx) %s\n", goal.name.c_str(), ratio,
                  goal.target, ratio <= goal.target ? "met" : "missed");
    return line;
}

// Console reporter that also prints, after the run, the ratio of each measured benchmark to its
// baseline by wall time (the median of repeated runs), ending with one line per goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(std::vector<Goal> goals, std::vector<CounterGoal> counterGoals = {})
        : goals_(std::move(goals)), counterGoals_(std::move(counterGoals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                const std::string name = withoutFixedIterations(run.benchmark_name());
                times_[name] = run.GetAdjustedRealTime();
                for (const auto& [counter, value] : run.counters) {
                    counters_[name + "|" + counter] = value.value;
                }
            } else if (run.aggregate_name == "median") {
                times_[withoutFixedIterations(run.run_name.str())] = run.GetAdjustedRealTime();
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
        for (const CounterGoal& goal : counterGoals_) {
            const auto found = counters_.find(goal.benchmark + "|" + goal.counter);
            if (found == counters_.end()) {
                out << "goal " << goal.name << ": not measured in this run\n";
                continue;
            }
            char line[256];
            std::snprintf(line, sizeof line, "goal %s: %.2f%s (target %.2f%s) %s\n",
                          goal.name.c_str(), found->second, goal.unit.c_str(), goal.target,
                          goal.unit.c_str(), found->second <= goal.target ? "met" : "missed");
            out << line;
        }
        out.flush();
    }

private:
    // A benchmark with a fixed iteration or repetition count is named with it
    // ("NAME/iterations:20/repeats:5").
    static std::string withoutFixedIterations(const std::string& name) {
        std::string plain = name;
        for (const char* fixed : {"/repeats:", "/iterations:"}) {
            const size_t at = plain.rfind(fixed);
            if (at != std::string::npos) {
                plain = plain.substr(0, at);
            }
        }
        return plain;
    }

    std::vector<Goal> goals_;
    std::vector<CounterGoal> counterGoals_;
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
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

// Runs the program's benchmarks and ends with its goals; a message box stops the program.
// `--talven_goals` prints the goals, one a line as NAME MEASURED BASELINE TARGET, for
// bench/count_instructions.sh. TALVEN_BENCH_ITERATIONS fixes the iteration count, for counting
// instructions under callgrind, where wall-clock calibration would take minutes. Goals on counters
// are figures of one run, not instructions: they are not listed for the script.
inline int runBenchmarks(int argc, char** argv, const std::vector<Goal>& goals,
                         const std::vector<CounterGoal>& counterGoals = {}) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--talven_goals") == 0) {
            for (const Goal& goal : goals) {
                std::printf("%s %s %s %.2f\n", goal.name.c_str(), goal.measured.c_str(),
                            goal.baseline.c_str(), goal.target);
            }
            return 0;
        }
    }
    failOnMessageBoxes();
    const int fixed = qEnvironmentVariableIntValue("TALVEN_BENCH_ITERATIONS");
    if (fixed > 0) {
        for (benchmark::internal::Benchmark* b : registered()) {
            b->Iterations(fixed);
        }
    }
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter(goals, counterGoals);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
