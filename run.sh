#!/usr/bin/env bash
# Installs the missing Debian packages, builds, and starts one viewer on the
# bundled samples:  ./run.sh md2-wire
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
programs="md2-wire md2-gl md2-gl-open jpeg-open jpeg-browse dxf-view picture-browser"

program=${1:-}
if [[ " $programs " != *" $program "* ]]; then
  echo "usage: ./run.sh PROGRAM, where PROGRAM is one of: $programs" >&2
  exit 2
fi

"$top/scripts/install-deps.sh"
cd "$top"
cmake --preset release >/dev/null
# Only the program and what it links: the tests and the other programs wait
# for the test command.
cmake --build --preset release --target "$program"

# The viewers open their fixed files ("faerie.md2", "sydney.md2", ...) in the current
# folder; the file dialog starts in the current folder too (samples/ holds both models).
case "$program" in
  jpeg-open) cd "$top/samples/pictures" ;;
  *) cd "$top/samples" ;;
esac
exec "$top/build/release/bin/$program"
