#!/usr/bin/env bash
# Builds the fuzz targets in their own build folder and runs each for the
# given number of seconds: libFuzzer when clang is installed, otherwise the
# sanitized replay driver, which mutates the corpus at random. New inputs go
# to BUILD/fuzz-corpus/<target>, failing ones to BUILD/fuzz-artifacts.
# Usage: scripts/fuzz.sh BUILD SECONDS JOBS [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-4}
shift $(( $# < 3 ? $# : 3 ))
mkdir -p "$build" && build=$(cd "$build" && pwd)

if [ ! -f "$build/build.ninja" ]; then
    compilers=()
    if command -v clang++ > /dev/null; then compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); fi
    launcher=()
    if command -v ccache > /dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCITY_FUZZ=ON \
        "${compilers[@]}" "${launcher[@]}" || exit 1
fi
cmake --build "$build" -j "$jobs" --target fuzzers || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=0}
failed=0
summary=()
for name in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$name"
    mkdir -p "$corpus"
    log="$build/fuzz-logs/$name.log"
    echo "== $name for ${seconds}s"
    (cd "$build/fuzz-artifacts" && "$build/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -print_final_stats=1 -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
        -artifact_prefix="$name-" "$corpus" "$root/tests/fuzz/corpus/$name") > "$log" 2>&1
    status=$?
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    rate=$(grep -o 'stat::average_exec_per_sec: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    # A run that stopped on a finding prints no final stats: take its last status line.
    [ -n "$rate" ] || rate=$(grep -o 'exec/s: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tr -d '#' | tail -1)
    verdict=ok
    if [ $status -ne 0 ]; then verdict="FAILED (exit $status, see $log)"; failed=1; fi
    summary+=("$(printf '%-18s %8ss %12s runs %8s exec/s  %s' "$name" "$seconds" "${runs:-?}" "${rate:-?}" "$verdict")")
done
printf '%s\n' "${summary[@]}"
exit $failed
