#!/usr/bin/env bash
# Makes every package into dist/ at the top of the tree, then dist/SHA256SUMS over them:
#   dist/twincount_1.0.0.0-1_amd64.deb    scripts/package-deb.sh (Debian/Ubuntu, amd64)
#   dist/TwinCount-1.0.0.0.msi            scripts/package-win.sh (Windows installer)
#   dist/TwinCount-1.0.0.0-win32.zip      scripts/package-win.sh (portable Windows program)
# SOURCE_DATE_EPOCH is the last commit's time, so the packages' dates are the commit's and two
# builds of one commit match (scripts/reproducible.sh checks that).
#
# usage: scripts/package.sh [--test]   (--test: each script also installs and runs its packages)
set -euo pipefail
cd "$(dirname "$0")/.."
for arg in "$@"; do
  case "$arg" in
    --test) ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done

missing=()
for script in scripts/package-deb.sh scripts/package-win.sh; do
  [ -f "$script" ] || missing+=("$script")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package.sh: missing ${missing[*]}: the packages cannot be made without them" >&2
  exit 1
fi

source scripts/packages.sh
bash scripts/ensure-packages.sh git coreutils "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" \
  "${WINDOWS_PACKAGES[@]}" dpkg-dev wixl msitools zip unzip

SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
echo "== SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC)"

# CPack writes the .deb's ar members with the modes its temporary files got from the umask.
umask 022
mkdir -p dist
rm -f dist/SHA256SUMS
echo "== scripts/package-deb.sh $*"
bash scripts/package-deb.sh "$@"
echo "== scripts/package-win.sh $*"
bash scripts/package-win.sh "$@"

# Every file the two left in dist/ (the three above, and whatever else they ship), one line each.
packages=()
while IFS= read -r file; do
  packages+=("$file")
done < <(find dist -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
if [ ${#packages[@]} -eq 0 ]; then
  echo "package.sh: no package in dist/" >&2
  exit 1
fi
(cd dist && sha256sum "${packages[@]}" >SHA256SUMS)
echo "== dist/SHA256SUMS"
cat dist/SHA256SUMS
