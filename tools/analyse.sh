#!/bin/sh
# Static analysis: the include and layer rules, the Windows files for syntax
# where a MinGW compiler is installed, and cppcheck and clang-tidy over the
# program's own sources.
# Exits non-zero on any finding.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake --preset default >/dev/null
sources=$(git ls-files 'survey/*.cpp' 'platform/*.cpp' 'window/*.cpp' 'report/*.cpp' 'app/*.cpp' 'data/*.cpp' | grep -v 'WindowsOs.cpp')

echo "analyse: includes and layers"
failed=0
# Prints the lines found with a reason, and fails the run.
reject() {
    [ -z "$2" ] && return 0
    printf '%s\n' "$2" >&2
    echo "analyse: $1" >&2
    failed=1
}
# Project headers are included by their path from the root, so that each
# include line names its layer; the generated .moc files are the exception.
reject "headers not included by their path from the root" \
    "$(git grep -nE '^#include "[^/"]*"' -- '*.cpp' '*.h' | grep -v '\.moc"$' || true)"
# The layers depend one way: survey <- platform <- window <- app, and the
# examiner's tool (report/) beside the window, above the platform.
reject "the engine includes a Qt header" \
    "$(git grep -nE '^#include <(Q|q[a-z]+\.h>)' -- 'survey/' || true)"
reject "the engine includes another layer" \
    "$(git grep -nE '^#include "(platform|window|report|app|tests|bench)/' -- 'survey/' || true)"
reject "the platform layer includes a layer above it" \
    "$(git grep -nE '^#include "(window|report|app|tests|bench)/' -- 'platform/' || true)"
reject "the window layer includes a layer above it" \
    "$(git grep -nE '^#include "(report|app|tests|bench)/' -- 'window/' || true)"
reject "the examiner's tool includes the questionnaire's window or a layer above it" \
    "$(git grep -nE '^#include "(window|app|tests|bench)/' -- 'report/' || true)"
[ "$failed" -eq 0 ] || exit 1

./tools/check-windows.sh

echo "analyse: cppcheck"
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ --library=qt \
    --enable=warning,performance,portability --suppress=missingIncludeSystem \
    -I. -DTORVEL_HAVE_X11 $sources

echo "analyse: clang-tidy"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
# shellcheck disable=SC2086
if ! printf '%s\n' $sources | xargs -P "$jobs" -n 1 sh -c 'clang-tidy --quiet -p build "$0" 2>/dev/null'; then
    echo "analyse: clang-tidy found problems (see above)" >&2
    exit 1
fi
echo "analyse: clean"
