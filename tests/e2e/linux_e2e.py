#!/usr/bin/env python3
"""End-to-end test of the Linux program on a private X server, driven as a user would drive it.

Usage: linux_e2e.py [--wm openbox|none] [--no-cjk-fonts] PROGRAM

Starts Xvfb (and by default openbox), runs PROGRAM, types into the number box with real key
events, presses Count, reads the log back through the clipboard and closes the window the way a
window manager does (WM_DELETE_WINDOW). Then pastes ten million characters on one line into the
log. Exits 0 when every check passes, 1 on a failed check, 77 when a needed tool is missing
(CTest reports that as skipped).

With --no-cjk-fonts the program finds no font for the log's Chinese text, as on a system with
only the fonts its packages bring.

The session, the program's driving and the checks are in x11_harness.py.
"""

import argparse
import os
import sys
import time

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


HUGE_LINE = 10_000_000
IDLE_SPAN = 3.0  # s
BUSY = 0.25  # of one core's time over the idle span


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()  # the name in parentheses may hold anything
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def scenario_huge_line_pasted(start, close_deadline=30.0):
    """Ten million characters on one line pasted into the log. A close sent right behind the
    paste waits for it, then ends the program. Afterwards the line reads back whole, and the
    program left idle with the focus in the log must not keep a core busy: the caret's blink
    had Qt analyse the whole line afresh, twice a second, which kept 70-100 % of a core busy."""
    with start("huge-line-close") as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        app.paste_into(h.LOG, "x" * HUGE_LINE)
        h.close_and_check(app, close_deadline)
    with start("huge-line") as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        line = "x" * HUGE_LINE
        app.paste_into(h.LOG, line)
        # Copied once: a slow copy of the whole line would be cleared away by the next try.
        h.check_pasted_line(app.copy_text_once(h.LOG).splitlines(), line)
        h.note(f"[{app.tag}] {HUGE_LINE} characters on one line pasted and read back")
        used, t0 = cpu_seconds(app.proc.pid), time.monotonic()
        # Waited out, not polled: the figure is the CPU time over a span of idleness.
        time.sleep(IDLE_SPAN)
        busy = (cpu_seconds(app.proc.pid) - used) / (time.monotonic() - t0)
        h.note(f"[{app.tag}] idle with the focus in the log: {busy:.0%} of a core")
        if busy >= BUSY:
            raise h.Failure(f"idle with the line in the log, the program used {busy:.0%} of a "
                            f"core over {IDLE_SPAN:g} s")
        h.close_and_check(app, close_deadline)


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

    # The huge line is all "x": the fonts for Chinese change nothing for it.
    return h.run_scenarios(lambda: h.XSession(args.wm),
                           lambda session, tag: h.Program(session, [args.program], tag),
                           without_cjk_fonts if args.no_cjk_fonts else None,
                           more=() if args.no_cjk_fonts else (scenario_huge_line_pasted,))

if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
