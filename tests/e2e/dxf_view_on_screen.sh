#!/usr/bin/env bash
# dxf-view in a real window: the exact drawing shows exactly the pixels that
# the off-screen platform snapshots, a key turns it into the sketched style
# (different on every run, so only checked to differ), the next key brings
# the exact drawing back, and Esc ends with status 0. A drawing whose last
# number is bad ends the program with the run-time error 106 once the lines
# before it are drawn, its window open.
# Usage: dxf_view_on_screen.sh DXF-VIEW SCREEN_CHECK SAMPLES-FOLDER
set -euo pipefail
program=$1
screen_check=$2
samples=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start
cd "$samples"

GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/off" \
  GRAPHWINDOW_KEYS="27" "$program"

x_start "$program"
viewer=${x_programs[-1]}
window=$(x_find_window '^DXF VELIRANT$') || { echo "no window"; exit 1; }
x_give_focus "$window"
x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"

xdotool key space
sketched=0
for _ in $(seq 100); do
  # A grab that fails (the window not shown for a moment) is tried again.
  if "$screen_check" grab "$window" "$x_work/sketch.png" &&
    ! "$screen_check" same "$x_work/sketch.png" "$x_work/off/0001.png" >/dev/null; then
    sketched=1
    break
  fi
  sleep 0.1
done
[ "$sketched" = 1 ] || { echo "a key did not turn the drawing into a sketch"; exit 1; }

xdotool key space
x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"

xdotool key Escape
x_expect_exit "$viewer" "Esc did not end dxf-view"

mkdir "$x_work/bad"
last=$(grep -n '^ 10' dxf.dxf | tail -n 1 | cut -d: -f1)
awk -v bad=$((last + 1)) 'NR == bad { print "1x5"; next } { print }' dxf.dxf >"$x_work/bad/dxf.dxf"
status=0
(cd "$x_work/bad" && timeout 20 "$program" 2>"$x_work/bad/stderr") || status=$?
[ "$status" = 106 ] || { echo "a bad number ended dxf-view with $status, not 106"; exit 1; }
echo "dxf-view on screen: exact as off screen, sketched on a key, ends at a bad number"
