#!/bin/sh
# The Windows installer under Wine, in a fresh Wine prefix of its own: installs
# the MSI silently, checks every file and the Start-menu shortcuts, runs the
# installed programs with only their own folder to load DLLs from (a DLL the
# folder lacks stops them), installs a newer MSI of the same folder over it
# (upgraded in place: one entry in the installed products), then removes it
# silently: nothing of it left in Program Files or the Start menu, and a
# record file in Documents untouched.
#   msi-test.sh PACKAGE_FOLDER WINDOWS_SYSTEM_TESTS.exe
# PACKAGE_FOLDER is what tools/windows-package.sh made (build-windows/package).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
package=$(cd "$1" && pwd)
driver=$(realpath "$2")
folder="$package/TORVEL.12Viri"
msi=$(ls "$package"/torvel12-*-x64.msi)
work="$root/build-windows/msi-test"

failures=0
fail() {
    echo "msi-test: FAILED: $*" >&2
    failures=$((failures + 1))
}
say() { echo "msi-test: $*"; }

# A fresh prefix and display of its own (tools/wine-run.sh with TORVEL_WINE_HOME),
# and a home of its own: Wine links the user's Documents to the home folder.
export TORVEL_WINE_HOME="$work"
export HOME="$work/home"
"$root/tools/wine-run.sh" --stop >/dev/null 2>&1 || true
rm -rf "$work"
mkdir -p "$work" "$HOME"
trap '"$root/tools/wine-run.sh" --stop >/dev/null 2>&1 || true' EXIT
"$root/tools/wine-run.sh" --start
prefix="$work/wine"
# Only the installed folder to load DLLs from.
install_dir='C:\Program Files\TORVEL.12Viri'
export TORVEL_WINE_PATH="$install_dir"
wine_run() { "$root/tools/wine-run.sh" "$@"; }
windows_path() { WINEPREFIX="$prefix" winepath -w "$1" 2>/dev/null; }
installed="$prefix/drive_c/Program Files/TORVEL.12Viri"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TORVEL.12Viri"
# Both programs are in every Windows build: a folder without the examiner's
# tool is a fault of the build or of the packaging.
[ -f "$folder/torvel12-report.exe" ] || fail "the deployment folder has no torvel12-report.exe"
# Its window, PDF reports and charts come from the drawing program beside it.
[ -f "$folder/torvel12-report-draw.exe" ] || fail "the deployment folder has no torvel12-report-draw.exe"

# A registry key and its subkeys, as UTF-8 text.
reg_export() {
    rm -f "$work/export.reg"
    wine_run reg export "$1" "$(windows_path "$work")\\export.reg" /y >/dev/null 2>&1 || true
    iconv -f UTF-16 -t UTF-8 "$work/export.reg" 2>/dev/null | tr -d '\r'
}
# The keys under KEY that hold the value line given, each with its values.
keys_with() { # KEY LINE
    reg_export "$1" | awk -v line="$2" '/^\[/ { if (keep) printf "%s", block; block = ""; keep = 0 }
        { block = block $0 "\n" } $0 == line { keep = 1 }
        END { if (keep) printf "%s", block }'
}
# Our entries in the installed products (Apps and Features), and in Windows
# Installer's own registration.
product_entries() {
    keys_with 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' '"DisplayName"="TORVEL.12Viri"'
}
registered_products() {
    keys_with 'HKLM\Software\Classes\Installer\Products' '"ProductName"="TORVEL.12Viri"'
}

msiexec() { # ACTION MSI LOG
    wine_run msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$3")" </dev/null >/dev/null 2>&1
}

# --- the portable zip: the same folder -------------------------------------------
zip_file=$(ls "$package"/torvel12-*-x64.zip)
unzip -Z1 "$zip_file" | grep -v '/$' | sed 's|^TORVEL\.12Viri/|./|' | LC_ALL=C sort >"$work/zip-files"
(cd "$folder" && find . -type f | LC_ALL=C sort) | cmp -s - "$work/zip-files" ||
    fail "the portable zip does not hold the deployment folder"

