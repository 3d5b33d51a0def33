#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window, with its openbox frame, after a Count of 100, on a
# private X server. Builds nothing.
# Usage: scripts/screenshot.sh [PROGRAM [OUTPUT]]  (default build/release/src/twincount)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath -m "${1:-$root/build/release/src/twincount}")
out=$(realpath -m "${2:-$root/docs/screenshot.png}")

if [[ ! -x $program ]]; then
  echo "screenshot: no program at $program (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi
for tool in Xvfb xdotool xclip xwininfo openbox import; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshot: $tool missing (scripts/packages.sh: E2E_PACKAGES)" >&2
    exit 1
  fi
done
mkdir -p "$(dirname "$out")"

# The session, the read-back and the close are the end-to-end test's own.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests/e2e" python3 - "$program" "$out" <<'EOF'
import collections
import shutil
import sys
import time

import linux_e2e as e2e

program, out = sys.argv[1:]


def log_pixels(session, app):
    """The log's text area as captured now, as RGB triples."""
    width = e2e.CLIENT_SIZE[0]
    raw = session.run("import", "-window", str(app.window), "-depth", "8", "rgb:-").stdout
    x, y, w, h = e2e.LOG
    # Inside the frame, left of the scroll bar.
    return [raw[i:i + 3]
            for row in range(y + 2, y + h - 2)
            for i in range((row * width + x + 2) * 3, (row * width + x + w - 20) * 3, 3)]


try:
    with e2e.XSession("openbox") as session, e2e.Program(session, program, "screenshot") as app:
        app.press_count()  # with the box's own "100"
        log = app.wait_text(e2e.LOG, lambda lines: any(l.startswith("Total Sum:") for l in lines),
                            "total")
        e2e.check_run(log[1:], 100)

        # Reading the log back left it all selected: after the background, the selection's is
        # the commonest colour there.
        highlight = collections.Counter(log_pixels(session, app)).most_common(2)[1][0]
        # Click below the text to drop the selection, and take the pointer off the window.
        x, y, w, h = e2e.LOG
        ox, oy = app.origin
        session.xdotool("mousemove", str(ox + x + w // 2), str(oy + y + h - 20), "click", "1",
                        "mousemove", "1000", "750")
        # The program repaints on its own clock: look until the selection is gone.
        end = time.monotonic() + e2e.RUN_DEADLINE
        while highlight in log_pixels(session, app):
            if time.monotonic() >= end:
                raise e2e.Failure(f"selection still shown after {e2e.RUN_DEADLINE} s")
            time.sleep(e2e.POLL_INTERVAL)
        tmp = session.log_path("screenshot.png")
        session.run("import", "-frame", "-window", str(app.window), tmp)
        shutil.move(tmp, out)
        e2e.note(f"wrote {out}")
        e2e.close_and_check(app, 10.0)
except e2e.Failure as e:
    sys.exit(f"screenshot: {e}")
EOF
