#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every file of ours that the clang preset
# compiles (platform/, src/, tests/ and bench/), from the compile_commands.json of that preset
# configured with its benchmarks on, in build/clang-tidy. Any finding fails the run. The layering
# probes are left out: they are meant not to compile.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${FUZZ_PACKAGES[@]}" "${TIDY_PACKAGES[@]}"

build=build/clang-tidy
# Configured only: none of our files includes a generated one, so nothing needs building.
cmake --preset clang -B "$build" -DTWINCOUNT_BUILD_BENCH=ON >/dev/null
mapfile -t files < <(python3 - "$PWD" "$build" <<'PY'
import json, os, sys
root, build = sys.argv[1:]
with open(os.path.join(root, build, "compile_commands.json")) as f:
    entries = json.load(f)
ours = ("platform/", "src/", "tests/", "bench/")
for path in sorted({e["file"] for e in entries}):
    rel = os.path.relpath(path, root)
    if rel.startswith(ours) and not rel.startswith("tests/layering/"):
        print(path)
PY
)
# Quiet unless something is found: the runner echoes each invocation and clang-tidy counts the
# warnings it dropped (system and Qt headers, checks that are off); neither is a finding.
status=0
output=$(run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${files[@]}" 2>&1) || status=$?
# (A count may follow the colour codes that end a finding.)
grep -Ev $'^([^ ]*clang-tidy(-[0-9]+)? .* -quiet |(\e\\[[0-9;]*m)*[0-9]+ warnings? generated\\.$)' <<<"$output" ||
  true
if ((status != 0)); then
  echo "clang-tidy: findings above (.clang-tidy lists the checks)" >&2
fi
exit "$status"
