#!/bin/sh
# Runs a program (the arguments) on the current display; without one, on a
# virtual display of its own: Xvfb on a display number it finds free, the us
# and ru keyboard layouts, openbox as the window manager. What this script
# started is stopped when the program ends, and the program's exit code is
# the script's. TERM and HUP are passed on to the program, which closes its
# window the ordinary way; INT reaches it from the terminal by itself.
set -u
if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

for tool in Xvfb openbox setxkbmap xprop setsid; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run: no display is set and $tool is missing; tools/install-deps.sh installs it" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/torvel-display-XXXXXX") || exit 1
server=""
manager=""
program=""

stop_started() {
    for pid in $manager $server; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
pass_on() {
    if [ -n "$program" ]; then
        kill "-$1" "$program" 2>/dev/null
    else
        exit 1
    fi
}
trap stop_started EXIT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP
trap ':' INT

# Polls every 0.1 s, at most TRIES times, until the command succeeds while
# the process runs; otherwise says that WHAT did not start, with its log.
wait_for_start() { # WHAT PID LOG TRIES COMMAND...
    what=$1 pid=$2 log=$3 tries=$4
    shift 4
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -lt 0 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "run: $what did not start:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
}
display_number_written() {
    [ -s "$work/display" ] && read -r number <"$work/display" && [ -n "$number" ]
}
window_manager_running() {
    xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# -displayfd: the server takes the first free display number and writes it
# once it accepts clients. -noreset: without it the server drops its keymap
# (and every property) whenever its last client leaves.
# The server and the window manager run in sessions of their own, so that
# the terminal's Ctrl+C (INT to the whole foreground group) reaches only the
# program, which then closes on a display that is still there.
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
number=""
wait_for_start "the virtual display" "$server" "$work/xvfb.log" 150 display_number_written || exit 1
display=":$number"

DISPLAY=$display setsid openbox >"$work/openbox.log" 2>&1 &
manager=$!
wait_for_start "the window manager" "$manager" "$work/openbox.log" 100 window_manager_running || exit 1
setxkbmap -display "$display" -layout us,ru

echo "run: no display is set; the program runs on a virtual one, $display (1024x768, openbox, keyboard us,ru)."
echo "run: to look at it: import -display $display -window root screen.png (Debian package imagemagick), or xwd -display $display -root -out screen.xwd (x11-apps)."
echo "run: the virtual display is stopped when the program ends."

DISPLAY=$display "$@" &
program=$!
while :; do
    wait "$program"
    status=$?
    # A signal taken while waiting ends the wait early: wait again while the
    # program is there (a zombie included).
    kill -0 "$program" 2>/dev/null || break
done
program=""
exit "$status"
