#!/usr/bin/env bash
# The stress tests, bounded (as CTest runs them) or long:
#   form_stress      presses of Count and tear-downs of the real form, faults injected
#   close_stress.py  closes of the real window in the middle of a run of 1,000,000, from outside
# on the debug build (Linux) and on the win32 build under Wine, each built first.
#   scripts/stress.sh [--long] [--seed S]
# --long: 10,000 presses and 1,000 tear-downs, 200 closes (on each system). Without it:
# the bounded counts of CTest. Each run prints its seed; --seed S repeats a run.
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
seed=()
while (($#)); do
  case $1 in
    --long) long=1 ;;
    --seed) seed=(--seed "${2:?--seed needs a value}"); shift ;;
    *) echo "usage: $0 [--long] [--seed S]" >&2; exit 2 ;;
  esac
  shift
done
if ((long)); then
  form=(--presses 10000 --teardowns 1000) wine_form=(--presses 10000 --teardowns 1000)
  closes=200 wine_closes=200
else
  # shellcheck source=../tests/stress/bounded-counts.sh
  source tests/stress/bounded-counts.sh
  read -ra form <<<"$FORM_STRESS_LINUX"
  read -ra wine_form <<<"$FORM_STRESS_WINE"
  closes=$CLOSE_STRESS_LINUX wine_closes=$CLOSE_STRESS_WINE
fi

echo "== Linux (debug)"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(nproc)" --target form_stress twincount
QT_QPA_PLATFORM=offscreen build/debug/tests/stress/form_stress "${form[@]}" "${seed[@]}"
python3 tests/e2e/close_stress.py --closes "$closes" "${seed[@]}" build/debug/src/twincount

echo "== Windows (win32, under Wine)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target form_stress twincount
# Through the runner the suites use, which fails on a fault Wine reports.
bash scripts/wine-tests.sh build/win32 bash scripts/wine-env.sh emulate build/win32 \
  build/win32/tests/stress/form_stress.exe "${wine_form[@]}" "${seed[@]}"
python3 tests/e2e/close_stress.py --wine --closes "$wine_closes" "${seed[@]}" \
  build/win32/src/TwinCount.exe
