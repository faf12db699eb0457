#!/bin/sh
# The Debian package on a real system: installs it with apt-get, starts each
# installed program once under a private Xvfb from its desktop entry's command
# line, runs the installed questionnaire with a dock (killed, its guard from
# /usr/libexec shows the dock again) when the system tests' driver is given,
# then removes the package and checks that nothing of it is left.
#   deb-test.sh PACKAGE.deb [SYSTEM_TESTS]
# Installing needs root: as another user it says so and skips (exit 0).
set -eu
deb=$(realpath "$1")
driver=${2:-}
name=torvel12

if [ "$(id -u)" != 0 ]; then
    echo "deb-test: SKIPPED: installing the package needs root (run: sudo $0 $1 $driver)"
    exit 0
fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "deb-test: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done

failures=0
fail() {
    echo "deb-test: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
    echo "deb-test: note: $name $(dpkg-query -W -f='${Version}' "$name") is installed; it is replaced and then removed"
fi
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { apt-get update -qq && apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; } || {
    cat "$work/apt.log" >&2
    echo "deb-test: apt-get could not install $deb" >&2
    exit 1
}
version=$(dpkg-deb -f "$deb" Version)
# What the programs load at run time, which the package tools cannot see: the
# platform plugins, the faces and Qt's Russian translations.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core qt6-translations-l10n; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$needed\( \|$\)" || fail "the package does not depend on $needed"
done
[ "$(dpkg-query -W -f='${Version}' "$name")" = "$version" ] || fail "$name $version is not the installed version"
dpkg -L "$name" >"$work/files"
# The workstation's settings are a conffile, every setting commented out.
dpkg-query -W -f='${Conffiles}' "$name" | grep -q ' /etc/xdg/TORVEL.12Viri/torvel12.conf ' \
    || fail "/etc/xdg/TORVEL.12Viri/torvel12.conf is not a conffile of $name"

# A private X server on a display it picks itself.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
server=$!
read -r number <"$work/displayfd" || true
[ -n "${number:-}" ] || { cat "$work/xvfb.log" >&2; echo "deb-test: Xvfb did not start" >&2; exit 1; }
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

# Starts a desktop entry's command line (field codes dropped), waits for a
# window of the process, asks it to stop with SIGTERM, and checks its exit
# status against the ones allowed.
run_entry() {
    entry=$1 allowed=$2
    command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[fFuUdDnNickvm]//g')
    log=$work/$(basename "$entry").log
    # shellcheck disable=SC2086 # the command line is split as a desktop splits it
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY=":$number" \
        LANG=C.UTF-8 QT_QPA_PLATFORM=xcb $command >"$log" 2>&1 &
    pid=$!
    tries=0
    until DISPLAY=":$number" xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
            fail "$(basename "$entry"): '$command' showed no window: $(cat "$log")"
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null || true
            return
        fi
        sleep 0.1
    done
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    case " $allowed " in
    *" $status "*) echo "deb-test: $(basename "$entry"): '$command' showed its window, exit $status" ;;
    *) fail "$(basename "$entry"): '$command' ended with $status after SIGTERM: $(cat "$log")" ;;
    esac
}

entries=$(grep '^/usr/share/applications/.*\.desktop$' "$work/files" || true)
[ -n "$entries" ] || fail "the package has no desktop entry"
for entry in $entries; do
    case $entry in
    */org.example.torvel12.desktop) run_entry "$entry" "0" ;;
    # The examiner's tool may leave SIGTERM to the default action.
    *) run_entry "$entry" "0 143" ;;
    esac
done
if [ -x /usr/bin/torvel12-report ]; then
    out=$(env -i PATH=/usr/bin:/bin /usr/bin/torvel12-report --version 2>&1) || fail "torvel12-report --version failed: $out"
    case $out in *"$version"*) ;; *) fail "torvel12-report --version says '$out', not $version" ;; esac
    # The tool draws nothing itself: Qt Core alone; its drawing program, in the
    # package's libexec folder, writes the PDF report in its place.
    ldd /usr/bin/torvel12-report | grep -q 'libQt6Gui' && fail "torvel12-report loads Qt Gui"
    [ -x /usr/libexec/torvel12/torvel12-report-draw ] || fail "the package has no /usr/libexec/torvel12/torvel12-report-draw"
    root=$(cd "$(dirname "$0")/../.." && pwd)
    cp "$root/tests/package/2026-12-22_093015_K-17.txt" "$work/"
    out=$(env -i PATH=/usr/bin:/bin /usr/bin/torvel12-report --pdf "$work/report.pdf" \
        "$work/2026-12-22_093015_K-17.txt" 2>&1) || fail "torvel12-report --pdf failed: $out"
    [ "$(head -c 4 "$work/report.pdf" 2>/dev/null)" = "%PDF" ] || fail "torvel12-report --pdf wrote no PDF"
fi

if [ -n "$driver" ]; then
    if TORVEL_PROGRAM_UNDER_TEST=/usr/bin/torvel12 "$driver" \
        --gtest_filter=RealProgram.SigkillDuringTheSurveyLeavesTheDockToTheGuard >"$work/guard.log" 2>&1; then
        echo "deb-test: the installed program's guard showed the dock again after a kill"
    else
        cat "$work/guard.log" >&2
        fail "the installed program's guard test failed"
    fi
fi

apt-get remove --purge -y -qq "$name" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get could not remove $name"; }
dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'installed' && fail "$name is still installed"
left=0
while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        fail "left behind: $path"
        left=1
    fi
done <"$work/files"
for folder in /usr/libexec/torvel12 /usr/share/doc/torvel12 /etc/xdg/TORVEL.12Viri; do
    [ -e "$folder" ] && fail "left behind: $folder"
done
[ "$left" = 0 ] && echo "deb-test: removed; none of its $(wc -l <"$work/files") paths is left"

[ "$failures" = 0 ] || exit 1
echo "deb-test: $name $version installed, started and removed"
