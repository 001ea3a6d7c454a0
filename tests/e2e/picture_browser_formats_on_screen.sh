#!/usr/bin/env bash
# picture-browser on a desktop, with pictures of the formats added to the
# first ten and a turned photo. The desktop folder lists, in this order:
# - a-turned.jpg: a photo stored 1200x800, its top half blue and its bottom
#   half orange, whose Exif tag turns it a quarter clockwise: it stands
#   800x1200, drawn 368x552 at 188,0 of the box (whose corner is at 144,8 of
#   the window), orange at the left and blue at the right;
# - b.webp, 800x600: drawn 736x552 at 4,0;
# - c.heic, 1000x500: drawn 744x372 at 0,90;
# - d.svg, 40x30: rendered at the size it is drawn, 736x552 at 4,0;
# - e.jxl, 600x800: drawn 414x552 at 165,0.
# Usage: picture_browser_formats_on_screen.sh PICTURE-BROWSER SCREEN_CHECK PICTURE_PROBE
set -euo pipefail
program=$1
screen_check=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/picture_browser_desk.sh"
x_session_start

pb_make_desk
"$probe" turned "$desk/a-turned.jpg" 1200 800 6 2060c0 ff8000
"$probe" make "$desk/b.webp" 800 600 30c050
"$probe" make "$desk/c.heic" 1000 500 c03070
"$probe" make "$desk/d.svg" 40 30 8040e0
"$probe" make "$desk/e.jxl" 600 800 e0c020
pb_start_browser

# The entries of the file list start at 232, 13 pixels a row.
click_entry() { xdotool mousemove --window "$window" 10 $((238 + 13 * $1)) click 1; }

# The turned photo: orange in the left half of its rectangle, blue in the
# right half, the box's background just beside it.
click_entry 0
pb_expect pixel 424 284 ff8000 12
pb_expect pixel 608 284 2060c0 12
for x in 331 700; do
  for colour in ff8000 2060c0; do
    ! "$probe" pixel "$shot" "$x" 284 "$colour" 40 >/dev/null ||
      { echo "the turned photo reaches x=$x"; exit 1; }
  done
done

click_entry 1
pb_expect fills 148 8 736 552 30c050 0
click_entry 2
pb_expect fills 144 98 744 372 c03070 8
click_entry 3
pb_expect fills 148 8 736 552 8040e0 0
click_entry 4
pb_expect fills 309 8 414 552 e0c020 0

windows=$(xdotool search --onlyvisible --name '^VIZUALIZATOR POZE$' | wc -l)
[ "$windows" -eq 1 ] || { echo "$windows windows named VIZUALIZATOR POZE: a message box is up"; exit 1; }

# The middle of "Iesire" (24,528, 92x24).
xdotool mousemove --window "$window" 70 540 click 1
x_expect_exit "$browser" "Iesire did not end picture-browser"
echo "picture-browser on screen: WebP, HEIC, SVG and JPEG XL pictures and a turned photo where they belong"
