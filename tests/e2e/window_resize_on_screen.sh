#!/usr/bin/env bash
# The graphics window grows: it opens at 800x600; resized to 1600x1200 it
# shows the page (dxf-view's drawing) and the OpenGL frame (md2-gl's model)
# at twice their size, each pixel a 2x2 square; maximized, the page fills
# the window's height, its proportions kept, in the middle.
# Usage: window_resize_on_screen.sh DXF-VIEW MD2-GL SCREEN_CHECK SAMPLES-FOLDER
set -euo pipefail
dxf_view=$1
md2_gl=$2
screen_check=$3
samples=$4
here=$(cd "$(dirname "$0")" && pwd)
x_screen=2048x1536
source "$here/x_session.sh"
x_session_start
cd "$samples"

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Asks for a size and waits until the window has it.
resize_to() {
  local window=$1 size=$2
  for _ in $(seq 100); do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}" >/dev/null 2>&1 || true
    [ "$(size_of "$window")" = "$size" ] && return 0
    sleep 0.1
  done
  echo "the window did not become $size: $(size_of "$window")"
  return 1
}

# Waits until what the window shows has the lit box given, within `slack`
# pixels on each side.
expect_box() {
  local window=$1 expected=$2 slack=$3 shot="$x_work/shot.png" got=""
  for _ in $(seq 100); do
    if "$screen_check" grab "$window" "$shot"; then
      got=$("$screen_check" lit "$shot" | cut -d' ' -f2-)
      if paste <(tr ' ' '\n' <<<"$expected") <(tr ' ' '\n' <<<"$got") |
        awk -v s="$slack" '{ d = $1 - $2; if (d < -s || d > s) bad = 1 } END { exit bad }'; then
        return 0
      fi
    fi
    sleep 0.1
  done
  echo "the window shows the box $got, not $expected"
  return 1
}

GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/off" GRAPHWINDOW_KEYS=27 "$dxf_view"
"$screen_check" scale "$x_work/off/0001.png" 2 "$x_work/twice.png"
x_start "$dxf_view"
viewer=${x_programs[-1]}
window=$(x_find_window '^DXF VELIRANT$') || { echo "no dxf-view window"; exit 1; }
x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"
[ "$(size_of "$window")" = 800x600 ] || { echo "the window opened at $(size_of "$window")"; exit 1; }
resize_to "$window" 1600x1200
x_expect_window "$window" "$x_work/twice.png" "$screen_check"

# Maximized: as tall as the window manager makes it, the drawing's box
# scaled by the window's height over 600 and moved to the middle.
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
for _ in $(seq 100); do
  [ "$(size_of "$window")" != 1600x1200 ] && break
  sleep 0.1
done
size=$(size_of "$window")
width=${size%x*}
height=${size#*x}
((height > 1200)) || { echo "the maximized window is only $size"; exit 1; }
expected=$("$screen_check" lit "$x_work/off/0001.png" | cut -d' ' -f2- |
  awk -v w="$width" -v h="$height" '{
    s = h / 600; left = int((w - int(800 * s + 0.5)) / 2)
    printf "%d %d %d %d", left + $1 * s, $2 * s, left + ($3 + 1) * s - 1, ($4 + 1) * s - 1 }')
expect_box "$window" "$expected" 4
x_give_focus "$window"
xdotool key Escape
x_expect_exit "$viewer" "Esc did not end dxf-view"

GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/gl" GRAPHWINDOW_KEYS=27 "$md2_gl"
expected=$("$screen_check" lit "$x_work/gl/0001.png" | cut -d' ' -f2- |
  awk '{ printf "%d %d %d %d", 2 * $1, 2 * $2, 2 * $3 + 1, 2 * $4 + 1 }')
x_start "$md2_gl"
viewer=${x_programs[-1]}
window=$(x_find_window '^MD2 VIEWER$') || { echo "no md2-gl window"; exit 1; }
resize_to "$window" 1600x1200
expect_box "$window" "$expected" 4
x_give_focus "$window"
xdotool key Escape
x_expect_exit "$viewer" "Esc did not end md2-gl"
echo "the window at 1600x1200 shows the page and the OpenGL frame twice as large, maximized as tall as it is"
