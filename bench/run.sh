#!/bin/sh
# Builds the "bench" preset (Release) and prints one table: start-up, peak
# memory and answer latency of the program beside bare Qt measured in the same
# run, the survey engine alone, and the examiner's tool's command line beside a
# plain read loop. Every figure is the median of repeated runs.
#
#   bench/run.sh            the full benchmark (about five minutes once built)
#   bench/run.sh --smoke    one or two runs of each, to see that everything runs
#
# Needs /usr/bin/time (Debian package "time");
# Xvfb is used when it is installed. See bench/README.md.
set -eu
cd "$(dirname "$0")/.."

mode=full
case "${1:-}" in
"") ;;
--smoke) mode=smoke ;;
*)
    echo "usage: $0 [--smoke]" >&2
    exit 2
    ;;
esac

if [ "$mode" = smoke ]; then
    startup_rounds=1 window_rounds=1 startup_warmup=1 startup_runs=2 exam_runs=1 engine_reps=1 engine_min_time=0.05
    report_reps=1 report_min_time=0.01
    cli_sizes="1000 10000" cli_rounds=1 cli_memory_runs=1
else
    # The start-up rounds are short (some 60 ms a run) and their ratio moves
    # by 10 % from round to round on a loaded machine: 16 of them keep the
    # median's own spread within a few per cent.
    startup_rounds=16 window_rounds=8 startup_warmup=1 startup_runs=5 exam_runs=9 engine_reps=10 engine_min_time=0.5
    report_reps=5 report_min_time=0.5
    cli_sizes="1000 10000 100000" cli_rounds=5 cli_memory_runs=3
fi
answers=132

if ! command -v /usr/bin/time >/dev/null 2>&1; then
    echo "bench: /usr/bin/time is missing (Debian package: time)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/torvel-bench.XXXXXX")
