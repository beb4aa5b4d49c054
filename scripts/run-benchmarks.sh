#!/usr/bin/env bash
# Runs every benchmark program in BUILD_DIR/bench and prints their figures.
#   scripts/run-benchmarks.sh BUILD_DIR [benchmark options...]
# Figures are noisy, so a figure past its goal is printed as such but does
# not fail the run; only a benchmark that crashes (ends on a signal) does.
# Colour codes go to a terminal only.
set -uo pipefail

build=${1:?usage: run-benchmarks.sh BUILD_DIR [benchmark options...]}
shift
color=false
[ -t 1 ] && color=true

crashed=()
failed=()
ran=0
for program in "$build"/bench/*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_color="$color" "$@"
    status=$?
    ran=$((ran + 1))
    if [ "$status" -gt 128 ]; then
        crashed+=("$(basename "$program") (signal $((status - 128)))")
    elif [ "$status" -ne 0 ]; then
        failed+=("$(basename "$program") (exit status $status)")
    fi
done

echo "== $ran benchmark programs run"
[ ${#failed[@]} -eq 0 ] || echo "did not finish: ${failed[*]}"
if [ ${#crashed[@]} -ne 0 ]; then
    echo "crashed: ${crashed[*]}" >&2
    exit 1
fi
exit 0
