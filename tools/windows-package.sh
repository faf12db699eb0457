#!/bin/sh
# What a Windows workstation installs, made from the Windows build
# (build-windows/, built by tools/windows.sh): in build-windows/package/
#
#   TORVEL.12Viri/                 the deployment folder: the programs, exactly
#                                  the DLLs they load, Qt's plugins and Russian
#                                  texts, README and LICENSE
#   torvel12-VERSION-x64.msi       the installer (wixl, from data/torvel12.wxs)
#   torvel12-VERSION-x64.zip       the same folder, portable
#
#   tools/windows-package.sh [--out FOLDER] [--msi-version X.Y.Z]
#
# The DLLs are found by what the executables import (objdump -p), again for
# each DLL copied, from Qt for Windows and the compiler's runtime; an import
# found in neither is one of Windows' own. --msi-version gives the installer
# another version (the upgrade test makes a newer one of the same folder).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build-windows"
out="$build/package"
msi_version=
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=$2; shift 2 ;;
        --msi-version) msi_version=$2; shift 2 ;;
        *) echo "usage: $0 [--out FOLDER] [--msi-version X.Y.Z]" >&2; exit 2 ;;
    esac
done
say() { echo "windows-package: $*"; }
[ -f "$build/windows-package.txt" ] || {
    say "no Windows build in $build: run ./tools/windows.sh build first" >&2
    exit 1
}
setting() { sed -n "s/^$1=//p" "$build/windows-package.txt"; }
version=$(setting version)
with_report=$(setting report)
icon=$(setting icon)
[ -n "$msi_version" ] || msi_version=$(setting msi_version)
qt=$(cd "$build/deps/qt" && pwd -P)
objdump=x86_64-w64-mingw32-objdump
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
# Where a DLL that is not Windows' own comes from, first match wins.
search_dirs="$qt/bin $runtime /usr/x86_64-w64-mingw32/lib"

mkdir -p "$out"
out=$(cd "$out" && pwd)
folder="$out/TORVEL.12Viri"
rm -rf "$folder" "$out/stage"
mkdir -p "$folder"

# --- the deployment folder -----------------------------------------------------
cmake --install "$build" --prefix "$out/stage" >/dev/null
cp "$out/stage/bin/"*.exe "$folder/"
rm -rf "$out/stage"

