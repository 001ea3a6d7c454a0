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
suite=bookworm

if [ "$(id -u)" -ne 0 ]; then
  echo "test-in-fresh-root.sh: run it as root (debootstrap, chroot and mounts need it)" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
if ! command -v debootstrap >/dev/null; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends debootstrap
fi

# The Debian archives this machine uses for the suite, with their updates and
# security archives, as "URI SUITE COMPONENTS" lines.
archives=$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Identifier: Packages' | awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' |
  sort -u | awk '{ c[$1 " " $2] = c[$1 " " $2] " " $3 } END { for (k in c) print k c[k] }' | sort)
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$archives")
if [ -z "$mirror" ]; then
  echo "test-in-fresh-root.sh: the apt sources of this machine name no $suite archive" >&2
  exit 2
fi

root=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
# mktemp makes the folder for its owner alone; a system's root folder is open
# to every user (the tests run a program as an unprivileged user too).
chmod 755 "$root"
mounted=()
phases=()
phase_name=""
phase_start=$SECONDS
passed=no

# Ends what still runs inside the root (a server a test left behind), undoes
# the mounts, latest first, and removes the root after a passing run. The
# files are removed only when every mount is gone.
cleanup() {
  local pid i clean=yes
  if [ "$passed" != yes ] && [ -n "$phase_name" ]; then
    echo "==== $phase_name: failed after $((SECONDS - phase_start)) s"
  fi
  for pid in /proc/[0-9]*; do
    if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
      kill -9 "${pid#/proc/}" 2>/dev/null || true
      sleep 0.2
    fi
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" || umount -l "${mounted[$i]}" || clean=no
  done
  if [ "$passed" = yes ] && [ "$clean" = yes ]; then
    rm -rf --one-file-system "$root"
  else
    echo "the fresh root is kept in $root"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# mount_in WHAT PATH-IN-ROOT MOUNT-ARGUMENTS...
mount_in() {
  mount "${@:3}" "$1" "$root$2"
  mounted+=("$root$2")
}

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

make_root() {
  debootstrap --variant=minbase --include=git,sudo,ca-certificates "$suite" "$root" "$mirror"
  awk '{ $1 = "deb " $1; print }' <<<"$archives" >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # As in any root without an init system: packages start no services.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  mount_in proc /proc -t proc
  mount_in sysfs /sys -t sysfs
  mount_in /dev /dev --bind
  mount_in /dev/pts /dev/pts --bind
  mount_in shm /dev/shm -t tmpfs -o mode=1777,nosuid,nodev
  mount_in tmp /tmp -t tmpfs -o mode=1777,nosuid,nodev
}

# The committed HEAD, as a clean clone would have it.
clone() {
  git clone -q --no-hardlinks "$top" "$root/srv/project"
  git -C "$root/srv/project" log -1 --format='%h %s'
}

# A command in the project's clone in the root, as root, with a clean
# environment.
in_root() {
  chroot "$root" /usr/bin/env -i LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "export HOME=~root; cd /srv/project && $1"
}

start=$SECONDS
phase "fresh root ($suite from $mirror)" make_root
phase "clone" clone
phase "packages" in_root scripts/install-deps.sh
phase "./test.sh" in_root ./test.sh
passed=yes
echo "==== phase times"
printf '%s\n' "${phases[@]}"
echo "total $((SECONDS - start)) s"
