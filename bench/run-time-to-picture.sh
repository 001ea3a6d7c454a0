#!/usr/bin/env bash
# Time to picture, as a user meets it: the whole jpeg-open process off screen
# (the name on its standard input, Esc for its first key wait) against
# libjpeg-turbo's djpeg decoding the same file to /dev/null, on the real
# photographs of scripts/fetch-bench-photos.sh (build/bench-photos/real).
# PAIRS runs of each (default 5), ours and djpeg in turn; for each photo the
# median of our times, of djpeg's, and of the ratios pair by pair; then the
# median and the worst of the photos' ratios. Each run is timed by time-run
# (bench/time_run.cpp) from its start to its end, both programs started the
# same way. Run it on a quiet machine.
# Usage: bench/run-time-to-picture.sh [PHOTO.jpg...]
set -euo pipefail
# shellcheck source=bench/release-build.sh
source "$(dirname "$0")/release-build.sh" jpeg-open time-run
scripts/fetch-bench-photos.sh >/dev/null
program=$top/build/release/bin/jpeg-open
pairs=${PAIRS:-5}
photos=("$@")
((${#photos[@]})) || photos=(build/bench-photos/real/*.jpg)

timer=$top/build/release/bin/time-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-45s %10s %10s %7s\n' photo "ours ms" "djpeg ms" ratio
ratios=()
for photo in "${photos[@]}"; do
  photo=$(cd "$(dirname "$photo")" && pwd)/$(basename "$photo")
  ourTimes=() theirTimes=() pairRatios=()
  for ((i = 0; i < pairs; ++i)); do
    basename "$photo" >"$work/name"
    a=$(GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=27 "$timer" "$work/name" "$(dirname "$photo")" "$program")
    b=$("$timer" - "$(dirname "$photo")" djpeg -outfile /dev/null "$photo")
    ourTimes+=("$a") theirTimes+=("$b")
    pairRatios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  done
  ratio=$(printf '%s\n' "${pairRatios[@]}" | median)
  ratios+=("$ratio")
  printf '%-45s %10s %10s %7.2f\n' "$(basename "$photo")" \
    "$(printf '%s\n' "${ourTimes[@]}" | median)" "$(printf '%s\n' "${theirTimes[@]}" | median)" "$ratio"
done
printf 'median ratio %.2f, worst %.2f\n' "$(printf '%s\n' "${ratios[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -n 1)"
