#!/bin/sh
# Installs what is missing, builds, and starts the program on the current
# display; without one, on a virtual display of its own (tools/on-display.sh).
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh default
exec ./tools/on-display.sh build/app/torvel12
