#!/usr/bin/env bash
# The Debian package on a new machine: the build's package target makes it,
# its desktop entries validate, and it is installed with apt into a fresh
# minimal Debian 12 root (apt brings the dependencies it declares, without
# recommended packages). There every program runs from the PATH off screen
# on the installed samples with a key script and ends as it should, writing
# its snapshot through the text module; picture-browser starts with every
# picture reader it wants; man shows each page; and no package of the build
# (a compiler, CMake, a -dev package) came along.
#
# Needs root (debootstrap, chroot, mounts), or sudo without a password, and
# the Debian mirror of this machine's apt sources; without either it is
# skipped (status 77).
# Usage: package_in_fresh_root.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then exec sudo -n "$0" "$@"; fi
  echo "skipped: needs root or sudo without a password"
  exit 77
fi
# shellcheck source=scripts/fresh-root.sh
source "$top/scripts/fresh-root.sh"
programs="md2-wire md2-gl-open md2-gl jpeg-open jpeg-browse dxf-view picture-browser"

cmake --build "$build" --target package >/dev/null
deb=$(ls -t "$build"/viewers_*.deb | head -n 1)
echo "package: $(basename "$deb")"

work=$(mktemp -d /var/tmp/package-root.XXXXXX)
root=$work/root
mkdir "$root"
passed=no
cleanup() {
  fresh_root_release "$root" "$passed" || echo "the fresh root is kept in $root"
  [ "$passed" = yes ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT

# What the package holds, and its desktop entries.
dpkg-deb -x "$deb" "$work/contents"
desktop-file-validate "$work/contents/usr/share/applications/"*.desktop
for program in $programs; do
  for file in "usr/bin/$program" "usr/share/man/man1/$program.1.gz" \
    "usr/share/applications/$program.desktop" "usr/share/icons/hicolor/scalable/apps/$program.svg"; do
    [ -e "$work/contents/$file" ] || { echo "the package has no /$file"; exit 1; }
  done
done

fresh_root_make "$root" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }
cp "$deb" "$root/tmp/"
fresh_root_run "$root" "apt-get update -q >/dev/null &&
  apt-get install -y -q --no-install-recommends /tmp/$(basename "$deb") man-db >/tmp/apt.log 2>&1 ||
  { tail -n 30 /tmp/apt.log; exit 1; }"

build_packages=$(fresh_root_run "$root" \
  "dpkg-query -W -f '\${Package}\n' | grep -E -- '-dev\$|^(g\+\+|gcc|cpp|cmake|ninja-build)(-[0-9]+)?\$' || true")
if [ -n "$build_packages" ]; then
  echo "the package brought packages of the build: $(tr '\n' ' ' <<<"$build_packages")"
  exit 1
fi

# run NAME FOLDER KEYS [STDIN]: the program from the PATH, off screen, in
# the folder, with the keys; it must end with status 0 after its first
# snapshot.
run() {
  fresh_root_run "$root" "cd $2 && mkdir -p /tmp/shots-$1 &&
    printf '%s\n' '${4:-}' | GRAPHWINDOW_PLATFORM=offscreen GRAPHWINDOW_KEYS='$3' \
      GRAPHWINDOW_SNAPSHOTS=/tmp/shots-$1 $1 >/tmp/$1.out 2>&1 ||
    { echo '$1 ended with status' \$?; cat /tmp/$1.out; exit 1; }
    [ -s /tmp/shots-$1/0001.png ] || { echo '$1 wrote no snapshot'; exit 1; }"
  echo "$1: ran"
}
samples=/usr/share/viewers/samples
run md2-wire $samples 13,27
run md2-gl $samples 13,27
run md2-gl-open $samples -,27 faerie
run jpeg-open $samples/pictures 27 colour-420
run jpeg-browse $samples 27,27,27
run dxf-view $samples 32,27

# picture-browser keeps running until it is closed: it must still be up
# after a few seconds, without a note on a missing picture reader.
fresh_root_run "$root" "cd /tmp && QT_QPA_PLATFORM=offscreen timeout 5 picture-browser \
  >/tmp/picture-browser.out 2>&1; status=\$?
  [ \$status = 124 ] || { echo picture-browser ended with status \$status; cat /tmp/picture-browser.out; exit 1; }
  ! grep -i 'reader' /tmp/picture-browser.out || exit 1"
echo "picture-browser: ran"

for program in $programs; do
  fresh_root_run "$root" "MANWIDTH=80 man -P cat $program 2>&1 | grep -q '^NAME'" ||
    { echo "man shows no page for $program"; exit 1; }
done
echo "man: every page shown"
passed=yes
echo "the package installs and runs in a fresh root"
