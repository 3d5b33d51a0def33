#!/usr/bin/env bash
# Builds the Debian package of the Linux program into dist/: the app preset's program (into
# build/deb) with Debian's hardening flags, cpack -G DEB, then dpkg-deb packs it with xz. Checks
# it: lintian (no errors, no warnings, no hardening tag even at info level), appstreamcli on its
# metainfo, desktop-file-validate on its desktop entry, and that it names no home or address but
# the project's (packaging/upstream.conf) and its maintainer's. The same checks run first on a
# package built with the test values of tests/packaging/upstream.conf, each of which must be in
# its places.
#
# The maintainer is the project's contact; where packaging/upstream.conf names none, the person
# who builds the package, as Debian's own tools take them: DEBFULLNAME and DEBEMAIL (DEBEMAIL may
# be "Name <address>" itself), else git's user.name and user.email. Without either it stops and
# says what to set.
#
# With --test it then installs the package into a fresh minimal root of this release and of each
# later one that scripts/packages.sh names (RELEASES: built on Debian 12, into a Debian 12 and a
# Debian 13 root; scripts/debian-root.sh makes them with mmdebstrap from the host's Debian
# sources, cached in the user's cache), runs the end-to-end scenario on the installed /usr/bin/twincount, purges
# the package and checks that none of its files is left (scripts/deb-install-test.sh). Where the
# package source cannot be reached that root's test is skipped with a message and the script still
# exits 0.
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

fail() { echo "FAIL: $*" >&2; exit 1; }

source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" \
  "${PACKAGE_DEB_PACKAGES[@]}"

source scripts/upstream.sh
setting=$UPSTREAM_SETTING

# Who builds the package: sets builder to "Name <address>" (empty when nothing says) and
# builder_from to where that came from.
find_builder() {
  local name=${DEBFULLNAME:-} email=${DEBEMAIL:-}
  if [[ $email =~ ^(.*[^[:space:]])[[:space:]]*\<(.+)\>$ ]]; then
    name=${name:-${BASH_REMATCH[1]}}
    email=${BASH_REMATCH[2]}
  fi
  if [ -n "$email" ]; then
    builder_from="DEBFULLNAME and DEBEMAIL"
    [ -n "$name" ] || fail "DEBEMAIL ($email) has no name: set DEBFULLNAME too"
  else
    builder_from="git's user.name and user.email"
    name=$(git config user.name 2>/dev/null || true)
    email=$(git config user.email 2>/dev/null || true)
  fi
  builder=""
  if [ -n "$name" ] && [ -n "$email" ]; then
    builder="$name <$email>"
  fi
}
find_builder
if [ -z "$(upstream "$setting" contact)" ]; then
  [ -n "$builder" ] || fail "the package needs a maintainer: $setting names no contact, and \
neither DEBFULLNAME and DEBEMAIL nor git's user.name and user.email say who builds it. Set \
DEBFULLNAME and DEBEMAIL to your name and address (or the project's contact in $setting)."
  echo "maintainer: $builder (who builds it: $builder_from)"
  case ${builder##*@} in
    *.example\> | *.invalid\> | *.test\> | *.localhost\> | example.[cno][oer][mgt]\>)
      echo "note: that address is at a domain reserved for examples and tests: nobody reads it" ;;
  esac
fi

