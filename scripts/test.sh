#!/usr/bin/env bash
# Sets up this machine (packages, build, a private Firebird server with the
# stand-in host databases) and runs the whole test suite. Safe to run twice.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Absolute: the tests and the server run from other folders.
build=$(realpath -m "${VEXARO_BUILD_DIR:-$repo/build}")
# Extra options for a build folder configured here, e.g. -DVEXARO_SANITIZE=ON.
read -r -a cmake_args <<<"${VEXARO_CMAKE_ARGS:-}"
root=$build/fbroot-test

"$repo/scripts/setup-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

port=$("$repo/scripts/fbserver.sh" start "$root")
trap '"$repo/scripts/fbserver.sh" stop "$root"' EXIT
"$repo/scripts/make-databases.sh" "$root" >/dev/null

export VEXARO_FB_HOST=127.0.0.1 VEXARO_FB_PORT=$port VEXARO_FB_ROOT=$root
export VEXARO_FB_PASSWORD=${VEXARO_FB_PASSWORD:-masterkey}
export QT_QPA_PLATFORM=offscreen
rm -rf "$root/work"
ctest --test-dir "$build" --output-on-failure -j2 "$@"
