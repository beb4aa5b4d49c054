// One program for the native Lua module benchmarks; each module registers its
// own cases in its source file, beside the cjson baseline, and each is
// printed as a ratio to that baseline (a module left out of the build shows
// as not measured).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "RatioReporter.h"

int main(int argc, char** argv) {
    using benchsupport::Figure;
    std::vector<benchsupport::Ratio> ratios;
    const auto against = [&](const std::string& run, const char* baseline) {
        ratios.push_back({run + " / cjson",
                          {run + "/iterations:3", Figure::Kind::CpuTime},
                          {std::string(baseline) + "/iterations:3", Figure::Kind::CpuTime}});
    };
    for (const char* module : {"BM_pb", "BM_pbc", "BM_sproto"}) {
        against(std::string(module) + "_encode", "BM_cjson_encode");
        against(std::string(module) + "_decode", "BM_cjson_decode");
    }
    against("BM_sproto_encode_pack", "BM_cjson_encode");
    against("BM_sproto_unpack_decode", "BM_cjson_decode");
    return benchsupport::runWithRatios(argc, argv, std::move(ratios));
}
