# Sourced by picture-browser's on-screen tests, after x_session.sh: a home of
# the test's own whose desktop folder the browser lists at start-up, the
# browser started on it, and a wait for what its window shows.
# They need `program`, `screen_check` and `probe` set.

# Makes the desktop folder, `desk`, and points the browser's home at it; the
# test fills it before it starts the browser.
pb_make_desk() {
  desk="$x_work/desk"
  mkdir -p "$desk" "$x_work/home" "$x_work/config"
  export HOME="$x_work/home" XDG_CONFIG_HOME="$x_work/config"
  echo "XDG_DESKTOP_DIR=\"$desk\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# Starts the browser and gives its window the focus: `browser` is its
# process, `window` its window.
pb_start_browser() {
  x_start "$program"
  browser=${x_programs[-1]}
  window=$(x_find_window '^VIZUALIZATOR POZE$') || { echo "no window"; exit 1; }
  x_give_focus "$window"
}

# Waits until the probe's check passes on a shot of the window; the last
# shot stays in the file `shot` names.
# Usage: pb_expect CHECK ARGUMENTS... (the shot goes in front of the arguments),
# e.g. pb_expect fills LEFT TOP WIDTH HEIGHT RRGGBB TOLERANCE
pb_expect() {
  local check=$1
  shot="$x_work/shot.png"
  shift
  for _ in $(seq 100); do
    "$screen_check" grab "$window" "$shot" && "$probe" "$check" "$shot" "$@" >/dev/null && return 0
    sleep 0.1
  done
  echo "the window does not pass $check $*:"
  "$probe" "$check" "$shot" "$@" || true
  return 1
}
