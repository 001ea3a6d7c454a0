#!/usr/bin/env bash
# md2-wire in a real window: after each key the window shows exactly the
# pixels that the off-screen platform snapshots for the same keys, the close
# box queues 0 and 107 without closing the window, the keypad queues what its
# keys mean with NumLock off and on, and Esc ends with status 0.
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
window=$(x_find_window '^MD2 VIEWER$') || { echo "no window"; exit 1; }
x_give_focus "$window"

x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"
xdotool key Return
x_expect_window "$window" "$x_work/off/0002.png" "$screen_check"
xdotool key Up
x_expect_window "$window" "$x_work/off/0004.png" "$screen_check"
xdotool key space
x_expect_window "$window" "$x_work/off/0005.png" "$screen_check"
xdotool key Right
x_expect_window "$window" "$x_work/off/0007.png" "$screen_check"

# Hidden and shown again, the window paints itself without the program.
xdotool windowminimize --sync "$window"
x_give_focus "$window"
x_expect_window "$window" "$x_work/off/0007.png" "$screen_check"

wmctrl -c 'MD2 VIEWER'
x_give_focus "$window"
x_expect_window "$window" "$x_work/off/0009.png" "$screen_check"
grep -q -P -z 'ReadKeyCode = 0\nReadKeyCode = 107\n' "$x_work/trace.txt" ||
  { echo "the close box did not queue 0, 107"; exit 1; }
xdotool search --name '^MD2 VIEWER$' >/dev/null || { echo "the close box closed the window"; exit 1; }

# The keypad with NumLock off (as the X server starts) gives the codes of its
# grey twins, and its Enter 13; with NumLock on, its digits. (The keys are
# named by what they mean with NumLock off, so that xdotool presses them
# plainly, without a Shift.)
xdotool key KP_Up KP_Home KP_Next KP_Delete KP_Enter
xdotool key Num_Lock
xdotool key KP_Up KP_End
xdotool key Num_Lock
keys_read() { grep '^ReadKeyCode' "$x_work/trace.txt" | sed 's/ReadKeyCode = //' | tr '\n' ','; }
for _ in $(seq 100); do
  [[ $(keys_read) == *,56,49, ]] && break
  sleep 0.1
done
[[ $(keys_read) == *,0,72,0,71,0,81,0,83,13,56,49, ]] ||
  { echo "the keypad did not queue its codes; keys read: $(keys_read)"; exit 1; }

xdotool key Escape
x_expect_exit "$viewer" "Esc did not end md2-wire"
echo "md2-wire on screen: as off screen"
