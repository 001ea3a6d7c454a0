#!/usr/bin/env bash
# The open-file dialog on a desktop, shown while the graph window is open: a
# typed name of an existing file comes back as its full path, Escape cancels
# with an empty name, and a name without extension gets ".JPG". After each
# answer the dialog is gone and the window still takes keys: Esc ends the
# program with status 0.
# Usage: file_dialog_on_screen.sh CHOOSE-FILE-PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start

# Qt keeps the dialog's last folder in its settings; keep them apart so the
# dialog starts in the current folder.
export XDG_CONFIG_HOME="$x_work/config"
mkdir -p "$x_work/pictures"
cd "$x_work/pictures"
touch A.JPG B.JPG notes.txt
folder=$(pwd -P)
answer="$x_work/answer.txt"

# The session prints the program's standard error when the test fails.
fail() {
  echo "$1"
  exit 1
}

# Starts the program and waits for its dialog to have the focus.
start_dialog() {
  rm -f "$answer"
  x_start "$program" >"$answer"
  chooser=${x_programs[-1]}
  window=$(x_find_window '^T$') || fail "the window is not found by its title"
  dialog=$(x_find_window '^Open$') || fail "no dialog appeared"
  x_give_focus "$dialog" || fail "no focus"
}

answered() {
  for _ in $(seq "$1"); do
    [ -s "$answer" ] && return 0
    sleep 0.1
  done
  return 1
}

# Types a name into the dialog and confirms it.
type_name() {
  xdotool type --delay 40 "$1"
  xdotool key Return
}

# Checks the printed answer, that the dialog has left the screen, and that
# Esc in the window still ends the program.
expect_answer() {
  answered 100 || fail "no answer from the dialog"
  [ "$(cat "$answer")" = "$1" ] || fail "answer \"$(cat "$answer")\", expected \"$1\""
  for _ in $(seq 50); do
    xdotool getwindowname "$dialog" >/dev/null 2>&1 || break
    sleep 0.1
  done
  if xdotool getwindowname "$dialog" >/dev/null 2>&1; then
    fail "the dialog stays on the screen after answering"
  fi
  # Keys go through the X server's keyboard, not to a window id: a release
  # sent to a window that has closed would be lost and leave Esc held down.
  x_give_focus "$window" || fail "no focus"
  xdotool key Escape
  x_expect_exit "$chooser" "Esc in the window did not end the program" ||
    fail "the program did not end with status 0"
}

start_dialog
type_name A.JPG
expect_answer "1 $folder/A.JPG"

start_dialog
xdotool key Escape
expect_answer "0 "

start_dialog
type_name B
expect_answer "1 $folder/B.JPG"

echo "file dialog on screen: chosen, cancelled, extension added"
