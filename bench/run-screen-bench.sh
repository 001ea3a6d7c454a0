#!/usr/bin/env bash
# The window on screen against the window off screen: draw-time
# (bench/draw_time.cpp) draws each real photograph of
# scripts/fetch-bench-photos.sh as jpeg-open does, best of ROUNDS (default 5),
# off screen and then on a virtual X server, and prints both times and their
# ratio. On screen the window's thread copies the page to the window while
# the program draws; the goal is a ratio within 1.10.
# Usage: bench/run-screen-bench.sh [PHOTO.jpg...]
set -euo pipefail
# shellcheck source=bench/release-build.sh
source "$(dirname "$0")/release-build.sh" draw-time
scripts/fetch-bench-photos.sh >/dev/null
photos=("$@")
((${#photos[@]})) || photos=(build/bench-photos/real/*.jpg)
program=$top/build/release/bin/draw-time

mapfile -t offscreen < <(GRAPHWINDOW_PLATFORM=offscreen "$program" "${photos[@]}")
source "$top/tests/e2e/x_session.sh"
x_session_start
mapfile -t onscreen < <(GRAPHWINDOW_PLATFORM=screen "$program" "${photos[@]}")

printf '%-45s %12s %12s %7s\n' photo "off screen" "on screen" ratio
for i in "${!photos[@]}"; do
  printf '%-45s %9s ms %9s ms %7.2f\n' "$(basename "${photos[$i]}")" "${offscreen[$i]}" \
    "${onscreen[$i]}" "$(awk -v a="${onscreen[$i]}" -v b="${offscreen[$i]}" 'BEGIN { print a / b }')"
done
