#!/usr/bin/env bash
# Takes a picture of the main window, with its openbox frame, after a Count of 100, on a private X
# server: no desktop needed. It installs the few tools it needs (scripts/packages.sh:
# SCREENSHOT_PACKAGES, with --wine WINDOWS_PACKAGES too), builds the program (the app preset,
# with --wine the win32 one) and writes build/screenshot[-wine][-<percent>].png, or OUTPUT.
# With --docs it writes the README's pictures in docs/ instead. With --wine, the Windows program
# under Wine, in the display and fresh prefix of scripts/wine-tests.sh. With --scale S, at S times
# 100 % (Qt's scale factor; under Wine, 96 x S dpi).
# Usage: scripts/screenshot.sh [--wine] [--scale S] [--docs] [OUTPUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=linux
scale=1
folder=build
while [[ ${1:-} == --* ]]; do
  case $1 in
    --wine) mode=wine; shift ;;
    --scale) scale=${2:?--scale needs a factor, such as 2}; shift 2 ;;
    --docs) folder=docs; shift ;;
    *) echo "screenshot: unknown option $1" >&2; exit 2 ;;
  esac
done
source scripts/packages.sh
if [[ $mode == wine ]]; then
  bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}" \
    "${WINDOWS_PACKAGES[@]}"
  preset=win32 program=$root/build/win32/src/TwinCount.exe name=screenshot-wine
else
  bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" \
    "${SCREENSHOT_PACKAGES[@]}"
  preset=app program=$root/build/app/src/twincount name=screenshot
fi
suffix=$(python3 -c 'import sys; s = float(sys.argv[1]); print("" if s == 1 else f"-{round(s * 100)}")' "$scale")
out=$(realpath -m "${1:-$root/$folder/$name$suffix.png}")
echo "screenshot: building the $preset preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target twincount >/dev/null
tools=(Xvfb xdotool xclip xwininfo openbox import)
[[ $mode == wine ]] && tools+=(wine wineserver)

for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool missing after the install (scripts/packages.sh)" >&2
    exit 1
  fi
done
mkdir -p "$(dirname "$out")"

# The session, the read-back and the close are the end-to-end tests' own.
read -r -d '' script <<'EOF' || true
import os
import shutil
import sys

import x11_harness as h

mode, scale, program, out = sys.argv[1:]
scale = float(scale)

if mode == "wine":
    import wine_e2e

    session = h.Session(os.environ["DISPLAY"])
    start = lambda s: wine_e2e.WineProgram(s, program, "screenshot")
else:
    session = h.XSession("openbox", scale)
    start = lambda s: h.Program(s, [program], "screenshot")

try:
    with session:
        if mode == "wine":
            wine_e2e.set_dpi(session, round(96 * scale))
        with start(session) as app:
            app.press_count()  # with the box's own "100"
            log = app.wait_text(h.LOG, lambda lines: any(l.startswith("Total Sum:") for l in lines),
                                "total")
            h.check_run(log[1:], 100)

            h.drop_log_selection(app)
            tmp = session.log_path("screenshot.png")
            session.run("import", "-frame", "-window", str(app.window), tmp)
            shutil.move(tmp, out)
            h.note(f"wrote {out}")
            h.close_and_check(app, 10.0)
except h.Failure as e:
    sys.exit(f"screenshot: {e}")
EOF

run=(env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests/e2e" python3 -c "$script" "$mode"
  "$scale" "$program" "$out")
if [[ $mode == wine ]]; then
  # A prefix of its own, deleted afterwards.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  bash "$root/scripts/wine-tests.sh" "$work" "${run[@]}"
else
  "${run[@]}"
fi
