#!/usr/bin/env python3
"""Hostile input in the number box of the real window: pastes (through the clipboard, with the
keyboard's Ctrl+V) of a megabyte, control characters, emoji, directional marks, non-ASCII digits
and spaces, each followed by a press of Count whose run must carry the number the conversion rules
give for what the box holds.

Usage: hostile_input.py [--wine] PROGRAM

The box takes at most MAX_LENGTH UTF-16 units, the same on every system: a longer paste is cut
there, which the run's number shows. For a short paste the number must be the one the
conversion rules give for what the box gives back (select all, copy). Exits 0 when every check
passes, 1 on a failed check, 77 when a tool is missing. On Linux it runs on a private Xvfb with
openbox; with --wine PROGRAM is the Windows program under Wine, in the session of
scripts/wine-tests.sh, which it starts itself when run outside one.
"""

import argparse
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402
import wine_e2e  # noqa: E402

MAX_LENGTH = 32767  # UTF-16 units, the number box's limit on every backend
MEGABYTE = 1 << 20
LONG_PASTE = 256 * 1024  # units; X hands a text this long over in parts
LINUX_TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo", "openbox")


def str_to_int_def(text, default=0):
    """The conversion rules of the number box, read once more from their statement: leading
    spaces, an optional sign, then decimal digits or hexadecimal ones after $, x, X, 0x or 0X;
    nothing after; a decimal value within 32 bits, a hexadecimal one as a 32-bit pattern."""
    rest = text.lstrip(" ")
    negative = rest[:1] == "-"
    if rest[:1] in ("+", "-"):
        rest = rest[1:]
    base = 10
    if rest[:1] in ("$", "x", "X"):
        base, rest = 16, rest[1:]
    elif rest[:2] in ("0x", "0X"):
        base, rest = 16, rest[2:]
    allowed = "0123456789abcdefABCDEF" if base == 16 else "0123456789"
    if not rest or any(c not in allowed for c in rest):
        return default
    digits = rest.lstrip("0") or "0"
    if len(digits) > (8 if base == 16 else 10):
        return default
    value = int(digits, base)
    if base == 16:
        value = (-value if negative else value) % 2**32
        return value - 2**32 if value >= 2**31 else value
    value = -value if negative else value
    return value if -2**31 <= value < 2**31 else default


