#!/usr/bin/env bash
# Builds everything and runs every suite, stage by stage:
#   debug, tsan, asan, clang  the native presets, each with its suites, the end-to-end tests in a
#                     real X window and the bounded stress program (the long versions are
#                     scripts/stress.sh --long); under ThreadSanitizer and AddressSanitizer, and
#                     with clang, its warnings as errors
#   clang-tidy        scripts/tidy.sh over our sources
#   deb               the Debian package, checked, installed into a fresh root of this release
#                     and of each later one (scripts/package-deb.sh --test)
#   fuzz              a short run of the fuzz targets
#   win32             the 32-bit Windows build and its suites under Wine
#   windows-packages  the Windows installer and zip, installed and run under Wine
# Usage: test.sh [--other-release] [STAGE...]
# With STAGEs only those run, in the order above. --other-release then runs the same stages in a
# fresh root of the other supported Debian release (scripts/root-suites.sh): CI does, so that a
# pass means the same stages passed on Debian 12 and 13.
#
# Any failure, sanitizer report or clang-tidy finding fails the run, and the first failing stage
# stops the rest. Each stage's output also goes to build/test-logs/STAGE.log; the run ends by
# naming the stage that failed, with the last lines of its log, and how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

all_stages=(debug tsan asan clang clang-tidy deb fuzz win32 windows-packages)
usage() {
  echo "usage: $0 [--other-release] [STAGE...]; the stages: ${all_stages[*]}" >&2
  exit 2
}
other_release=0
wanted=()
for arg in "$@"; do
  case $arg in
    --other-release) other_release=1 ;;
    -*) usage ;;
    *) printf '%s\n' "${all_stages[@]}" | grep -qxF -- "$arg" || usage; wanted+=("$arg") ;;
  esac
done
stages=()
for name in "${all_stages[@]}"; do
  if ((${#wanted[@]} == 0)) || printf '%s\n' "${wanted[@]}" | grep -qxF -- "$name"; then
    stages+=("$name")
  fi
done
has_stage() { printf '%s\n' "${stages[@]}" | grep -qxF -- "$1"; }

other=""
if ((other_release)); then
  other=$(other_release) || exit 1
fi

packages=("${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${E2E_PACKAGES[@]}"
  "${BENCH_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" "${TIDY_PACKAGES[@]}")

# Root, where the run needs it, is asked for once, here, and kept for the whole run: a sudo
# ticket lasts minutes and a prompt in the middle of a long run would wait unseen.
keeper=""
if [ "$(id -u)" -ne 0 ]; then
  needs=()
  [ -z "$(bash scripts/ensure-packages.sh --missing "${packages[@]}")" ] ||
    needs+=("installing Debian packages")
  has_stage deb && needs+=("the install test's Debian roots")
  ((other_release)) && needs+=("the $other root")
  if ((${#needs[@]})); then
    echo "== this run needs root for: $(IFS=,; echo "${needs[*]}" | sed 's/,/, /g'); sudo asks" \
      "for your password once, now"
    sudo -v
    (while sleep 60; do sudo -n -v 2>/dev/null || exit; done) &
    keeper=$!
  fi
fi

bash scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc)
# The package tests' own maintainer, whoever runs them: an address at a domain reserved as
# invalid, as nobody answers for a test build (scripts/package-deb.sh).
export DEBFULLNAME="TwinCount package test" DEBEMAIL=package-test@twincount.invalid

logs=build/test-logs
mkdir -p "$logs"
took=()
failed=""
summary() {
  local status=$?
  [ -z "$keeper" ] || kill "$keeper" 2>/dev/null || true
  ((${#took[@]} == 0)) || echo "== seconds per stage: ${took[*]}"
  if [ -n "$failed" ]; then
    echo "== FAILED: stage $failed; the last lines of $logs/$failed.log:"
    grep -v '^$' "$logs/$failed.log" | tail -n 25 | sed 's/^/   | /'
    if [ "$failed" = "$other" ]; then  # its own log names the stage that failed in the root
      echo "== to run it again: bash scripts/root-suites.sh $other ${stages[*]}"
    else
      echo "== to run that stage alone: bash scripts/test.sh $failed"
    fi
  elif ((status == 0)); then
    echo "== passed: ${stages[*]}$( ((other_release)) && echo ", and on $other")"
  fi
}
trap summary EXIT

# stage NAME COMMAND...: runs one stage, its output on the terminal and in its log.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" 2>&1 | tee "$logs/$name.log" || status=$?
  took+=("$name=$((SECONDS - start))")
  if ((status != 0)); then
    failed=$name
    exit "$status"
  fi
}

native_suites() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}
win32_suites() {
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$jobs"
  ctest --preset win32 -j "$jobs"  # its fixture makes the Wine session (cmake/WineSession.cmake)
}
run_stage() {
  case $1 in
    debug | tsan | asan | clang) stage "$1" native_suites "$1" ;;
    clang-tidy) stage clang-tidy bash scripts/tidy.sh ;;
    deb) stage deb bash scripts/package-deb.sh --test ;;
    fuzz) stage fuzz bash scripts/fuzz.sh 20 ;;  # the libFuzzer targets, 20 s each
    win32) stage win32 win32_suites ;;
    windows-packages) stage windows-packages bash scripts/package-win.sh --test ;;
  esac
}

for name in "${stages[@]}"; do
  run_stage "$name"
done
if ((other_release)); then
  stage "$other" bash scripts/root-suites.sh "$other" "${stages[@]}"
fi
