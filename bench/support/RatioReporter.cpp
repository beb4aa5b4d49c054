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

const char* describe(Figure::Kind kind) {
    switch (kind) {
        case Figure::Kind::RealTime:
            return "wall";
        case Figure::Kind::CpuTime:
            return "cpu";
        case Figure::Kind::Counter:
            break;
    }
    return "";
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
    std::FILE* out = stdout;
    std::fflush(out);
    for (const Ratio& ratio : ratios_) {
        double a = 0, b = 0;
        if (!value(ratio.numerator, a) || !value(ratio.denominator, b) || b == 0) {
            std::fprintf(out, "ratio %s: not measured in this run\n", ratio.label.c_str());
            continue;
        }
        const bool times = ratio.numerator.kind != Figure::Kind::Counter;
        std::fprintf(out, "ratio %s: %.3f  (%s %s %.4g%s, %s %s %.4g%s)\n", ratio.label.c_str(),
                     a / b, ratio.numerator.run.c_str(),
                     times ? describe(ratio.numerator.kind) : ratio.numerator.counter.c_str(),
                     times ? a * 1e3 : a, times ? " ms" : "", ratio.denominator.run.c_str(),
                     ratio.denominator.kind != Figure::Kind::Counter
                         ? describe(ratio.denominator.kind)
                         : ratio.denominator.counter.c_str(),
                     ratio.denominator.kind != Figure::Kind::Counter ? b * 1e3 : b,
                     ratio.denominator.kind != Figure::Kind::Counter ? " ms" : "");
    }
    std::fflush(out);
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
