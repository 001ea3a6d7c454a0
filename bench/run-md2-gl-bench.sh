#!/usr/bin/env bash
# Builds the release preset, makes the large benchmark model (over 5,000 triangles, kept
# in the build folder), and times md2-gl-open's drawing pass on it off screen: read from
# the file as the program does it, and from memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target md2-gl-bench make-md2
mkdir -p build/bench-md2
build/release/bin/make-md2 bench build/bench-md2/bench.md2
build/release/bin/md2-gl-bench build/bench-md2/bench.md2
