#!/usr/bin/env bash
# Makes the large photographs the JPEG benchmark decodes, in build/bench-photos:
# a 5640x3172 photograph (17.9 megapixels) from a Debian wallpaper package,
# re-encoded at quality 90 in 4:2:0, 4:2:2 and 4:4:4. Nothing large is kept in
# the repository; the package is fetched once and the files made once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/bench-photos"
package=mate-backgrounds
photo=./usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg

if [ -f "$out/photo-444.jpg" ]; then exit 0; fi
mkdir -p "$out/download"
cd "$out/download"
# apt-get download needs no root; it leaves the .deb in the current folder.
[ -n "$(ls ${package}_*.deb 2>/dev/null)" ] || apt-get download "$package"
dpkg-deb --fsys-tarfile ${package}_*.deb | tar -x "$photo"
djpeg -outfile photo.ppm "$photo"
for sampling in 2x2:420 2x1:422 1x1:444; do
  cjpeg -quality 90 -sample "${sampling%%:*}" -outfile "$out/photo-${sampling##*:}.jpg" photo.ppm
done
rm -f photo.ppm
ls -l "$out"/*.jpg
