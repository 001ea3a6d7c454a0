# Sourced by the on-screen tests: starts a virtual X server with a window
# manager (which gives windows their close box) on a free display, and stops
# both when the test ends. When a test fails, the programs' standard error
# and the windows on the screen are printed first, so that the failure
# explains itself.

x_server=""
x_manager=""
# The screen's size: x_screen, or 1024x768.
x_session_start() {
  x_work=$(mktemp -d)
  trap x_session_stop EXIT
  # -noreset: by default the server resets when its last client leaves, and
  # a client that connects meanwhile is refused; the window manager, started
  # while wmctrl asks whether it is ready, was refused that way now and then.
  Xvfb -displayfd 3 -screen 0 "${x_screen:-1024x768}x24" -nolisten tcp -noreset 3>"$x_work/display" 2>"$x_work/xvfb.log" &
  x_server=$!
  for _ in $(seq 600); do
    [ -s "$x_work/display" ] && break
    kill -0 "$x_server" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$x_work/display" ] || { echo "Xvfb did not start:"; cat "$x_work/xvfb.log"; exit 1; }
  export DISPLAY=":$(cat "$x_work/display")"
  openbox >"$x_work/openbox.log" 2>&1 &
  x_manager=$!
  # A window mapped while the window manager is still starting stays
  # unmapped for good: wait until it has announced itself on the root window
  # (_NET_SUPPORTING_WM_CHECK), which is when wmctrl -m first answers.
  for _ in $(seq 600); do
    wmctrl -m >/dev/null 2>&1 && return 0
    kill -0 "$x_manager" 2>/dev/null || break
    sleep 0.1
  done
  echo "the window manager did not start:"
  cat "$x_work/openbox.log"
  exit 1
}

# Programs started with x_start end with the session too; each one's
# standard error is kept in the session's folder for the report.
x_programs=()
x_names=()
x_start() {
  "$@" 2>"$x_work/stderr-${#x_programs[@]}.txt" &
  x_programs+=($!)
  x_names+=("$(basename "$1")")
}

# What a failed test leaves to read: each program's standard error, the
# window manager's messages and the windows on the screen.
x_report() {
  local i
  echo "---- the session when the test failed"
  for i in "${!x_programs[@]}"; do
    echo "---- standard error of ${x_names[$i]} (process ${x_programs[$i]})"
    cat "$x_work/stderr-$i.txt" 2>/dev/null || true
  done
  if [ -s "$x_work/xvfb.log" ]; then
    echo "---- the X server (${DISPLAY:-no display})"
    cat "$x_work/xvfb.log"
  fi
  if [ -s "$x_work/openbox.log" ]; then
    echo "---- the window manager"
    cat "$x_work/openbox.log"
  fi
  echo "---- wmctrl -l"
  wmctrl -l 2>&1 || true
  echo "---- xwininfo -root -tree"
  xwininfo -root -tree 2>&1 || true
}

x_session_stop() {
  local status=$?
  [ "$status" -eq 0 ] || x_report
  kill "${x_programs[@]}" 2>/dev/null || true
  kill "$x_manager" "$x_server" 2>/dev/null || true
  wait "$x_manager" "$x_server" 2>/dev/null || true
  rm -rf "$x_work"
}

# Waits until the window shows exactly the pixels of a PNG file.
# Usage: x_expect_window WINDOW-ID EXPECTED.png SCREEN_CHECK
x_expect_window() {
  local shot="$x_work/shot.png"
  for _ in $(seq 100); do
    "$3" grab "$1" "$shot" && "$3" same "$shot" "$2" >/dev/null && return 0
    sleep 0.1
  done
  echo "the window does not show $(basename "$2"):"
  "$3" same "$shot" "$2" || true
  return 1
}

# The first visible window with the title, looked for again and again for up
# to 60 seconds (a sanitizer build of a Qt program on a busy machine can take
# half of that to show a window): xdotool's search gives up when a window
# vanishes under it, and toolkits make and drop small windows all the time.
x_find_window() {
  local found
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# Whether a window is shown and has the keyboard focus. Both are asked:
# while a window is minimized the focus may rest on the root for a moment,
# and xdotool then names the first client window below it, which may be the
# minimized one.
x_has_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] &&
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Gives a window the keyboard focus and waits until it has it: Qt drops keys
# that come before it knows it has the focus; the X server tells it in order,
# so keys sent once the focus is there arrive after. Send keys without
# --window afterwards: a key release sent to a window that has closed is
# lost and leaves the key held down.
x_give_focus() {
  for _ in $(seq 100); do
    x_has_focus "$1" && return 0
    # Asking the window manager may be refused under load (it guards against
    # focus stealing); setting the focus directly is the fallback.
    xdotool windowactivate "$1" >/dev/null 2>&1 || true
    sleep 0.05
    x_has_focus "$1" && return 0
    xdotool windowfocus "$1" >/dev/null 2>&1 || true
    sleep 0.05
  done
  echo "window $1 does not get the focus"
  return 1
}

# Waits up to 10 seconds for a process to end; fails when it has not.
x_wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}

# Waits up to 10 seconds for a program started with x_start to end, and fails
# with the message when it does not; returns the program's exit status.
x_expect_exit() {
  x_wait_exit "$1" || { echo "$2"; return 1; }
  wait "$1"
}
