#!/bin/sh
# Builds the Debian package: installs what is missing, makes a Release build
# for /usr with Debian's standard build flags (dpkg-buildflags, all hardening;
# its -O2 in place of CMake's -O3, as Debian's own packages are built),
# packs it with CPack (DEB) and checks it with lintian. Prints the package's
# path on its last line. Exits non-zero when the build fails or lintian
# reports an error or a warning.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
./tools/build.sh package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null) || {
    echo "package: cpack failed" >&2
    exit 1
}
deb=$(ls "$PWD"/build-package/torvel12_*.deb)
# Every tag is shown; errors and warnings fail the build. (Root is how CI
# runs it; lintian only grumbles about that.)
if tags=$(lintian --pedantic --display-info --fail-on error,warning "$deb" 2>&1); then ok=1; else ok=0; fi
printf '%s\n' "$tags" | grep -v -e '^running with root privileges' -e '^$' >&2 || true
[ "$ok" = 1 ] || {
    echo "package: lintian reports errors or warnings on $deb" >&2
    exit 1
}
echo "$deb"
