// One program for the native Lua module benchmarks; each module registers its
// own cases in its source file, beside the cjson baseline.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