xvfb_pid=
openbox_pid=
cleanup() {
    if [ -n "$openbox_pid" ]; then
        kill "$openbox_pid" 2>/dev/null || true
        wait "$openbox_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "bench: building the bench preset (Release)..." >&2
if ! { cmake --preset bench && cmake --build --preset bench -j2 \
    --target bench_launch bench_startup bench_empty bench_exam bench_engine bench_report bench_stats \
    bench_report_window bench_folder torvel12-report; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "bench: the build failed" >&2
    exit 1
fi
bin=$PWD/build-bench/bench

# The environment of every run: a 1024 x 768 offscreen screen at 96 DPI, no
# scaling, a C locale, and a runtime folder of our own.
mkdir -m 700 "$work/runtime"
cat >"$work/screen.json" <<'EOF'
{ "screens": [ { "name": "bench", "x": 0, "y": 0, "width": 1024, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }
EOF
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"
export QT_FONT_DPI=96 QT_ENABLE_HIGHDPI_SCALING=0 QT_SCALE_FACTOR=1
export LANG=C.UTF-8 LC_ALL=
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME 2>/dev/null || true

# The statistics, the ratios and the units of the table are bench_stats's.
stats() { "$bin/bench_stats" "$@"; }

# The median of column $2 of file $1 over its lines (runs or rounds).
median_of() { stats column "$1" "$2"; }

# $1 / $2 to two places.
ratio() { stats divide "$1" "$2" 2 x; }

# Whether $1 <op> $2 holds: yes/no.
check() { stats check "$1" "$2" "$3"; }

# --- start-up -----------------------------------------------------------------
# bench_launch times each run from exec to the first frame and from the first
# frame to the exit (the teardown), on its own clock. In rounds: each round runs
# the program, the empty window and the window with seven faces in turn, one run
# of each after the other, so that all three see the same load; a figure is the
# median of the rounds' medians, a ratio the median of the rounds' ratios.
startup() { # $1 = label; environment already set
    label=$1
    : >"$work/startup-$label.rounds"
    round=1
    while [ $round -le "$startup_rounds" ]; do
        # Run by run, the three in turn, so that a passing load falls on all three alike.
        : >"$work/startup-program.runs" && : >"$work/startup-empty.runs" && : >"$work/startup-faces.runs"
        run=1
        while [ $run -le $((startup_warmup + startup_runs)) ]; do
            for who in program empty faces; do
                case $who in
                program) set -- "$bin/bench_startup" ;;
                empty) set -- "$bin/bench_empty" ;;
                faces) set -- "$bin/bench_empty" --faces ;;
                esac
                "$bin/bench_launch" 1 0 "$@" >"$work/startup.run" 2>"$work/startup.err" || {
                    cat "$work/startup.err" >&2
                    echo "bench: the start-up runs failed ($who)" >&2
                    exit 1
                }
                if [ $run -gt "$startup_warmup" ]; then
                    cat "$work/startup.run" >>"$work/startup-$who.runs"
                fi
            done
            run=$((run + 1))
        done
        # Exec to exit: the first frame and the teardown of each run together.
        awk '{ print $1 + $2 }' "$work/startup-program.runs" >"$work/startup-program.exits"
        awk '{ print $1 + $2 }' "$work/startup-empty.runs" >"$work/startup-empty.exits"
        echo "$(median_of "$work/startup-program.runs" 1)" \
            "$(median_of "$work/startup-empty.runs" 1)" \
            "$(median_of "$work/startup-faces.runs" 1)" \
            "$(median_of "$work/startup-program.runs" 2)" \
            "$(median_of "$work/startup-empty.runs" 2)" \
            "$(median_of "$work/startup-program.exits" 1)" \
            "$(median_of "$work/startup-empty.exits" 1)" >>"$work/startup-$label.rounds"
        round=$((round + 1))
    done
}

# Column $2 of the rounds file $1 (1 program, 2 empty, 3 seven faces, 4 the
# program's teardown, 5 the empty window's, 6 the program's exec to exit, 7
# the empty window's; nanoseconds), or the ratio of two
# columns ("1/2"), as the median over the rounds.
startup_figure() { median_of "$1" "$2"; }

echo "bench: start-up, offscreen ($startup_rounds rounds of $startup_runs runs each)..." >&2
startup offscreen

# A private display: Xvfb picks a free number and writes it to fd 3. No
# reset when the last client leaves: each run would wait for one. Its pid in
# xvfb_pid; true once its number is in $work/display.
start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    [ -s "$work/display" ]
}

have_xvfb=no
if command -v Xvfb >/dev/null 2>&1; then
    if start_xvfb; then
        echo "bench: start-up, Xvfb :$(cat "$work/display") ($startup_rounds rounds of $startup_runs runs each)..." >&2
        (
            export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
            startup xvfb
        )
        have_xvfb=yes
    else
        echo "bench: Xvfb did not start; start-up under Xvfb left out" >&2
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
fi

# --- start-up under a window manager ---------------------------------------------
# As tools/run.sh (tools/on-display.sh) starts the program where there is no
# display: Xvfb, openbox as the window manager, the us and ru layouts.
have_openbox=no
if [ "$have_xvfb" = yes ] && command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1; then
    if start_xvfb; then
        display=":$(cat "$work/display")"
        DISPLAY=$display openbox >"$work/openbox.log" 2>&1 &
        openbox_pid=$!
        tries=0
        until DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            tries=$((tries + 1))
            [ $tries -lt 100 ] || break
            sleep 0.05
        done
        command -v setxkbmap >/dev/null 2>&1 && setxkbmap -display "$display" -layout us,ru
        echo "bench: start-up, Xvfb $display with openbox ($startup_rounds rounds of $startup_runs runs each)..." >&2
        (
            export DISPLAY=$display QT_QPA_PLATFORM=xcb
            startup openbox
        )
        have_openbox=yes
        kill "$openbox_pid" 2>/dev/null || true
        wait "$openbox_pid" 2>/dev/null || true
    else
        echo "bench: Xvfb did not start; start-up under openbox left out" >&2
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
fi

