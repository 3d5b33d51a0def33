#!/usr/bin/env bash
# Runs the suites on another Debian release, in a fresh root of it:
#   root-suites.sh RELEASE
# The root (scripts/debian-root.sh, cached) has every package the suites need, installed by
# scripts/ensure-packages.sh as on a newcomer's machine of that release. A copy of this tree is
# built there with the `debug` and `clang` presets, each with its suites and end-to-end tests,
# and with the `win32` preset, whose suites run under the release's Wine. Compiles go through
# ccache, whose cache (${XDG_CACHE_HOME:-~/.cache}/twincount/ccache-RELEASE) outlives the root.
# When the package source cannot be reached the run is skipped with a message and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

# In the root (scripts/in-root.sh): the copy of the tree in /src, the cache in /ccache.
if [ "${1-}" = --inside ]; then
  owner=$2 release=$3 tree=$4 cache=$5
  root=$DEBIAN_ROOT
  mkdir "$root/src" "$root/ccache"
  tar -C "$root/src" -xf "$tree"
  mount --bind "$cache" "$root/ccache"
  status=0
  timeout --kill-after=30 3000 chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CCACHE_DIR=/ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache bash -c '
      set -euo pipefail
      cd /src
      jobs=$(nproc)
      for preset in debug clang win32; do
        echo "== '"$release"': $preset"
        cmake --preset "$preset" >/dev/null
        cmake --build --preset "$preset" -j "$jobs"
        if [ "$preset" = win32 ]; then
          bash scripts/wine-tests.sh build/win32 ctest --preset win32 -j "$jobs"
        else
          ctest --preset "$preset" -j "$jobs"
        fi
      done
      ccache --show-stats | grep -E "^(Cacheable calls|  Hits)" | head -n 2 || true' || status=$?
  # The cache stays the invoking user's, who may remove build/ without root.
  chown -R "$owner" "$cache"
  exit "$status"
fi

[ $# -eq 1 ] && [[ $1 =~ ^[a-z]+$ ]] || { echo "usage: $0 RELEASE" >&2; exit 2; }
release=$1
echo "== suites in a fresh $release root"
status=0
tarball=$(bash scripts/debian-root.sh "suites-$release" "$release" --groups BUILD_PACKAGES \
  APP_PACKAGES TEST_PACKAGES E2E_PACKAGES WINDOWS_PACKAGES FUZZ_PACKAGES ROOT_SUITES_PACKAGES) ||
  status=$?
if [ "$status" -eq 75 ]; then
  echo "SKIP: the package source cannot be reached; the suites on $release not run"
  exit 0
fi
[ "$status" -eq 0 ] || exit "$status"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/twincount/ccache-$release
mkdir -p "$cache" build/debian-roots
# The tree as git sees it, uncommitted changes included (listed here: root's git would refuse a
# repository of another user's).
tree=$(mktemp "$PWD/build/debian-roots/tree.XXXXXX")
trap 'rm -f "$tree"' EXIT
git ls-files -z --cached --others --exclude-standard | tar -c --null -T - -f "$tree"
bash scripts/in-root.sh 3600 "$tarball" bash scripts/root-suites.sh --inside "$(id -u):$(id -g)" \
  "$release" "$tree" "$cache"