# Debian's hardening, as dpkg-buildflags gives it to a package build: stack protector,
# _FORTIFY_SOURCE, format checks, RELRO with immediate binding, PIE. The optimisation level is the
# preset's, and the package carries no debug information.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# make_deb SETTING OUT: the package with SETTING's home and contact, into the folder OUT (made
# anew); sets deb to its path.
make_deb() {
  local build=build/deb debs
  cmake --preset app -B "$build" -DTWINCOUNT_UPSTREAM_FILE="$PWD/$1" \
    -DTWINCOUNT_DEB_MAINTAINER="$builder" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
  cmake --build "$build" -j "${JOBS:-6}"
  rm -rf "$2"
  cpack --config "$build/CPackConfig.cmake" -B "$2/cpack" >/dev/null
  debs=("$2"/cpack/*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made ${debs[*]}"
  fi
  # CPack (3.25) gzips the control member: dpkg-deb packs the same tree again, both members
  # xz-compressed as in Debian's own packages.
  deb=$2/$(basename "${debs[0]}")
  dpkg-deb --raw-extract "${debs[0]}" "$2/tree"
  # What dh_strip takes out besides the symbols, which CPack's strip leaves: the compilers'
  # .comment and .note sections. The program's line in md5sums follows.
  local program=usr/bin/twincount sum
  objcopy --remove-section=.comment --remove-section=.note "$2/tree/$program"
  sum=$(cd "$2/tree" && md5sum "$program")
  sed -i "s|^[0-9a-f]*  $program\$|$sum|" "$2/tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$2/tree" "$deb" >/dev/null
  rm -rf "$2/cpack" "$2/tree"
}

# References that are names rather than places: the copyright format's, and SVG's namespace.
references=(https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
  http://www.w3.org/2000/svg)

# check_names DEB STAGED SETTING: every place that names the project's home or contact carries
# SETTING's value, and has none where SETTING has none; the Maintainer and the changelog's
# signature name the maintainer; no other address is anywhere in the package (STAGED is its
# unpacked tree).
check_names() {
  local deb=$1 staged=$2 home repository screenshot contact maintainer doc metainfo
  home=$(upstream "$3" home)
  repository=$(upstream "$3" repository)
  screenshot=$(upstream "$3" screenshot)
  contact=$(upstream "$3" contact)
  maintainer=${contact:-$builder}
  doc=$staged/usr/share/doc/twincount
  metainfo=$(metainfo_of "$staged")
  local -a places=(
    "Homepage|$(dpkg-deb -f "$deb" Homepage)|$home"
    "Maintainer|$(dpkg-deb -f "$deb" Maintainer)|$maintainer"
    "copyright Upstream-Contact|$(sed -n 's/^Upstream-Contact: //p' "$doc/copyright")|$contact"
    "copyright Source|$(sed -n 's/^Source: //p' "$doc/copyright")|$repository"
    "changelog signature|$(zcat "$doc/changelog.Debian.gz" |
      sed -n 's/^ -- \(.*>\)  .*/\1/p')|$maintainer"
    "metainfo homepage|$(sed -n 's|^ *<url type="homepage">\(.*\)</url>$|\1|p' "$metainfo")|$home"
    "metainfo screenshot|$(sed -n 's|^ *<image>\(.*\)</image>$|\1|p' "$metainfo")|$screenshot")
  local place what got want
  for place in "${places[@]}"; do
    IFS='|' read -r what got want <<<"$place"
    [ "$got" = "$want" ] || fail "$deb: $what is '$got', expected '$want' ($3)"
  done

  local allowed=("${references[@]}" "$home" "$repository" "$screenshot")
  [[ $maintainer =~ \<(.*)\>$ ]] && allowed+=("${BASH_REMATCH[1]}")
  local found stray=()
  while IFS= read -r found; do
    printf '%s\n' "${allowed[@]}" | grep -qxF -- "$found" || stray+=("$found")
  done < <( { dpkg-deb -f "$deb"
              find "$staged" -type f -name '*.gz' -exec zcat {} +
              find "$staged" -type f ! -name '*.gz' -exec cat {} + ; } | addresses)
  [ ${#stray[@]} -eq 0 ] || fail "$deb names what is not the project's: ${stray[*]}"
  echo "names: only the project's home and contact ($3) and the maintainer's address"
}

# metainfo_of STAGED: the package's one AppStream file.
metainfo_of() {
  local found=("$1"/usr/share/metainfo/*.metainfo.xml)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "not one metainfo file: ${found[*]}"
  echo "${found[0]}"
}

# check_deb DEB SETTING: the validators, then check_names.
check_deb() {
  local deb=$1 log staged
  echo "== lintian $deb"
  log=$(mktemp)
  # lintian leaves its ELF caches (mldbm-elf-*) in TMPDIR: a folder of this run's, removed after.
  local scratch
  scratch=$(mktemp -d)
  TMPDIR=$scratch lintian --fail-on error,warning --display-info "$deb" >"$log" 2>&1 ||
    { cat "$log" >&2; rm -rf "$log" "$scratch"; fail "lintian"; }
  rm -rf "$scratch"
  grep -v 'running with root privileges' "$log" || true
  if grep -q '^[EWIPX]: twincount[^:]*: hardening-' "$log"; then
    rm -f "$log"
    fail "lintian finds the program not hardened as Debian builds it"
  fi
  rm -f "$log"
  echo "lintian: no errors, no warnings, no hardening tags"

  staged=$(mktemp -d)
  # shellcheck disable=SC2064  # the folder is this call's
  trap "rm -rf '$staged'" EXIT
  dpkg-deb -x "$deb" "$staged"
  echo "== appstreamcli validate"
  local metainfo id
  metainfo=$(metainfo_of "$staged")
  id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] ||
    fail "$(basename "$metainfo") is not named after its component id $id"
  # Pedantic, and every hint is a finding too, but for those that the file cannot avoid:
  # appstream 0.16 (Debian 12) does not know the <developer> block by which 1.0 (Debian 13)
  # replaced <developer_name>, which 1.0 calls deprecated; and 1.0 asks for a home page, which a
  # project without one (packaging/upstream.conf) cannot give. Both the file and the tree lintian
  # validates (there the same home-page finding is lintian's one override, cmake/Packaging.cmake).
  local accepted=("unknown-tag developer") what status
  [ -n "$(upstream "$2" home)" ] || accepted+=(url-homepage-missing)
  for what in "validate $metainfo" "validate-tree $staged"; do
    log=$(mktemp)
    status=0
    # shellcheck disable=SC2086  # the command and its argument
    appstreamcli $what --no-net --pedantic --explain >"$log" 2>&1 || status=$?
    if ((status != 0)) && ! grep -qE '^ *[EWIP]: ' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      fail "appstreamcli ${what%% *} failed (exit $status)"
    fi
    if sed -En 's/^ *[EWIP]: [^ ]+ (.*)$/\1/p' "$log" |
      grep -vqxF -f <(printf '%s\n' "${accepted[@]}"); then
      cat "$log" >&2
      rm -f "$log"
      fail "appstreamcli ${what%% *} has findings on $(basename "$metainfo")"
    fi
    sed -n 's/^ *[EWIP]: [^ ]\+ /accepted: /p' "$log"
    rm -f "$log"
  done
  echo "appstreamcli: no findings but those accepted"
  echo "== desktop-file-validate"
  desktop-file-validate "$staged/usr/share/applications/twincount.desktop"
  echo "desktop entry valid"
  check_names "$deb" "$staged" "$2"
  rm -rf "$staged"
  trap - EXIT
}

# With the test values first, so that the build's last configuration is the real one.
echo "== Debian package with the test values of $UPSTREAM_TEST_SETTING"
make_deb "$UPSTREAM_TEST_SETTING" build/deb-upstream-test
check_deb "$deb" "$UPSTREAM_TEST_SETTING"

echo "== Debian package"
make_deb "$setting" build/deb/package
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
expected="twincount_${version}_${arch}.deb"
[ "$(basename "$deb")" = "$expected" ] || fail "$deb is not named $expected"
mkdir -p dist
cp "$deb" dist/
deb="dist/$expected"
echo "built $deb"
check_deb "$deb" "$setting"

[ "$run_test" -eq 1 ] || exit 0

# The package must install on the release it was built on and on every later one it supports
# (a package built on Debian 12 installs on 12 and 13); an earlier release lacks its libraries.
host=$(host_release)
printf '%s\n' "${RELEASES[@]}" | grep -qxF -- "$host" ||
  fail "the install test knows the roots of ${RELEASES[*]}, not of '$host'"
later=0
for release in "${RELEASES[@]}"; do
  [ "$release" = "$host" ] && later=1
  ((later)) || continue
  echo "== install test in a fresh $release root"
  status=0
  tarball=$(bash scripts/debian-root.sh "deb-install-$release" "$release" \
    "${DEB_INSTALL_TEST_PACKAGES[@]}") || status=$?
  if [ "$status" -eq 75 ]; then
    echo "SKIP: the package source cannot be reached; install test in $release not run"
    continue
  fi
  [ "$status" -eq 0 ] || exit "$status"
  bash scripts/in-root.sh 900 "$tarball" bash scripts/deb-install-test.sh "$deb" tests/e2e
done
