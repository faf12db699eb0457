#!/bin/sh
# Installs what is missing, builds, and starts the program on the current
# display; without one, on a virtual display of its own.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh default
program=build/app/torvel12
if [ -z "${DISPLAY:-}" ]; then
    display=:47
    echo "run: no display is set; starting a virtual one ($display, 1024x768) with a window manager."
    echo "run: to see it, attach a VNC server or a screenshot tool to display $display."
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    sleep 1
    DISPLAY=$display setxkbmap -layout us,ru 2>/dev/null || true
    DISPLAY=$display openbox >/dev/null 2>&1 &
    sleep 0.5
    export DISPLAY=$display
fi
exec "$program"
