#!/usr/bin/env bash
# Makes the large drawing the DXF benchmark reads, build/bench-dxf/large.dxf:
# samples/dxf.dxf with the entities of its ENTITIES section repeated until the
# file holds at least 50 MB. Everything around them (the header with its
# extents, the tables, the one ENDSEC and EOF) is kept once, so any DXF reader
# takes the result for a valid drawing. Made once; skipped when present.
# Beside it, build/bench-dxf/blocks.dxf: the same plan's entities as a block
# ROOM, placed 10 by 10 in a block FLOOR, itself placed 13 by 10: 13,000
# rooms, over a million placed entities from nested references and arrays,
# in a file of 8 KB.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/bench-dxf"
sample="$top/samples/dxf.dxf"
target_bytes=$((50 * 1000 * 1000))

if [ -f "$out/large.dxf" ] && [ -f "$out/blocks.dxf" ]; then exit 0; fi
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

# The rooms: the entities section becomes the block ROOM; the header's
# extents are those of the 130 floors (17 by 13 units a room).
LC_ALL=C awk '
  function bare(s) { gsub(/^[ \t]+|[ \t\r]+$/, "", s); return s }
  function pair(code, value) { printf "%3d\n%s\n", code, value }
  function grid(name, columns, rows, dx, dy) {
    pair(0, "INSERT"); pair(8, "0"); pair(2, name); pair(10, 0); pair(20, 0); pair(30, 0)
    pair(70, columns); pair(71, rows); pair(44, dx); pair(45, dy)
  }
  NR % 2 == 1 { codeLine = $0; code = bare($0); next }
  {
    value = bare($0)
    if (extent != "" && code == "10") { $0 = extent == "max" ? 2210 : 0 }
    if (extent != "" && code == "20") { $0 = extent == "max" ? 1300 : 0; extent = "" }
    if (code == "9") extent = value == "$EXTMAX" ? "max" : value == "$EXTMIN" ? "min" : ""
    if (code == "2" && value == "ENTITIES") {
      # The section becomes a block section holding ROOM.
      print codeLine; print "BLOCKS"
      pair(0, "BLOCK"); pair(8, "0"); pair(2, "ROOM"); pair(70, 0); pair(10, 0); pair(20, 0)
      pair(30, 0); pair(3, "ROOM")
      inRoom = 1
      next
    }
    if (code == "0" && value == "ENDSEC" && inRoom && !done) {
      pair(0, "ENDBLK"); pair(8, "0")
      pair(0, "BLOCK"); pair(8, "0"); pair(2, "FLOOR"); pair(70, 0); pair(10, 0); pair(20, 0)
      pair(30, 0); pair(3, "FLOOR")
      grid("ROOM", 10, 10, 17, 13)
      pair(0, "ENDBLK"); pair(8, "0")
      pair(0, "ENDSEC"); pair(0, "SECTION"); pair(2, "ENTITIES")
      grid("FLOOR", 13, 10, 170, 130)
      done = 1
    }
    print codeLine; print $0
  }' "$sample" >"$out/blocks.dxf.part"
mv "$out/blocks.dxf.part" "$out/blocks.dxf"
ls -l "$out/large.dxf" "$out/blocks.dxf"
