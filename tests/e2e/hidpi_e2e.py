#!/usr/bin/env python3
"""End-to-end test of the window at 100 %, 150 % and 200 %: the client area, every control and its
text scaled in proportion.

Usage: hidpi_e2e.py [--wine] PROGRAM

Each row of SCALES runs the program once at that scale: the Linux program on a private Xvfb with
Qt's scale factor, or (--wine) the Windows program under Wine with the prefix's screen dpi
(LogPixels) at 96 times the scale, its Wine session started again at that dpi. A screenshot of
the client area must show the layout at that scale: the client area is the layout's 350 x 325
times the scale; around each control's scaled rectangle lies only the form's background and along
its edges the control's own frame, so that no control is larger, smaller or elsewhere; each
control's first line of text lies inside it, clear of its edges, and the box's and the button's
text is as many times taller than at 100 % as the scale says. Then Count, clicked at its scaled
place, must give the total for the box's 100, read back through the clipboard, and the window
must close. Exits 0 when every check passes, 1 on a failed check, 77 when a needed tool is
missing (CTest reports that as skipped).

With --wine outside scripts/wine-tests.sh it runs itself again through it, as wine_e2e.py does.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

# The rows: the scale, and the screen dpi Wine is given for it. 100 % is the baseline the text
# heights of the others are measured against.
SCALES = ((1.0, 96), (1.5, 144), (2.0, 192))

# Every control of the program's layouts, so that one added there is checked here too.
CONTROLS = tuple((c.name, c.rect) for c in h.form_layout.MAIN.controls.values())
# The log has the focus at start, and its blinking caret, on the line below the first, may join
# that line's rows: its text height is left out of the comparison (it has the form's font too).
MEASURED = ("edtNum", "btnCount")

# How far a text's height may stray from the baseline's times the scale: fonts are hinted to
# whole pixels at each size.
TEXT_HEIGHT_SLACK = 0.25

LINUX_TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo", "openbox")


# The form's face is flat; the faintest of the frames (a scroll bar's trough at 1.5x) is 4 levels
# off it.
def near(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def is_text(pixel):
    # Black text, anti-aliased: its core is far darker than any face or frame of the styles here.
    return max(pixel) < 110


def check_control(shot, name, rect, scale, background):
    """The control's frame where the layout puts it at this scale; its first text line's height."""
    x, y, w, hh = h.scaled_rect(rect, scale)
    # Two pixels out, so that a control placed a rounding pixel off still passes.
    ring = ([(i, y - 2) for i in range(x - 2, x + w + 2)] +
            [(i, y + hh + 1) for i in range(x - 2, x + w + 2)] +
            [(x - 2, j) for j in range(y - 2, y + hh + 2)] +
            [(x + w + 1, j) for j in range(y - 2, y + hh + 2)])
    stray = [p for p in ring if not near(shot.at(*p), background)]
    if stray:
        raise h.Failure(f"{name}: {len(stray)} pixels just outside its {w}x{hh} rectangle at "
                        f"({x}, {y}) are not the form's background (first at {stray[0]}): the "
                        "control or its text reaches past where the layout puts it")

    # Each edge drawn within a pixel or two of the rectangle (the middle of it: corners may be
    # rounded), so the control is not smaller either.
    def drawn(points):
        return sum(not near(shot.at(*p), background) for p in points) >= 0.7 * len(points)

    def middle(a, length):
        return range(a + length // 5, a + length - length // 5)

    edges = {
        "top": lambda d: [(i, y + d) for i in middle(x, w)],
        "bottom": lambda d: [(i, y + hh - 1 - d) for i in middle(x, w)],
        "left": lambda d: [(x + d, j) for j in middle(y, hh)],
        "right": lambda d: [(x + w - 1 - d, j) for j in middle(y, hh)],
    }
    for edge, line in edges.items():
        if not any(drawn(line(d)) for d in range(3)):
            raise h.Failure(f"{name}: no frame along its {edge} edge at {w}x{hh} ({x}, {y})")

    # The first band of rows with text inside the frame: clear of the frame on every side.
    inset = max(3, h.scaled(2, scale))
    left, top, right, bottom = x + inset, y + inset, x + w - inset, y + hh - inset
    rows = [j for j in range(top, bottom)
            if any(is_text(shot.at(i, j)) for i in range(left, right))]
    if not rows:
        raise h.Failure(f"{name}: no text inside")
    band_end = rows[0]
    while band_end + 1 in rows:
        band_end += 1
    columns = [i for i in range(left, right)
               if any(is_text(shot.at(i, j)) for j in range(rows[0], band_end + 1))]
    if rows[0] == top or band_end == bottom - 1 or columns[0] == left or columns[-1] == right - 1:
        raise h.Failure(f"{name}: its text (rows {rows[0]}-{band_end}, columns {columns[0]}-"
                        f"{columns[-1]}) touches the inside of its frame ({left}-{right - 1}, "
                        f"{top}-{bottom - 1}): cut off or too big for it")
    return band_end - rows[0] + 1


def check_layout(shot, scale):
    """Text heights by control, once every control is where it should be."""
    background = shot.at(h.scaled(2, scale), h.scaled(2, scale))
    return {name: check_control(shot, name, rect, scale, background) for name, rect in CONTROLS}


def wait_layout(session, app, scale):
    # The window may show before it has painted: look again until it holds, or the deadline.
    end = time.monotonic() + h.START_DEADLINE
    while True:
        try:
            return check_layout(h.Screenshot(session, app), scale)
        except h.Failure as e:
            if time.monotonic() >= end:
                raise h.Failure(f"at {scale:g}x: {e}")
        time.sleep(h.POLL_INTERVAL)


def check_scale(session, start, scale, baseline):
    with start(f"{scale:g}x") as app:
        heights = wait_layout(session, app, scale)
        for name in MEASURED:
            height = heights[name]
            if baseline and abs(height / baseline[name] - scale) > TEXT_HEIGHT_SLACK * scale:
                raise h.Failure(f"at {scale:g}x the text of {name} is {height} px high, at 1x "
                                f"{baseline[name]} px: not in proportion")
        h.note(f"[{app.tag}] client {app.client_size[0]}x{app.client_size[1]}, controls in "
               f"place, text heights {heights}")
        app.press_count()  # with the box's own "100"
        log = app.wait_text(h.LOG, lambda lines: any(l.startswith("Total Sum:") for l in lines),
                            "total")
        h.check_run(log[1:], 100)
        h.close_and_check(app, 10.0)
        return heights


def run_rows(open_session, start, set_dpi):
    """Every row of SCALES in turn; the exit status."""

    def rows():
        baseline = None
        for scale, dpi in SCALES:
            with open_session(scale) as session:
                set_dpi(session, dpi)
                heights = check_scale(session, lambda tag: start(session, tag), scale, baseline)
                baseline = baseline or heights

    return h.report(rows)


def run_linux(program):
    return run_rows(lambda scale: h.XSession("openbox", scale),
                    lambda session, tag: h.Program(session, [program], tag),
                    lambda session, dpi: None)


def run_wine(program):
    import wine_e2e

    def in_session(exe):
        try:
            return run_rows(lambda scale: h.Session(os.environ["DISPLAY"]),
                            lambda session, tag: wine_e2e.WineProgram(session, exe, tag),
                            wine_e2e.set_dpi)
        finally:
            # The prefix is the session's, and the suites after this one expect 96 dpi.
            with h.Session(os.environ["DISPLAY"]) as session:
                wine_e2e.set_dpi(session, 96)

    return wine_e2e.dispatch(program, in_session, __file__, "--wine")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("program")
    args = parser.parse_args()

    if args.wine:
        return run_wine(args.program)
    missing = h.missing_tools(LINUX_TOOLS)
    if missing:
        return h.skip_for(missing)
    if h.not_a_program(args.program):
        return 1
    return run_linux(args.program)


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
