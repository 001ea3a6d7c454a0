#!/usr/bin/env bash
# md2-wire in a real window: after each key the window shows exactly the
# pixels that the off-screen platform snapshots for the same keys, the close
# box queues 0 and 107 without closing the window, and Esc ends with status 0.
# Usage: md2_wire_on_screen.sh MD2-WIRE SCREEN_CHECK SAMPLES-FOLDER
set -euo pipefail
program=$1
screen_check=$2
samples=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start
cd "$samples"

# Return, Up, Space, Right, the close box, Esc. A wait point comes before
# each byte, so the picture after Return is snapshot 2, after Up (0, 72) 4,
# after Space 5, after Right 7, after the close box 9.
GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/off" \
  GRAPHWINDOW_KEYS="13,0,72,32,0,77,0,107,27" "$program"

GRAPHWINDOW_TRACE="$x_work/trace.txt" x_start "$program"
viewer=${x_programs[-1]}
window=$(xdotool search --sync --name '^MD2 VIEWER$' | head -n 1)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true

x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"
xdotool key --window "$window" Return
x_expect_window "$window" "$x_work/off/0002.png" "$screen_check"
xdotool key --window "$window" Up
x_expect_window "$window" "$x_work/off/0004.png" "$screen_check"
xdotool key --window "$window" space
x_expect_window "$window" "$x_work/off/0005.png" "$screen_check"
xdotool key --window "$window" Right
x_expect_window "$window" "$x_work/off/0007.png" "$screen_check"

# Hidden and shown again, the window paints itself without the program.
xdotool windowminimize --sync "$window"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
x_expect_window "$window" "$x_work/off/0007.png" "$screen_check"

wmctrl -c 'MD2 VIEWER'
x_expect_window "$window" "$x_work/off/0009.png" "$screen_check"
grep -q -P -z 'ReadKeyCode = 0\nReadKeyCode = 107\n' "$x_work/trace.txt" ||
  { echo "the close box did not queue 0, 107"; exit 1; }
xdotool search --name '^MD2 VIEWER$' >/dev/null || { echo "the close box closed the window"; exit 1; }

# The window is gone before xdotool sends the key's release, which it then
# reports as an error.
xdotool key --window "$window" Escape 2>/dev/null || true
for _ in $(seq 50); do
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$viewer" 2>/dev/null; then
  echo "Esc did not end md2-wire"
  kill "$viewer"
  exit 1
fi
wait "$viewer"
echo "md2-wire on screen: as off screen"
