#!/usr/bin/env bash
# Builds everything and runs every suite: the native debug build (with the end-to-end tests in a
# real X window and the stress program, which CTest runs in every build below, bounded; the long
# versions are scripts/stress.sh --long), the suites under ThreadSanitizer and AddressSanitizer, the
# native tree again with clang (its warnings as errors) and its suites, clang-tidy over our
# sources (scripts/tidy.sh), the Debian package installed into fresh Debian 12 and 13 roots, a
# short run of the fuzz targets, the 32-bit Windows build and its suites under Wine, the Windows
# packages, and last the debug, clang and win32 builds with their suites in a fresh Debian 13 root
# (scripts/root-suites.sh). Any failure, sanitizer report or clang-tidy finding fails the run, and
# the first failing stage stops the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${E2E_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" \
  "${TIDY_PACKAGES[@]}"

jobs=$(nproc)
# The package tests' own maintainer, whoever runs them: an address at a domain reserved as
# invalid, as nobody answers for a test build (scripts/package-deb.sh).
export DEBFULLNAME="TwinCount package test" DEBEMAIL=package-test@twincount.invalid

# How long each stage took, said at the end however the run ends: the stages stop at the first
# failure, so the last one named is the one that failed.
took=()
trap '((${#took[@]})) && echo "== seconds per stage: ${took[*]}"' EXIT
stage() {  # stage NAME COMMAND...
  local name=$1 start=$SECONDS
  shift
  "$@"
  took+=("$name=$((SECONDS - start))")
}

native_suites() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}
win32_suites() {
  echo "== win32"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs"
  bash scripts/wine-tests.sh build/win32 ctest --preset win32 -j "$jobs"
}

for preset in debug tsan asan clang; do
  stage "$preset" native_suites "$preset"
done
echo "== clang-tidy"
stage clang-tidy bash scripts/tidy.sh
stage deb bash scripts/package-deb.sh --test
stage fuzz bash scripts/fuzz.sh 20  # the libFuzzer targets, 20 s each
stage win32 win32_suites
stage windows-packages bash scripts/package-win.sh --test
stage trixie bash scripts/root-suites.sh trixie  # Debian 13: g++ 14, clang 19, Qt 6.8, Wine 10
