#!/bin/sh
# Makes the JPEG test fixtures (jpeg/tests/fixtures) and the sample pictures
# (samples/pictures) from test patterns drawn here, encoded with cjpeg,
# jpegtran and wrjpgcom of Debian's libjpeg-turbo-progs, and with the
# project's make-colour-jpeg (built here with the release preset) for the
# colours cjpeg does not write. The committed files are the output of this
# script; run it again after changing it:
#   scripts/make-jpeg-pictures.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target make-colour-jpeg >/dev/null)
colour_jpeg="$root/build/release/bin/make-colour-jpeg"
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

# set_frame_size FILE WIDTH HEIGHT: writes the size into FILE's first frame
# header (SOF0, SOF1 or SOF2): the height 5 bytes after the marker's 0xFF,
# then the width.
set_frame_size() {
  at=$(od -An -v -tx1 -w1 "$1" | awk '{
    if (previous == "ff" && ($1 == "c0" || $1 == "c1" || $1 == "c2")) { print NR - 2; exit }
    previous = $1 }')
  bytes=$(printf '\\%03o\\%03o\\%03o\\%03o' $(($3 >> 8)) $(($3 & 255)) $(($2 >> 8)) $(($2 & 255)))
  printf "$bytes" | dd of="$1" bs=1 seek=$((at + 5)) conv=notrunc 2>/dev/null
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

# Every other kind of file. jpegtran changes only the coding of a file, not
# its coefficients: each of these is drawn exactly as the fixture it was made
# from.
# scans NAME FROM RESTART SCANS...: fixture FROM with the scans given, one
# per argument, in jpegtran's notation (components: first-last, high bit, low
# bit), and a restart marker every RESTART MCUs (- for none).
scans() {
  name=$1; from=$2; restart=$3; shift 3
  printf '%s\n' "$@" > "$work/scans.txt"
  if [ "$restart" = - ]; then set --; else set -- -restart "${restart}B"; fi
  jpegtran -scans "$work/scans.txt" "$@" -outfile "$fixtures/$name" "$fixtures/$from"
}
jpegtran -progressive -outfile "$fixtures/progressive-grey.jpg" "$fixtures/grey.jpg"
# The DC of each component in a scan of its own, with successive
# approximation, and the AC bands split.
scans progressive-separate-dc.jpg colour-444.jpg - '0: 0-0, 0, 1;' '1: 0-0, 0, 1;' \
  '2: 0-0, 0, 1;' '0: 1-9, 0, 2;' '0: 10-63, 0, 2;' '2: 1-63, 0, 0;' '1: 1-63, 0, 0;' \
  '0,1,2: 0-0, 1, 0;' '0: 1-63, 2, 1;' '0: 1-63, 1, 0;'
# A restart marker every two MCUs (two blocks in the scans of one component).
jpegtran -progressive -restart 2B -outfile "$fixtures/progressive-restarts.jpg" \
  "$fixtures/colour-422.jpg"
scans sequential-scan-per-component.jpg colour-420.jpg - '0;' '1;' '2;'
scans sequential-two-scans.jpg colour-420.jpg - '0,1;' '2;'
scans sequential-components-reversed.jpg colour-420.jpg - '2;' '1;' '0;'
scans sequential-scans-restarts.jpg colour-422.jpg 3 '1,2;' '0;'

# Sampling factors of 4 and 3, and chroma sampled more finely than luma.
encode "$fixtures/colour-411.jpg" 48 32 -sample 4x1
encode "$fixtures/colour-410.jpg" 48 32 -sample 4x2
encode "$fixtures/colour-3x1.jpg" 48 32 -sample 3x1
encode "$fixtures/chroma-finer-than-luma.jpg" 48 32 -sample 1x1,2x2,2x2
jpegtran -progressive -outfile "$fixtures/progressive-411.jpg" "$fixtures/colour-411.jpg"
# RGB: with Adobe's segment and the identifiers 'R', 'G', 'B' (cjpeg), and
# with the identifiers alone. CMYK and YCCK as Adobe writes them, and CMYK
# without Adobe's segment.
encode "$fixtures/rgb.jpg" 48 32 -rgb
pattern 48 32 > "$work/pattern.ppm"
for kind in rgb-by-ids cmyk ycck cmyk-without-adobe; do
  "$colour_jpeg" "$kind" "$work/pattern.ppm" "$fixtures/$kind.jpg"
done
jpegtran -progressive -outfile "$fixtures/progressive-ycck.jpg" "$fixtures/ycck.jpg"
# Arithmetic coding: sequential (4:2:0, greyscale, with restarts),
# progressive, and the DC and AC bands in scans of their own with successive
# approximation.
encode "$fixtures/arithmetic.jpg" 48 32 -arithmetic
jpegtran -arithmetic -outfile "$fixtures/arithmetic-grey.jpg" "$fixtures/grey.jpg"
jpegtran -arithmetic -restart 3B -outfile "$fixtures/arithmetic-restarts.jpg" \
  "$fixtures/colour-422.jpg"
jpegtran -arithmetic -progressive -outfile "$fixtures/arithmetic-progressive.jpg" \
  "$fixtures/colour-420.jpg"
printf '%s\n' '0: 0-0, 0, 2;' '1,2: 0-0, 0, 0;' '0: 1-5, 0, 1;' '0: 6-63, 0, 1;' \
  '2: 1-63, 0, 0;' '1: 1-63, 0, 0;' '0: 0-0, 2, 1;' '0: 0-0, 1, 0;' '0: 1-63, 1, 0;' \
  > "$work/scans.txt"
jpegtran -arithmetic -scans "$work/scans.txt" -outfile "$fixtures/arithmetic-420-scans.jpg" \
  "$fixtures/colour-420.jpg"
# DC and AC conditioning other than the defaults, which the command-line
# tools do not offer: the coefficients of colour-420.jpg coded progressively
# again through libjpeg-turbo's library, whose encoder writes the DAC segment
# it codes with.
cat > "$work/conditioned.c" <<'EOF'
#include <stdio.h>
#include <jpeglib.h>

int main(int argc, char **argv) {
  struct jpeg_decompress_struct in;
  struct jpeg_compress_struct out;
  struct jpeg_error_mgr errors;
  FILE *from, *to;
  jvirt_barray_ptr *coefficients;
  int t;
  if (argc != 3 || !(from = fopen(argv[1], "rb")) || !(to = fopen(argv[2], "wb"))) return 1;
  in.err = out.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_stdio_src(&in, from);
  jpeg_read_header(&in, TRUE);
  coefficients = jpeg_read_coefficients(&in);
  jpeg_copy_critical_parameters(&in, &out);
  out.arith_code = TRUE;
  jpeg_simple_progression(&out);
  for (t = 0; t < NUM_ARITH_TBLS; t++) {
    out.arith_dc_L[t] = 1; /* DC differences up to 1 count as zero, */
    out.arith_dc_U[t] = 3; /* those above 8 as large */
    out.arith_ac_K[t] = 2; /* AC coefficients 3-63 share their size bins */
  }
  jpeg_stdio_dest(&out, to);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  return fclose(to) != 0;
}
EOF
cc -o "$work/conditioned" "$work/conditioned.c" -ljpeg
"$work/conditioned" "$fixtures/colour-420.jpg" "$fixtures/arithmetic-conditioned.jpg"
# A progressive file of a few kilobytes that declares 22500 x 33300 pixels:
# the frame header of the progressive fixture with its size changed (its data
# covers the first few MCUs).
cp "$fixtures/progressive.jpg" "$fixtures/progressive-22500x33300.jpg"
set_frame_size "$fixtures/progressive-22500x33300.jpg" 22500 33300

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
