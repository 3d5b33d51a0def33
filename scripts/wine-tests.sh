#!/usr/bin/env bash
# Runs a command (the Windows suites' ctest) with a fresh Wine prefix, one wineserver kept for the
# whole run, and a headless X display for the windows; all of it is ended afterwards.
#   scripts/wine-tests.sh <build dir> <command...>
set -euo pipefail
build=${1:?usage: wine-tests.sh <build dir> <command...>}
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"

fifo_dir=$(mktemp -d)
cleanup() {
  wine_server_stop
  local pid
  for pid in ${openbox_pid:-} ${xvfb_pid:-}; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$fifo_dir"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor it was given.
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 display <"$fifo_dir/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
# Without a window manager Wine waits about 2 s for one each time a window is hidden.
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!

wine_env_init "$build"
# For ctest's emulator and fixture (scripts/wine-env.sh): this session is the one to use.
export TWINCOUNT_WINE_TESTS=1
wine_prefix_create || { cleanup; exit 1; }
trap cleanup EXIT  # wine_prefix_create replaced it
"$@"
