#!/usr/bin/env bash
# Gathers real JPEG files, written by other programs, into build/jpeg-samples
# for the tests: from Debian's imagemagick-6-doc (the manual's pictures), gimp-data
# (the scripts' pictures and splash) and tuxpaint-data (drawing templates and
# starters, and the manual's screenshots). Photographs, drawings and
# screenshots; baseline and progressive; colour and greyscale; 4:4:4, 4:2:2
# and 4:2:0. About 70 files from 30 MB of packages, fetched and unpacked once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/jpeg-samples"
packages=(imagemagick-6-doc gimp-data tuxpaint-data)

if [ -f "$out/complete" ]; then exit 0; fi
mkdir -p "$out/download"
cd "$out/download"
for package in "${packages[@]}"; do
  # apt-get download needs no root; it leaves the .deb in the current folder.
  [ -n "$(ls "${package}"_*.deb 2>/dev/null)" ] || apt-get download "$package"
  mkdir -p "$out/$package"
  # Drops ./usr/share: the files land in <package>/doc/..., <package>/gimp/...
  dpkg-deb --fsys-tarfile "${package}"_*.deb |
    tar -x -C "$out/$package" --strip-components=3 --wildcards --ignore-case '*.jp*g'
done
touch "$out/complete"
find "$out" -iname '*.jp*g' -not -path '*/download/*' | wc -l
