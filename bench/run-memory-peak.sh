#!/usr/bin/env bash
# The peak memory of jpeg-open drawing a picture of about 24 megapixels off
# screen (the name on its standard input, Esc for its first wait), against
# the same run with a small picture: sequential 4:4:4 (drawn MCU by MCU),
# progressive 4:4:4 and 4:2:0 (drawn from the coefficient store, which holds
# every coefficient of the picture). The picture is the 17.9-megapixel
# photograph of scripts/fetch-bench-photos.sh scaled by 10/8 and cut to
# 6000x3965 (made once, in build/bench-photos).
# Usage: bench/run-memory-peak.sh
set -euo pipefail
# shellcheck source=bench/release-build.sh
source "$(dirname "$0")/release-build.sh" jpeg-open time-run
scripts/fetch-bench-photos.sh >/dev/null
photos=$top/build/bench-photos
big=$photos/large
if [ ! -f "$big/complete" ]; then
  mkdir -p "$big"
  djpeg -scale 10/8 -outfile "$big/scaled.ppm" "$photos/download/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg"
  cjpeg -sample 1x1 -quality 90 -outfile "$big/scaled.jpg" "$big/scaled.ppm"
  jpegtran -crop 6000x3965+0+0 -outfile "$big/sequential-444.jpg" "$big/scaled.jpg"
  jpegtran -progressive -outfile "$big/progressive-444.jpg" "$big/sequential-444.jpg"
  cjpeg -sample 2x2 -quality 90 -progressive -outfile "$big/scaled-420.jpg" "$big/scaled.ppm"
  jpegtran -crop 6000x3965+0+0 -outfile "$big/progressive-420.jpg" "$big/scaled-420.jpg"
  rm -f "$big/scaled.ppm" "$big/scaled.jpg" "$big/scaled-420.jpg"
  touch "$big/complete"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-40s %10s %12s\n' picture "time ms" "peak KiB"
for picture in "$top/samples/pictures/colour-420.jpg" "$big/sequential-444.jpg" \
  "$big/progressive-444.jpg" "$big/progressive-420.jpg"; do
  basename "$picture" >"$work/name"
  read -r took peak < <(GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=27 \
    "$top/build/release/bin/time-run" --peak "$work/name" "$(dirname "$picture")" \
    "$top/build/release/bin/jpeg-open")
  printf '%-40s %10s %12s\n' "$(basename "$picture")" "$took" "$peak"
done
