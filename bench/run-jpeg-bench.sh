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
build/release/bin/jpeg-bench build/bench-photos/photo-420.jpg build/bench-photos/photo-422.jpg \
  build/bench-photos/photo-444.jpg
