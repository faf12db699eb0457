#!/bin/sh
# Static analysis: the include and layer rules, the Windows files for syntax
# where a MinGW compiler is installed, and cppcheck and clang-tidy over the
# program's own sources.
# Exits non-zero on any finding. With --windows, cppcheck and clang-tidy over
# the Windows build instead (tools/windows.sh runs it after its build).
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh

if [ "${1:-}" = "--windows" ]; then
    # The Windows build's sources, as the Windows build compiles them (its
    # compile commands; run after tools/windows.sh has built it): the same
    # checks, with the _WIN32 code paths in and the X11 ones out.
    [ -f build-windows/compile_commands.json ] || {
        echo "analyse: no Windows build yet; run tools/windows.sh build first" >&2
        exit 1
    }
    # Only what the Windows build compiles.
    sources=""
    for file in $(git ls-files 'survey/*.cpp' 'records/*.cpp' 'profile/*.cpp' 'platform/*.cpp' 'window/*.cpp' \
        'report/*.cpp' 'app/*.cpp'); do
        grep -q "\"file\": \"$(pwd)/$file\"" build-windows/compile_commands.json && sources="$sources $file"
    done
    echo "analyse: cppcheck (Windows)"
    # The toolkit's VK_* stand-ins keep the names <windows.h> gives its macros:
    # cppcheck reads the Windows sources without its windows library.
    # shellcheck disable=SC2086
    cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ --library=qt \
        --platform=win64 --enable=warning,performance,portability \
        --suppress=missingIncludeSystem -D_WIN32 -DWIN32 -D_WIN64 -I. $sources
    echo "analyse: clang-tidy (Windows)"
    # clang reads MinGW's C and C++ library headers, with its own compiler
    # headers in place of GCC's.
    extra=""
    for dir in $(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
        sed -n '/#include <...> search starts here:/,/End of search list./p' | sed -n 's/^ //p' |
        grep -vE '/include(-fixed)?$') /usr/x86_64-w64-mingw32/include; do
        extra="$extra --extra-arg=-isystem$dir"
    done
    jobs=$(jobs_at_most 4)
    # shellcheck disable=SC2086
    if ! printf '%s\n' $sources | EXTRA="$extra" xargs -P "$jobs" -n 1 sh -c \
        'clang-tidy --quiet -p build-windows $EXTRA "$0" 2>/dev/null'; then
        echo "analyse: clang-tidy found problems in the Windows build (see above)" >&2
        exit 1
    fi
    echo "analyse: clean (Windows)"
    exit 0
fi

./tools/install-deps.sh
cmake --preset default >/dev/null
sources=$(git ls-files 'survey/*.cpp' 'records/*.cpp' 'profile/*.cpp' 'platform/*.cpp' 'window/*.cpp' 'report/*.cpp' \
    'app/*.cpp' 'data/*.cpp' | grep -vE 'WindowsOs.cpp|AtomicFileWin32.cpp|platform/win32/')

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
# The layers depend one way: survey <- records <- profile <- platform <- window
# <- app, and the examiner's tool (report/) beside the window, above the
# platform.
reject "the engine includes a Qt header" \
    "$(git grep -nE '^#include <(Q|q[a-z]+\.h>)' -- 'survey/' || true)"
reject "the engine includes another layer" \
    "$(git grep -nE '^#include "(platform|window|report|app|tests|bench)/' -- 'survey/' || true)"
reject "the engine includes the record files' or the profile's layer" \
    "$(git grep -nE '^#include "(records|profile)/' -- 'survey/' || true)"
reject "the record files' layer includes a Qt header" \
    "$(git grep -nE '^#include <(Q|q[a-z]+\.h>)' -- 'records/' || true)"
reject "the record files' layer includes a layer above it" \
    "$(git grep -nE '^#include "(platform|window|report|app|profile|tests|bench)/' -- 'records/' || true)"
# profile/ (the examiner's engine) includes no Qt and no layer above it.
reject "the examiner's engine includes a Qt header" \
    "$(git grep -nE '^#include <(Q|q[a-z]+\.h>)' -- 'profile/' || true)"
reject "the examiner's engine includes a layer above it" \
    "$(git grep -nE '^#include "(platform|window|report|app|tests|bench)/' -- 'profile/' || true)"
reject "the platform layer includes a layer above it" \
    "$(git grep -nE '^#include "(window|report|app|tests|bench)/' -- 'platform/' || true)"
reject "the window layer includes a layer above it" \
    "$(git grep -nE '^#include "(report|app|tests|bench)/' -- 'window/' || true)"
reject "the examiner's tool includes the questionnaire's window or a layer above it" \
    "$(git grep -nE '^#include "(window|app|tests|bench)/' -- 'report/' || true)"
# The tool's core (torvel_report_core, Qt Core alone: what torvel12-report
# runs itself) includes no header of its drawing part; the drawing part may
# include the core's.
report_core="Arguments CommandLine Exports MemoryAtExit OutputFile Parallel ProfileTexts Pseudonyms RecordFolder"
core_files=$(for f in $report_core; do printf 'report/%s.h report/%s.cpp ' "$f" "$f"; done)
core_pattern=$(printf '%s|' $report_core)
# shellcheck disable=SC2086
reject "the examiner's tool's core includes its drawing part" \
    "$(git grep -nE '^#include "report/' -- $core_files app/report_main.cpp app/ReportStart.h app/ReportStart.cpp |
        grep -vE "#include \"report/(${core_pattern%|})\.h\"" || true)"
[ "$failed" -eq 0 ] || exit 1

./tools/check-windows.sh

echo "analyse: cppcheck"
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ --library=qt \
    --enable=warning,performance,portability --suppress=missingIncludeSystem \
    -I. -DTORVEL_HAVE_X11 $sources

echo "analyse: clang-tidy"
jobs=$(jobs_at_most 4)
# shellcheck disable=SC2086
if ! printf '%s\n' $sources | xargs -P "$jobs" -n 1 sh -c 'clang-tidy --quiet -p build "$0" 2>/dev/null'; then
    echo "analyse: clang-tidy found problems (see above)" >&2
    exit 1
fi
echo "analyse: clean"
