#!/usr/bin/env bash
# Gathers real DXF drawings, written by other programs, into build/dxf-samples
# for the tests: from Debian's librecad-data package, the hatch patterns (some
# written by AutoCAD with CRLF line ends, some by dxflib or libdxfrw, most bare
# files with only a few tables and LINE entities), the four misc parts (MTEXT,
# HATCH, arcs) and the architect's furniture blocks (TEXT, INSERT,
# LWPOLYLINE, ELLIPSE). 98 files, 5 MB. Fetched and unpacked once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/dxf-samples"
package=librecad-data
folders=(patterns library/misc library/plan/architect)

if [ -f "$out/complete" ]; then exit 0; fi
mkdir -p "$out/download"
cd "$out/download"
# apt-get download needs no root; it leaves the .deb in the current folder.
[ -n "$(ls ${package}_*.deb 2>/dev/null)" ] || apt-get download "$package"
members=()
for folder in "${folders[@]}"; do members+=("./usr/share/librecad/$folder/*.dxf"); done
# Drops ./usr/share/librecad: the files land in patterns/, library/misc/, ...
dpkg-deb --fsys-tarfile ${package}_*.deb |
  tar -x -C "$out" --strip-components=4 --wildcards "${members[@]}"
touch "$out/complete"
find "$out" -name '*.dxf' | wc -l
