#include "RatioReporter.h"

#include <cstdio>

namespace benchsupport {
namespace {

constexpr const char* kReal = "real seconds";
constexpr const char* kCpu = "cpu seconds";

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
    const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
    std::map<std::string, double> out{{kReal, run.GetAdjustedRealTime() / perSecond},
                                      {kCpu, run.GetAdjustedCPUTime() / perSecond}};
    for (const auto& [name, counter] : run.counters)
        out["counter " + name] = counter.value;
    return out;
}

// "BM_X/1 cpu 7.3 ms" or "BM_X/64 total_cpu_ns_per_msg 812".
std::string show(const Figure& figure, double value) {
    char text[64];
    switch (figure.kind) {
        case Figure::Kind::RealTime:
            std::snprintf(text, sizeof text, " wall %.4g ms", value * 1e3);
            break;
        case Figure::Kind::CpuTime:
            std::snprintf(text, sizeof text, " cpu %.4g ms", value * 1e3);
            break;
        case Figure::Kind::Counter:
            std::snprintf(text, sizeof text, " %.4g", value);
            return figure.run + " " + figure.counter + text;
    }
    return figure.run + text;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        Seen& seen = seen_[run.run_name.str()];
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "mean") seen.mean = figuresOf(run);
            continue;
        }
        for (const auto& [key, v] : figuresOf(run))
            seen.sum[key] += v;
        ++seen.plainRuns;
    }
}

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
    out = s->second / seen.plainRuns;
    return true;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    for (const Ratio& ratio : ratios_) {
        double a = 0, b = 0;
        if (!value(ratio.numerator, a) || !value(ratio.denominator, b) || b == 0) {
            std::printf("ratio %s: not measured in this run\n", ratio.label.c_str());
            continue;
        }
        std::printf("ratio %s: %.3f  (%s, %s)\n", ratio.label.c_str(), a / b,
                    show(ratio.numerator, a).c_str(), show(ratio.denominator, b).c_str());
    }
    std::fflush(stdout);
}

int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
