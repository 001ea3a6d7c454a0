#!/usr/bin/env bash
# How long each console program takes from its start to its first window
# operation, off screen: GRAPHWINDOW_KEYS is set to a list that is not one,
# so the run ends at OpenGraphWindow with status 2 (time-run --status 2,
# bench/time_run.cpp). RUNS runs of each (default 11), in the samples
# folder; the median in milliseconds. Run it on a quiet machine.
# Usage: bench/run-start-up.sh
set -euo pipefail
programs="md2-wire md2-gl md2-gl-open jpeg-open jpeg-browse dxf-view"
# shellcheck disable=SC2086 # one target per program
# shellcheck source=bench/release-build.sh
source "$(dirname "$0")/release-build.sh" $programs time-run
runs=${RUNS:-11}
timer=$top/build/release/bin/time-run
printf '%-12s %10s\n' program "median ms"
for program in $programs; do
  for ((i = 0; i < runs; ++i)); do
    GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS="not a key" \
      "$timer" --status 2 - "$top/samples" "$top/build/release/bin/$program"
  done | sort -g | awk -v program="$program" '{ v[NR] = $1 }
    END { printf "%-12s %10s\n", program, v[int((NR + 1) / 2)] }'
done
