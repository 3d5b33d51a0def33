#!/usr/bin/env python3
"""The built program whose worker threads cannot be made, started where a display works: besides
its one line on stderr it shows the failure in a message box (a program started from a desktop
menu has nobody reading stderr), and once the box is dismissed it ends with exit code 1.

Usage: start_failure_box_test.py PROGRAM NO_THREADS_LIBRARY

Runs on a private Xvfb with openbox (tests/e2e/x11_harness.py). Exits 0 when every check passes,
1 on a failed check, 77 when a needed tool is missing (CTest reports that as skipped).
"""

import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import x11_harness as h  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xwininfo")
SAYS = "cannot create thread"


def box_text(session, box):
    """The box's text, selected and copied as a user would; '' when the copy did not land."""
    session.conn.clear_clipboard()
    info = session.run("xwininfo", "-id", str(box)).stdout.decode()
    x, y = (int(re.search(rf"Absolute upper-left {axis}:\s+(-?\d+)", info).group(1))
            for axis in ("X", "Y"))
    # The text's first line, right of the icon (at 96 dpi); a click gives it the focus.
    session.xdotool("mousemove", str(x + 150), str(y + 18), "click", "1")
    session.xdotool("key", "ctrl+a", "ctrl+c")
    end = time.monotonic() + h.RUN_DEADLINE
    while True:
        r = session.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                        check=False)
        text = r.stdout.decode(errors="replace") if r.returncode == 0 else ""
        if text or time.monotonic() >= end:
            return text
        time.sleep(h.POLL_INTERVAL)


def main():
    program, no_threads = sys.argv[1], sys.argv[2]
    missing = h.missing_tools(TOOLS)
    if missing:
        return h.skip_for(missing)
    name = os.path.basename(program)
    try:
        with h.XSession() as session:
            env = dict(session.env, LD_PRELOAD=no_threads,
                       ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") +
                       ":verify_asan_link_order=0")
            env.pop("UI_NO_ERROR_BOX", None)
            err_path = session.log_path("program.err")
            with open(err_path, "wb") as err:
                proc = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=err,
                                        preexec_fn=h.die_with_parent)
            try:
                box = h.visible_windows(session, proc)[0]
                title = session.run("xdotool", "getwindowname", str(box)).stdout.decode().strip()
                text = box_text(session, box)
                h.note(f"box {title!r}: {text.strip()!r}")
                if title.lower() != name.lower() or SAYS not in text:
                    raise h.Failure(f"the box {title!r} does not say why: {text!r}")
                session.xdotool("key", "Return")  # the box has the focus since the click
                try:
                    code = proc.wait(h.RUN_DEADLINE)
                except subprocess.TimeoutExpired:
                    raise h.Failure("still running after the box was dismissed")
            finally:
                h.stop_process(proc)
            with open(err_path, errors="replace") as f:
                lines = f.read().splitlines()
            if code != 1:
                raise h.Failure(f"exit code {code}, not 1")
            if len(lines) != 1 or not lines[0].lower().startswith(name.lower() + ": ") \
                    or SAYS not in lines[0]:
                raise h.Failure(f"stderr is not one clear line: {lines}")
            h.note(f"stderr: {lines[0]}")
    except h.Failure as e:
        h.note(f"FAIL: {e}")
        return 1
    h.note("PASS")
    return 0


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
