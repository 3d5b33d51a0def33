#!/usr/bin/env bash
# Runs a command with a fresh copy of a cached Debian root (scripts/debian-root.sh):
#   in-root.sh SECONDS TARBALL COMMAND...
# unpacks TARBALL into a new folder under build/debian-roots, mounts /proc, /dev and an empty
# /tmp there, gives it the host's resolv.conf, and runs COMMAND on the host side of it with
# DEBIAN_ROOT naming the folder (COMMAND enters the root itself, with chroot). COMMAND is killed
# after SECONDS. Its mounts and processes live in private mount and PID namespaces and end with it,
# however it ends; the folder is removed afterwards. COMMAND's exit status is the script's.
#
# Needs root; as another user it asks sudo, in the foreground process group, so that sudo's own
# terminal handling (Debian's use_pty) does not stop it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" = --inside ]; then
  shift
  if [ "${TWINCOUNT_IN_ROOT_NS-}" != 1 ]; then
    exec env TWINCOUNT_IN_ROOT_NS=1 unshare --mount --propagation private --pid --fork \
      --kill-child bash "$0" --inside "$@"
  fi
  unset TWINCOUNT_IN_ROOT_NS
  export DEBIAN_ROOT=$1
  tarball=$2
  shift 2
  unmount_all() {
    # Deepest first; a busy mount is detached lazily (the namespace ends right after anyway).
    local mounts
    mounts=$(awk -v r="$DEBIAN_ROOT" '$5 == r || index($5, r "/") == 1 { print $5 }' \
      /proc/self/mountinfo | sort -r)
    [ -z "$mounts" ] || echo "$mounts" | xargs -r umount -l
  }
  trap unmount_all EXIT
  # The root is a mount point of its own, so that a command in it may make private namespaces in
  # turn (unshare --propagation needs its / to be a mount): this script run inside such a root.
  mount --bind "$DEBIAN_ROOT" "$DEBIAN_ROOT"
  tar -C "$DEBIAN_ROOT" -xf "$tarball"
  mount -t proc proc "$DEBIAN_ROOT/proc"
  mount --rbind /dev "$DEBIAN_ROOT/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$DEBIAN_ROOT/tmp"
  cp /etc/resolv.conf "$DEBIAN_ROOT/etc/resolv.conf"
  "$@"
  exit
fi

[ $# -ge 3 ] && [[ $1 =~ ^[0-9]+$ ]] || { echo "usage: $0 SECONDS TARBALL COMMAND..." >&2; exit 2; }
limit=$1 tarball=$2
shift 2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
mkdir -p build/debian-roots
root=$(mktemp -d "$PWD/build/debian-roots/root.XXXXXX")
# When stopped, this script stops the command first and waits for it; the folder is then removed
# only if no mount under it is visible here, and never across into another file system.
inner=""
cleanup() {
  if [ -n "$inner" ]; then
    kill -TERM "$inner" 2>/dev/null || true
    wait "$inner" 2>/dev/null || true
  fi
  if grep -qF " $root/" /proc/self/mountinfo; then
    echo "WARNING: mounts left under $root; not removing it" >&2
    return 1
  fi
  "${sudo[@]}" rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
# In the background so that a signal reaches the traps above at once; a script's background job
# stays in its process group, so sudo keeps the terminal.
"${sudo[@]}" timeout --kill-after=30 "$limit" bash "$here/in-root.sh" --inside "$root" "$tarball" \
  "$@" &
inner=$!
status=0
wait "$inner" || status=$?
inner=""
exit "$status"
