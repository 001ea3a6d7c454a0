#!/usr/bin/env bash
# Makes the photographs the JPEG benchmarks decode, in build/bench-photos, from
# Debian's mate-backgrounds package (fetched once; nothing large is kept in
# the repository):
# - photo-420.jpg, photo-422.jpg, photo-444.jpg: a 5640x3172 photograph (17.9
#   megapixels) re-encoded at quality 90 in each sampling, for the decoder's
#   own benchmark;
# - real/: photographs as the package has them, for the time to picture
#   (bench/run-time-to-picture.sh): a progressive 4:2:2 one of 17.9
#   megapixels, sequential 4:2:2 and 4:2:0 ones, a 4:4:4 picture of few
#   colours, and two made from them without decoding (jpegtran): the 4:2:0
#   photo's grey component alone, and another 4:2:0 photo with a restart
#   marker after every MCU row.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/build/bench-photos"
package=mate-backgrounds
backgrounds=./usr/share/backgrounds/mate
elephants=$backgrounds/abstract/Elephants_5640x3172.jpg

if [ -f "$out/real/complete" ]; then exit 0; fi
mkdir -p "$out/download" "$out/real"
cd "$out/download"
# apt-get download needs no root; it leaves the .deb in the current folder.
[ -n "$(ls ${package}_*.deb 2>/dev/null)" ] || apt-get download "$package"
# (A wildcard of tar's matches "/" too: every picture below the folder.)
dpkg-deb --fsys-tarfile ${package}_*.deb | tar -x --wildcards "$backgrounds/*.jpg"
if [ ! -f "$out/photo-444.jpg" ]; then
  djpeg -outfile photo.ppm "$elephants"
  for sampling in 2x2:420 2x1:422 1x1:444; do
    cjpeg -quality 90 -sample "${sampling%%:*}" -outfile "$out/photo-${sampling##*:}.jpg" photo.ppm
  done
  rm -f photo.ppm
fi
real=$out/real
cp "$elephants" "$real/elephants-5640x3172-progressive-422.jpg"
cp "$backgrounds/nature/Wood.jpg" "$real/wood-2560x1920-422.jpg"
cp "$backgrounds/nature/Storm.jpg" "$real/storm-1920x1280-422.jpg"
cp "$backgrounds/nature/TwoWings.jpg" "$real/two-wings-2560x1600-420.jpg"
cp "$backgrounds/desktop/GreenTraditional.jpg" "$real/green-1900x1200-444-few-colours.jpg"
jpegtran -grayscale -outfile "$real/two-wings-2560x1600-grey.jpg" "$backgrounds/nature/TwoWings.jpg"
jpegtran -restart 1 -outfile "$real/rain-drops-1920x1200-420-restarts.jpg" \
  "$backgrounds/nature/RainDrops.jpg"
touch "$real/complete"
ls -l "$out"/*.jpg "$real"/*.jpg
