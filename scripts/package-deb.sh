#!/usr/bin/env bash
# Builds the Debian package of the Linux program (release preset, cpack -G DEB) into dist/ and
# checks it: lintian (no errors, no warnings), appstreamcli on its metainfo, desktop-file-validate
# on its desktop entry.
#
# With --test it then installs the package into a fresh minimal Debian 12 root (mmdebstrap, the
# host's package source; the root is cached in build/pkg-deb), runs the end-to-end scenario on the
# installed /usr/bin/twincount, purges the package and checks that none of its files is left
# (scripts/deb-install-test.sh). When the package source cannot be reached the install test is
# skipped with a message and the script still exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--test]" >&2; exit 2; }
run_test=0
case $# in
  0) ;;
  1) [ "$1" = --test ] || usage; run_test=1 ;;
  *) usage ;;
esac

umask 022  # the staged tree's modes become the package's
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

source scripts/packages.sh
# The release preset configures the suites and benchmarks too, so their libraries are needed.
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${PACKAGE_DEB_PACKAGES[@]}"

echo "== Debian package"
cmake --preset release >/dev/null
cmake --build --preset release
out=build/release/deb
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
expected="twincount_${version}_${arch}.deb"
[ "$(basename "$deb")" = "$expected" ] || { echo "FAIL: $deb is not named $expected" >&2; exit 1; }
mkdir -p dist
cp "$deb" dist/
deb="dist/$expected"
echo "built $deb"

echo "== lintian"
lintian --fail-on error,warning --info "$deb"
echo "lintian: no errors, no warnings"

staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
dpkg-deb -x "$deb" "$staged"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$staged/usr/share/metainfo/twincount.metainfo.xml"
echo "== desktop-file-validate"
desktop-file-validate "$staged/usr/share/applications/twincount.desktop"
echo "desktop entry valid"
rm -rf "$staged"
trap - EXIT

[ "$run_test" -eq 1 ] || exit 0

echo "== install test in a fresh Debian 12 root"
work=build/pkg-deb
mkdir -p "$work"
sources=/etc/apt/sources.list.d/debian.sources
mirrors=()
if [ -f "$sources" ]; then
  mirrors=("$sources")
  # Each paragraph's first URI and suite: enough to know the source answers.
  mapfile -t release_urls < <(awk '
    /^[[:space:]]*#/ { next }
    /^URIs:/ { uri = $2 } /^Suites:/ { suite = $2 }
    /^[[:space:]]*$/ { if (uri && suite) print uri "/dists/" suite "/InRelease"; uri = suite = "" }
    END { if (uri && suite) print uri "/dists/" suite "/InRelease" }' "$sources")
else
  release_urls=(http://deb.debian.org/debian/dists/bookworm/InRelease)  # mmdebstrap's default
fi
probe=$(mktemp)
for url in "${release_urls[@]}"; do
  if ! timeout 30 /usr/lib/apt/apt-helper download-file "$url" "$probe" >/dev/null 2>&1; then
    rm -f "$probe"
    echo "SKIP: the package source cannot be reached ($url); install test not run"
    exit 0
  fi
done
rm -f "$probe"

# The cached root: Debian 12 minbase with the scenario's tools, named for what went into it.
key=$( { echo bookworm minbase "${DEB_INSTALL_TEST_PACKAGES[*]}"; cat "${mirrors[@]}" /dev/null; } |
  sha256sum | cut -c1-16)
tarball="$work/bookworm-minbase-$key.tar"
if [ -f "$tarball" ]; then
  echo "root: cached $tarball"
else
  echo "root: mmdebstrap bookworm (cached as $tarball)"
  rm -f "$work"/bookworm-minbase-*.tar "$tarball.part"
  includes=$(IFS=,; echo "${DEB_INSTALL_TEST_PACKAGES[*]}")
  timeout --kill-after=30 900 $sudo mmdebstrap --quiet --variant=minbase --format=tar \
    --include="$includes" bookworm "$tarball.part" "${mirrors[@]}"
  mv "$tarball.part" "$tarball"
fi

root=$(mktemp -d "$PWD/$work/root.XXXXXX")
# The test's mounts and processes live in its own namespaces and end with it. This script, when
# stopped, stops the test first and waits for it; the root is then removed only if no mount under
# it is visible here, and never across into another file system.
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
  $sudo rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
timeout --kill-after=30 900 $sudo bash scripts/deb-install-test.sh "$tarball" "$deb" tests/e2e \
  "$root" &
inner=$!
wait "$inner"
inner=""
