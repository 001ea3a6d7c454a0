#!/usr/bin/env bash
# Installs the missing Debian packages, builds, and runs every test: once in
# the release build and once more under AddressSanitizer and
# UndefinedBehaviorSanitizer; the tests of the JPEG decoder's helper thread
# under ThreadSanitizer; then each fuzz target runs for a minute.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)

"$top/scripts/install-deps.sh"
cd "$top"
for preset in release sanitize threads fuzz; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
