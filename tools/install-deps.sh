#!/bin/sh
# Installs the Debian packages and locales that building, running and testing need.
# Idempotent: quiet and quick when everything is already present.
set -eu
# shellcheck source=tools/lib.sh
. "$(dirname "$0")/lib.sh"

PACKAGES="g++ cmake make pkg-config git \
qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev libx11-dev \
libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xauth openbox xdotool x11-xkb-utils x11-utils \
qt6-svg-dev poppler-utils libreadstat-dev readstat \
fonts-liberation2 fonts-dejavu-core libfontconfig-dev locales \
cppcheck clang-tidy clang libclang-rt-dev hyperfine time \
desktop-file-utils appstream dpkg-dev file lintian"

LOCALES="ru_RU.UTF-8 en_US.UTF-8 bg_BG.UTF-8 ta_IN.UTF-8"

# shellcheck disable=SC2086
missing=$(missing_packages $PACKAGES)

have_locale() {
    # locale -a prints e.g. ru_RU.utf8 for ru_RU.UTF-8
    want=$(echo "$1" | sed 's/UTF-8/utf8/')
    locale -a 2>/dev/null | grep -qx "$want"
}
missing_locales=""
for l in $LOCALES; do
    have_locale "$l" || missing_locales="$missing_locales $l"
done

[ -z "$missing" ] && [ -z "$missing_locales" ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "install-deps: missing:${missing}${missing_locales:+ (locales:$missing_locales)}" >&2
    echo "install-deps: run this script as root (for example: sudo $0), then try again." >&2
    exit 1
fi

if [ -n "$missing" ]; then
    echo "install-deps: installing:$missing"
    # shellcheck disable=SC2086
    apt_install $missing
fi

if [ -n "$missing_locales" ]; then
    echo "install-deps: generating locales:$missing_locales"
    for l in $missing_locales; do
        grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >> /etc/locale.gen
    done
    locale-gen >/dev/null
fi
