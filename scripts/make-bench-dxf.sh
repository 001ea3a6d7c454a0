#!/usr/bin/env bash
# Makes the large drawing the DXF benchmark reads, build/bench-dxf/large.dxf:
# samples/dxf.dxf with the entities of its ENTITIES section repeated until the
# file holds at least 50 MB. Everything around them (the header with its
# extents, the tables, the one ENDSEC and EOF) is kept once, so any DXF reader
# takes the result for a valid drawing. Made once; skipped when present.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/bench-dxf"
sample="$top/samples/dxf.dxf"
target_bytes=$((50 * 1000 * 1000))

if [ -f "$out/large.dxf" ]; then exit 0; fi
mkdir -p "$out"
# Group codes and values come in pairs of lines; the entities are the pairs
# after "2 ENTITIES" up to the "0 ENDSEC" that closes the section. Lines are
# compared without padding or a carriage return but written as they were.
# LC_ALL=C makes length() count bytes.
LC_ALL=C awk -v target="$target_bytes" '
  function bare(s) { gsub(/^[ \t]+|[ \t\r]+$/, "", s); return s }
  NR % 2 == 1 { codeLine = $0; code = bare($0); next }
  {
    pair = codeLine "\n" $0 "\n"
    value = bare($0)
    if (part == 1 && code == "0" && value == "ENDSEC") part = 2
    if (part == 0) head = head pair; else if (part == 1) body = body pair; else tail = tail pair
    if (part == 0 && code == "2" && value == "ENTITIES") part = 1
  }
  END {
    if (part != 2 || body == "") { print "no ENTITIES section with entities" > "/dev/stderr"; exit 1 }
    copies = int((target - length(head) - length(tail)) / length(body)) + 1
    printf "%s", head
    for (i = 0; i < copies; ++i) printf "%s", body
    printf "%s", tail
  }' "$sample" >"$out/large.dxf.part"
mv "$out/large.dxf.part" "$out/large.dxf"
ls -l "$out/large.dxf"