# --- the examiner's window ----------------------------------------------------------
# bench_report_window is the tool's own entry with a hook (ReportWindowHook.cpp):
# from exec to the first frame whose list shows rows, on 10,000 record files
# beside an empty folder, in rounds that alternate the two; and a load of a
# large folder in the background: its first rows, its end, and the event
# loop's longest stall meanwhile. Each run has remembered settings of its own
# (no sort order or column widths left by the one before).
window_files=100000
[ "$mode" = smoke ] && window_files=10000
echo "bench: the examiner's window: writing 10,000 and $window_files record files..." >&2
"$bin/bench_folder" generate "$work/window-10k" 10000
mkdir -p "$work/window-empty"
if [ "$window_files" -eq 10000 ]; then
    ln -s "$work/window-10k" "$work/window-large"
else
    "$bin/bench_folder" generate "$work/window-large" "$window_files"
fi
report_window() { # folder; environment as the caller sets it
    rm -rf "$work/report-config"
    XDG_CONFIG_HOME="$work/report-config" "$bin/bench_report_window" "$@"
}
echo "bench: the examiner's window to its first list ($window_rounds rounds of $startup_runs runs each)..." >&2
: >"$work/window.rounds"
round=1
while [ $round -le "$window_rounds" ]; do
    : >"$work/window-10k.runs" && : >"$work/window-empty.runs"
    run=1
    while [ $run -le $((startup_warmup + startup_runs)) ]; do
        for who in 10k empty; do
            rm -rf "$work/report-config"
            XDG_CONFIG_HOME="$work/report-config" "$bin/bench_launch" 1 0 "$bin/bench_report_window" "$work/window-$who" \
                >"$work/window.run" 2>"$work/window.err" || {
                cat "$work/window.err" >&2
                echo "bench: the window's runs failed ($who)" >&2
                exit 1
            }
            [ $run -gt "$startup_warmup" ] && cat "$work/window.run" >>"$work/window-$who.runs"
        done
        run=$((run + 1))
    done
    echo "$(median_of "$work/window-10k.runs" 1)" "$(median_of "$work/window-empty.runs" 1)" >>"$work/window.rounds"
    round=$((round + 1))
done
window_loads=3
[ "$mode" = smoke ] && window_loads=1
echo "bench: the examiner's window loading $window_files files ($window_loads runs, and as many sorted by a name)..." >&2
: >"$work/window-load.runs" && : >"$work/window-load-sorted.runs"
i=1
while [ $i -le "$window_loads" ]; do
    TORVEL_BENCH_LOADING=1 report_window "$work/window-large" >>"$work/window-load.runs" 2>"$work/window.err" || {
        cat "$work/window.err" >&2
        echo "bench: the window's load failed" >&2
        exit 1
    }
    TORVEL_BENCH_LOADING=1 TORVEL_BENCH_SORT_COLUMN=4 report_window "$work/window-large" \
        >>"$work/window-load-sorted.runs" 2>"$work/window.err" || {
        cat "$work/window.err" >&2
        echo "bench: the window's sorted load failed" >&2
        exit 1
    }
    i=$((i + 1))
done

