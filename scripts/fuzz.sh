#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each one for a
# bounded time from its seeds in fuzz/corpus/<target>. A crash stops the run
# and leaves the input that caused it in the build folder; once the fault is
# fixed, that input joins the target's seeds.
#   VEXARO_FUZZ_DIR   build folder (default build-fuzz)
#   VEXARO_FUZZ_TIME  seconds per target (default 25)
#   VEXARO_FUZZ_SEED  libFuzzer's random seed (default 1: CI repeats the
#                     inputs already tried here; 0 picks a new one each run)
#   scripts/fuzz.sh [target...]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${VEXARO_FUZZ_DIR:-$repo/build-fuzz}")
seconds=${VEXARO_FUZZ_TIME:-25}
seed=${VEXARO_FUZZ_SEED:-1}
cxx=${VEXARO_FUZZ_CXX:-clang++-14}

"$repo/scripts/setup-deps.sh"
cmake -S "$repo/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_formats fuzz_filter fuzz_hostfolio fuzz_profiles fuzz_template)
# New inputs found during the run go to a scratch folder; the kept seeds stay as they are.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# With the fixed seed the inputs come in the same order every run; CI stops
# at the number of runs already passed here (50 s each on a busy machine),
# so it never fails on an input nobody has seen. Raise them after a longer
# run here; VEXARO_FUZZ_SEED=0 explores beyond.
max_runs() {
    case $1 in
        fuzz_formats) echo 200000 ;;
        fuzz_filter) echo 300000 ;;
        fuzz_hostfolio) echo 5000000 ;;
        fuzz_profiles) echo 10000 ;;
        fuzz_template) echo 150000 ;;
        *) echo -1 ;;
    esac
}
runs_arg() { [ "$seed" = 1 ] && echo "-runs=$(max_runs "$1")" || echo "-runs=-1"; }
for t in "${targets[@]}"; do
    work=$build/run/$t
    rm -rf "$work"; mkdir -p "$work/new"
    echo "== $t (${seconds}s)"
    if ! (cd "$work" && "$build/$t" -max_total_time="$seconds" -seed="$seed" "$(runs_arg "$t")" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
              -print_final_stats=0 "$work/new" "$repo/fuzz/corpus/$t" >"$work/log" 2>&1); then
        tail -n 60 "$work/log"
        echo "$t: fallo; la entrada que lo causa quedó en $work" >&2
        exit 1
    fi
    grep -E '^Done [0-9]+ runs' "$work/log" || tail -n 2 "$work/log"
done
