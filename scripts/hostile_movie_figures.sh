#!/usr/bin/env bash
# Plays every hostile movie of issue 79's list (made here by the movie
# maker, at the sizes the issue gives) and every file of an optional folder,
# headless, and prints one markdown row for each: what became of it, the
# processor time of the whole run (the checker's too) and the peak memory of
# its largest process, what the movie checker took, and the first movie
# note of the log.
#   scripts/hostile_movie_figures.sh [--no-checker] [build-dir] [folder]
# --no-checker opens each without the checker, under a time and memory cap.
set -u
checker=1
args=()
for arg in "$@"; do
    if [ "$arg" = --no-checker ]; then checker=0; else args+=("$arg"); fi
done
build=$(realpath "${args[0]:-build/release}")
folder=${args[1]:-}
seconds=120
limit=()
if [ $checker = 0 ]; then
    seconds=20
    cap_mib=4000
    limit=(prlimit --as=$((cap_mib << 20)))
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# name, kind, count, tracks, extension (kinds as hostile_movies.h numbers them)
while read -r name kind count tracks ext; do
    "$build/moviemaker" --hostile "$kind" "$count" "$tracks" "$work/$name.$ext" || echo "could not make $name" >&2
done <<'EOF'
F1-fragment-index-of-size-0 1 0 0 mp4
F2-3500-runs-3500-references-1000-tracks 2 3500 1000 mp4
F2-13700-runs-13700-references-300-tracks 2 13700 300 mp4
F3-100000-chapters 3 100000 0 mkv
F3-200000-chapters 3 200000 0 mkv
F3-50000-tags 4 50000 0 mkv
F3-150000-tags-at-150000-chapters 10 150000 0 mkv
F4-4000000-encryption-records 5 4000000 0 mp4
F5-size-table-in-track-5000000-samples-10-tracks 6 5000000 10 mp4
F6-15-empty-edits-262000-samples-8-tracks 7 262000 8 mp4
F7-4-tracks-of-13-mib-codec-data 8 13 4 mkv
F7-60-tracks-of-13-mib-codec-data 8 13 60 mkv
F8-20000-empty-fragments-1000-tracks 9 20000 1000 mp4
F8-65535-references-1000-tracks 11 65535 1000 mp4
EOF

files=("$work"/F*)
if [ -n "$folder" ]; then
    for file in "$folder"/*; do
        # Scripts that made the files are no movies.
        [ -f "$file" ] && [ "${file%.sh}" = "$file" ] && files+=("$file")
    done
fi

echo "| file | bytes | result | processor s (user+sys) | peak RSS MiB | checker | first movie note |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
for file in "${files[@]}"; do
    rm -f "$work/run/Log.txt"
    flags=()
    [ $checker = 0 ] && flags=(--no-checker)
    (cd "$work/run" && KELVO_PLATFORM=headless /usr/bin/time -v -o "$work/time" \
        timeout --foreground -s KILL $seconds "${limit[@]}" "$build/movieplay" "$file" 0.3 "${flags[@]}" >"$work/out" 2>&1)
    status=$?
    cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/time")
    rss=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$work/time")
    if [ $status = 124 ] || [ $status = 137 ]; then
        result="killed after $seconds s"
    elif [ $status -gt 128 ] && [ $checker = 0 ]; then
        result="over $cap_mib MiB (died of signal $((status - 128)))"
    elif [ $status -gt 128 ]; then
        result="died of signal $((status - 128))"
    elif grep -q "was refused" "$work/out"; then
        result=refused
    elif grep -q "^movie " "$work/out"; then
        result=played
    else
        result="exit $status"
    fi
    check=$(sed -n 's/^checker: \([a-z ]*\)\(, .*(\([0-9.]*\) ms in all), peak RSS \(.*\)\)\{0,1\}$/\1 \3 ms \4/p' "$work/out")
    [ "$check" = "not run  ms " ] && check="not run"
    note=$(grep -a -m1 -o 'movie: .*' "$work/run/Log.txt" 2>/dev/null | tr -d '\r' | sed "s|movie: $file||")
    echo "| $(basename "$file") | $(stat -c %s "$file") | $result | $cpu | $rss | ${check:--} | ${note:--} |"
done
