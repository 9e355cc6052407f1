#!/usr/bin/env bash
# Builds the readers' fuzz targets (preset "fuzz": clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given time over its corpus, at the lowest
# CPU priority. The corpus grows in build/fuzz/corpus/<target>; seeds are made fresh by the
# test writers and the shared fixtures. A crash, hang or sanitizer report fails the run and
# leaves the input as build/fuzz/findings/<target>/crash-* (or timeout-*, oom-*). The time
# limit of one input is generous: it is wall-clock time, and at the lowest priority a busy
# machine can stall a run for seconds.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
#        (targets: paradox dbase ascii ini scanner; default all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(paradox dbase ascii ini scanner)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
lock=/tmp/dorvask-build.lock
flock "$lock" cmake --preset fuzz "${launcher[@]}" >/dev/null
flock "$lock" cmake --build --preset fuzz

build="$PWD/build/fuzz"
# Seeds of this run only, so that runs of different targets can go side by side.
seeds="$(mktemp -d "$build/seeds.XXXXXX")"
trap 'rm -rf "$seeds"' EXIT
"$build/fuzz/dorvask-fuzz-seeds" "$seeds"

# The targets write each input's files to a folder of their own; memory is faster than disk.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

TIMEFORMAT="fuzz:   CPU %U s user, %S s system"
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    log="$build/findings/$target.log"
    echo "fuzz: $target for ${seconds}s"
    dirs=("$corpus" "$seeds/$target")
    # Inputs of earlier findings are replayed with the rest of the corpus.
    [[ -d "fuzz/regressions/$target" ]] && dirs+=("fuzz/regressions/$target")
    if time nice -n 19 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        "${dirs[@]}" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" | tr '\n' ' ' | sed 's/^/fuzz:   /'
        echo
    else
        echo "fuzz: $target FAILED (log: $log)"
        grep -E 'ERROR|runtime error|Test unit written' "$log" | head -5 || true
        status=1
    fi
done
exit "$status"
