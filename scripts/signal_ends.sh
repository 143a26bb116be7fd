#!/bin/bash
# Gives the game, headless on the playthrough's keys, SIGTERM, SIGINT and
# SIGHUP once it is in play (after 8,000 frames): once alone, where it ends
# as on its window's close and saves; and followed by a second of the same
# kind 0 to 4 ms later, in the close's save or before it, where it ends at
# once. Each run prints its status, what the game said and its save file:
# whole (the size a plain close writes), missing, or torn, and a .tmp left.
#
#   scripts/signal_ends.sh [build folder]   (default build/release)
set -uo pipefail
build="$(cd "${1:-build/release}" && pwd)"
keys="$(cd "$(dirname "$0")/.." && pwd)/tests/data/playthrough/keys.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/datagen" "$work/data" >/dev/null
cp "$build/kelvo" "$work/data/"

# Plays in a fresh copy of the data set until frame 8,000, gives the
# signals asked ("TERM" or "TERM 3": a second 3 ms after the first), and
# prints how the run ended.
run() {
    local signal="$1" second="${2:-}" folder="$work/run"
    rm -rf "$folder" && cp -r "$work/data" "$folder" && rm -f "$folder"/savedata/*
    (cd "$folder" && KELVO_PLATFORM=headless KELVO_INPUT="$keys" KELVO_FRAMES=1000000 KELVO_COUNTERS=counters \
        exec ./kelvo >/dev/null 2>errors) &
    local game=$! presented=0
    while ((presented < 8000)) && kill -0 $game 2>/dev/null; do
        sleep 0.01
        presented=$(awk '$1 == "presented" {print $2}' "$folder/counters" 2>/dev/null)
        presented=${presented:-0}
    done
    kill -s "$signal" $game
    if [[ -n $second ]]; then
        sleep "0.00$second"
        kill -s "$signal" $game 2>/dev/null
    fi
    wait $game 2>/dev/null
    local status=$? save=missing
    [[ -f "$folder/savedata/file1.dat" ]] && save="$(stat -c %s "$folder/savedata/file1.dat") bytes"
    [[ -n "$reference" && "$save" != missing && "$save" != "$reference" ]] && save="TORN ($save)"
    local left
    for left in "$folder"/savedata/*.tmp; do [[ -f $left ]] && save="$save, $(basename "$left") left"; done
    printf '%-4s %-12s status %-3s save %-32s said: %s\n' "$signal" "${second:+then ${second} ms}" "$status" "$save" \
        "$(tr '\n' ' ' < "$folder/errors")"
}

# A plain close's save, at frame 8,000, is the whole one.
(cd "$work/data" && rm -f savedata/* && KELVO_PLATFORM=headless KELVO_INPUT="$keys" KELVO_FRAMES=8000 ./kelvo >/dev/null 2>&1)
reference="$(stat -c %s "$work/data/savedata/file1.dat" 2>/dev/null) bytes"
rm -f "$work"/data/savedata/*
for signal in TERM INT HUP; do
    run $signal
    for second in 0 1 2 3 4; do run $signal $second; done
done
