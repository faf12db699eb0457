#!/bin/sh
# Runs one Windows program of the Windows build under Wine, in the build's own
# Wine prefix and on its own virtual display (Xvfb with openbox), starting
# them when they are not running yet. CMake uses it as the emulator of the
# cross build, so ctest runs the tests through it.
#
#   tools/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   tools/wine-run.sh --start      only start the display and the prefix
#   tools/wine-run.sh --stop       stop them
#
# TORVEL_WINE_HOME=FOLDER uses a prefix and a display of that folder instead
# (the installer's test starts from a fresh one); TORVEL_WINE_PATH, even
# empty, replaces the search path of DLLs (an installed program brings its
# own).
#
# The prefix's own processes (wineserver, explorer, services) are started
# here first, detached from the caller's output: a test run whose output is
# read through a pipe would otherwise wait for them to close it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build-windows/deps
home=${TORVEL_WINE_HOME:-$deps}
session="$home/session"
export WINEPREFIX="$home/wine"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
# Windows finds the DLLs of Qt and of the compiler's runtime on PATH.
export WINEPATH="${TORVEL_WINE_PATH-$deps/qt/bin;$mingw_runtime;/usr/x86_64-w64-mingw32/lib}"

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

start_display() {
    if [ -f "$session/display" ] && alive "$(cat "$session/xvfb.pid" 2>/dev/null)"; then
        return 0
    fi
    mkdir -p "$session"
    for n in $(seq 140 199); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$session/xvfb.log" 2>&1 &
        echo $! >"$session/xvfb.pid"
        i=0
        while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        if alive "$(cat "$session/xvfb.pid")" && [ -e "/tmp/.X11-unix/X$n" ]; then
            echo ":$n" >"$session/display"
            # Without a window manager Wine waits for every window it hides.
            DISPLAY=":$n" setsid openbox </dev/null >"$session/openbox.log" 2>&1 &
            echo $! >"$session/openbox.pid"
            return 0
        fi
    done
    echo "wine-run: no virtual display could be started (is Xvfb installed?)" >&2
    exit 1
}

start_prefix() {
    export DISPLAY
    DISPLAY=$(cat "$session/display")
    if ! alive "$(cat "$session/wineserver.pid" 2>/dev/null)"; then
        setsid wineserver -p -f </dev/null >"$session/wineserver.log" 2>&1 &
        echo $! >"$session/wineserver.pid"
    fi
    if [ ! -f "$WINEPREFIX/.torvel-ready" ]; then
        setsid wine wineboot -i </dev/null >"$session/wineboot.log" 2>&1
    fi
    # The prefix's settings, again whenever they have changed.
    if [ ! -f "$WINEPREFIX/.torvel-ready" ] ||
        [ -n "$(find "$root/tools/wine-prefix.sh" -newer "$WINEPREFIX/.torvel-ready")" ]; then
        "$root/tools/wine-prefix.sh"
        touch "$WINEPREFIX/.torvel-ready"
    fi
    # The prefix's own programs, up before any test.
    setsid wine wineboot -r </dev/null >>"$session/wineboot.log" 2>&1 || true
}

with_lock() {
    mkdir -p "$session"
    exec 9>"$session/lock"
    flock 9
    "$@"
    flock -u 9
}

case "${1:-}" in
    --start)
        with_lock start_display
        with_lock start_prefix
        exit 0
        ;;
    --stop)
        wineserver -k 2>/dev/null || true
        for p in wineserver openbox xvfb; do
            pid=$(cat "$session/$p.pid" 2>/dev/null || true)
            alive "$pid" && kill "$pid" 2>/dev/null || true
            rm -f "$session/$p.pid"
        done
        rm -f "$session/display"
        exit 0
        ;;
    "")
        echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
        exit 2
        ;;
esac

if ! [ -f "$session/display" ] || ! alive "$(cat "$session/xvfb.pid" 2>/dev/null)" ||
    ! alive "$(cat "$session/wineserver.pid" 2>/dev/null)"; then
    with_lock start_display
    with_lock start_prefix
fi
DISPLAY=$(cat "$session/display")
export DISPLAY
exec wine "$@"
