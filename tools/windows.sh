#!/bin/sh
# The Windows build: cross-compiles the program and its tests for 64-bit
# Windows with MinGW-w64 and runs the tests under Wine, from nothing on a
# Debian 12 machine.
#
#   tools/windows.sh            set up what is missing, build, analyse, run every test
#   tools/windows.sh setup      only set up (packages, Qt, GoogleTest, Wine)
#   tools/windows.sh build      set up and build, no tests
#   tools/windows.sh package    set up, build, and make the MSI and the portable
#                               zip (tools/windows-package.sh), no tests
#
# The whole run ends with the installer's test under Wine
# (tests/package/msi-test.sh): install, run, upgrade, remove.
#
# Qt for Windows (qtbase and qtsvg, from Debian's own source packages) and
# GoogleTest (from Debian's source) are built with the same toolchain into a
# cache outside the clone, one folder per key: the Debian versions they are
# built from and a short hash of their build options. A folder whose key
# matches is reused by every clone; a changed version or option builds a new
# one. The cache is /var/cache/torvel12-windows-keyed for root, else
# ${XDG_CACHE_HOME:-~/.cache}/torvel12-windows; TORVEL_WINDOWS_CACHE names
# another. TORVEL_WINDOWS_DEPS=/some/folder instead keeps Qt, GoogleTest and
# the Wine prefix in that one folder, rebuilt there when the key changes.
#
# The build tree build-windows/ links to them (build-windows/deps/qt and
# deps/googletest) and holds the Wine prefix. The machine's apt sources are
# left alone: the source packages are fetched through a private apt list.
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh
root=$(pwd)
out="$root/build-windows"
deps="$out/deps"
if [ -n "${TORVEL_WINDOWS_DEPS:-}" ]; then
    mkdir -p "$out" "$TORVEL_WINDOWS_DEPS"
    [ -L "$deps" ] || [ ! -e "$deps" ] && ln -sfn "$TORVEL_WINDOWS_DEPS" "$deps"
fi
# Qt's build refuses paths through symbolic links: the folder's real path.
mkdir -p "$deps"
deps=$(cd "$deps" && pwd -P)
if [ -n "${TORVEL_WINDOWS_DEPS:-}" ]; then
    cache=$deps
elif [ -n "${TORVEL_WINDOWS_CACHE:-}" ]; then
    cache=$TORVEL_WINDOWS_CACHE
elif [ "$(id -u)" = 0 ]; then
    cache=/var/cache/torvel12-windows-keyed
else
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/torvel12-windows"
fi
mkdir -p "$cache"
cache=$(cd "$cache" && pwd -P)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
host_qt=/usr
jobs=$(jobs_at_most 8 "${TORVEL_WINDOWS_JOBS:-}")

say() { echo "windows: $*"; }

stage_start=0
stage() {
    stage_start=$(now_seconds)
    say "$1"
}
stage_done() {
    say "$1 took $(seconds_since "$stage_start") s"
}

# --- packages ---------------------------------------------------------------
PACKAGES="g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine \
cmake ninja-build dpkg-dev xz-utils googletest qt6-base-dev qt6-base-dev-tools qt6-svg-dev \
xvfb xauth openbox fonts-liberation2 fonts-dejavu-core qt6-translations-l10n cppcheck clang-tidy \
wixl msitools zip binutils"

install_packages() {
    # shellcheck disable=SC2086
    missing=$(missing_packages $PACKAGES)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        say "missing packages:$missing" >&2
        say "run this script as root (for example: sudo $0), then try again." >&2
        exit 1
    fi
    stage "installing:$missing"
    # shellcheck disable=SC2086
    apt_install $missing
    stage_done "the packages"
}

# --- the keys of the cache ------------------------------------------------------
# A Debian version as part of a folder's name (an epoch's colon left out).
version_of() { dpkg-query -W -f='${Version}' "$1" | tr ':' '_'; }
# The first 10 hex digits of the SHA-256 of standard input.
short_hash() { sha256sum | cut -c1-10; }

# Qt's configure options: Core, Gui, Widgets, Print Support and Test, the
# windows, offscreen and minimal platforms, nothing the programs do not use.
# Without Direct2D Qt has no DirectWrite font engine (GDI draws the text), and
# Print Support links only when DirectWrite is off as well.
QT_OPTIONS="-DCMAKE_BUILD_TYPE=Release \
-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
-DBUILD_WITH_PCH=OFF \
-DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF \
-DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=ON \
-DFEATURE_vulkan=OFF \
-DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF \
-DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON"
GTEST_OPTIONS="-DCMAKE_BUILD_TYPE=Release"

