#!/bin/sh
# Static analysis: cppcheck and clang-tidy over the program's own sources.
# Exits non-zero on any finding.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake --preset default >/dev/null
sources=$(git ls-files 'survey/*.cpp' 'platform/*.cpp' 'window/*.cpp' 'app/*.cpp' | grep -v 'WindowsOs.cpp')

echo "analyse: cppcheck"
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ --library=qt \
    --enable=warning,performance,portability --suppress=missingIncludeSystem \
    -I. -Isurvey -Iplatform -Iplatform/toolkit -Iwindow -DTORVEL_HAVE_X11 $sources

echo "analyse: clang-tidy"
jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2086
if ! printf '%s\n' $sources | xargs -P "$jobs" -n 1 sh -c 'clang-tidy --quiet -p build "$0" 2>/dev/null'; then
    echo "analyse: clang-tidy found problems (see above)" >&2
    exit 1
fi
echo "analyse: clean"
