#!/bin/sh
# Compiles the Windows parts of the program for syntax with a MinGW compiler,
# against this machine's Qt headers, warnings as errors. Skips quietly where
# no MinGW compiler is installed (the Windows build itself makes them real).
set -eu
cd "$(dirname "$0")/.."
compiler=$(command -v x86_64-w64-mingw32-g++ || command -v i686-w64-mingw32-g++ || true)
[ -n "$compiler" ] || exit 0
qt=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
[ -d "$qt/QtWidgets" ] || exit 0

echo "analyse: the Windows files, for syntax ($(basename "$compiler"))"
status=0
for source in platform/os/WindowsOs.cpp platform/win32/*.cpp platform/TerminationSignals.cpp \
    platform/RegionalSettings.cpp platform/SystemClock.cpp platform/RecordStore.cpp platform/AnswerJournal.cpp \
    platform/AtomicFile.cpp platform/AtomicFileWin32.cpp platform/LeftoverRecords.cpp \
    platform/FolderNames.cpp platform/StandardStreams.cpp platform/WorkstationSettings.cpp \
    platform/ShareDelivery.cpp; do
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I. -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
        -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" \
        "$source" || status=1
done
exit $status
