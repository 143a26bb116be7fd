#!/bin/bash
# Runs the exit test's child (test_integration, started as its own child)
# many times for each way of leaving asked, and counts how the runs ended:
# their statuses, the signals, the hangs (no end in 60 s) and the runs whose
# standard error holds a sanitizer's report (kept in the folder
# KELVO_EXIT_REPORTS when it is set).
#
#   scripts/exit_ways.sh [--window] [runs] [build folder] [way...]
#       default: 50 runs, build/release, every way
#
# With --window each run plays in a window (KELVO_PLATFORM=sdl): the script
# is then run under a display, as scripts/in_xvfb.sh gives one.
set -uo pipefail
platform=headless
if [[ "${1:-}" == --window ]]; then platform=sdl; shift; fi
runs="${1:-50}"
build="${2:-build/release}"
shift 2 2>/dev/null || shift $#
ways=("$@")
[[ ${#ways[@]} -gt 0 ]] || ways=(exit0 exit1 return end-in-handler end-in-static thread-exit thread-exit-at-end
                                   fork-exit fork-return other-thread signal signal-twice own-handler threads-calling-in)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c 1048576 /dev/zero > "$work/data"
program="$build/test_integration"
# The movie the tests play, written by the movie maker when it is there.
movie=-
if [[ -x "$build/moviemaker" ]] && "$build/moviemaker" "$work/movie.mp4" 300 160 120 >/dev/null 2>&1; then
    movie="$work/movie.mp4"
fi
options="${ASAN_OPTIONS:-}"
[[ $platform == sdl ]] && options="$options:detect_leaks=0"
for way in "${ways[@]}"; do
    declare -A ends=()
    reports=0
    for ((run = 0; run < runs; run++)); do
        frames=$((1 + (run * 7) % 23))
        # (The braces keep the shell's own word on a run ended by a signal out.)
        { KELVO_PLATFORM=$platform ASAN_OPTIONS="$options" KELVO_EXIT_CHILD="$way $frames $work/data $movie" \
            timeout -s KILL 60 "$program" --gtest_filter=ExitWithoutEndChild.Leaves >/dev/null 2>"$work/errors"; } 2>/dev/null
        status=$?
        if ((status == 137)); then end=hung; elif ((status > 128)); then end="signal$((status - 128))"; else end="status$status"; fi
        ends[$end]=$((${ends[$end]:-0} + 1))
        if grep -q "Sanitizer\|runtime error" "$work/errors"; then
            reports=$((reports + 1))
            [[ -n "${KELVO_EXIT_REPORTS:-}" ]] && cp "$work/errors" "$KELVO_EXIT_REPORTS/${way}_$run.txt"
        fi
    done
    summary=""
    for end in "${!ends[@]}"; do summary="$summary $end:${ends[$end]}"; done
    echo "$way ($platform, $runs runs):$summary, reports: $reports"
    unset ends
done
