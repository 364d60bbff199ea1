#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own build folder (default build-asan), against its own private server.
# Any finding makes the test that met it fail.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export VEXARO_BUILD_DIR=${VEXARO_ASAN_DIR:-$repo/build-asan}
export VEXARO_CMAKE_ARGS="-DVEXARO_SANITIZE=ON -DVEXARO_BUILD_BENCH=OFF"
# Leaks are not looked for: the Firebird client and Qt keep memory until the
# process ends by design, and their libraries are not instrumented, so the
# reports would be theirs, not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec bash "$repo/scripts/test.sh" "$@"
