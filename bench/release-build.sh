# shellcheck shell=bash
# Sourced by the bench scripts, with the targets they need as arguments:
# sets $top to the project's folder and goes there, installs what is missing
# and builds those targets of the release build.
# Usage: source "$(dirname "$0")/release-build.sh" TARGET...
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top" || exit 1
scripts/install-deps.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target "$@" >/dev/null