# The plugins: the windows platform and the widget styles. The programs read
# and write PNG only, which Qt Gui does itself: no image-format plugin.
for plugin in platforms/qwindows.dll styles/*.dll; do
    for file in "$qt/plugins/"$plugin; do
        [ -f "$file" ] || { say "Qt for Windows has no plugin $plugin" >&2; exit 1; }
        dir=$(dirname "${file#"$qt/"}")
        mkdir -p "$folder/$dir"
        cp "$file" "$folder/$dir/"
    done
done

# find_dll NAME: the path of the DLL in the search folders (any case), or nothing.
find_dll() {
    for dir in $search_dirs; do
        found=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
        [ -n "$found" ] && { echo "$found"; return 0; }
    done
    return 0
}
# Every executable and DLL of the folder, and every DLL they import, until
# nothing new comes in.
: >"$out/system-dlls.txt"
queue=$(find "$folder" -iname '*.exe' -o -iname '*.dll')
while [ -n "$queue" ]; do
    next=
    for file in $queue; do
        for dll in $("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr -d '\r'); do
            [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
            source=$(find_dll "$dll")
            if [ -n "$source" ]; then
                cp "$source" "$folder/"
                next="$next $folder/$(basename "$source")"
            else
                echo "$dll" >>"$out/system-dlls.txt"
            fi
        done
    done
    queue=$next
done
sort -fu -o "$out/system-dlls.txt" "$out/system-dlls.txt"

# No debugging information in what is installed.
find "$folder" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
    x86_64-w64-mingw32-strip --strip-unneeded "$file"
done

# Qt's Russian texts, and the folder as Qt's prefix: plugins/ and
# translations/ beside the programs.
mkdir -p "$folder/translations"
cp "$qt/translations/qtbase_ru.qm" "$folder/translations/"
printf '[Paths]\r\nPrefix = .\r\n' >"$folder/qt.conf"
cp "$root/README.md" "$folder/README.md"
cp "$root/LICENSE" "$folder/LICENSE.txt"
say "the folder: $folder"
say "its DLLs: $(cd "$folder" && find . -iname '*.dll' | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')"

# --- the installer ------------------------------------------------------------------
msi="$out/torvel12-$version-x64.msi"
rm -f "$msi"
(cd "$out" && find TORVEL.12Viri -type f | LC_ALL=C sort |
    wixl-heat -p TORVEL.12Viri/ --component-group ProgramFiles --directory-ref INSTALLDIR \
        --var var.SourceDir --win64) >"$out/files.wxs"
# Every folder of the installation is removed with it once empty: the
# installer removes the folders of its components, not their parents. (wixl
# puts a RemoveFolder in its component's folder: each is given its own below.)
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment><DirectoryRef Id="INSTALLDIR">'
    echo '<Component Id="Folders" Guid="3F0B7C2E-8D14-4A6B-B5C9-12E0C0FFEE12" Win64="yes">'
    echo '<RegistryValue Root="HKLM" Key="Software\TORVEL.12Viri" Name="Folders" Type="integer" Value="1" KeyPath="yes"/>'
    echo '<RemoveFolder Id="RemoveINSTALLDIR" On="uninstall"/>'
    sed -n 's/.*<Directory Id="\([^"]*\)".*/<RemoveFolder Id="Remove\1" On="uninstall"\/>/p' "$out/files.wxs"
    echo '</Component></DirectoryRef></Fragment></Wix>'
} >"$out/folders.wxs"
# wixl takes the files' paths relative to the folder it runs in.
cp "$icon" "$out/torvel12.ico"
(cd "$out" && wixl -a x64 -D Version="$msi_version" -D SourceDir=TORVEL.12Viri -D Icon=torvel12.ico \
    -D WithReport="$with_report" -D Win64=yes -o "$msi" "$root/data/torvel12.wxs" files.wxs folders.wxs)
# wixl writes the database's strings in a code page it never sets, and leaves
# every string outside ASCII empty there (the summary's come out right): the
# database is given the Cyrillic code page, and those strings are set again.
printf '\r\n\r\n1251\t_ForceCodepage\r\n' >"$out/codepage.idt"
msibuild "$msi" -i "$out/codepage.idt"
rm -f "$out/codepage.idt"
set_text() { # TABLE COLUMN KEY-COLUMN KEY TEXT
    msibuild "$msi" -q "UPDATE \`$1\` SET \`$2\` = '$5' WHERE \`$3\` = '$4'"
}
set_text Property Value Property Manufacturer "Разработчики TORVEL.12Viri"
set_text Property Value Property ARPCONTACT "Разработчики TORVEL.12Viri"
set_text LaunchCondition Description Condition "NOT NEWERFOUND" "Уже установлена более новая версия TORVEL.12Viri."
set_text Shortcut Name Shortcut QuestionnaireShortcut "Опросник TORVEL.12Viri"
set_text Shortcut Description Shortcut QuestionnaireShortcut "Опросник трудовой мотивации"
if [ "$with_report" = yes ]; then
    set_text Shortcut Name Shortcut ReportShortcut "Профили TORVEL.12Viri"
    set_text Shortcut Description Shortcut ReportShortcut "Профили, согласованность и выгрузки по записям опросника"
fi
for dir in $(sed -n 's/.*<Directory Id="\([^"]*\)".*/\1/p' "$out/files.wxs"); do
    set_text RemoveFile DirProperty FileKey "Remove$dir" "$dir"
done
say "the installer: $msi ($(du -k "$msi" | cut -f1) KiB)"

# --- the portable zip -----------------------------------------------------------
zip_file="$out/torvel12-$version-x64.zip"
rm -f "$zip_file"
(cd "$out" && zip -qrX "$zip_file" TORVEL.12Viri)
say "the portable zip: $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"
