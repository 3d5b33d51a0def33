#!/usr/bin/env python3
"""End-to-end test of the Linux program on a private X server, driven as a user would drive it.

Usage: linux_e2e.py [--wm openbox|none] [--no-cjk-fonts] PROGRAM

Starts Xvfb (and by default openbox), runs PROGRAM, types into the number box with real key
events, presses Count, reads the log back through the clipboard and closes the window the way a
window manager does (WM_DELETE_WINDOW). Exits 0 when every check passes, 1 on a failed check,
77 when a needed tool is missing (CTest reports that as skipped).

With --no-cjk-fonts the program finds no font for the log's Chinese text, as on a system with
only the fonts its packages bring.

The session, the program's driving and the checks are in x11_harness.py.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo")

# Only DejaVu, the fonts every Debian system with fontconfig has (fontconfig-config depends on
# them): none of them covers Chinese.
LATIN_FONTS = "/usr/share/fonts/truetype/dejavu"


def without_cjk_fonts(session):
    path = session.log_path("fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                f"  <dir>{LATIN_FONTS}</dir>\n"
                f"  <cachedir>{session.log_path('fontconfig-cache')}</cachedir>\n"
                "</fontconfig>\n")
    session.env["FONTCONFIG_FILE"] = path
    h.note(f"fonts: only those in {LATIN_FONTS}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wm", choices=("openbox", "none"), default="openbox")
    parser.add_argument("--no-cjk-fonts", action="store_true")
    parser.add_argument("program")
    args = parser.parse_args()

    missing = h.missing_tools(TOOLS + (("openbox",) if args.wm == "openbox" else ()))
    if missing:
        return h.skip_for(missing)
    if args.no_cjk_fonts and not os.path.isdir(LATIN_FONTS):
        h.note(f"SKIP: missing {LATIN_FONTS} (fonts-dejavu-core)")
        return h.SKIP
    if h.not_a_program(args.program):
        return 1

    return h.run_scenarios(lambda: h.XSession(args.wm),
                           lambda session, tag: h.Program(session, [args.program], tag),
                           without_cjk_fonts if args.no_cjk_fonts else None)

if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
