#!/bin/sh
# Fuzzes the record reader and the answer journal reader, and everything made
# from what they read (the profile, every CSV export, the text summary), with
# clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
# installs what is missing, builds the fuzz preset (the engine libraries and
# tests/fuzz/ alone), then runs each target for SECONDS (60 unless given) from
# its seed corpus (tests/fuzz/corpus/), whose copy in build-fuzz/corpus/ grows
# from run to run. Exits non-zero on a crash, a broken check, a leak, a
# timeout or undefined behaviour, with the input that did it in
# build-fuzz/artifacts/.
#     tools/fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
case $seconds in
    '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
./tools/install-deps.sh
./tools/build.sh fuzz
mkdir -p build-fuzz/artifacts

failed=0
for pair in RecordReaderFuzz:record JournalReaderFuzz:journal; do
    target=${pair%%:*}
    seeds=tests/fuzz/corpus/${pair#*:}
    corpus=build-fuzz/corpus/${pair#*:}
    log=build-fuzz/$target.log
    mkdir -p "$corpus"
    cp -p "$seeds"/* "$corpus"/
    start=$(date +%s)
    # Any input is read in milliseconds: five seconds is a hang even on a
    # loaded machine. Inputs up to 8 KB, four times the largest seed.
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
        "$corpus" >"$log" 2>&1; then
        result="no crash, leak, timeout or undefined behaviour"
    else
        result="FAILED"
        failed=1
        grep -E 'fuzz check failed|ERROR: |SUMMARY: |runtime error|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
    fi
    took=$(( $(date +%s) - start ))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    done_line=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(printf '%s\n' "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(printf '%s\n' "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    edges=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline.*/\1/p' "$log" | head -n 1)
    corp=$(printf '%s\n' "$done_line" | sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p')
    echo "fuzz: $target: ${runs:-?} runs in $took s, corpus ${corp:-?} (inputs/size), coverage ${cov:-?} of ${edges:-?} edges, ${ft:-?} features: $result (log: $log)"
done
[ "$failed" = 0 ] || {
    echo "fuzz: a target failed; rerun its input with build-fuzz/tests/fuzz/TARGET build-fuzz/artifacts/FILE" >&2
    exit 1
}
