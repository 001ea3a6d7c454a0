#!/usr/bin/env bash
# dxf-view on real drawings written by other programs (scripts/fetch-dxf-samples.sh):
# each one, as dxf.dxf, is drawn exact, then sketched after a Space, and Esc
# ends the program. Every run must end within a few seconds with status 0 and
# draw something, but for the few files below; anything else (a crash, a
# sanitizer report, a hang, a drawing left blank) fails.
# Usage: dxf_real_files.sh DXF-VIEW PROJECT-FOLDER
set -euo pipefail
program=$1
project=$2
"$project/scripts/fetch-dxf-samples.sh" >/dev/null
samples="$project/build/dxf-samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset GRAPHWINDOW_SNAPSHOTS
export GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=32,27 GRAPHWINDOW_TRACE="$work/trace"

# Files with nothing the reader draws: none now that ellipses and blocks are
# drawn.
blank=()
# Files whose numbers are written with decimal commas: the run-time error 106.
not_numbers=(
  openscad-testing-data/testdata/dxf/nothing-decimal-comma-separated.dxf
)
listed() {
  local name=$1 entry
  shift
  for entry in "$@"; do [[ $entry == "$name" ]] && return 0; done
  return 1
}

failed=0
drawn=0
count=0
while IFS= read -r file; do
  name=${file#"$samples/"}
  count=$((count + 1))
  cp "$file" "$work/dxf.dxf"
  status=0
  (cd "$work" && timeout -k 5 10 "$program" >/dev/null 2>"$work/stderr") || status=$?
  calls=$(grep -cE '^(DrawLine|DrawCircle|DrawArc|PlotPixel|DrawText|FillPolygon) ' \
    "$work/trace" || true)
  expected=0
  listed "$name" "${not_numbers[@]}" && expected=106
  if ((status != expected)); then
    echo "$name: FAILED with status $status, $expected expected" && cat "$work/stderr"
    failed=1
  elif ((status == 106)) && ! grep -q '^Runtime error 106 at \$' "$work/stderr"; then
    echo "$name: FAILED, status 106 without its error line" && failed=1
  elif ((status == 0 && calls == 0)) && ! listed "$name" "${blank[@]}"; then
    echo "$name: FAILED, nothing drawn" && failed=1
  else
    echo "$name: status $status, $calls drawing calls"
    ((calls == 0)) || drawn=$((drawn + 1))
  fi
done < <(find "$samples" -name '*.dxf' -not -path '*/download/*' | sort)
echo "$drawn of $count drawings drew something"
exit $failed
