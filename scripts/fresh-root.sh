# A fresh minimal Debian 12 root, made with debootstrap, for the scripts
# that try the project as a new machine would. Sourced, not run; needs root
# (debootstrap, chroot, mounts) and the Debian mirror that this machine's own
# apt sources name.
#
#   fresh_root_make ROOT [PACKAGE,...]   debootstrap and mounts
#   fresh_root_run ROOT COMMAND          a bash command in the root, as root,
#                                        with a clean environment
#   fresh_root_release ROOT REMOVE       ends what still runs in the root,
#                                        undoes the mounts, and removes the
#                                        root when REMOVE is yes and every
#                                        mount is gone; says whether it did
fresh_root_suite=bookworm
fresh_root_mounts=()

# The Debian archives this machine uses for the suite, with their updates and
# security archives, as "URI SUITE COMPONENTS" lines; and the first of them.
fresh_root_archives() {
  apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Identifier: Packages' |
    awk -v s="$fresh_root_suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' |
    sort -u | awk '{ c[$1 " " $2] = c[$1 " " $2] " " $3 } END { for (k in c) print k c[k] }' | sort
}

fresh_root_mirror() {
  fresh_root_archives | awk -v s="$fresh_root_suite" '$2 == s { print $1; exit }'
}

fresh_root_mount() {
  mount "${@:3}" "$1" "$2"
  fresh_root_mounts+=("$2")
}

fresh_root_make() {
  local root=$1 include=${2:-} archives mirror
  export DEBIAN_FRONTEND=noninteractive
  if ! command -v debootstrap >/dev/null; then
    apt-get update -q
    apt-get install -y -q --no-install-recommends debootstrap
  fi
  archives=$(fresh_root_archives)
  mirror=$(fresh_root_mirror)
  if [ -z "$mirror" ]; then
    echo "the apt sources of this machine name no $fresh_root_suite archive" >&2
    return 2
  fi
  # A system's root folder is open to every user (mktemp makes it private).
  chmod 755 "$root"
  debootstrap --variant=minbase ${include:+--include=$include} "$fresh_root_suite" "$root" \
    "$mirror"
  awk '{ $1 = "deb " $1; print }' <<<"$archives" >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # As in any root without an init system: packages start no services.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  fresh_root_mount proc "$root/proc" -t proc
  fresh_root_mount sysfs "$root/sys" -t sysfs
  fresh_root_mount /dev "$root/dev" --bind
  fresh_root_mount /dev/pts "$root/dev/pts" --bind
  fresh_root_mount shm "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev
  fresh_root_mount tmp "$root/tmp" -t tmpfs -o mode=1777,nosuid,nodev
}

fresh_root_run() {
  chroot "$1" /usr/bin/env -i LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "export HOME=~root; $2"
}

fresh_root_release() {
  local root=$1 remove=$2 pid i clean=yes
  for pid in /proc/[0-9]*; do
    if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
      kill -9 "${pid#/proc/}" 2>/dev/null || true
      sleep 0.2
    fi
  done
  for ((i = ${#fresh_root_mounts[@]} - 1; i >= 0; i--)); do
    umount "${fresh_root_mounts[$i]}" || umount -l "${fresh_root_mounts[$i]}" || clean=no
  done
  fresh_root_mounts=()
  if [ "$remove" = yes ] && [ "$clean" = yes ]; then
    rm -rf --one-file-system "$root"
    return 0
  fi
  return 1
}
