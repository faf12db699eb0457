#!/bin/sh
# Installs the build tree into a temporary DESTDIR and checks what lands
# there: every file in place and nothing else, modes, icon sizes, the
# project's version in the manual pages (English and Russian) and metainfo,
# the pages rendered by man without a warning, the desktop entries and
# metainfo valid (desktop-file-validate, appstreamcli), commands that name
# installed programs, and no build path in the installed programs.
#   check-tree.sh BUILD_DIR DESTDIR PREFIX VERSION [with-report]
set -eu
build=$1 destdir=$2 prefix=$3 version=$4 report=${5:-}
root=$destdir$prefix
failures=0
fail() {
    echo "check-tree: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$destdir"
DESTDIR=$destdir cmake --install "$build" >/dev/null

ids=org.example.torvel12
programs=torvel12
[ -n "$report" ] && ids="$ids org.example.torvel12.report" && programs="$programs torvel12-report"
sizes="16 22 24 32 48 64 128 256"

expected=$(mktemp)
actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
{
    for p in $programs; do
        echo "bin/$p"
        echo "share/man/man1/$p.1.gz"
        echo "share/man/ru/man1/$p.1.gz"
    done
    echo "libexec/torvel12/torvel12-taskbar-guard"
    [ -n "$report" ] && echo "libexec/torvel12/torvel12-report-draw"
    for id in $ids; do
        echo "share/applications/$id.desktop"
        echo "share/metainfo/$id.metainfo.xml"
    done
    for s in $sizes; do echo "share/icons/hicolor/${s}x$s/apps/torvel12.png"; done
    echo "share/icons/hicolor/scalable/apps/torvel12.svg"
    for f in README.md LICENSE copyright changelog.gz; do echo "share/doc/torvel12/$f"; done
    echo "etc/xdg/TORVEL.12Viri/torvel12.conf"
} | sort >"$expected"
(cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$actual"
if ! cmp -s "$expected" "$actual"; then
    fail "the installed files differ from the expected ones (- missing, + unexpected):"
    diff "$expected" "$actual" | grep '^[<>]' | sed 's/^</  -/;s/^>/  +/' >&2
fi

mode() { stat -c %a "$1" 2>/dev/null; }
for f in $(grep -E '^(bin|libexec)/' "$expected"); do
    [ "$(mode "$root/$f")" = 755 ] || fail "$f: mode $(mode "$root/$f"), not 755"
done
for f in $(grep -vE '^(bin|libexec)/' "$expected"); do
    [ -e "$root/$f" ] && [ "$(mode "$root/$f")" != 644 ] && fail "$f: mode $(mode "$root/$f"), not 644"
done
bad_dirs=$(find "$root" -type d ! -perm 755)
[ -z "$bad_dirs" ] || fail "folders not 0755: $bad_dirs"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_word() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
for s in $sizes; do
    f=$root/share/icons/hicolor/${s}x$s/apps/torvel12.png
    [ -f "$f" ] || continue
    w=$(png_word "$f" 16) h=$(png_word "$f" 20)
    [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "${s}x$s icon is ${w}x$h"
done

need() { command -v "$1" >/dev/null || { fail "$1 is missing (tools/install-deps.sh installs it)"; return 1; }; }
for p in $programs; do
    for dir in man1 ru/man1; do
        page=$root/share/man/$dir/$p.1.gz
        [ -f "$page" ] || continue
        gzip -dc "$page" | head -1 | grep -q "\"TORVEL.12Viri $version\"" ||
            fail "$dir/$p.1: no version $version in its title line"
        # As man shows it, with groff's warnings: there may be none.
        if need man; then
            out=$(LC_ALL=ru_RU.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
            [ -z "$out" ] || fail "$dir/$p.1: $out"
        fi
    done
done

for id in $ids; do
    entry=$root/share/applications/$id.desktop
    info=$root/share/metainfo/$id.metainfo.xml
    if [ -f "$entry" ]; then
        if need desktop-file-validate; then
            out=$(desktop-file-validate "$entry" 2>&1) || fail "$id.desktop: $out"
        fi
        command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
        [ -x "$root/bin/$command" ] || fail "$id.desktop: Exec names $command, not an installed program"
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$id.desktop: no icon $icon"
    fi
    if [ -f "$info" ]; then
        if need appstreamcli; then
            out=$(appstreamcli validate --no-net "$info" 2>&1) || fail "$id.metainfo.xml: $out"
        fi
        grep -q "<release version=\"$version\"" "$info" || fail "$id.metainfo.xml: no release $version"
    fi
done

# The program finds its guard from its own folder: no path of the build tree
# to the guard may be compiled in (its read-only data is where it would be).
if need readelf && [ -f "$root/bin/torvel12" ]; then
    readelf -p .rodata "$root/bin/torvel12" 2>/dev/null | grep -F "$(cd "$build" && pwd -P)" |
        grep -qF torvel12-taskbar-guard && fail "bin/torvel12 holds the build tree's path to the guard"
fi

[ "$failures" = 0 ] || exit 1
echo "check-tree: $(wc -l <"$actual") files installed under $prefix as expected"
