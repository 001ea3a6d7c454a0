#!/bin/sh
# Makes the JPEG test fixtures (jpeg/tests/fixtures) and the sample pictures
# (samples/pictures) from test patterns drawn here, encoded with cjpeg and
# wrjpgcom of Debian's libjpeg-turbo-progs. The committed files are the output
# of this script; run it again after changing it:
#   scripts/make-jpeg-pictures.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
fixtures="$root/jpeg/tests/fixtures"
samples="$root/samples/pictures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$fixtures" "$samples"

# pattern WIDTH HEIGHT > FILE.ppm
# A plain (text) PPM: smooth colour gradients under a ring, a set of colour
# bars and a fine checkerboard, so that every block holds both flat areas and
# edges, and the chroma of subsampled pictures has something to lose.
pattern() {
  awk -v w="$1" -v h="$2" 'BEGIN {
    print "P3"; print w, h; print 255
    cx = w / 2; cy = h / 2; r = (w < h ? w : h) / 3
    for (y = 0; y < h; y++) {
      line = ""
      for (x = 0; x < w; x++) {
        red = int(255 * x / w); green = int(255 * y / h)
        blue = int(128 + 100 * sin((x + y) / 23))
        d = sqrt((x - cx) ^ 2 + (y - cy) ^ 2)
        if (d > r - 6 && d < r + 6) { red = 250; green = 240; blue = 40 }
        if (y > h * 3 / 4) {
          bar = int(8 * x / w)
          red = (bar % 2) * 230; green = (int(bar / 2) % 2) * 230; blue = (int(bar / 4) % 2) * 230
        }
        if (x < w / 8 && y < h / 4 && (int(x / 2) + int(y / 2)) % 2 == 0) { red = 20; green = 20; blue = 20 }
        line = line " " red " " green " " blue
      }
      print line
    }
  }'
}

# encode NAME WIDTH HEIGHT CJPEG-OPTIONS...: pattern of that size through cjpeg.
encode() {
  name=$1; width=$2; height=$3; shift 3
  pattern "$width" "$height" > "$work/pattern.ppm"
  cjpeg "$@" -outfile "$name" "$work/pattern.ppm"
}

# Fixtures: small pictures, each named for what it shows.
encode "$fixtures/colour-444.jpg" 48 32 -sample 1x1
encode "$fixtures/colour-422.jpg" 48 32 -sample 2x1
encode "$fixtures/colour-420.jpg" 48 32 -sample 2x2
encode "$fixtures/grey.jpg" 48 32 -grayscale
encode "$fixtures/grey-2x2-factors.jpg" 48 32 -grayscale -sample 2x2
encode "$fixtures/colour-420-20-wide.jpg" 20 12 -sample 2x2
# 64x48 in 4:2:0 is 4 MCUs a row: every 3 MCUs is not a row, 1 row is 4 MCUs.
encode "$fixtures/restart-every-3-mcus.jpg" 64 48 -sample 2x2 -restart 3B
encode "$fixtures/restart-every-row.jpg" 64 48 -sample 2x2 -restart 1
encode "$fixtures/progressive.jpg" 48 32 -sample 2x2 -progressive

# Samples for the programs: one picture of each kind, each well under 100 KB.
encode "$samples/colour-444.jpg" 640 480 -sample 1x1 -quality 85
encode "$samples/colour-422.jpg" 640 480 -sample 2x1 -quality 85
encode "$samples/colour-420.jpg" 640 480 -sample 2x2 -quality 85
encode "$samples/grey.jpg" 640 480 -grayscale -quality 85
encode "$samples/restart-every-5-mcus.jpg" 640 480 -sample 2x2 -quality 85 -restart 5B
encode "$samples/larger-than-window.jpg" 1200 900 -sample 2x2 -quality 75
encode "$samples/progressive.jpg" 640 480 -sample 2x2 -quality 85 -progressive
# The comment is longer than one 99-character line of the comment page.
encode "$work/plain.jpg" 400 300 -sample 2x2 -quality 85
wrjpgcom -replace -comment "A test pattern made by scripts/make-jpeg-pictures.sh: colour gradients, a yellow ring, \
eight colour bars and a small checkerboard. Press Space to go back to the picture." \
  "$work/plain.jpg" > "$samples/with-comment.jpg"
