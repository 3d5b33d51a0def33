#!/usr/bin/env bash
# Makes a minimal Debian root with mmdebstrap and caches it as a tarball named for what went into
# it, in the user's cache (${XDG_CACHE_HOME:-~/.cache}/twincount/debian-roots, so that every
# clone uses it); prints the tarball's path.
#   debian-root.sh NAME RELEASE PACKAGE...
#   debian-root.sh NAME RELEASE --groups GROUP...
# NAME tells the cached roots apart (one tarball a NAME: a new one replaces the old), RELEASE is a
# codename (bookworm, trixie). The packages come from the Debian sources the host's apt uses
# (`apt-get indextargets`: a local mirror stays in use), their suites renamed for RELEASE, through
# the host's apt proxy if it has one. PACKAGEs are installed as mmdebstrap installs them, without
# Recommends. With --groups, the packages of those groups of scripts/packages.sh (BUILD_PACKAGES,
# ...) are installed by scripts/ensure-packages.sh inside the root, as on a newcomer's machine:
# Recommends too, and the names that the releases version differently resolved by the release's
# own apt.
#
# Exits 75 with a line on stderr when the package source cannot be reached. Needs root; as
# another user it asks sudo (in the foreground, so that sudo's own terminal handling works).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."

usage() { echo "usage: $0 NAME RELEASE PACKAGE... | NAME RELEASE --groups GROUP..." >&2; exit 2; }
[ $# -ge 3 ] || usage
name=$1 release=$2
shift 2
groups=0
if [ "$1" = --groups ]; then
  groups=1
  shift
  for group in "$@"; do [[ $group =~ ^[A-Z0-9_]+_PACKAGES$ ]] || usage; done
fi
[[ $name =~ ^[a-z0-9-]+$ && $release =~ ^[a-z]+$ && $# -ge 1 ]] || usage

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The host's Debian sources: each deb index of the host's release (its suite, -updates,
# -security, ...), as "URI SUITE COMPONENT", the suite renamed for RELEASE. Others (a vendor's
# repository of its own) are left out.
host=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
mapfile -t sources < <(
  apt-get indextargets --format '$(TARGET_OF) $(SITE) $(CODENAME) $(COMPONENT)' 2>/dev/null |
    awk -v host="$host" -v release="$release" '
      $1 == "deb" && host != "" && ($3 == host || index($3, host "-") == 1) {
        key = $2 " " release substr($3, length(host) + 1)
        if (!((key, $4) in seen)) { seen[key, $4] = 1; comps[key] = comps[key] " " $4 }
        if (!(key in order)) { order[key] = ++n; keys[n] = key }
      }
      END { for (i = 1; i <= n; i++) print keys[i] comps[keys[i]] }')
mirrors=()
release_urls=()
for source in "${sources[@]}"; do
  read -r uri suite _ <<<"$source"
  mirrors+=("deb $source")
  release_urls+=("${uri%/}/dists/$suite/InRelease")
done
if [ ${#mirrors[@]} -eq 0 ]; then
  release_urls=("http://deb.debian.org/debian/dists/$release/InRelease")  # mmdebstrap's default
fi
mapfile -t aptopts < <(apt-config dump Acquire::http::Proxy Acquire::https::Proxy)

probe=$(mktemp)
for url in "${release_urls[@]}"; do
  if ! timeout 30 /usr/lib/apt/apt-helper download-file "$url" "$probe" >/dev/null 2>&1; then
    rm -f "$probe"
    echo "the package source cannot be reached ($url)" >&2
    exit 75
  fi
done
rm -f "$probe"

work=${XDG_CACHE_HOME:-$HOME/.cache}/twincount/debian-roots
mkdir -p "$work"
inside=()
[ "$groups" -eq 0 ] || inside=(scripts/packages.sh scripts/ensure-packages.sh)
key=$( { echo "$release $groups $*"; printf '%s\n' "${mirrors[@]}" "${aptopts[@]}";
  cat "${inside[@]}" /dev/null; } | sha256sum | cut -c1-16)
tarball="$work/$name-$key.tar"
if [ -f "$tarball" ]; then
  echo "root: cached $tarball" >&2
  echo "$tarball"
  exit 0
fi

echo "root: mmdebstrap $release (cached as $tarball)" >&2
rm -f "$work/$name"-*.tar "$tarball.part"
hooks=()
if [ "$groups" -eq 0 ]; then
  hooks=(--include="$(IFS=,; echo "$*")")
else
  arrays=$(printf '"${%s[@]}" ' "$@")
  hooks=(--customize-hook="copy-in ${inside[*]} /tmp"
    --customize-hook="chroot \"\$1\" bash -c 'source /tmp/packages.sh && bash /tmp/ensure-packages.sh $arrays'"
    --customize-hook='rm "$1/tmp/packages.sh" "$1/tmp/ensure-packages.sh"')
fi
"${sudo[@]}" timeout --kill-after=30 1800 mmdebstrap --quiet --variant=minbase --format=tar \
  "${aptopts[@]/#/--aptopt=}" "${hooks[@]}" "$release" "$tarball.part" "${mirrors[@]}" \
  </dev/null >&2
mv "$tarball.part" "$tarball"
echo "$tarball"
