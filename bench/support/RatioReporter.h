#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// One figure of a benchmark run, named as the console shows it without an
// aggregate suffix (e.g. "BM_EngineFrame/1/real_time").
struct Figure {
    enum class Kind { RealTime, CpuTime, Counter };
    std::string run;
    Kind kind = Kind::RealTime;
    std::string counter;  // for Kind::Counter
};

// "label: numerator / denominator", with the goal it should meet when it has one.
struct Ratio {
    std::string label;
    Figure numerator;
    Figure denominator;
    double atMost = 0;  // the goal: at most this; 0 for none
};

// The console report, then each ratio worked out from what was reported: the
// mean aggregate of a run when there is one (so the ratios still show with
// --benchmark_report_aggregates_only), else the mean of its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so redirected output stays plain text.
    explicit RatioReporter(std::vector<Ratio> ratios);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Seen {
        std::map<std::string, double> mean;  // figure key -> value from the mean aggregate
        std::map<std::string, double> sum;   // figure key -> sum over plain runs
        int plainRuns = 0;
    };
    bool value(const Figure& figure, double& out) const;

    std::vector<Ratio> ratios_;
    std::map<std::string, Seen> seen_;
};

// Initialises the library, runs the benchmarks with the ratio reporter and
// returns the exit code (BENCHMARK_MAIN with ratios).
int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios);

// runWithRatios once `check` (when there is one) has passed, for benchmarks
// that compare their pictures before timing them; when it fails, nothing is
// timed, `refusal` goes to standard error and the exit code is 1.
int runCheckedWithRatios(int argc, char** argv, bool (*check)(), const char* refusal,
                         std::vector<Ratio> ratios);

}  // namespace benchsupport
