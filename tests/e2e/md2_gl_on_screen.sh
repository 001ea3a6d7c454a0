#!/usr/bin/env bash
# md2-gl and md2-gl-open in a real window with the display's OpenGL: the
# model is drawn where the off-screen run draws it (the same box of lit
# pixels; colours are random in md2-gl and the animation runs on by itself in
# md2-gl-open, so only the place is compared), md2-gl-open asks for its model
# in the real file dialog, and Esc ends each program with status 0.
# Usage: md2_gl_on_screen.sh MD2-GL MD2-GL-OPEN SCREEN_CHECK SAMPLES-FOLDER
set -euo pipefail
md2_gl=$1
md2_gl_open=$2
screen_check=$3
samples=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start
export XDG_CONFIG_HOME="$x_work/config"
cd "$samples"

# The box of lit pixels of a picture, as "LEFT TOP RIGHT BOTTOM".
box_of() { "$screen_check" lit "$1" | cut -d' ' -f2-; }

# Waits until the window shows a picture whose lit box is within two pixels
# of the expected one (a first frame may still be on its way).
expect_box() {
  local window=$1 expected=$2 shot="$x_work/shot.png" got=""
  for _ in $(seq 100); do
    if "$screen_check" grab "$window" "$shot"; then
      got=$(box_of "$shot")
      if [ -n "$got" ] && paste <(tr ' ' '\n' <<<"$expected") <(tr ' ' '\n' <<<"$got") |
        awk '{ d = $1 - $2; if (d < -2 || d > 2) bad = 1 } END { exit bad }'; then
        return 0
      fi
    fi
    sleep 0.1
  done
  echo "the window's model lies at $got, off screen at $expected"
  return 1
}

# Waits until the window shows the animated model: many lit pixels, their
# box within a tenth of the window of the off-screen first frame's.
expect_lit() {
  local window=$1 expected=$2 shot="$x_work/shot.png" got=""
  for _ in $(seq 100); do
    if "$screen_check" grab "$window" "$shot"; then
      got=$("$screen_check" lit "$shot")
      if [ "${got%% *}" -gt 1000 ] &&
        paste <(tr ' ' '\n' <<<"$expected") <(cut -d' ' -f2- <<<"$got" | tr ' ' '\n') |
        awk '{ d = $1 - $2; if (d < -80 || d > 80) bad = 1 } END { exit bad }'; then
        return 0
      fi
    fi
    sleep 0.1
  done
  echo "the window shows $got, off screen the box $expected"
  return 1
}

# md2-gl: its first frame, seen from the start camera.
GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/gl" GRAPHWINDOW_KEYS=27 "$md2_gl"
expected=$(box_of "$x_work/gl/0001.png")
x_start "$md2_gl"
viewer=${x_programs[-1]}
window=$(x_find_window '^MD2 VIEWER$') || { echo "no md2-gl window"; exit 1; }
x_give_focus "$window"
expect_box "$window" "$expected"
xdotool key Escape
x_expect_exit "$viewer" "Esc did not end md2-gl"

# md2-gl-open: the same model picked in the dialog; its first pass shows
# frame 0, and the animation moves the model only a little from there.
echo sydney.md2 | GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/open" \
  GRAPHWINDOW_KEYS=27 "$md2_gl_open" >/dev/null 2>&1
expected=$(box_of "$x_work/open/0001.png")
x_start "$md2_gl_open"
viewer=${x_programs[-1]}
dialog=$(x_find_window '^Open$') || { echo "no dialog appeared"; exit 1; }
x_give_focus "$dialog"
xdotool type --delay 40 sydney.md2
xdotool key Return
window=$(x_find_window '^MD2 VIEWER$') || { echo "no md2-gl-open window"; exit 1; }
x_give_focus "$window"
expect_lit "$window" "$expected"
xdotool key Escape
x_expect_exit "$viewer" "Esc did not end md2-gl-open"
echo "md2-gl and md2-gl-open on screen: the model where off screen puts it"
