#!/usr/bin/env bash
# Builds everything and runs every suite: native debug, then the runtime and form suites under
# ThreadSanitizer and AddressSanitizer. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${E2E_PACKAGES[@]}"

jobs=$(nproc)
for preset in debug tsan asan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
