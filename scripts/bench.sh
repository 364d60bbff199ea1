#!/usr/bin/env bash
# Builds and runs the benchmark program against a private Firebird server.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Absolute: the tests and the server run from other folders.
build=$(realpath -m "${VEXARO_BUILD_DIR:-$repo/build}")
root=$build/fbroot-bench
"$repo/scripts/setup-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexaro_bench
port=$("$repo/scripts/fbserver.sh" start "$root")
trap '"$repo/scripts/fbserver.sh" stop "$root"' EXIT
"$repo/scripts/make-databases.sh" "$root" --orders 0 >/dev/null
export VEXARO_FB_HOST=127.0.0.1 VEXARO_FB_PORT=$port VEXARO_FB_ROOT=$root
"$build/bench/vexaro_bench" "$@"
