#!/usr/bin/env bash
# Makes photos of 42 and 100 megapixels and a 40000x20000 panorama from one
# photo (by default the JPEG benchmark's, from a Debian wallpaper package),
# and reads each as the picture browser does and as a whole picture, each
# read in a process of its own.
# Usage: bench/run-picture-load-bench.sh [PHOTO.jpg]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset release >/dev/null
cmake --build --preset release --target picture-load-bench
bench=build/release/bin/picture-load-bench
photo=${1:-}
if [[ -z $photo ]]; then
  scripts/fetch-bench-photos.sh >/dev/null
  photo=build/bench-photos/photo-420.jpg
fi
out=build/picture-load-bench
mkdir -p "$out"
for size in 7500x5600 12247x8165 40000x20000; do
  file=$out/$(basename "$photo" .jpg)-$size.jpg
  [[ -s $file ]] || "$bench" make "$photo" "$file" "${size%x*}" "${size#*x}"
  "$bench" load "$file"
  "$bench" whole "$file"
done
