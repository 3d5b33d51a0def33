#!/usr/bin/env bash
# Runs the test command on another Debian release, in a fresh root of it:
#   root-suites.sh RELEASE [STAGE...]
# The root (scripts/debian-root.sh, cached) has every package the test command needs, installed
# by scripts/ensure-packages.sh as on a newcomer's machine of that release. A copy of this tree
# runs `bash scripts/test.sh STAGE...` there, as root, the very command and stages of this run.
# Compiles go through ccache, whose cache (${XDG_CACHE_HOME:-~/.cache}/twincount/ccache-RELEASE)
# outlives the root, and so do the Debian roots that its deb stage installs into. When the package source cannot be reached the run is skipped with a message and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

# In the root (scripts/in-root.sh): the copy of the tree in /src, the caches bound in.
if [ "${1-}" = --inside ]; then
  owner=$2 tree=$3 cache=$4 roots=$5
  shift 5
  root=$DEBIAN_ROOT
  mkdir -p "$root/src" "$root/ccache" "$root/root/.cache/twincount/debian-roots"
  tar -C "$root/src" -xf "$tree"
  mount --bind "$cache" "$root/ccache"
  mount --bind "$roots" "$root/root/.cache/twincount/debian-roots"
  status=0
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    CCACHE_DIR=/ccache CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache \
    bash -c 'cd /src && bash scripts/test.sh "$@"; status=$?
      ccache --show-stats | grep -E "^(Cacheable calls|  Hits)" | head -n 2 || true
      exit "$status"' test.sh "$@" || status=$?
  # The caches stay the invoking user's, who may remove them without root.
  chown -R "$owner" "$cache" "$roots"
  exit "$status"
fi

[ $# -ge 1 ] && [[ $1 =~ ^[a-z]+$ ]] || { echo "usage: $0 RELEASE [STAGE...]" >&2; exit 2; }
release=$1
shift
echo "== the test command in a fresh $release root: ${*:-every stage}"
status=0
tarball=$(bash scripts/debian-root.sh "suites-$release" "$release" --groups BUILD_PACKAGES \
  APP_PACKAGES TEST_PACKAGES E2E_PACKAGES BENCH_PACKAGES WINDOWS_PACKAGES FUZZ_PACKAGES \
  TIDY_PACKAGES PACKAGE_DEB_PACKAGES PACKAGE_WIN_PACKAGES ROOT_SUITES_PACKAGES) || status=$?
if [ "$status" -eq 75 ]; then
  echo "SKIP: the package source cannot be reached; the test command on $release not run"
  exit 0
fi
[ "$status" -eq 0 ] || exit "$status"
cache_home=${XDG_CACHE_HOME:-$HOME/.cache}/twincount
cache=$cache_home/ccache-$release
# The roots that the run inside makes for itself (the install test's), kept apart from this
# machine's own: the sources they are made from are named from inside, so their keys differ.
roots=$cache_home/debian-roots-in-$release
mkdir -p "$cache" "$roots" build/debian-roots
# The tree as git sees it, uncommitted changes included (listed here: root's git would refuse a
# repository of another user's).
tree=$(mktemp "$PWD/build/debian-roots/tree.XXXXXX")
trap 'rm -f "$tree"' EXIT
git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f "$tree"
bash scripts/in-root.sh 4800 "$tarball" bash scripts/root-suites.sh --inside "$(id -u):$(id -g)" \
  "$tree" "$cache" "$roots" "$@"
