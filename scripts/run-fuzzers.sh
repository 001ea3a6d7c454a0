#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a given time:
#   scripts/run-fuzzers.sh [-j N] <seconds> [jpeg|dxf|md2|picture]...
# Without target names all four run, N at a time (default 1). Each target
# keeps its growing corpus and any finding in build/fuzz/runs/<target>, so a
# later run goes on from where the last one stopped. Ends with status 1 when
# a target found a crash, leak, undefined behaviour or slow input.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

jobs=1
if [[ ${1:-} == -j ]]; then
  jobs=$2
  shift 2
fi
if (($# < 1)); then
  echo "usage: $0 [-j N] <seconds> [jpeg|dxf|md2|picture]..." >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
((${#targets[@]})) || targets=(jpeg dxf md2 picture)

"$top/scripts/install-deps.sh"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$top/build/fuzz
failed=0
running=0
for target in "${targets[@]}"; do
  "$top/tests/fuzz/run-target.sh" "$build/bin/${target}_fuzz" "$seconds" \
    "$build/runs/$target" "$build/seeds/$target" "$build/malformed/$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
