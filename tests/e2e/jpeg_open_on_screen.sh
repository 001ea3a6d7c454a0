#!/usr/bin/env bash
# jpeg-open on a desktop: the real file dialog picks a sample picture, the
# window then shows exactly the pixels that the off-screen platform snapshots
# for the same file and keys (the picture, then its comment after Space),
# waiting for a key costs next to no processor time, and Esc ends the
# program with status 0.
# Usage: jpeg_open_on_screen.sh JPEG-OPEN SCREEN_CHECK PICTURES-FOLDER
set -euo pipefail
program=$1
screen_check=$2
pictures=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start
# Qt keeps the dialog's last folder in its settings; keep them apart so the
# dialog starts in the current folder.
export XDG_CONFIG_HOME="$x_work/config"
cd "$pictures"

# Snapshot 1 is the picture, 2 the comment page after Space.
echo with-comment.jpg | GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_SNAPSHOTS="$x_work/off" \
  GRAPHWINDOW_KEYS="32,27" "$program" 2>/dev/null

x_start "$program"
viewer=${x_programs[-1]}
dialog=$(x_find_window '^Open$') || { echo "no dialog appeared"; exit 1; }
x_give_focus "$dialog"
xdotool type --delay 40 with-comment.jpg
xdotool key Return

window=$(x_find_window '^AFISARE JPEG$') || { echo "no window"; exit 1; }
x_expect_window "$window" "$x_work/off/0001.png" "$screen_check"
# While the picture is shown the program polls for a key without pause; the
# window waits on its key queue instead of keeping a core busy: well under
# half a second of processor time in two seconds (a spinning poll takes all
# of them). The next key still arrives at once.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$viewer/stat"; }
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep 2
used=$(($(cpu_ticks) - before))
((used * 4 < ticks_per_second * 2)) ||
  { echo "the picture's wait loop used $used of $((ticks_per_second * 2)) ticks in 2 s"; exit 1; }
x_give_focus "$window"
xdotool key space
x_expect_window "$window" "$x_work/off/0002.png" "$screen_check"
xdotool key Escape
x_expect_exit "$viewer" "Esc did not end jpeg-open"
echo "jpeg-open on screen: as off screen"
