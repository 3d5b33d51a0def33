#!/usr/bin/env bash
# The install test of the Debian package, run by scripts/package-deb.sh --test in a fresh root
# of each release (scripts/in-root.sh unpacks and mounts it, and names it in DEBIAN_ROOT):
#   deb-install-test.sh DEB E2E_DIR
# The root has the end-to-end scenario's tools and no Qt. Installs DEB there with apt twice, each
# time running E2E_DIR/linux_e2e.py on the installed /usr/bin/twincount: first without
# Recommends (its Depends bring Qt, and no font for the log's Chinese, which must then show as
# boxes), then, after a purge, with apt's defaults (the Recommends bring a font: the Chinese must
# show as real glyphs). Then it purges the package and checks that none of its files is left.
# shellcheck disable=SC2016  # the single-quoted ${...} are dpkg-query's own formats
set -euo pipefail

[ $# -eq 2 ] && [ -d "${DEBIAN_ROOT-}" ] || {
  echo "usage: in-root.sh SECONDS TARBALL $0 DEB E2E_DIR" >&2
  exit 2
}
deb=$1 e2e=$2 root=$DEBIAN_ROOT
name=$(basename "$deb")

fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$deb" "$root/tmp/$name"
# The scenario and what its harness reads of the program's sources (the window's layouts, the
# log's limit, the workers' number), where the harness looks for them: beside tests/e2e as in
# the tree.
tree=$(cd "$e2e/../.." && pwd)
for file in tests/e2e/linux_e2e.py tests/e2e/x11_harness.py tests/e2e/xlib.py \
  tests/e2e/form_layout.py res/*.layout platform/ui/core/MemoText.h src/uFrmMain.h; do
  mkdir -p "$root/tmp/tree/$(dirname "$file")"
  (cd "$tree" && cp $file "$root/tmp/tree/$(dirname "$file")/")
done

# A clean environment in the root, with a UTF-8 locale as a desktop session has.
root_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
  DEBIAN_FRONTEND=noninteractive)
# in_root SECONDS COMMAND...: COMMAND in the root, killed after SECONDS.
in_root() {
  local limit=$1
  shift
  timeout --kill-after=10 "$limit" chroot "$root" "${root_env[@]}" "$@"
}

installed_qt() {
  { in_root 60 dpkg-query -W -f '${db:Status-Status} ${Package}\n' 'libqt6*' 2>/dev/null || true; } |
    awk '$1 == "installed" { printf "%s ", $2 }'
}
qt=$(installed_qt)
[ -z "$qt" ] || fail "the fresh root has Qt already: $qt"

installed_packages() { in_root 60 dpkg-query -W -f '${db:Status-Status} ${Package}\n' |
  awk '$1 == "installed" { print $2 }' | sort; }
# run_e2e GLYPHS|BOXES: the scenario on the installed program, the log's Chinese drawn as said.
run_e2e() {
  echo "run: linux_e2e.py --chinese $1 /usr/bin/twincount"
  # Its own network namespace: the root's X server cannot meet the host's over abstract sockets.
  timeout --kill-after=10 300 unshare --net chroot "$root" "${root_env[@]}" \
    python3 /tmp/tree/tests/e2e/linux_e2e.py --chinese "$1" /usr/bin/twincount
}

in_root 300 apt-get update -qq
echo "install: apt-get install --no-install-recommends ./$name"
# Without Recommends: the package's Depends alone must run the program.
in_root 600 apt-get install -y -qq --no-install-recommends "/tmp/$name" >/dev/null
[ "$(in_root 60 dpkg-query -W -f '${db:Status-Status}' twincount)" = installed ] ||
  fail "twincount is not installed"
in_root 60 dpkg -L twincount > "$root/tmp/files"
grep -qx /usr/bin/twincount "$root/tmp/files" || fail "the package has no /usr/bin/twincount"
echo "installed: $(grep -c . "$root/tmp/files") paths; Qt brought in: $(installed_qt)"
run_e2e boxes

echo "install: apt-get purge twincount, apt-get install ./$name (with Recommends)"
in_root 300 apt-get purge -y -qq twincount >/dev/null
installed_packages > "$root/tmp/before"
in_root 600 apt-get install -y -qq "/tmp/$name" >/dev/null
installed_packages > "$root/tmp/after"
echo "brought in with twincount:" \
  "$(comm -13 "$root/tmp/before" "$root/tmp/after" | grep -vx twincount | tr '\n' ' ')"
run_e2e glyphs

echo "purge: apt-get purge twincount"
in_root 300 apt-get purge -y -qq twincount >/dev/null
[ "$(in_root 60 dpkg-query -W -f '${db:Status-Status}' twincount 2>/dev/null)" != installed ] ||
  fail "twincount is still installed after the purge"
left=()
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -L "$root$path" ] || [ -f "$root$path" ]; then
    left+=("$path")
  elif [ -d "$root$path" ] && [ -z "$(ls -A "$root$path")" ] &&
    ! in_root 60 dpkg-query -S "$path" >/dev/null 2>&1; then
    left+=("$path/")  # an empty directory nothing else owns
  fi
done < "$root/tmp/files"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "PASS: installed, ran, purged without a trace"