# The keys: the Debian versions built from, and a hash of everything else the
# result depends on (the options, the toolchain file, the compiler).
choose_dependencies() {
    compiler="$(version_of g++-mingw-w64-x86-64-posix) $(cat "$toolchain")"
    # Qt Svg's source, when Debian's archive gives it: without it, Qt is built
    # without Qt Svg (the examiner's charts are then PNG only), under a key of
    # its own, so that a later run that gets the source builds the full Qt.
    if fetch_source qt6-svg "$(dpkg-query -W -f='${Version}' qt6-svg-dev)"; then
        qtsvg_src=$source_dir
        svg_part="svg-$(version_of qt6-svg-dev)"
    else
        say "the source package qt6-svg could not be fetched: Qt for Windows without Qt Svg" >&2
        qtsvg_src=
        svg_part=nosvg
    fi
    qt_key="qt-$(version_of qt6-base-dev)-$svg_part-$(printf '%s\n%s\n' \
        "$QT_OPTIONS" "$compiler" | short_hash)"
    gtest_key="googletest-$(version_of googletest)-$(printf '%s\n%s\n' \
        "$GTEST_OPTIONS" "$compiler" | short_hash)"
    if [ "$cache" = "$deps" ]; then
        qt_prefix="$deps/qt"
        gtest_prefix="$deps/googletest"
    else
        qt_prefix="$cache/$qt_key"
        gtest_prefix="$cache/$gtest_key"
        # The build tree's fixed names, for the presets and tools/wine-run.sh
        # (in place of a Qt built inside the tree by an older version of
        # this script).
        for link in qt:"$qt_prefix" googletest:"$gtest_prefix"; do
            [ -L "$deps/${link%%:*}" ] || rm -rf "${deps:?}/${link%%:*}"
            ln -sfn "${link#*:}" "$deps/${link%%:*}"
        done
    fi
    say "Qt for Windows: $qt_prefix"
    say "GoogleTest for Windows: $gtest_prefix"
}

# ready PREFIX KEY: the folder holds a complete build of that key.
ready() { [ "$(cat "$1/.torvel-key" 2>/dev/null)" = "$2" ]; }

# One build of a key at a time, across clones: the others wait for it.
lock_cache() {
    exec 8>"$cache/.lock"
    flock 8
}

# --- Qt for Windows -----------------------------------------------------------
# A private apt configuration that only knows Debian's source archive: the
# system's lists and sources stay as they are.
# fetch_source PACKAGE VERSION: Debian's source package, unpacked into
# src/PACKAGE_VERSION; its path in $source_dir.
fetch_source() {
    src="$cache/src"
    source_dir="$src/${1}_$(echo "$2" | tr ':' '_')"
    [ -f "$source_dir/.unpacked" ] && return 0
    rm -rf "$source_dir"
    apt_dir="$cache/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src/download"
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $suite-security main
LIST
    package=$1
    wanted=$2
    set -- -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=- \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o APT::Sandbox::User=root
    say "fetching the source package $package $wanted"
    # Each step checked by hand: the caller may go on without the package.
    apt-get "$@" update -qq || return 1
    (cd "$src/download" && apt-get "$@" source --download-only "$package=$wanted" \
        >"$src/$package-download.log" 2>&1) || {
        say "apt-get could not fetch it: $(grep -m1 '^E:' "$src/$package-download.log")" >&2
        return 1
    }
    dsc="$src/download/${package}_$(echo "$wanted" | sed 's/^[0-9]*://').dsc"
    dpkg-source --no-check -x "$dsc" "$source_dir" >"$src/$package-source.log" 2>&1 || return 1
    touch "$source_dir/.unpacked"
}

