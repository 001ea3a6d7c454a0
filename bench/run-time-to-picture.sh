#!/usr/bin/env bash
# Time to picture, as a user meets it: the whole jpeg-open process off screen
# (the name on its standard input, Esc for its first key wait) against
# libjpeg-turbo's djpeg decoding the same file to /dev/null, on the real
# photographs of scripts/fetch-bench-photos.sh (build/bench-photos/real).
# Each run is timed by time-run (bench/time_run.cpp) from its start to its
# end, both programs started the same way, PAIRS runs of each (default 5),
# ours and djpeg in turn (after one pair not counted), in each of four
# modes:
# - quiet: as the machine is (run it on a quiet machine);
# - busy: one other process per core keeps every core the programs may use
#   busy, started and ended here, as a build does on a desktop;
# - one core: both programs held to the first of those cores;
# - cpu: processor time (user and system, every thread) instead of wall
#   time, on the quiet machine.
# For each photo and mode: our median, djpeg's, and the median of the ratios
# pair by pair (busy also the slowest of our runs against djpeg's median);
# then each mode's median and worst ratio over the photos.
# Usage: bench/run-time-to-picture.sh [PHOTO.jpg...]    (MODES="quiet busy" to choose)
set -euo pipefail
# shellcheck source=bench/release-build.sh
source "$(dirname "$0")/release-build.sh" jpeg-open time-run
scripts/fetch-bench-photos.sh >/dev/null
program=$top/build/release/bin/jpeg-open
pairs=${PAIRS:-5}
read -r -a modes <<<"${MODES:-quiet busy one-core cpu}"
photos=("$@")
((${#photos[@]})) || photos=(build/bench-photos/real/*.jpg)

timer=$top/build/release/bin/time-run
work=$(mktemp -d)
busy=()
stop_busy() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null
  busy=()
}
trap 'stop_busy; rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first_core=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')

# One pair of runs in a mode: "ours djpeg" in milliseconds.
run_pair() {
  local mode=$1 photo=$2 pin=() how=()
  [[ $mode == one-core ]] && pin=(taskset -c "$first_core")
  [[ $mode == cpu ]] && how=(--cpu)
  basename "$photo" >"$work/name"
  local a b
  a=$(GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=27 "${pin[@]}" "$timer" "${how[@]}" \
    "$work/name" "$(dirname "$photo")" "$program")
  b=$("${pin[@]}" "$timer" "${how[@]}" - "$(dirname "$photo")" djpeg -outfile /dev/null "$photo")
  echo "$a $b"
}

declare -A ratios
printf '%-42s %-9s %10s %10s %7s %7s\n' photo mode "ours ms" "djpeg ms" ratio slowest
for mode in "${modes[@]}"; do
  if [[ $mode == busy ]]; then
    for ((i = 0; i < $(nproc); ++i)); do
      sh -c 'while :; do :; done' &
      busy+=($!)
    done
  fi
  for photo in "${photos[@]}"; do
    photo=$(cd "$(dirname "$photo")" && pwd)/$(basename "$photo")
    : >"$work/pairs"
    # One pair first, not counted: the system may have paged the photo and
    # the programs out since they were last read (some machines page out
    # what has not been touched for a minute), and the program that reads
    # them first would wait for the disk for both.
    run_pair "$mode" "$photo" >/dev/null
    for ((i = 0; i < pairs; ++i)); do run_pair "$mode" "$photo" >>"$work/pairs"; done
    ours=$(awk '{ print $1 }' "$work/pairs" | median)
    theirs=$(awk '{ print $2 }' "$work/pairs" | median)
    ratio=$(awk '{ printf "%.3f\n", $1 / $2 }' "$work/pairs" | median)
    slowest=$(awk -v m="$theirs" '$1 / m > s { s = $1 / m } END { printf "%.2f", s }' "$work/pairs")
    ratios[$mode]+="$ratio "
    printf '%-42s %-9s %10s %10s %7.2f %7s\n' "$(basename "$photo")" "$mode" "$ours" "$theirs" \
      "$ratio" "$slowest"
  done
  stop_busy
done
for mode in "${modes[@]}"; do
  # shellcheck disable=SC2086
  printf '%-9s median ratio %.2f, worst %.2f\n' "$mode" \
    "$(printf '%s\n' ${ratios[$mode]} | median)" "$(printf '%s\n' ${ratios[$mode]} | sort -g | tail -n 1)"
done
