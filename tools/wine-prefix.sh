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
# The offscreen platform takes its fonts from one folder: the faces the Linux
# tests draw in (fonts-liberation2 for the Windows names, fonts-dejavu-core for
# the generic ones), copied into the prefix, so that both builds lay the
# windows out alike.
fonts="$WINEPREFIX/drive_c/fonts-linux"
rm -rf "$fonts"
mkdir -p "$fonts"
# shellcheck disable=SC2046
cp /usr/share/fonts/truetype/liberation2/*.ttf $(dpkg -L fonts-dejavu-core | grep '\.ttf$') "$fonts/"
# Qt's messages and Qt Test's log go to the standard streams, which ctest
# shows, instead of the debugger's channel (Wine gives the tests no console
# window, which is how Qt decides).
for pair in QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1 \
    'QT_QPA_FONTDIR=C:\fonts-linux' QT_FORCE_STDERR_LOGGING=1; do
    reg 'HKCU\Environment' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}"
done
# No debugger for a crashing program: it just ends, as the crash tests expect.
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d ''
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1
