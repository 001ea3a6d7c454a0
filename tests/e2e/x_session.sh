# Sourced by the on-screen tests: starts a virtual X server with a window
# manager (which gives windows their close box) on a free display, and stops
# both when the test ends.

x_session_start() {
  x_work=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$x_work/display" 2>"$x_work/xvfb.log" &
  x_server=$!
  for _ in $(seq 100); do
    [ -s "$x_work/display" ] && break
    sleep 0.05
  done
  [ -s "$x_work/display" ] || { echo "Xvfb did not start"; cat "$x_work/xvfb.log"; exit 1; }
  export DISPLAY=":$(cat "$x_work/display")"
  openbox >"$x_work/openbox.log" 2>&1 &
  x_manager=$!
  trap x_session_stop EXIT
}

# Programs started with x_start end with the session too.
x_programs=()
x_start() {
  "$@" &
  x_programs+=($!)
}

x_session_stop() {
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
