#!/usr/bin/env bash
# The console programs start quickly because they load only what a run off
# screen needs: none of them links the desktop's libraries (SDL, X, Qt, EGL,
# GLX), which the window and dialog modules load when a run shows them, nor
# those of text and PNG files (fontconfig, FreeType, libpng), which the text
# module loads when a run first draws a text or writes a snapshot.
# Usage: program_libraries.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  desktop=$(grep -E '^lib(SDL|X|xcb|Qt|EGL|GLX|GL\.|wayland|dbus|pulse|ICU|icu|fontconfig|freetype|png)' <<<"$needed" || true)
  if [ -n "$desktop" ]; then
    echo "$(basename "$program") links $(tr '\n' ' ' <<<"$desktop")"
    status=1
  fi
done
[ "$status" = 0 ] && echo "no console program links a desktop, text or PNG library"
exit "$status"
