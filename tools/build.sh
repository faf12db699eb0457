#!/bin/sh
# Configures and builds one preset ("default" unless given).
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh
preset=${1:-default}
jobs=$(jobs_at_most 4)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" 2>&1 | grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built|Automatic)' || true
cmake --build --preset "$preset" -j "$jobs" >/dev/null 2>&1 || {
    echo "build: the build of preset '$preset' failed (see the messages above)" >&2
    exit 1
}
