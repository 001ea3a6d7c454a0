#!/usr/bin/env bash
# dxf-view's first, exact picture of each real drawing (scripts/fetch-dxf-samples.sh)
# against what ezdxf, a DXF library of its own, finds in the same file
# (dxf_reference.py): the share of the reference drawn (coverage), and for
# drawings without texts the share of the picture that belongs to the
# reference (precision), each with 2 pixels of tolerance. Fails when a
# drawing falls under either threshold, unless it is a known exception below.
# Drawings in which ezdxf finds nothing to draw are reported and skipped.
# Usage: dxf_reference.sh DXF-VIEW PROJECT-FOLDER
# DXF_REFERENCE_REPORT_ONLY=1 prints the table and passes, for measuring;
# DXF_REFERENCE_PICTURES=FOLDER keeps a comparison picture of each drawing.
set -euo pipefail
min_coverage=90
min_precision=80

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
project=$2
here=$(cd "$(dirname "$0")" && pwd)
"$project/scripts/fetch-dxf-samples.sh" >/dev/null
samples="$project/build/dxf-samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset GRAPHWINDOW_TRACE
export GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=27
[ -z "${DXF_REFERENCE_PICTURES:-}" ] || mkdir -p "$DXF_REFERENCE_PICTURES"

# Drawings allowed to fail, each with why.
declare -A known=(
  [openscad-testing-data/testdata/dxf/nothing-decimal-comma-separated.dxf]="numbers \
with decimal commas: dxf-view stops with the run-time error 106 (ezdxf reads 2,5 as 2)"
)

# snap NAME FILE: dxf-view's snapshot of FILE as $work/NAME.png; its exit
# status when it fails.
snap() {
  local run="$work/run-$1" status=0
  mkdir "$run"
  cp "$2" "$run/dxf.dxf"
  (cd "$run" && GRAPHWINDOW_SNAPSHOTS="$run/snaps" timeout -k 5 60 "$program" \
    >/dev/null 2>"$run/stderr") || status=$?
  if ((status == 0)) && [ -f "$run/snaps/0001.png" ]; then
    mv "$run/snaps/0001.png" "$work/$1.png"
  elif ((status == 0)); then
    status=1
  fi
  ((status == 0)) || cat "$run/stderr"
  rm -rf "$run"
  return $status
}

# The measuring itself first, on a drawing where dxf-view's mapping is one
# drawing unit to one pixel (LINEs only, header extents 0,0 to 799,599): the
# reference must match the picture everywhere, or the table below means
# nothing.
{
  # shellcheck disable=SC2016 # $EXTMIN and $EXTMAX are the header's names
  printf '  0\nSECTION\n  2\nHEADER\n  9\n$EXTMIN\n 10\n0\n 20\n0\n'
  # shellcheck disable=SC2016
  printf '  9\n$EXTMAX\n 10\n799\n 20\n599\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n'
  for line in "0 0 799 0" "799 0 799 599" "799 599 0 599" "0 599 0 0" "0 0 799 599" \
    "0 599 799 0" "100 50 700 80" "400 10 410 590" "200 300 201 301" "650 450 120 500"; do
    read -r x0 y0 x1 y1 <<<"$line"
    printf '  0\nLINE\n  8\n0\n 10\n%s\n 20\n%s\n 11\n%s\n 21\n%s\n' "$x0" "$y0" "$x1" "$y1"
  done
  printf '  0\nENDSEC\n  0\nEOF\n'
} >"$work/control.dxf"
snap control "$work/control.dxf" || { echo "FAILED: dxf-view on the control drawing" && exit 1; }
read -r _ coverage precision _ < <(cd "$work" && "$here/dxf_reference.py" control.dxf control.png)
echo "control drawing: coverage $coverage%, precision $precision%"
if [[ $coverage != 100.0 || $precision != 100.0 ]]; then
  echo "FAILED: the reference does not match dxf-view on the control drawing" && exit 1
fi

pairs=()
failed=0
count=0
while IFS= read -r file; do
  name=${file#"$samples/"}
  count=$((count + 1))
  status=0
  snap "$count" "$file" || status=$?
  if ((status == 0)); then
    pairs+=("$name" "$work/$count.png")
  elif [ -n "${known[$name]:-}" ]; then
    echo "$name: status $status, a known exception: ${known[$name]}"
  else
    echo "$name: FAILED, dxf-view ended with status $status"
    failed=1
  fi
done < <(find "$samples" -name '*.dxf' -not -path '*/download/*' | sort)

# at_least VALUE MIN: VALUE is MIN or more, or - (not measured).
at_least() { awk -v v="$1" -v min="$2" 'BEGIN { exit !(v == "-" || v >= min) }'; }

lines=0
measured=0
good=0
printf '%-60s %6s %6s %8s %7s\n' drawing cover% prec% pixels outside
while read -r name coverage precision pixels outside notes; do
  lines=$((lines + 1))
  if [[ $coverage == no ]]; then # no geometry
    echo "$name: no geometry, skipped"
    continue
  elif [[ $coverage =~ ^([0-9.]+|-)$ ]]; then
    measured=$((measured + 1))
    printf '%-60s %6s %6s %8s %7s%s\n' "$name" "$coverage" "$precision" "$pixels" "$outside" "${notes:+ $notes}"
    under=0
    if at_least "$coverage" $min_coverage; then good=$((good + 1)); else under=1; fi
    at_least "$precision" $min_precision || under=1
    ((under)) || continue
  else # unreadable, or the measuring failed
    echo "$name: $coverage $precision $pixels $outside $notes"
  fi
  if [ -n "${known[$name]:-}" ]; then
    echo "    (a known exception: ${known[$name]})"
  else
    echo "    FAILED: not measured, or under $min_coverage% coverage or $min_precision% precision"
    failed=1
  fi
done < <(cd "$samples" && "$here/dxf_reference.py" "${pairs[@]}")
if ((lines != ${#pairs[@]} / 2)); then
  echo "FAILED: dxf_reference.py measured $lines of $((${#pairs[@]} / 2)) drawings" && failed=1
fi
echo "$good of $measured drawings at $min_coverage% or more ($count drawings in all)"
[ -z "${DXF_REFERENCE_REPORT_ONLY:-}" ] || exit 0
exit $failed
