#!/usr/bin/env bash
# picture-browser on a desktop: it starts with the files of the user's
# desktop folder listed, sorted without regard to case. A click on the first
# entry, a photo of 42 megapixels, shows it where the picture box puts it
# (739x552 at 2,0 of the box, whose corner is at 144,8 of the window); a
# Ctrl+click on the chosen entry keeps it chosen and shows no message; a
# click on the second entry shows that picture (an 800x600 one: 736x552 at
# 4,0 of the box). "Iesire" ends it with status 0, as does closing its
# window.
# Usage: picture_browser_on_screen.sh PICTURE-BROWSER SCREEN_CHECK PICTURE_PROBE
set -euo pipefail
program=$1
screen_check=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/picture_browser_desk.sh"
x_session_start

# A home of the test's own whose desktop folder holds two pictures, listed
# as big.jpg, Zebra.png (capitals first would turn them round).
pb_make_desk
"$probe" make "$desk/big.jpg" 7500 5600 2060c0
"$probe" make "$desk/Zebra.png" 800 600 ff8000
pb_start_browser

# Points of the entries of the file list, whose top is at 232, 13 pixels a
# row. Two clicks in a row go to different points of an entry: at the same
# point and in quick succession they would make a double click.
first_entry=(10 238)
first_entry_again=(60 238)
first_entry_once_more=(110 238)
second_entry=(10 251)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
ctrl_click() { xdotool mousemove --window "$window" "$1" "$2" keydown ctrl click 1 keyup ctrl; }

click "${first_entry[@]}"
pb_expect fills 146 8 739 552 2060c0 2

# Ctrl+click on the chosen entry changes nothing. Had it emptied the
# selection, a modal "Format neacceptat !" would now hold the window and the
# next click would not reach the list.
ctrl_click "${first_entry_again[@]}"
click "${second_entry[@]}"
pb_expect fills 148 8 736 552 ff8000 0
windows=$(xdotool search --onlyvisible --name '^VIZUALIZATOR POZE$' | wc -l)
[ "$windows" -eq 1 ] || { echo "$windows windows named VIZUALIZATOR POZE: a message box is up"; exit 1; }

# Ctrl+click on another entry chooses it; on it again, nothing (a message
# box would keep "Iesire" below from ending the program).
ctrl_click "${first_entry_again[@]}"
pb_expect fills 146 8 739 552 2060c0 2
ctrl_click "${first_entry_once_more[@]}"

# The middle of "Iesire" (24,528, 92x24).
xdotool mousemove --window "$window" 70 540 click 1
x_expect_exit "$browser" "Iesire did not end picture-browser"

x_start "$program"
browser=${x_programs[-1]}
window=$(x_find_window '^VIZUALIZATOR POZE$') || { echo "no window"; exit 1; }
wmctrl -i -c "$window"
x_expect_exit "$browser" "closing the window did not end picture-browser"
echo "picture-browser on screen: the pictures where they belong, Ctrl+click keeps the chosen entry; Iesire and the close box end it"
