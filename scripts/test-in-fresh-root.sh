#!/usr/bin/env bash
# Runs the test command (./test.sh) as a new Debian 12 machine would: in a
# fresh minimal root made with debootstrap (only git, sudo and ca-certificates
# added), on a clean clone of this repository's committed HEAD, so that a
# missing install step fails here and not on someone else's machine.
# Uncommitted changes are not tested.
#
# Needs root (debootstrap, chroot, mounts) and the Debian mirror that this
# machine's own apt sources name. The root goes in a new folder under
# /var/tmp and is removed after a passing run; after a failing one it is
# kept for a look, and its path printed.
# Usage: sudo scripts/test-in-fresh-root.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/fresh-root.sh
source "$top/scripts/fresh-root.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "test-in-fresh-root.sh: run it as root (debootstrap, chroot and mounts need it)" >&2
  exit 2
fi
mirror=$(fresh_root_mirror)
if [ -z "$mirror" ]; then
  echo "test-in-fresh-root.sh: the apt sources of this machine name no $fresh_root_suite archive" >&2
  exit 2
fi

root=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
phases=()
phase_name=""
phase_start=$SECONDS
passed=no

# Ends what still runs inside the root (a server a test left behind), undoes
# the mounts, and removes the root after a passing run.
cleanup() {
  if [ "$passed" != yes ] && [ -n "$phase_name" ]; then
    echo "==== $phase_name: failed after $((SECONDS - phase_start)) s"
  fi
  fresh_root_release "$root" "$passed" || echo "the fresh root is kept in $root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# phase NAME COMMAND...: runs a command and says how long it took.
phase() {
  phase_name=$1
  phase_start=$SECONDS
  shift
  echo "==== $phase_name"
  "$@"
  phases+=("$phase_name: $((SECONDS - phase_start)) s")
  echo "==== ${phases[-1]}"
}

# The committed HEAD, as a clean clone would have it.
clone() {
  git clone -q --no-hardlinks "$top" "$root/srv/project"
  git -C "$root/srv/project" log -1 --format='%h %s'
}

# A command in the project's clone in the root.
in_root() {
  fresh_root_run "$root" "cd /srv/project && $1"
}

start=$SECONDS
phase "fresh root ($fresh_root_suite from $mirror)" fresh_root_make "$root" git,sudo,ca-certificates
phase "clone" clone
phase "packages" in_root scripts/install-deps.sh
phase "./test.sh" in_root ./test.sh
passed=yes
echo "==== phase times"
printf '%s\n' "${phases[@]}"
echo "total $((SECONDS - start)) s"