# --- memory and latency ---------------------------------------------------------
echo "bench: whole examinations, memory and latency ($exam_runs runs each)..." >&2
: >"$work/mem-exam" && : >"$work/mem-empty" && : >"$work/mem-faces"
: >"$work/lat-exam" && : >"$work/lat-floor"
i=1
while [ $i -le "$exam_runs" ]; do
    /usr/bin/time -f %M -o "$work/rss" "$bin/bench_exam" >>"$work/lat-exam" 2>"$work/exam.err" || {
        cat "$work/exam.err" >&2
        echo "bench: bench_exam failed" >&2
        exit 1
    }
    cat "$work/rss" >>"$work/mem-exam"
    /usr/bin/time -f %M -o "$work/rss" "$bin/bench_empty" >/dev/null 2>"$work/empty.err" || {
        cat "$work/empty.err" >&2
        echo "bench: bench_empty failed" >&2
        exit 1
    }
    cat "$work/rss" >>"$work/mem-empty"
    /usr/bin/time -f %M -o "$work/rss" "$bin/bench_empty" --faces >/dev/null 2>"$work/empty.err" || {
        cat "$work/empty.err" >&2
        echo "bench: bench_empty --faces failed" >&2
        exit 1
    }
    cat "$work/rss" >>"$work/mem-faces"
    "$bin/bench_empty" --clicks "$answers" >>"$work/lat-floor" 2>"$work/empty.err" || {
        cat "$work/empty.err" >&2
        echo "bench: bench_empty --clicks failed" >&2
        exit 1
    }
    i=$((i + 1))
done

# The median over the runs of one statistic ("median_ns", "p99_ns") of one step.
latency() { # $1 file, $2 step, $3 statistic -> milliseconds
    stats latency "$1" "$2" "$3"
}

# One Google Benchmark program, its CSV in $work/NAME.csv; stops the script
# with the program's messages when it fails.
google_benchmark() { # $1 program, $2 name, $3 repetitions, $4 minimum time
    "$bin/$1" --benchmark_repetitions="$3" --benchmark_min_time="$4" \
        --benchmark_format=csv >"$work/$2.csv" 2>"$work/$2.err" || {
        cat "$work/$2.err" >&2
        echo "bench: $1 failed" >&2
        exit 1
    }
}

# --- engine -------------------------------------------------------------------------
echo "bench: engine ($engine_reps repetitions)..." >&2
google_benchmark bench_engine engine "$engine_reps" "$engine_min_time"
# The median aggregate when there are repetitions, else the one run; in microseconds.
engine_us=$(stats benchmark "$work/engine.csv" WholeSurvey us 2)

# --- the examiner's engine over record files --------------------------------------------
echo "bench: examiner's engine over 10,000 record files ($report_reps repetitions)..." >&2
google_benchmark bench_report report "$report_reps" "$report_min_time"
# Milliseconds of one benchmark ("ReadOnly/10000"): the median aggregate when
# there are repetitions, else the one run.
report_ms() { stats benchmark "$work/report.csv" "$1" ms 1; }
report_all=$(report_ms ReadScoreExport/10000)
report_read=$(report_ms ReadOnly/10000)
report_small=$(report_ms ReadScoreExport/1250)
# Microseconds per file at 10,000 and at 1,250 files.
per_file_large=$(stats divide "$report_all" 10 1)     # ms * 1000 / 10000
per_file_small=$(stats divide "$report_small" 1.25 1) # ms * 1000 / 1250
linear=$(stats divide "$per_file_large" "$per_file_small")

# --- the examiner's tool's command line over record folders ------------------------
# The tool's own command line, the whole process from fork to exit, over
# folders of 1,000, 10,000 and (in the full run) 100,000 record files that
# bench_folder generates once, beside the floor: a plain loop that lists the
# same folder and reads each file's bytes (bench_folder read). All on 4 cores:
# pinned with taskset where the machine has more. Each round runs the floor,
# --scores-csv and --summary-csv in turn on every folder, and on an empty
# folder (the tool's fixed cost: start-up and exit); a figure is the median
# over the rounds (after one warm-up round), a ratio the median of the
# rounds' ratios.
cli_tool=$PWD/build-bench/app/torvel12-report
cli_pin=
cli_cores=$(nproc)
if [ "$cli_cores" -gt 4 ] && command -v taskset >/dev/null 2>&1; then
    cli_pin="taskset -c 0-3"
    cli_cores=4
