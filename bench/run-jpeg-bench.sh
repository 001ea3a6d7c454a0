#!/usr/bin/env bash
# Builds the release preset, makes the benchmark photographs, and decodes them
# with the project's decoder and with libjpeg-turbo.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target jpeg-bench
scripts/fetch-bench-photos.sh >/dev/null
# The 4:2:0 photo in libjpeg-turbo's usual progressive scans, as web pictures
# are: drawn from every scan through the coefficient store.
photos=build/bench-photos
if [[ ! -s $photos/photo-progressive.jpg ]]; then
  jpegtran -progressive -outfile "$photos/photo-progressive.jpg.part" "$photos/photo-420.jpg"
  mv "$photos/photo-progressive.jpg.part" "$photos/photo-progressive.jpg"
fi
build/release/bin/jpeg-bench "$photos/photo-420.jpg" "$photos/photo-422.jpg" \
  "$photos/photo-444.jpg" "$photos/photo-progressive.jpg"
