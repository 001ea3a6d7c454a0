#!/usr/bin/env bash
# Builds the release preset, makes the large benchmark drawing, and reads it
# with the project's reader, with dxflib and with wc -l; then draws the
# drawing of block references and counts its placed entities a second.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dxf-bench
scripts/make-bench-dxf.sh >/dev/null
build/release/bin/dxf-bench build/bench-dxf/large.dxf build/bench-dxf/blocks.dxf
