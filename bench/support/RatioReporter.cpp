/*
 * Prints the usual console report and afterwards a line for each requested ratio. While benchmarks
 * run, ReportRuns files their figures under the run's name, with times converted to seconds.
 * Finalize then looks up each numerator and denominator through value() and prints the quotient.
 * keyOf and figuresOf must build identical keys, since a figure is found only by exact match.
 */
#include "RatioReporter.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <utility>

namespace benchsupport {
namespace {

constexpr const char* kReal = "real seconds";
constexpr const char* kCpu = "cpu seconds";

// The "counter " prefix keeps a user counter apart from the two built-in times, even if it has the
// same name.
std::string keyOf(const Figure& figure) {
    switch (figure.kind) {
        case Figure::Kind::RealTime:
            return kReal;
        case Figure::Kind::CpuTime:
            return kCpu;
        case Figure::Kind::Counter:
            break;
    }
    return "counter " + figure.counter;
}

// Every figure of one run, times in seconds whatever unit the run prints in.
std::map<std::string, double> figuresOf(const benchmark::BenchmarkReporter::Run& run) {
    // The multiplier is units per second, so 7.3 reported in ms becomes 7.3 / 1000 = 0.0073.
    const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
    std::map<std::string, double> out{{kReal, run.GetAdjustedRealTime() / perSecond},
                                      {kCpu, run.GetAdjustedCPUTime() / perSecond}};
    for (const auto& [name, counter] : run.counters)
        out["counter " + name] = counter.value;
    return out;
}

// Seconds in the largest unit that keeps the figure at 1 or more.
std::string seconds(double value) {
    // Ordered from largest to smallest, as the first unit that fits wins: 0.0073 is below 1 but
    // not below 1e-3, so it prints as 7.3 ms. Anything under 1e-6 falls through to ns.
    const std::pair<double, const char*> units[] = {{1.0, "s"}, {1e-3, "ms"}, {1e-6, "us"}};
    char text[32];
    for (const auto& [size, name] : units) {
        if (value >= size) {
            std::snprintf(text, sizeof text, "%.4g %s", value / size, name);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%.4g ns", value * 1e9);
    return text;
}

// "BM_X/1 cpu 7.3 ms" or "BM_X/64 total_cpu_ns_per_msg 812".
std::string show(const Figure& figure, double value) {
    switch (figure.kind) {
        case Figure::Kind::RealTime:
            return figure.run + " wall " + seconds(value);
        case Figure::Kind::CpuTime:
            return figure.run + " cpu " + seconds(value);
        case Figure::Kind::Counter:
            break;
    }
    char text[32];
    std::snprintf(text, sizeof text, " %.4g", value);
    return figure.run + " " + figure.counter + text;
}

}  // namespace

RatioReporter::RatioReporter(std::vector<Ratio> ratios)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
      ratios_(std::move(ratios)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Skipped before an entry is made, so a benchmark with nothing but failed runs counts as
        // not measured.
        if (run.error_occurred) continue;
        // The name carries no aggregate suffix, so repetitions and their aggregates share one
        // entry.
        Seen& seen = seen_[run.run_name.str()];
        if (run.run_type == Run::RT_Aggregate) {
            // Other aggregates, such as the median or standard deviation, are dropped here and
            // never reach the sums.
            if (run.aggregate_name == "mean") seen.mean = figuresOf(run);
            continue;
        }
        for (const auto& [key, v] : figuresOf(run))
            seen.sum[key] += v;
        ++seen.plainRuns;
    }
}

// Returns false and leaves out untouched when the run was filtered out, failed or has no such
// figure.
bool RatioReporter::value(const Figure& figure, double& out) const {
    auto found = seen_.find(figure.run);
    if (found == seen_.end()) return false;
    const Seen& seen = found->second;
    const std::string key = keyOf(figure);
    if (auto m = seen.mean.find(key); m != seen.mean.end()) {
        out = m->second;
        return true;
    }
    auto s = seen.sum.find(key);
    if (s == seen.sum.end() || seen.plainRuns == 0) return false;
    // Repetitions of 6, 7 and 8 ms give 0.021 / 3 = 0.007 s.
    out = s->second / seen.plainRuns;
    return true;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    for (const Ratio& ratio : ratios_) {
        double a = 0, b = 0;
        out << "ratio " << ratio.label << ": ";
        // A zero denominator is treated like a missing figure, so the division below is always
        // defined.
        if (!value(ratio.numerator, a) || !value(ratio.denominator, b) || b == 0) {
            out << "not measured in this run\n";
            continue;
        }
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.3f", a / b);
        out << figure << "  (" << show(ratio.numerator, a) << ", " << show(ratio.denominator, b)
            << ")";
        // A figure past its goal says so; figures are noisy, so it does not fail the run.
        if (ratio.atMost > 0) {
            char goal[64];
            std::snprintf(goal, sizeof goal, "  goal at most %.3g: %s", ratio.atMost,
                          a / b <= ratio.atMost ? "met" : "MISSED, past the goal");
            out << goal;
        }
        out << "\n";
    }
    out.flush();
}

int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    // Initialize takes the library's own flags out of argv, so what the next check finds is
    // unknown to it and ends the run with code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

int runCheckedWithRatios(int argc, char** argv, bool (*check)(), const char* refusal,
                         std::vector<Ratio> ratios) {
    // A null check counts as passed.
    if (check && !check()) {
        std::fprintf(stderr, "%s\n", refusal);
        return 1;
    }
    return runWithRatios(argc, argv, std::move(ratios));
}

}  // namespace benchsupport