build_qt() {
    ready "$qt_prefix" "$qt_key" && return 0
    lock_cache
    if ready "$qt_prefix" "$qt_key"; then
        flock -u 8
        return 0
    fi
    # A build tree of the same key left by an interrupted run is built on.
    rm -rf "$qt_prefix"
    work="$cache/work/$qt_key"
    mkdir -p "$work"
    # The versions must be those of the host tools, Debian's own Qt.
    fetch_source qt6-base "$(dpkg-query -W -f='${Version}' qt6-base-dev)" || {
        say "the source package qt6-base could not be fetched" >&2
        exit 1
    }
    qtbase_src=$source_dir
    stage "building Qt for Windows (Core, Gui, Widgets, Print Support, Test) with $jobs jobs"
    # shellcheck disable=SC2086
    cmake -S "$qtbase_src" -B "$work/qtbase" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH="$host_qt" \
        -DQT_HOST_PATH_CMAKE_DIR="$host_qt/lib/$(gcc -dumpmachine)/cmake" \
        $QT_OPTIONS >"$work/qtbase-configure.log" 2>&1 || {
        say "configuring Qt failed; see $work/qtbase-configure.log" >&2
        exit 1
    }
    cmake --build "$work/qtbase" --parallel "$jobs" >"$work/qtbase-build.log" 2>&1 || {
        say "building Qt failed; see $work/qtbase-build.log" >&2
        exit 1
    }
    cmake --install "$work/qtbase" >/dev/null
    stage_done "Qt for Windows"
    # Qt Svg the same way, with the Qt just built (its toolchain file loads ours).
    [ -n "$qtsvg_src" ] && build_qtsvg
    # The build trees are not needed again; their logs are kept with Qt.
    mv "$work"/*.log "$qt_prefix/"
    rm -rf "$work"
    echo "$qt_key" >"$qt_prefix/.torvel-key"
    flock -u 8
}

build_qtsvg() {
    stage "building Qt Svg for Windows with $jobs jobs"
    cmake -S "$qtsvg_src" -B "$work/qtsvg" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DBUILD_WITH_PCH=OFF >"$work/qtsvg-configure.log" 2>&1 || {
        say "configuring Qt Svg failed; see $work/qtsvg-configure.log" >&2
        exit 1
    }
    cmake --build "$work/qtsvg" --parallel "$jobs" >"$work/qtsvg-build.log" 2>&1 || {
        say "building Qt Svg failed; see $work/qtsvg-build.log" >&2
        exit 1
    }
    cmake --install "$work/qtsvg" >/dev/null
    stage_done "Qt Svg for Windows"
}

# Qt's own Russian texts (standard buttons, file dialogs): the translation
# catalogue is the same file on every platform, so Debian's, of the same Qt
# version, goes where the Windows Qt looks for it.
install_qt_translations() {
    mkdir -p "$qt_prefix/translations"
    cmp -s /usr/share/qt6/translations/qtbase_ru.qm "$qt_prefix/translations/qtbase_ru.qm" ||
        cp /usr/share/qt6/translations/qtbase_ru.qm "$qt_prefix/translations/"
}

# --- GoogleTest for Windows ------------------------------------------------------
build_googletest() {
    ready "$gtest_prefix" "$gtest_key" && return 0
    lock_cache
    if ! ready "$gtest_prefix" "$gtest_key"; then
        stage "building GoogleTest for Windows"
        work="$cache/work/$gtest_key"
        rm -rf "$gtest_prefix" "$work"
        mkdir -p "$work"
        # shellcheck disable=SC2086
        cmake -S /usr/src/googletest -B "$work" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" $GTEST_OPTIONS \
            -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >"$cache/work/$gtest_key.log" 2>&1 &&
            cmake --build "$work" --parallel "$jobs" >>"$cache/work/$gtest_key.log" 2>&1 &&
            cmake --install "$work" >>"$cache/work/$gtest_key.log" 2>&1 || {
            say "building GoogleTest failed; see $cache/work/$gtest_key.log" >&2
            exit 1
        }
        mv "$cache/work/$gtest_key.log" "$gtest_prefix/build.log"
        rm -rf "$work"
        echo "$gtest_key" >"$gtest_prefix/.torvel-key"
        stage_done "GoogleTest"
    fi
    flock -u 8
}

setup() {
    install_packages
    stage "choosing Qt and GoogleTest for Windows in $cache"
    choose_dependencies
    stage_done "the choice"
    build_qt
    install_qt_translations
    build_googletest
    # The virtual display, the window manager and the Wine prefix, started
    # here, outside any pipe, before the first test.
    stage "starting Xvfb, openbox and the Wine prefix"
    ./tools/wine-run.sh --start
    stage_done "Wine start"
}

build() {
    stage "building the program and the tests for Windows"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$(( jobs > 4 ? 4 : jobs ))" 2>&1 |
        grep -vE '^\[ *[0-9]+(/[0-9]+)?%?\] (Building|Linking|Built|Automatic)' || true
    cmake --build --preset windows >/dev/null 2>&1 || {
        say "the Windows build failed (see the messages above)" >&2
        exit 1
    }
    stage_done "Windows build"
}

analyse() {
    stage "analysing the Windows build's sources"
    ./tools/analyse.sh --windows
    stage_done "Windows analysis"
}

run_tests() {
    stage "running the Windows tests under Wine"
    ctest --preset windows -j "$(( jobs > 4 ? 4 : jobs ))"
    stage_done "Windows tests"
}

package() {
    stage "making the MSI and the portable zip"
    ./tools/windows-package.sh
    stage_done "Windows packages"
}

package_test() {
    stage "installing, running, upgrading and removing the MSI under Wine"
    tests/package/msi-test.sh build-windows/package build-windows/tests/system/windows_system_tests.exe
    stage_done "MSI test"
}

all_start=$(now_seconds)
case "${1:-all}" in
    setup) setup ;;
    build) setup; build ;;
    package) setup; build; package ;;
    all) setup; build; analyse; run_tests; package; package_test ;;
    *)
        echo "usage: $0 [setup|build|package]" >&2
        exit 2
        ;;
esac
say "all of it took $(seconds_since "$all_start") s"
