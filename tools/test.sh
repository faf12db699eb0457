#!/bin/sh
# Installs what is missing, builds, and runs every test. Exits non-zero when
# any test fails. With --sanitize, builds and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer instead.
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh
preset=default
[ "${1:-}" = "--sanitize" ] && preset=sanitize
./tools/install-deps.sh
./tools/build.sh "$preset"
jobs=$(jobs_at_most 4)
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --preset "$preset" -j "$jobs" --output-on-failure
