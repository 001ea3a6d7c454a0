#!/usr/bin/env bash
# A console viewer whose display goes away (the X server ends, the user logs
# out) while it waits for a key ends with status 1 instead of hanging: the
# window's own thread ends the process while the program's thread waits on
# the key queue.
# Usage: display_gone_on_screen.sh MD2-WIRE SAMPLES-FOLDER
set -euo pipefail
program=$1
samples=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
x_session_start
cd "$samples"

x_start "$program"
viewer=${x_programs[-1]}
x_find_window '^MD2 VIEWER$' >/dev/null || { echo "no window"; exit 1; }
kill "$x_server"
wait "$x_server" 2>/dev/null || true
x_wait_exit "$viewer" || { echo "md2-wire hangs once its display has gone"; exit 1; }
status=0
wait "$viewer" || status=$?
[ "$status" -eq 1 ] || { echo "md2-wire ended with status $status, not 1"; exit 1; }
echo "md2-wire without its display: ends with status 1"
