#!/usr/bin/env bash
# Packages the 32-bit Windows build into dist/:
#   TwinCount-<version>.msi        per-machine installer (wixl, from packaging/windows/TwinCount.wxs)
#   TwinCount-<version>-win32.zip  portable: TwinCount.exe and README.txt
# Both are reproducible: dated SOURCE_DATE_EPOCH (default: the last commit's time), with ids
# derived from their contents. The installer's Add/Remove entry links to the project's home
# (packaging/upstream.conf) and has no link while it is empty; an installer made with the test
# values of tests/packaging/upstream.conf shows the link carries the setting, and no other web or
# mail address may be in either installer's tables or in README.txt.
# There is no installer for a version whose fourth field is not 0, which Windows Installer could
# not tell from the one with 0 there. The program's File row carries its own version.
#   scripts/package-win.sh           build the win32 preset and make both
#   scripts/package-win.sh --test    then, under Wine in a fresh prefix: install the .msi, run the
#                                    installed program through the end-to-end scenario, check the
#                                    Add/Remove entry and the Start-menu shortcut, uninstall and
#                                    check that nothing is left (a later version replaces it, an
#                                    earlier one is refused, 1.0.0.1 gets no installer); then the
#                                    same scenario from the unpacked zip, checking that it wrote
#                                    nothing outside its folder
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(TwinCount VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
msi_name=TwinCount-$version.msi
zip_name=TwinCount-$version-win32.zip
build=build/win32
stage=$build/package  # relative: wixl takes no absolute source paths
test_dir=$build/package-test

source scripts/upstream.sh

# make_msi VERSION EPOCH OUT [SETTING]: the .msi of the staged files as VERSION, with the home
# of SETTING (default: the project's).
make_msi() {
  local version=$1 epoch=$2 out=$3 msi product_code package_code start end home file_version
  local file_language
  # Windows Installer orders products by the first three fields of their version only: 1.0.0.1
  # would go in beside 1.0.0.0 as a second product instead of replacing it.
  if [[ ! $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.0$ ]]; then
    echo "package-win: no installer for version $version: Windows Installer compares only the" \
      "first three fields of a version, so it could not tell it from ${version%.*}.0 and would" \
      "install it beside that one; release it as a version whose fourth field is 0" >&2
    return 1
  fi
  home=$(upstream "${4:-$UPSTREAM_SETTING}" home)
  msi=$stage/$(basename "$out")
  # Both codes change with any of the inputs: a build is a new product, as WiX's Id="*" makes
  # it, but the same build gives the same bytes.
  product_code=$(python3 packaging/windows/pack.py guid "product $version${home:+ $home}" \
    packaging/windows/TwinCount.wxs "$stage/TwinCount.exe" "$stage/TwinCount.ico")
  package_code=$(python3 packaging/windows/pack.py guid "package $version${home:+ $home}" \
    packaging/windows/TwinCount.wxs "$stage/TwinCount.exe" "$stage/TwinCount.ico")
  start=$(date +%s)
  wixl -a x86 -D "Version=$version" -D "ProductCode=$product_code" \
    -D "ExeFile=$stage/TwinCount.exe" -D "IconFile=$stage/TwinCount.ico" -D "Home=$home" \
    -o "$msi" packaging/windows/TwinCount.wxs
  end=$(date +%s)
  # wixl records no version for the program, so the installer would take it for an unversioned
  # file, compared by the hash wixl adds: the File row gets the version and language of the
  # program's version resource, and the hash goes.
  read -r file_version file_language < <(python3 packaging/windows/pack.py file-version \
    "$stage/TwinCount.exe")
  msibuild "$msi" -q "UPDATE \`File\` SET \`Version\` = '$file_version', \`Language\` =
    '$file_language' WHERE \`File\` = 'TwinCount.exe'" -q "DELETE FROM \`MsiFileHash\`"
  # wixl draws the package code at random and dates the package with its clock: both pinned
  # here (msibuild -s rewrites the summary's subject, author, template and package code).
  msibuild "$msi" -s "TwinCount $version" "The TwinCount developers" "Intel;1033" "$package_code"
  python3 packaging/windows/pack.py msi-dates "$msi" "$epoch" "$start" "$end"
  mv "$msi" "$out"
}

make_packages() {
  # shellcheck source=scripts/packages.sh
  source scripts/packages.sh
  # The win32 preset configures the suites (GoogleTest's source); the test drives a real window.
  bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" \
    "${TEST_PACKAGES[@]}" "${E2E_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${PACKAGE_WIN_PACKAGES[@]}"
  echo "== win32 build"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "${JOBS:-6}" --target twincount twincount_icons

  local epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
  rm -rf "$stage" && mkdir -p "$stage" dist
  cp "$build/src/TwinCount.exe" "$build/res/icons/TwinCount.ico" "$stage/"
  sed "s/@VERSION@/$version/g" packaging/windows/README.txt >"$stage/README.txt"
  # The cabinet in the .msi records the files' modification times.
  touch -d "@$epoch" "$stage"/*

  echo "== $msi_name"
  make_msi "$version" "$epoch" "dist/$msi_name"

  echo "== $zip_name"
  python3 packaging/windows/pack.py zip "dist/$zip_name" "$epoch" \
    "$stage/TwinCount.exe" "$stage/README.txt"
  ls -l "dist/$msi_name" "dist/$zip_name"
  epoch_used=$epoch

  echo "== the home in the installer"
  mkdir -p "$test_dir"
  make_msi "$version" "$epoch" "$test_dir/TwinCount-upstream-test.msi" "$UPSTREAM_TEST_SETTING"
  check_names "$test_dir/TwinCount-upstream-test.msi" "$UPSTREAM_TEST_SETTING"
  check_names "dist/$msi_name" "$UPSTREAM_SETTING"
  check_file_table "dist/$msi_name"
}

# check_file_table MSI: the program's File row carries its version and language, and no file has
# a hash (that table is for unversioned files).
check_file_table() {
  local row hashes expected
  expected=$(python3 packaging/windows/pack.py file-version "$stage/TwinCount.exe" | tr ' ' '\t')
  row=$(msiinfo export "$1" File | tr -d '\r' |
    awk -F'\t' '$1 == "TwinCount.exe" {print $5 "\t" $6}')
  hashes=$(msiinfo export "$1" MsiFileHash | tr -d '\r' | tail -n +4)
  if [ "$row" != "$expected" ] || [ -n "$hashes" ]; then
    echo "FAIL: $1: TwinCount.exe's File row has version and language '$row', expected" \
      "'$expected'; MsiFileHash rows: '${hashes:-none}'" >&2
    exit 1
  fi
  echo "$1: TwinCount.exe versioned ${expected%%$'\t'*}, no file hash"
}

# check_names MSI SETTING: the Add/Remove entry's about link is SETTING's home (none where it has
# none), and no other web or mail address is in the installer's tables or the zip's README.txt.
check_names() {
  local msi=$1 home about found stray=() scratch
  home=$(upstream "$2" home)
  about=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ARPURLINFOABOUT\t//p')
  if [ "$about" != "$home" ]; then
    echo "FAIL: $msi: ARPURLINFOABOUT is '$about', expected '$home' ($2)" >&2
    exit 1
  fi
  # msiinfo writes a table's binary columns as files into the working folder.
  scratch=$(mktemp -d)
  while IFS= read -r found; do
    [ "$found" = "$home" ] || stray+=("$found")
  done < <( { (path=$(realpath "$msi") && cd "$scratch" &&
               for table in $(msiinfo tables "$path"); do msiinfo export "$path" "$table"; done)
              cat "$stage/README.txt"; } | addresses)
  rm -rf "$scratch"
  if [ ${#stray[@]} -ne 0 ]; then
    echo "FAIL: $msi names what is not the project's: ${stray[*]}" >&2
    exit 1
  fi
  echo "$msi: about link '${about:-none}', no other address ($2)"
}

# A later version of the same package, for the test of major upgrades. Windows Installer
# compares only the first three fields of a product version, so the third one goes up.
make_later_msi() {
  local later
  later=$(awk -F. '{printf "%d.%d.%d.%d", $1, $2, $3 + 1, $4}' <<<"$version")
  mkdir -p "$test_dir"
  make_msi "$later" "$epoch_used" "$test_dir/TwinCount-$later.msi" >&2
  echo "$test_dir/TwinCount-$later.msi"
}

case ${1:-} in
  "") make_packages ;;
  --test)
    make_packages
    echo "== a later version, for the upgrade"
    later_msi=$(make_later_msi)
    refused=${version%.*}.1
    echo "== version $refused, which the installer cannot order after $version"
    if (make_msi "$refused" "$epoch_used" "$test_dir/TwinCount-$refused.msi") \
      2>"$test_dir/refused.err"; then
      echo "FAIL: an installer for $refused was made: it would install beside $version" >&2
      exit 1
    fi
    grep -q "compares only the first three fields" "$test_dir/refused.err" ||
      { echo "FAIL: refusing $refused said: $(cat "$test_dir/refused.err")" >&2; exit 1; }
    echo "refused: $(cat "$test_dir/refused.err")"
    echo "== Windows packages under Wine"
    started=$SECONDS
    bash scripts/wine-tests.sh "$test_dir" bash scripts/package-win-test.sh \
      "dist/$msi_name" "dist/$zip_name" "$later_msi"
    echo "Windows package test passed in $((SECONDS - started)) s"
    ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac
