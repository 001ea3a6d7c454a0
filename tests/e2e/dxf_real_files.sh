#!/usr/bin/env bash
# dxf-view on real drawings written by other programs (scripts/fetch-dxf-samples.sh):
# each one, as dxf.dxf, is drawn exact, then sketched after a Space, and Esc
# ends the program. Every run must end within a few seconds with status 0, or
# with 106 and its run-time error line when the reader meets a value that is
# not a number; anything else (a crash, a sanitizer report, a hang) fails.
# Usage: dxf_real_files.sh DXF-VIEW PROJECT-FOLDER
set -euo pipefail
program=$1
project=$2
"$project/scripts/fetch-dxf-samples.sh" >/dev/null
samples="$project/build/dxf-samples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset GRAPHWINDOW_TRACE GRAPHWINDOW_SNAPSHOTS
export GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS=32,27

failed=0
while IFS= read -r file; do
  name=${file#"$samples/"}
  cp "$file" "$work/dxf.dxf"
  status=0
  (cd "$work" && timeout -k 5 10 "$program" >/dev/null 2>"$work/stderr") || status=$?
  case $status in
    0) echo "$name: status 0" ;;
    106)
      if grep -q '^Runtime error 106 at \$' "$work/stderr"; then
        echo "$name: 106, a value that is not a number"
      else
        echo "$name: FAILED, status 106 without its error line"
        failed=1
      fi
      ;;
    124) echo "$name: FAILED, still running after 10 s" && failed=1 ;;
    *) echo "$name: FAILED with status $status" && cat "$work/stderr" && failed=1 ;;
  esac
done < <(find "$samples" -name '*.dxf' | sort)
exit $failed
