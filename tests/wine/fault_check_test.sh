#!/usr/bin/env bash
# The check of Wine's output that every Wine run of ours goes through (scripts/wine-env.sh), shown
# to catch what Wine lets pass, and to keep the caller's TMPDIR from Wine: fault_probe under ctest's
# emulator, one row each.
#   fault_check_test.sh <wine-env.sh> <build dir> <fault_probe.exe>
# Inside scripts/wine-tests.sh it uses that session's prefix; an X display is needed for the
# probe's window. Exit 0 when every row holds, 1 otherwise.
set -uo pipefail
wine_env=${1:?usage: fault_check_test.sh <wine-env.sh> <build dir> <fault_probe.exe>}
build=${2:?usage}
probe=${3:?usage}
work=$(mktemp -d)
# Under ctest alone the display is the one its fixture made (scripts/wine-env.sh session), which
# the fresh prefix's row needs too.
if [[ -z ${DISPLAY:-} && -f $build/wine-session/display ]]; then
  DISPLAY=$(<"$build/wine-session/display")
  export DISPLAY
fi
# The fresh prefix's server goes first: it lingers after its last program.
# shellcheck disable=SC2317  # run by the trap
stop_fresh() {
  [[ -d $work/fresh/wine-prefix ]] || return 0
  # shellcheck source=../../scripts/wine-env.sh
  (source "$wine_env" && unset TMPDIR && WINEPREFIX=$work/fresh/wine-prefix wine_server_stop)
}
trap 'stop_fresh; rm -rf "$work"' EXIT
failed=0

# row NAME MODE SURVIVES PASSES [BUILD]: the probe in MODE (with BUILD's prefix where no
# WINEPREFIX is set) must (1) or must not (0) get past its fault, and the run must pass (1) or fail
# naming an exception (0).
row() {
  local name=$1 mode=$2 survives=$3 passes=$4 dir=${5:-$build} rc=0
  bash "$wine_env" emulate "$dir" "$probe" "$mode" >"$work/$mode.out" 2>"$work/$mode.err" || rc=$?
  local got_survived=0 got_passed=0
  tr -d '\r' <"$work/$mode.out" | grep -qx survived && got_survived=1
  ((rc == 0)) && got_passed=1
  if ((got_survived != survives || got_passed != passes)); then
    echo "FAIL: $name: survived $got_survived (want $survives), passed $got_passed (want $passes)," \
      "exit $rc"
    tail -n 5 "$work/$mode.err"
    failed=1
  elif ((passes == 0)) && ! grep -q "^FAIL: Wine reported" "$work/$mode.err"; then
    echo "FAIL: $name: failed without naming the fault"
    tail -n 5 "$work/$mode.err"
    failed=1
  else
    echo "ok: $name"
  fi
}

row "a run without a fault passes" none 1 1
row "a fault Wine swallows in a window procedure fails the run" callback 1 0
row "a fault nobody handles fails the run" unhandled 0 0
row "a heap block freed twice fails the run" freed-twice 1 0
# A caller's own TMPDIR changes nothing, in the prefix given and in a fresh one.
TMPDIR=$work row "a run with the caller's TMPDIR passes" none 1 1
WINEPREFIX="" TMPDIR=$work row "a fresh prefix with the caller's TMPDIR passes" none 1 1 \
  "$work/fresh"
# A caller's quieter Wine messages change nothing either, with or without a prefix of its own:
# the check must still see the fault.
WINEDEBUG=-all row "a swallowed fault fails the run whatever the caller's WINEDEBUG" callback 1 0
WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$build/wine-prefix} \
  row "a block freed twice fails the run with the caller's WINEPREFIX and WINEDEBUG" freed-twice 1 0
# The same check as the test scripts in other languages reach it, on the swallowed fault's output.
if bash "$wine_env" faults fault_probe "$work/callback.err" 2>/dev/null; then
  echo "FAIL: wine-env.sh faults passes the output of the swallowed fault"
  failed=1
else
  echo "ok: wine-env.sh faults fails on that output"
fi
exit "$failed"
