#!/usr/bin/env bash
# picture-browser on a desktop: it starts with the files of the user's
# desktop folder listed, a click on the one picture there shows it where the
# picture box puts an 800x600 picture (736x552 at 4,0 of the box, whose
# corner is at 144,8 of the window), and "Iesire" ends it with status 0, as
# does closing its window.
# Usage: picture_browser_on_screen.sh PICTURE-BROWSER SCREEN_CHECK PICTURE_PROBE
set -euo pipefail
program=$1
screen_check=$2
probe=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start

# A home of the test's own whose desktop folder holds one orange picture.
desk="$x_work/desk"
mkdir -p "$desk" "$x_work/home" "$x_work/config"
"$probe" make "$desk/orange.png" 800 600 ff8000
export HOME="$x_work/home" XDG_CONFIG_HOME="$x_work/config"
echo "XDG_DESKTOP_DIR=\"$desk\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"

x_start "$program"
browser=${x_programs[-1]}
window=$(x_find_window '^VIZUALIZATOR POZE$') || { echo "no window"; exit 1; }
x_give_focus "$window"

# The first entry of the file list, whose top is at 232.
xdotool mousemove --window "$window" 10 238 click 1
shot="$x_work/shot.png"
shown=""
for _ in $(seq 100); do
  "$screen_check" grab "$window" "$shot" &&
    "$probe" fills "$shot" 148 8 736 552 ff8000 >/dev/null && { shown=yes; break; }
  sleep 0.1
done
if [ -z "$shown" ]; then
  echo "the window does not show the picture at 148,8, 736x552:"
  "$probe" fills "$shot" 148 8 736 552 ff8000 || true
  exit 1
fi

# The middle of "Iesire" (24,528, 92x24).
xdotool mousemove --window "$window" 70 540 click 1
x_expect_exit "$browser" "Iesire did not end picture-browser"

x_start "$program"
browser=${x_programs[-1]}
window=$(x_find_window '^VIZUALIZATOR POZE$') || { echo "no window"; exit 1; }
wmctrl -i -c "$window"
x_expect_exit "$browser" "closing the window did not end picture-browser"
echo "picture-browser on screen: the picture where it belongs; Iesire and the close box end it"