# --- a record file the removal must leave -------------------------------------------
documents="$prefix/drive_c/users/$(id -un)/Documents"
case "$(realpath "$documents")" in
    "$work"/*) ;;
    *) echo "msi-test: the prefix's Documents is outside the test's folder: $(realpath "$documents")" >&2; exit 1 ;;
esac
mkdir -p "$documents/TORVEL.12Viri"
record="$documents/TORVEL.12Viri/2026-12-22_093015_K-17.txt"
cp "$root/tests/package/2026-12-22_093015_K-17.txt" "$record"
cp "$record" "$work/record.txt"

# --- install -------------------------------------------------------------------------------
say "installing $(basename "$msi")"
msiexec /i "$msi" "$work/install.log" || fail "msiexec /i exited with $? (see $work/install.log)"
(cd "$folder" && find . -type f | LC_ALL=C sort) >"$work/expected-files"
if [ -d "$installed" ]; then
    (cd "$installed" && find . -type f | LC_ALL=C sort) >"$work/installed-files"
    diff "$work/expected-files" "$work/installed-files" >"$work/files.diff" ||
        fail "the installed files differ from the folder's: $(cat "$work/files.diff")"
    while read -r file; do
        [ -f "$installed/$file" ] && ! cmp -s "$folder/$file" "$installed/$file" && fail "$file differs from the folder's"
    done <"$work/expected-files"
else
    fail "nothing in $installed"
fi

# Every DLL a program or plugin imports is in the folder or is Windows' own.
find "$installed" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
    x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr -d '\r' |
        while read -r dll; do
            # API sets are names the loader resolves, never files of a program.
            case "$dll" in api-ms-win-* | API-MS-WIN-* | ext-ms-*) continue ;; esac
            [ -n "$(find "$installed" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
            [ -n "$(find "$prefix/drive_c/windows/system32" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
            echo "${file#"$installed/"} imports $dll, which is neither in the folder nor Windows' own"
        done
done >"$work/missing-dlls"
[ -s "$work/missing-dlls" ] && fail "$(cat "$work/missing-dlls")"

# The shortcuts, with the Russian names, pointing to the installed programs,
# in the all users' Start menu.
user_menu="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/TORVEL.12Viri"
if [ ! -d "$menu" ] && [ -d "$user_menu" ]; then
    say "SKIPPED: the shortcuts in the all users' Start menu: Wine's msiexec puts a per-machine" \
        "installation's shortcuts in the user's Start menu (checked there; on Windows: ProgramData)"
    menu=$user_menu
fi
check_shortcut() { # NAME PROGRAM
    link="$menu/$1.lnk"
    if [ ! -f "$link" ]; then
        fail "no shortcut «$1» in the Start menu"
        return
    fi
    { strings -a "$link"; strings -a -el "$link"; } | grep -qiF "$install_dir\\$2" ||
        fail "the shortcut «$1» does not point to $install_dir\\$2"
}
check_shortcut "Опросник TORVEL.12Viri" torvel12.exe
check_shortcut "Профили TORVEL.12Viri" torvel12-report.exe
# Each shortcut shows the program's icon (the installer's Icon table holds it;
# its bytes are checked with the product's icon below).
msiinfo export "$msi" Shortcut | tr -d '\r' | awk -F'\t' 'NR > 3 { print $3 "|" $5 "|" $9 }' | LC_ALL=C sort >"$work/shortcuts"
printf '%s\n' 'Опросник TORVEL.12Viri|[INSTALLDIR]torvel12.exe|torvel12.ico' \
    'Профили TORVEL.12Viri|[INSTALLDIR]torvel12-report.exe|torvel12.ico' | LC_ALL=C sort |
    cmp -s - "$work/shortcuts" || fail "the installer's shortcuts: $(cat "$work/shortcuts")"

# The Add/Remove Programs entry.
entries=$(product_entries)
[ "$(printf '%s\n' "$entries" | grep -c '^"DisplayName"=')" = 1 ] || fail "not one installed product: $entries"
for value in '"Publisher"="Разработчики TORVEL.12Viri"' '"HelpLink"="https://example.org/torvel12/"' \
    "\"DisplayVersion\"=\"$(sed -n 's/^msi_version=//p' "$root/build-windows/windows-package.txt")\""; do
    printf '%s\n' "$entries" | grep -qxF "$value" || fail "the installed product has no $value"
done
registered=$(registered_products)
[ "$(printf '%s\n' "$registered" | grep -c '^"ProductName"=')" = 1 ] || fail "not one registered product: $registered"
icon=$(printf '%s\n' "$registered" | sed -n 's/^"ProductIcon"="\(.*\)"$/\1/p' | sed 's/\\\\/\\/g')
if [ -z "$icon" ]; then
    fail "the installed product has no icon"
else
    cmp -s "$(WINEPREFIX="$prefix" winepath -u "$icon" 2>/dev/null)" "$package/torvel12.ico" ||
        fail "the installed product's icon $icon is not the program's"
fi

# --- the installed programs --------------------------------------------------------------
say "running the installed questionnaire"
TORVEL_PROGRAM_UNDER_TEST="$install_dir\\torvel12.exe" wine_run "$driver" \
    --gtest_filter='WindowsProgram.OpensAboutOnItsSystemCommandAndShowsTheTaskbarAtClose:WindowsProgramFile.*' \
    >"$work/program.log" 2>&1 || fail "the installed questionnaire: $(cat "$work/program.log")"
# The examiner's tool as a workstation has it: no Qt settings of the tests in
# the environment, so that it chooses its own platform (Windows' own, the
# only one installed) and the system's faces.
for variable in QT_QPA_PLATFORM QT_QPA_FONTDIR; do
    wine_run reg delete 'HKCU\Environment' /v "$variable" /f </dev/null >/dev/null 2>&1 || true
done
say "running the installed examiner's tool"
report="$install_dir\\torvel12-report.exe"
wine_run "$report" --version >"$work/report-version.txt" 2>&1 || fail "torvel12-report --version exited with $?"
grep -qF "$(sed -n 's/^version=//p' "$root/build-windows/windows-package.txt")" "$work/report-version.txt" ||
    fail "torvel12-report --version: $(cat "$work/report-version.txt")"

# A record of the test's own, as the questionnaire writes it on Windows (UTF-8,
# CR LF), and the same record in the Windows Cyrillic code page of older
# programs: answers from a rule, each mirror cell 10 minus its cell; the
# headings are those of the record kept beside this script. --text gives
# each factor's row sum of each part, computed here from the same answers.
make_record() { # FILE
    awk -v code=M-21 -v name="Проверкин П. П." '
        function matrix(part,   i, j, a, line) {
            for (i = 1; i <= 12; i++) {
                line = ""
                for (j = 1; j <= 12; j++) {
                    if (i == j) a = 0
                    else if (i < j) a = cell(part, i, j)
                    else a = 10 - cell(part, j, i)
                    line = line sprintf("%3d", a)
                    sum[part, i] += a
                }
                printf "%s\r\n", line
            }
        }
        function cell(part, i, j) { return part == 1 ? 1 + (7 * i + 3 * j) % 9 : 1 + (5 * i + 2 * j + 4) % 9 }
        { sub(/\r$/, "") }
        FNR == 2 { $0 = code }
        FNR == 3 { $0 = name }
        FNR >= 11 && FNR <= 22 { if (FNR == 11) matrix(1); next }
        FNR >= 26 && FNR <= 37 { if (FNR == 26) matrix(2); next }
        { printf "%s\r\n", $0 }
        END { for (i = 1; i <= 12; i++) printf "%d %d %d\n", i, sum[1, i], sum[2, i] > "/dev/stderr" }
    ' "$root/tests/package/2026-12-22_093015_K-17.txt" >"$1" 2>"$work/row-sums.txt"
}
mkdir -p "$work/records-utf8" "$work/records-1251"
make_record "$work/records-utf8/2026-12-22_093015_M-21.txt"
iconv -f UTF-8 -t WINDOWS-1251 "$work/records-utf8/2026-12-22_093015_M-21.txt" \
    >"$work/records-1251/2026-12-22_093015_M-21.txt"
for encoding in utf8 1251; do
    text="$work/report-text-$encoding.txt"
    wine_run "$report" --text "$(windows_path "$work/records-$encoding/2026-12-22_093015_M-21.txt")" \
        >"$text" 2>&1 </dev/null || fail "torvel12-report --text ($encoding) exited with $?: $(cat "$text")"
    tr -d '\r' <"$text" >"$text.lf"
    state='Обследование: полное'
    [ "$encoding" = 1251 ] && state="$state, файл в кодировке Windows-1251"
    for line in 'Код: M-21' 'Фамилия И.О.: Проверкин П. П.' "$state"; do
        grep -qxF "$line" "$text.lf" || fail "torvel12-report --text ($encoding) has no line «$line»: $(cat "$text")"
    done
    # The scores table's rows: the factor, R of part 1 (2nd column), R of part 2 (6th).
    awk '/^Баллы по факторам/ { on = 1; next } on && /^  [0-9]+ / { print $1, $2, $6 } on && /^$/ { exit }' \
        "$text.lf" >"$work/report-sums-$encoding.txt"
    cmp -s "$work/row-sums.txt" "$work/report-sums-$encoding.txt" ||
        fail "torvel12-report --text ($encoding): the row sums are not the answers' ($(tr '\n' ';' <"$work/report-sums-$encoding.txt"), expected $(tr '\n' ';' <"$work/row-sums.txt"))"
done
# The PDF report: the tool runs its drawing program, beside it, in its place
# and passes its exit status on.
pdf="$work/report.pdf"
wine_run "$report" --pdf "$(windows_path "$pdf")" "$(windows_path "$work/records-utf8/2026-12-22_093015_M-21.txt")" \
    >"$work/report-pdf.txt" 2>&1 </dev/null || fail "torvel12-report --pdf exited with $?: $(cat "$work/report-pdf.txt")"
[ "$(head -c 4 "$pdf" 2>/dev/null)" = "%PDF" ] || fail "torvel12-report --pdf wrote no PDF: $(cat "$work/report-pdf.txt")"

# --- upgrade in place ------------------------------------------------------------------------
old_version=$(sed -n 's/^msi_version=//p' "$root/build-windows/windows-package.txt")
new_version=$(echo "$old_version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
say "upgrading to a newer MSI ($new_version) of the same folder"
"$root/tools/windows-package.sh" --out "$work/newer" --msi-version "$new_version" >"$work/newer.log" 2>&1 ||
    fail "the newer MSI could not be made: $(cat "$work/newer.log")"
newer=$(ls "$work/newer"/torvel12-*-x64.msi)
msiexec /i "$newer" "$work/upgrade.log" || fail "msiexec /i of the newer MSI exited with $?"
entries=$(product_entries)
[ "$(printf '%s\n' "$entries" | grep -c '^"DisplayName"=')" = 1 ] ||
    fail "not one installed product after the upgrade: $entries"
[ "$(registered_products | grep -c '^"ProductName"=')" = 1 ] || fail "not one registered product after the upgrade"
printf '%s\n' "$entries" | grep -qxF "\"DisplayVersion\"=\"$new_version\"" ||
    fail "the installed product is not $new_version after the upgrade"
(cd "$installed" && find . -type f | LC_ALL=C sort) | cmp -s - "$work/expected-files" ||
    fail "the upgraded installation's files differ from the folder's"

# An older MSI over the newer one is refused, and changes nothing.
msiexec /i "$msi" "$work/downgrade.log" && fail "the older MSI installed over the newer one"
printf '%s\n' "$(product_entries)" | grep -qxF "\"DisplayVersion\"=\"$new_version\"" ||
    fail "the refused older MSI changed the installed product"

# --- removal ---------------------------------------------------------------------------------
say "removing it"
msiexec /x "$newer" "$work/remove.log" || fail "msiexec /x exited with $?"
[ -e "$installed" ] && fail "left in Program Files: $(cd "$installed" && find . | tr '\n' ' ')"
[ -e "$menu" ] && fail "left in the Start menu: $(cd "$menu" && find . | tr '\n' ' ')"
[ -n "$(product_entries)" ] && fail "still an installed product"
[ -n "$(registered_products)" ] && fail "still a registered product"
[ -n "$(reg_export 'HKLM\Software\TORVEL.12Viri')" ] && fail "the key HKLM\Software\TORVEL.12Viri is left"
cmp -s "$record" "$work/record.txt" || fail "the record file in Documents was changed or removed"

if [ "$failures" -gt 0 ]; then
    echo "msi-test: $failures failed"
    exit 1
fi
echo "msi-test: 1 passed, 0 failed"
