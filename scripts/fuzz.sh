#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with ASan and UBSan, no Qt) and runs each
# over its seed corpus. A crash, a sanitizer report, a leak, a difference from the model or an
# input slower than the timeout fails the run; the input that did it is kept in
# build/fuzz/artifacts/ (replay: build/fuzz/tests/fuzz/fuzz_<target> <file>).
#
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 30)
#   scripts/fuzz.sh --runs N    each target for N inputs
#   scripts/fuzz.sh --long      each target for 10^7 inputs
#
# The seeds are copied (strtoint: generated from tests/fuzz/corpus/strtoint.txt) into a scratch
# folder, so the inputs a run adds never land in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

usage() {
  echo "usage: $0 [SECONDS | --runs N | --long]" >&2
  exit 2
}
limit=(-max_total_time=30)
case "${1:-}" in
  "") ;;
  --long) limit=(-runs=10000000) ;;
  --runs) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; limit=(-runs="$2") ;;
  *) [[ "$1" =~ ^[0-9]+$ ]] || usage; limit=(-max_total_time="$1") ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4

bin=build/fuzz/tests/fuzz
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 tests/fuzz/make_corpus.py tests/fuzz/corpus/strtoint.txt "$scratch/strtoint" >/dev/null
mkdir "$scratch/layout_reader"
cp res/*.layout tests/fuzz/corpus/layout/*.layout "$scratch/layout_reader/"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# run NAME [libFuzzer options...]: fuzz_NAME over $scratch/NAME, which it grows.
run() {
  local name=$1 log="$scratch/$1.log" seeds started=$SECONDS
  shift
  seeds=$(find "$scratch/$name" -type f | wc -l)
  echo "== fuzz_$name ${limit[*]}"
  if "$bin/fuzz_$name" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$@" "$scratch/$name" >"$log" 2>&1; then
    local executed final
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | sed 's/.*DONE *//')
    echo "fuzz_$name: $executed inputs in $((SECONDS - started)) s, no failure;" \
      "$seeds seeds, at the end: $final"
  else
    grep -vE '^#[0-9]+[[:space:]]' "$log" | tail -n 80  # the report, not the progress lines
    echo "fuzz_$name FAILED: the input is kept in $artifacts/" >&2
    status=1
  fi
}

run strtoint -max_len=512 -use_value_profile=1 -dict=tests/fuzz/strtoint.dict
run layout_reader -max_len=4096 -dict=tests/fuzz/layout.dict
exit $status