fi
cli_largest=${cli_sizes##* }
# 1000 -> 1k, for the table's labels.
cli_k() { echo "${1%000}k"; }

# One timed run, in nanoseconds, on the pinned cores; stops the script when it fails.
cli_time() { # program and its arguments
    $cli_pin "$bin/bench_folder" time "$@" 2>"$work/cli.err" || {
        cat "$work/cli.err" >&2
        echo "bench: $* failed" >&2
        exit 1
    }
}

# The peak resident set of one run, in KiB.
cli_peak() { # program and its arguments
    /usr/bin/time -f %M -o "$work/rss" $cli_pin "$@" >/dev/null 2>"$work/cli.err" || {
        cat "$work/cli.err" >&2
        echo "bench: $* failed" >&2
        exit 1
    }
    cat "$work/rss"
}

cli_bench() {
    mkdir "$work/records-0"
    for n in $cli_sizes; do
        echo "bench: generating $n record files..." >&2
        "$bin/bench_folder" generate "$work/records-$n" "$n" >"$work/records-$n.bytes"
    done
    echo "bench: the tool's command line over 0, $(echo "$cli_sizes" | sed 's/ /, /g') files on $cli_cores cores ($cli_rounds rounds)..." >&2
    for n in 0 $cli_sizes; do
        : >"$work/cli-$n.rounds"
    done
    round=0
    while [ $round -le "$cli_rounds" ]; do
        for n in 0 $cli_sizes; do
            folder=$work/records-$n
            floor=$(cli_time "$bin/bench_folder" read "$folder")
            scores=$(cli_time "$cli_tool" --scores-csv "$work/cli-out.csv" "$folder")
            summary=$(cli_time "$cli_tool" --summary-csv "$work/cli-out.csv" "$folder")
            # Round 0 warms the caches and is left out.
            [ $round -gt 0 ] && echo "$floor $scores $summary" >>"$work/cli-$n.rounds"
        done
        round=$((round + 1))
    done
    for n in 0 $cli_sizes; do
        : >"$work/cli-$n.memory"
        i=1
        while [ $i -le "$cli_memory_runs" ]; do
            echo "$(cli_peak "$cli_tool" --scores-csv "$work/cli-out.csv" "$work/records-$n")" \
                "$(cli_peak "$cli_tool" --summary-csv "$work/cli-out.csv" "$work/records-$n")" >>"$work/cli-$n.memory"
            i=$((i + 1))
        done
    done
}
cli_bench

# Column $2 (1 floor, 2 --scores-csv, 3 --summary-csv; ns), or a ratio ("2/1"),
# of the rounds over $1 files: the median over the rounds.
cli_figure() { median_of "$work/cli-$1.rounds" "$2"; }
# The time per file over the empty folder's, in microseconds.
cli_per_file() { # files, column
    stats over "$(cli_figure "$1" "$2")" "$(cli_figure 0 "$2")" "$(stats divide "$1" 1e-3)" 2
}
# The peak memory over the empty folder's, in KiB; column 1 --scores-csv, 2 --summary-csv.
cli_memory() { median_of "$work/cli-$1.memory" "$2"; }

# --- the table ----------------------------------------------------------------------
ms() { stats divide "$1" 1e6 1; }
mib() { stats divide "$1" 1024 1; }

row() { # figure, program, floor, ratio, target, met
    printf '| %-44s | %11s | %11s | %6s | %-9s | %-3s |\n' "$1" "$2" "$3" "$4" "$5" "$6"
}
rule() {
    echo "|----------------------------------------------|-------------|-------------|--------|-----------|-----|"
}

echo
echo "Benchmarks ($mode: start-up $startup_rounds x $startup_runs runs, examination $exam_runs runs, engine $engine_reps repetitions)"
echo "Qt $(qtpaths6 --qt-version 2>/dev/null || echo '?'), $(uname -m), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%Y-%m-%dT%H:%MZ)"
echo
row "Figure (median of runs)" "Program" "Floor" "Ratio" "Target" "Met"
rule
for label in offscreen xvfb openbox; do
    [ "$label" = xvfb ] && [ "$have_xvfb" = no ] && continue
    [ "$label" = openbox ] && [ "$have_openbox" = no ] && continue
    p=$(startup_figure "$work/startup-$label.rounds" 1)
    e=$(startup_figure "$work/startup-$label.rounds" 2)
    r=$(startup_figure "$work/startup-$label.rounds" 1/2)
    row "Start-up to first frame, $label" "$(ms "$p") ms" "$(ms "$e") ms" "$(printf '%.2fx' "$r")" "<= 1.10x" \
        "$(check "$r" "<=" 1.10)"
done
for label in xvfb openbox; do
    [ "$label" = xvfb ] && [ "$have_xvfb" = no ] && continue
    [ "$label" = openbox ] && [ "$have_openbox" = no ] && continue
    p=$(startup_figure "$work/startup-$label.rounds" 6)
    e=$(startup_figure "$work/startup-$label.rounds" 7)
    r=$(startup_figure "$work/startup-$label.rounds" 6/7)
    row "Exec to exit, $label" "$(ms "$p") ms" "$(ms "$e") ms" "$(printf '%.2fx' "$r")" "<= 1.15x" \
        "$(check "$r" "<=" 1.15)"
done
window_row() {
    p=$(median_of "$work/window.rounds" 1)
    e=$(median_of "$work/window.rounds" 2)
    r=$(median_of "$work/window.rounds" 1/2)
    row "Examiner's window to its list, 10,000 files" "$(ms "$p") ms" "$(ms "$e") ms" "$(printf '%.2fx' "$r")" \
        "<= 2.0x" "$(check "$r" "<=" 2.0)"
    for file in window-load window-load-sorted; do
        what="load"
        [ "$file" = window-load-sorted ] && what="load, by name"
        first=$(median_of "$work/$file.runs" 1)
        loaded=$(median_of "$work/$file.runs" 2)
        stall=$(median_of "$work/$file.runs" 3)
        row "  $window_files files $what: longest stall" "$(ms "$stall") ms" "-" "-" "<= 100 ms" \
            "$(check "$(ms "$stall")" "<=" 100)"
        row "  first rows / whole list" "$(ms "$first") ms" "$(ms "$loaded") ms" "$(ratio "$first" "$loaded")" "< 1x" \
            "$(check "$first" "<" "$loaded")"
    done
}
window_row
me=$(median_of "$work/mem-exam" 1)
mf=$(median_of "$work/mem-faces" 1)
r=$(stats divide "$me" "$mf")
row "Peak memory, whole examination" "$(mib "$me") MiB" "$(mib "$mf") MiB" "$(ratio "$me" "$mf")" "<= 1.10x" \
    "$(check "$r" "<=" 1.10)"
floor_med=$(latency "$work/lat-floor" floor_click median_ns)
floor_p99=$(latency "$work/lat-floor" floor_click p99_ns)
m=$(latency "$work/lat-exam" scale_click median_ns)
p=$(latency "$work/lat-exam" scale_click p99_ns)
row "Scale click to repainted, median" "$m ms" "$floor_med ms" "$(ratio "$m" "$floor_med")" "< 0.5 ms" "$(check "$m" "<" 0.5)"
row "Scale click to repainted, p99" "$p ms" "$floor_p99 ms" "$(ratio "$p" "$floor_p99")" "< 2 ms" "$(check "$p" "<" 2)"
# The continue step: the disk's sync of the record at the part ends is taken
# out of the step and shown on its own.
m=$(latency "$work/lat-exam" continue_step.without_sync median_ns)
p=$(latency "$work/lat-exam" continue_step.without_sync p99_ns)
row "Continue (Enter) to repainted, median" "$m ms" "$floor_med ms" "$(ratio "$m" "$floor_med")" "< 0.8 ms" \
    "$(check "$m" "<" 0.8)"
row "Continue (Enter) to repainted, p99" "$p ms" "$floor_p99 ms" "$(ratio "$p" "$floor_p99")" "< 3 ms" \
    "$(check "$p" "<" 3)"
row "  disk sync at pairs 66 and 132, mean" "$(latency "$work/lat-exam" continue_step.sync median_ns) ms" \
    "-" "-" "-" "-"
row "  continue p99 with the disk sync" "$(latency "$work/lat-exam" continue_step p99_ns) ms" "-" "-" "-" "-"
row "Engine, whole two-part survey" "$engine_us us" "-" "-" "-" "-"
row "Report: read, score, CSVs, 10,000 files" "$report_all ms" "$report_read ms" \
    "$(ratio "$report_all" "$report_read")" "< 2 s" "$(check "$report_all" "<" 2000)"
row "Report: per file, 10,000 vs 1,250 files" "$per_file_large us" "$per_file_small us" \
    "$(printf '%.2fx' "$linear")" "<= 1.25x" "$(check "$linear" "<=" 1.25)"
cli_rows() {
    for export in scores:2 summary:3; do
        name=${export%:*} column=${export#*:}
        t=$(cli_figure 10000 "$column")
        f=$(cli_figure 10000 1)
        r=$(cli_figure 10000 "$column/1")
        row "Tool --$name-csv, 10,000 files, $cli_cores cores" "$(ms "$t") ms" "$(ms "$f") ms" \
            "$(printf '%.2fx' "$r")" "<= 2.00x" "$(check "$r" "<=" 2.00)"
    done
    for export in scores:2 summary:3; do
        name=${export%:*} column=${export#*:}
        large=$(cli_per_file "$cli_largest" "$column")
        small=$(cli_per_file 1000 "$column")
        r=$(stats divide "$large" "$small")
        row "Tool --$name-csv per file, $(cli_k "$cli_largest") vs 1k files" "$large us" "$small us" \
            "$(printf '%.2fx' "$r")" "<= 1.25x" "$(check "$r" "<=" 1.25)"
    done
    bytes=$(cat "$work/records-$cli_largest.bytes")
    for export in scores:1 summary:2; do
        name=${export%:*} column=${export#*:}
        over=$(stats over "$(cli_memory "$cli_largest" "$column")" "$(cli_memory 0 "$column")" 1)
        r=$(stats divide "$over" "$(stats divide "$bytes" 1024)")
        row "Tool --$name-csv memory, $(cli_k "$cli_largest") files" "$(mib "$over") MiB" "$(stats divide "$bytes" 1048576 1) MiB" \
            "$(printf '%.2fx' "$r")" "<= 2x" "$(check "$r" "<=" 2)"
    done
}
cli_rows
echo
echo "Floors: start-up, an empty maximized Qt window (bench_empty); memory, the same window with one"
echo "line in each of the seven faces the program shows (bench_empty --faces); latency, a bare"
echo "QPushButton click with a repaint of a 1024 x 742 window (bench_empty --clicks $answers). Report:"
echo "reading the same files' bytes alone; per file, the same work over 1,250 files. Tool: its command"
echo "line, the whole process, beside a plain loop listing the folder and reading each file's bytes;"
echo "per file, over an empty folder's time, at the largest folder and at 1,000 files; memory, the"
echo "peak over an empty folder's beside the files' size ($cli_cores cores${cli_pin:+, $cli_pin})."
echo "Examiner's window: exec to the first frame whose list shows rows, beside the same window"
echo "on an empty folder; loading: the event loop's longest stall (a 1 ms timer's longest gap, less"
echo "1 ms) while the list is scrolled and chosen from every 50 ms, and the first rows against the end."
echo "Exec to exit: the first frame and the teardown together; openbox: Xvfb with openbox and the us,ru"
echo "layouts, as tools/run.sh starts the program."
echo "Continue: each step less the time the disk took to sync the record (pairs 66 and 132, the"
echo "fsync of the file and its folder before the screen changes), which is shown below it."

echo
echo "Where it goes (medians of runs; no targets)"
echo
detail() { # what, program, reference, ratio
    printf '| %-46s | %21s | %11s | %6s |\n' "$1" "$2" "$3" "$4"
}
detail "Detail" "Program" "Reference" "Ratio"
echo "|------------------------------------------------|-----------------------|-------------|--------|"
for label in offscreen xvfb openbox; do
    [ "$label" = xvfb ] && [ "$have_xvfb" = no ] && continue
    [ "$label" = openbox ] && [ "$have_openbox" = no ] && continue
    p=$(startup_figure "$work/startup-$label.rounds" 1)
    t=$(startup_figure "$work/startup-$label.rounds" 3)
    r=$(startup_figure "$work/startup-$label.rounds" 1/3)
    detail "Start-up, $label, vs the seven faces" "$(ms "$p") ms" "$(ms "$t") ms" "$(printf '%.2fx' "$r")"
    pt=$(startup_figure "$work/startup-$label.rounds" 4)
    et=$(startup_figure "$work/startup-$label.rounds" 5)
    detail "Teardown after the first frame, $label" "$(ms "$pt") ms" "$(ms "$et") ms" "$(ratio "$pt" "$et")"
done
me_empty=$(median_of "$work/mem-empty" 1)
detail "Peak memory vs the empty window" "$(mib "$me") MiB" "$(mib "$me_empty") MiB" "$(ratio "$me" "$me_empty")"
pair() { # file step: "median / p99 ms"
    echo "$(latency "$1" "$2" median_ns) / $(latency "$1" "$2" p99_ns) ms"
}
detail "Scale click: input half, median / p99" "$(pair "$work/lat-exam" scale_click.input)" "-" "-"
detail "Scale click: paint half, median / p99" "$(pair "$work/lat-exam" scale_click.paint)" "-" "-"
detail "Continue: input half, median / p99" "$(pair "$work/lat-exam" continue_step.input)" "-" "-"
detail "Continue: paint half, median / p99" "$(pair "$work/lat-exam" continue_step.paint)" "-" "-"
detail "Continue, 130 regular pairs, median / p99" "$(pair "$work/lat-exam" continue_step.regular)" "-" "-"
detail "Continue, pairs 66 and 132, mean / max" \
    "$(latency "$work/lat-exam" continue_step.part_end median_ns) / $(latency "$work/lat-exam" continue_step.part_end max_ns) ms" "-" "-"
cli_details() {
    for n in 0 $cli_sizes; do
        detail "Tool, $([ "$n" = 0 ] && echo 0 || cli_k "$n") files: scores / summary CSV" \
            "$(ms "$(cli_figure "$n" 2)") / $(ms "$(cli_figure "$n" 3)") ms" "$(ms "$(cli_figure "$n" 1)") ms" \
            "$(printf '%.2fx' "$(cli_figure "$n" 2/1)")"
        detail "  peak memory: scores / summary CSV" \
            "$(mib "$(cli_memory "$n" 1)") / $(mib "$(cli_memory "$n" 2)") MiB" \
            "$([ "$n" = 0 ] && echo 0 || stats divide "$(cat "$work/records-$n.bytes")" 1048576 1) MiB" "-"
    done
}
cli_details
echo
echo "Reference: the seven faces window (bench_empty --faces). Teardown: from the first frame to"
echo "the exit. Input half: the event and its handlers, with the repaints Qt does synchronously (a"
echo "pressed button's); paint half: the repaint after them. Pairs 66 and 132 also write the record"
echo "(synced to disk) and change the screen. Tool: the floor's time (the plain read loop) and the"
echo "files' size beside it; its ratio is --scores-csv's."
