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
# Every check that .clang-tidy names must be one this clang-tidy runs: a check it does not know
# (renamed, or newer than it) would otherwise drop out without a word.
named=$(sed -n '/^Checks: >/,/^[^ ]/p' .clang-tidy | sed -En 's/^  ([a-z0-9.-]+),?$/\1/p' | sort)
known=$(clang-tidy --list-checks | sed -n 's/^    //p' | sort)
unknown=$(comm -23 <(echo "$named") <(echo "$known"))
if [ -n "$unknown" ]; then
  echo "clang-tidy: $(clang-tidy --version | sed -n 's/.*version //p' | head -n 1) does not know" \
    "these checks that .clang-tidy names:" $unknown >&2
  exit 1
fi

echo "clang-tidy: $(wc -l <<<"$named") checks over ${#files[@]} files, $(nproc) at a time"
# Quiet unless something is found: the runner says what it runs and echoes each invocation, and
# clang-tidy counts the warnings it dropped (system and Qt headers, checks that are off); neither is a finding. The
# invocations are counted instead, for a line of progress every 10 %.
# An invocation's line, as run-clang-tidy 14 and 19 print it ("[3/61][1.2s] clang-tidy-19 ...").
invocation='(\[ *[0-9]+/[0-9]+\]\[[0-9.]+s\] )?[^ ]*clang-tidy(-[0-9]+)? .* -quiet '
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# (Unbuffered, so that each file is counted as it is done.)
PYTHONUNBUFFERED=1 run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${files[@]}" >"$log" 2>&1 &
runner=$!
total=${#files[@]} shown=0
while kill -0 "$runner" 2>/dev/null; do
  done_count=$(grep -c -E "^$invocation" "$log" || true)
  if ((done_count * 10 / total > shown)); then
    shown=$((done_count * 10 / total))
    echo "clang-tidy: $done_count of $total files done"
  fi
  sleep 2
done
wait "$runner" || status=$?
# (A count may follow the colour codes that end a finding.)
grep -Ev "^$invocation|^$|^Running clang-tidy for |"$'^(\e\\[[0-9;]*m)*[0-9]+ warnings? generated\\.$' "$log" || true
if ((status != 0)); then
  echo "clang-tidy: findings above (.clang-tidy lists the checks)" >&2
fi
exit "$status"