def utf16_units(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


# (name, pasted text, N or None). None: N is what the conversion rules make of the text the box
# gives back (select all, copy). A long text is not read back (Wine's clipboard hands on no more
# than a few thousand characters): its N says where the box cut it.
CASES = [
    ("leading spaces", "  7", None),
    ("hex", "$10", None),  # N 16: a long paste that the box refused whole would leave it
    ("one megabyte, cut at the limit",
     "0" * (MAX_LENGTH - 2) + "25" + "9" * (MEGABYTE - MAX_LENGTH), 25),
    ("exactly the limit", " " * (MAX_LENGTH - 3) + "100", 100),
    ("one over the limit", " " * (MAX_LENGTH - 2) + "100", 10),
    ("one megabyte of spaces", " " * MEGABYTE, 0),
    ("control character before", "\x017", None),
    ("escape sequence", "\x1b[1m7", None),
    ("delete after", "7\x7f", None),
    ("line break inside", "12\n34", None),
    ("emoji after", "7\U0001F600", None),
    ("emoji alone", "\U0001F600", None),
    ("right-to-left mark before", "\u200f7", None),
    ("left-to-right mark after", "7\u200e", None),
    ("right-to-left override", "\u202e12", None),
    ("byte order mark before", "\ufeff7", None),
    ("full-width digits", "\uff11\uff12", None),
    ("full-width after ASCII", "1\uff12", None),
    ("Arabic-Indic digit", "\u0663", None),
    ("Devanagari digit", "\u096d", None),
    ("superscript two", "\u00b2", None),
    ("no-break space before", "\u00a07", None),
    ("ideographic space before", "\u30007", None),
    ("full-width minus", "\uff0d7", None),
]


def check_case(app, log, name, pasted, n):
    h.paste_over(app, h.EDIT, pasted)
    if n is None:
        box = app.copy_text(h.EDIT)
        if box != pasted:
            # The clipboard's way in or out may change a text (a byte order mark dropped, say);
            # the run says which way: its number must be that of what the box holds.
            h.note(f"[{app.tag}] {name}: pasted {pasted!r}, the box gives back {box!r}")
        n = str_to_int_def(box)
    t0 = time.monotonic()
    app.press_count()
    totals = sum(line.startswith("Total Sum:") for line in log)
    new_log = app.wait_text(h.LOG, lambda lines: sum(l.startswith("Total Sum:") for l in lines)
                            > totals, f"total for {name}")
    if new_log[: len(log)] != log:
        raise h.Failure(f"{name}: earlier log lines changed")
    h.check_run(new_log[len(log):], n)
    h.note(f"[{app.tag}] {name}: paste of {utf16_units(pasted)} units, N = {n}, "
           f"{new_log[-1]} in {time.monotonic() - t0:.2f} s")
    return new_log


def settle_clipboard(app):
    """Under Wine the paste after one of a megabyte comes out empty, whatever it holds, at times
    the one after that too, and on Wine 10 those of about the next 3 s (Wine's import from the X
    clipboard; the box plays no part): short pastes, read back, until one lands. The next case's
    paste replaces it."""
    end = time.monotonic() + h.RUN_DEADLINE
    while True:
        h.paste_over(app, h.EDIT, "0")
        if app.copy_text(h.EDIT) == "0":
            return
        if time.monotonic() >= end:
            raise h.Failure(f"no short paste landed within {h.RUN_DEADLINE} s of a long one")
        time.sleep(h.POLL_INTERVAL)


# Qt's note, once per font, that no installed font shapes a script (the Devanagari digit): about
# the fonts of the test machine, not the program. Qt 6.8 puts its logging category in front.
FONT_NOTE = "OpenType support missing for "
FONT_NOTE_CATEGORY = "qt.text.font.db: "


def close_and_check(app):
    app.close()
    code, took = app.wait_exit(10.0)
    if code != 0:
        raise h.Failure(f"program exited with status {code} after close\n{app.output()}")
    err = [line for line in app.stderr_text().splitlines()
           if line.strip()
           and not line.strip().removeprefix(FONT_NOTE_CATEGORY).startswith(FONT_NOTE)]
    if err:
        raise h.Failure("program wrote to stderr:\n" + "\n".join(err))
    h.note(f"[{app.tag}] closed: exit 0 after {took:.2f} s")


def run(open_session, make_program, label):
    t0 = time.monotonic()
    try:
        with open_session() as session, make_program(session, "hostile") as app:
            log = app.wait_text(h.LOG, lambda lines: True, "initial log")
            for name, pasted, n in CASES:
                log = check_case(app, log, name, pasted, n)
                if len(pasted) > LONG_PASTE:
                    settle_clipboard(app)
            close_and_check(app)
    except h.Failure as e:
        h.note(f"FAIL ({label}): {e}")
        return 1
    h.note(f"PASS ({label}): {len(CASES)} pastes ({time.monotonic() - t0:.1f} s)")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("program")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if h.not_a_program(program):
        return 1
    if args.wine:
        return wine_e2e.dispatch(
            program,
            lambda exe: run(lambda: h.Session(os.environ["DISPLAY"]),
                            lambda session, tag: wine_e2e.WineProgram(session, exe, tag), "Wine"),
            __file__, "--wine")
    missing = h.missing_tools(LINUX_TOOLS)
    if missing:
        return h.skip_for(missing)
    return run(h.XSession, lambda session, tag: h.Program(session, [program], tag), "Linux")


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
