# shellcheck shell=sh
# What the project's scripts share, sourced by them (". tools/lib.sh" from
# the project's root): the number of build jobs, the time a stage took, and
# which Debian packages are missing. Plain POSIX sh; its own variables start
# with lib_.

# The number of parallel jobs: $2 when given, else the machine's processors;
# at most $1.
jobs_at_most() {
    lib_jobs=${2:-$(nproc 2>/dev/null || echo 2)}
    [ "$lib_jobs" -gt "$1" ] && lib_jobs=$1
    echo "$lib_jobs"
}

# The clock a stage is timed on, in whole seconds, and the seconds from a
# reading of it ($1) to now.
now_seconds() { date +%s; }
seconds_since() { echo $(( $(date +%s) - $1 )); }

# Which of the Debian packages named in the arguments are not installed, each
# after a blank (" a b"); nothing when all are.
missing_packages() {
    lib_missing=""
    for lib_package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$lib_package" 2>/dev/null | grep -q '^install ok installed$' ||
            lib_missing="$lib_missing $lib_package"
    done
    printf '%s' "$lib_missing"
}

# Installs the packages named in the arguments with apt, quietly (as root).
apt_install() {
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
