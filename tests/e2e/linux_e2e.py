#!/usr/bin/env python3
"""End-to-end test of the Linux program on a private X server, driven as a user would drive it.

Usage: linux_e2e.py [--wm openbox|none] [--no-cjk-fonts] [--chinese glyphs|boxes] PROGRAM

Starts Xvfb (and by default openbox), runs PROGRAM, types into the number box with real key
events, presses Count, reads the log back through the clipboard and closes the window the way a
window manager does (WM_DELETE_WINDOW). Then pastes the longest line the log's limit allows (ten
million characters less its first line) into the log. Exits 0 when every check passes, 1 on a
failed check, 77 when a needed tool is missing (CTest reports that as skipped).

With --no-cjk-fonts the program finds no font for the log's Chinese text, as on a system with
only the fonts its packages bring.

With --chinese, after the first run: fontconfig must find (glyphs) or not find (boxes) an
installed font that covers the workers' start line, and in a screenshot that line's four Chinese
characters must be drawn as real glyphs (glyphs), or as the boxes of a missing glyph (boxes).

The session, the program's driving and the checks are in x11_harness.py.
"""

import argparse
import collections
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


# The longest line the log takes after its first line, "memMsg" and its line break.
HUGE_LINE = h.LOG_LIMIT - len("memMsg\n")
IDLE_SPAN = 3.0  # s
BUSY = 0.25  # of one core's time over the idle span


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()  # the name in parentheses may hold anything
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def scenario_huge_line_pasted(start, close_deadline=30.0):
    """The longest line the log's limit lets the user paste (ten million characters, less the
    first line) pasted into the log. A close sent right behind the paste waits for it, then ends
    the program. Afterwards the line reads back whole, a paste of one more character is refused
    and leaves it so, and the program left idle with the focus in the log must not keep a core
    busy: the caret's blink had Qt analyse the whole line afresh, twice a second, which kept
    70-100 % of a core busy."""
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
        app.paste_into(h.LOG, "y")
        h.check_pasted_line(app.copy_text_once(h.LOG).splitlines(), line)
        h.note(f"[{app.tag}] one character more refused: the log as it was")
        used, t0 = cpu_seconds(app.proc.pid), time.monotonic()
        # Waited out, not polled: the figure is the CPU time over a span of idleness.
        time.sleep(IDLE_SPAN)
        busy = (cpu_seconds(app.proc.pid) - used) / (time.monotonic() - t0)
        h.note(f"[{app.tag}] idle with the focus in the log: {busy:.0%} of a core")
        if busy >= BUSY:
            raise h.Failure(f"idle with the line in the log, the program used {busy:.0%} of a "
                            f"core over {IDLE_SPAN:g} s")
        h.close_and_check(app, close_deadline)


# The start line's Chinese characters, as fontconfig's charset names them.
CHINESE = "".join(dict.fromkeys(c for c in h.STARTED if c != "."))
CHARSET = " ".join(f"{ord(c):x}" for c in CHINESE)

# The share of the start line's Chinese columns that cross three strokes or more, from which on
# they are real glyphs. DejaVu's missing-glyph box (the Sans's and the Serif's) is a rectangle's
# outline: no column of it crosses more than its top and bottom edge, whatever fraction of a
# pixel it starts at. Measured at 1x: the boxes 0 %, WenQuanYi Micro Hei's four characters 44-51 %.
GLYPH_COLUMNS = 0.2


def covering_fonts(session):
    r = session.run("fc-list", f":charset={CHARSET}", "family")
    return sorted(set(r.stdout.decode().split("\n")) - {""})


def ink_rows(shot, rect):
    """Which pixels of rect are text: far from the commonest colour there (the background)."""
    rows = shot.rows(rect)
    background = collections.Counter(p for row in rows for p in row).most_common(1)[0][0]
    return [[max(abs(a - b) for a, b in zip(p, background)) > 96 for p in row] for row in rows]


def runs(flags):
    """(start, end) of each run of true values."""
    found, start = [], None
    for i, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            found.append((start, i))
            start = None
    return found


def check_chinese(app, log, expect):
    """The start lines of the log after a run, as fontconfig and a screenshot see them."""
    session = app.s
    fonts = covering_fonts(session)
    if expect == "glyphs" and not fonts:
        raise h.Failure(f"no installed font covers {CHINESE} (fc-list :charset={CHARSET})")
    if expect == "boxes" and fonts:
        raise h.Failure(f"fonts that cover {CHINESE} are installed: {fonts}")
    h.note(f"[{app.tag}] fonts covering {CHINESE}: {fonts or 'none'}")

    h.drop_log_selection(app)
    ink = ink_rows(h.Screenshot(session, app), h.log_text_rect(session.scale))
    # The text's lines are the bands of rows with text, less the caret's (a column or two).
    lines = [(top, bottom) for top, bottom in runs([any(row) for row in ink])
             if sum(any(column) for column in zip(*ink[top:bottom])) > 2]
    if len(lines) != len(log):
        raise h.Failure(f"the log shows {len(lines)} lines of text (rows {lines}), expected "
                        f"{len(log)}: {log}")
    for number, text in enumerate(log):
        if not text.endswith(f":{h.STARTED}"):
            continue
        band = ink[lines[number][0]:lines[number][1]]
        # The line's characters are the runs of columns with text: the digit and the colon
        # first, the three dots last, the Chinese in between.
        marks = runs([any(column) for column in zip(*band)])
        if len(marks) < 6:
            raise h.Failure(f"{text!r} is drawn as {len(marks)} marks: {marks}")
        start, end = marks[2][0], marks[-4][1]
        crossing = sum(len(runs([row[x] for row in band])) >= 3 for x in range(start, end))
        share = crossing / (end - start)
        drawn = "as real glyphs" if share >= GLYPH_COLUMNS else "as missing-glyph boxes"
        h.note(f"[{app.tag}] {text!r}: {crossing} of the {end - start} columns of its Chinese "
               f"cross three strokes or more: drawn {drawn}")
        if (share >= GLYPH_COLUMNS) != (expect == "glyphs"):
            picture = "\n".join("".join("#" if i else "." for i in row[:end + 2]) for row in band)
            raise h.Failure(f"{text!r} is drawn {drawn}, expected "
                            f"{'real glyphs' if expect == 'glyphs' else 'missing-glyph boxes'}; "
                            f"its text pixels, the Chinese from column {start} to {end}:\n"
                            f"{picture}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wm", choices=("openbox", "none"), default="openbox")
    parser.add_argument("--no-cjk-fonts", action="store_true")
    parser.add_argument("--chinese", choices=("glyphs", "boxes"))
    parser.add_argument("program")
    args = parser.parse_args()

    missing = h.missing_tools(TOOLS + (("openbox",) if args.wm == "openbox" else ()) +
                              (("fc-list",) if args.chinese else ()))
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
                           more=(h.scenario_close_of_an_ended_program,) + (
                               () if args.no_cjk_fonts else (scenario_huge_line_pasted,)),
                           on_run=(lambda app, log: check_chinese(app, log, args.chinese))
                           if args.chinese else None)

if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
