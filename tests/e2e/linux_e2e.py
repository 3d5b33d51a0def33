#!/usr/bin/env python3
"""End-to-end test of the Linux program on a private X server, driven as a user would drive it.

Usage: linux_e2e.py [--wm openbox|none] PROGRAM

Starts Xvfb (and by default openbox), runs PROGRAM, types into the number box with real key
events, presses Count, reads the log back through the clipboard and closes the window the way a
window manager does (WM_DELETE_WINDOW). Exits 0 when every check passes, 1 on a failed check,
77 when a needed tool is missing (CTest reports that as skipped).

The session, the program's driving and the checks are in x11_harness.py.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wm", choices=("openbox", "none"), default="openbox")
    parser.add_argument("program")
    args = parser.parse_args()

    missing = h.missing_tools(TOOLS + (("openbox",) if args.wm == "openbox" else ()))
    if missing:
        h.note(f"SKIP: missing {' '.join(missing)} (scripts/packages.sh lists them in "
               "E2E_PACKAGES)")
        return h.SKIP
    if not os.access(args.program, os.X_OK):
        h.note(f"FAIL: {args.program} is not an executable")
        return 1

    return h.run_scenarios(lambda: h.XSession(args.wm),
                           lambda session, tag: h.Program(session, [args.program], tag))

if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
