#!/bin/sh
# The Windows build: cross-compiles the program and its tests for 64-bit
# Windows with MinGW-w64 and runs the tests under Wine, from nothing on a
# Debian 12 machine.
#
#   tools/windows.sh            set up what is missing, build, analyse, run every test
#   tools/windows.sh setup      only set up (packages, Qt, GoogleTest, Wine)
#   tools/windows.sh build      set up and build, no tests
#
# TORVEL_WINDOWS_DEPS=/some/cache keeps Qt, GoogleTest and the Wine prefix
# there, for reuse across clean clones.

#
# Everything it makes lives under build-windows/: Qt for Windows built from
# Debian's own source package of qtbase (reused when present), GoogleTest
# built from Debian's source with the same toolchain, and a Wine prefix of
# its own. The machine's apt sources are left alone: the source package is
# fetched through a private apt list.
set -eu
cd "$(dirname "$0")/.."
. tools/lib.sh
root=$(pwd)
out="$root/build-windows"
deps="$out/deps"
# A folder kept between runs (a CI cache) may hold Qt and GoogleTest for
# Windows instead: the build tree then links to it.
if [ -n "${TORVEL_WINDOWS_DEPS:-}" ]; then
    mkdir -p "$out" "$TORVEL_WINDOWS_DEPS"
    [ -L "$deps" ] || [ ! -e "$deps" ] && ln -sfn "$TORVEL_WINDOWS_DEPS" "$deps"
fi
# Qt's build refuses paths through symbolic links: the folder's real path.
mkdir -p "$deps"
deps=$(cd "$deps" && pwd -P)
qt_prefix="$deps/qt"
gtest_prefix="$deps/googletest"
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
cmake ninja-build dpkg-dev xz-utils googletest qt6-base-dev qt6-base-dev-tools \
xvfb xauth openbox fonts-liberation2 fonts-dejavu-core qt6-translations-l10n cppcheck clang-tidy"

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

# --- Qt for Windows -----------------------------------------------------------
# A private apt configuration that only knows Debian's source archive: the
# system's lists and sources stay as they are.
# fetch_source PACKAGE VERSION: Debian's source package, unpacked in src/.
fetch_source() {
    src="$deps/src"
    if ls -d "$src/$1"-*/ >/dev/null 2>&1; then
        return 0
    fi
    apt_dir="$deps/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src"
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
    apt-get "$@" update -qq
    (cd "$src" && apt-get "$@" source --download-only "$package=$wanted" >/dev/null)
    (cd "$src" && dpkg-source --no-check -x "${package}_"*.dsc >"$deps/$package-source.log" 2>&1)
}

build_qt() {
    # Built once for the version of Debian's Qt, whose tools it is built with.
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
    if [ -f "$qt_prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] &&
        [ -f "$qt_prefix/plugins/platforms/qwindows.dll" ] &&
        [ "$(cat "$qt_prefix/.debian-version" 2>/dev/null)" = "$version" ]; then
        return 0
    fi
    if [ -e "$qt_prefix" ]; then
        say "Qt for Windows is not that of qt6-base-dev $version: building it again"
        rm -rf "$qt_prefix" "$deps/qt-build" "$deps"/src/qt6-base-*
    fi
    # The version must be the one of the host tools, Debian's own Qt.
    fetch_source qt6-base "$version"
    qt_src=$(ls -d "$deps"/src/qt6-base-*/ | head -n 1)
    stage "building Qt for Windows (Core, Gui, Widgets, Test) with $jobs jobs"
    cmake -S "$qt_src" -B "$deps/qt-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH="$host_qt" \
        -DQT_HOST_PATH_CMAKE_DIR="$host_qt/lib/$(gcc -dumpmachine)/cmake" \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DBUILD_WITH_PCH=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF \
        -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_vulkan=OFF \
        -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF \
        -DFEATURE_testlib=ON -DFEATURE_gui=ON -DFEATURE_widgets=ON \
        >"$deps/qt-configure.log" 2>&1 || {
        say "configuring Qt failed; see $deps/qt-configure.log" >&2
        exit 1
    }
    cmake --build "$deps/qt-build" --parallel "$jobs" >"$deps/qt-build.log" 2>&1 || {
        say "building Qt failed; see $deps/qt-build.log" >&2
        exit 1
    }
    cmake --install "$deps/qt-build" >/dev/null
    echo "$version" >"$qt_prefix/.debian-version"
    stage_done "Qt for Windows"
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
    [ -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ] && return 0
    stage "building GoogleTest for Windows"
    cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >"$deps/googletest.log" 2>&1 &&
        cmake --build "$deps/googletest-build" --parallel "$jobs" >>"$deps/googletest.log" 2>&1 &&
        cmake --install "$deps/googletest-build" >>"$deps/googletest.log" 2>&1 || {
        say "building GoogleTest failed; see $deps/googletest.log" >&2
        exit 1
    }
    stage_done "GoogleTest"
}

setup() {
    install_packages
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

case "${1:-all}" in
    setup) setup ;;
    build) setup; build ;;
    all) setup; build; analyse; run_tests ;;
    *)
        echo "usage: $0 [setup|build]" >&2
        exit 2
        ;;
esac
