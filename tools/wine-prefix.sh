#!/bin/sh
# Settings of the Windows build's Wine prefix (run by tools/wine-run.sh once,
# when it makes the prefix): no crash dialog (a crashing test would wait on
# it), and the environment of the tests in HKCU\Environment, where Windows
# programs started by Wine read it.
set -eu
reg() { wine reg add "$@" /f </dev/null >/dev/null 2>&1; }

reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
# The tests' pinned Qt settings: offscreen unless a test asks for another
# platform, 96 DPI, no scaling.
for pair in QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1; do
    reg 'HKCU\Environment' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}"
done
