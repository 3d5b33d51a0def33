#!/usr/bin/env python3
"""Closes of the real window in the middle of a long run, from outside, as a user closes it.

Usage: close_stress.py [--closes N] [--seed S] [--hang-after SECONDS] [--wine] PROGRAM

Each close starts PROGRAM, types 1000000 into the number box, presses Count, waits a random
0-500 ms, closes the window the way a window manager does (WM_DELETE_WINDOW) and times the exit.
A hang is an exit later than 1 s (--hang-after) after the close; a crash is a non-zero exit
status, a signal or anything on stderr (a sanitizer's report). Prints one summary line (closes, hangs, crashes, exit
latency median and max) and exits 0 when there was neither, 1 otherwise, 77 when a tool is
missing.

On Linux (the default) it runs on a private Xvfb with openbox (x11_harness.XSession). With --wine
PROGRAM is the Windows program, run under Wine in the session of scripts/wine-tests.sh (that
display and prefix), which it starts itself when run outside one (as wine_e2e.py does).
"""

import argparse
import os
import random
import select
import statistics
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402
import wine_e2e  # noqa: E402

HANG_AFTER = 1.0  # seconds from the close to the exit, unless --hang-after says otherwise
EXIT_DEADLINE = 30.0  # a hung program is stopped after this, and counted
NUMBER = "1000000"  # a run of about 1000 s: every close lands mid-run
LINUX_TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo", "openbox")


def wait_exit(proc, deadline):
    """The seconds from now until proc ends, measured on its exit itself (a pidfd), or None when
    it is still running at the deadline."""
    t0 = time.monotonic()
    fd = os.pidfd_open(proc.pid)
    try:
        ready = select.select([fd], [], [], deadline)[0]
    finally:
        os.close(fd)
    took = time.monotonic() - t0
    return took if ready else None


def one_close(app, rng, stats, hang_after):
    app.set_number(NUMBER)
    # A number that did not land would run 100 steps: the close must come mid-run.
    typed = app.wait_text(h.EDIT, lambda lines: True, "number box text")
    if typed != [NUMBER]:
        raise h.Failure(f"number box holds {typed} after typing {NUMBER}")
    app.press_count()
    time.sleep(rng.uniform(0.0, 0.5))  # the moment of the close is the stimulus, not a wait
    if app.proc.poll() is not None:
        stats["crashes"] += 1
        h.note(f"[{app.tag}] exited ({app.proc.returncode}) before the close\n{app.output()}")
        return
    app.close()
    took = wait_exit(app.proc, EXIT_DEADLINE)
    if took is None:
        stats["hangs"] += 1
        h.note(f"[{app.tag}] HANG: still running {EXIT_DEADLINE} s after the close")
        app.stop()
        return
    code = app.proc.wait()
    stats["latencies"].append(took)
    h.note(f"[{app.tag}] exit {took * 1000:.0f} ms after the close")
    if took > hang_after:
        stats["hangs"] += 1
        h.note(f"[{app.tag}] HANG: exit {took:.2f} s after the close")
    err = app.stderr_text().strip()
    if code != 0 or err:
        stats["crashes"] += 1
        h.note(f"[{app.tag}] CRASH: exit status {code}\n{err[-2000:]}")


def run(open_session, make_program, closes, seed, label, hang_after):
    rng = random.Random(seed)
    stats = {"hangs": 0, "crashes": 0, "latencies": []}
    t0 = time.monotonic()
    try:
        with open_session() as session:
            for i in range(closes):
                with make_program(session, f"close-{i + 1}") as app:
                    one_close(app, rng, stats, hang_after)
    except h.Failure as e:
        h.note(f"FAIL: {e}")
        return 1
    lat = stats["latencies"] or [0.0]
    h.note(f"close_stress ({label}): closes {closes}, hangs {stats['hangs']}, crashes "
           f"{stats['crashes']}, exit latency median {statistics.median(lat) * 1000:.0f} ms, max "
           f"{max(lat) * 1000:.0f} ms, seed {seed} ({time.monotonic() - t0:.0f} s)")
    return 1 if stats["hangs"] or stats["crashes"] else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--closes", type=int, default=200)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--hang-after", type=float, default=HANG_AFTER,
                        help="seconds from the close to the exit that count as a hang")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("program")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(2**32)
    program = os.path.abspath(args.program)
    if h.not_a_program(program):
        return 1

    if args.wine:
        return wine_e2e.dispatch(
            program,
            lambda exe: run(lambda: h.Session(os.environ["DISPLAY"]),
                            lambda session, tag: wine_e2e.WineProgram(session, exe, tag),
                            args.closes, seed, "Wine", args.hang_after),
            __file__, "--wine", "--closes", str(args.closes), "--seed", str(seed),
            "--hang-after", str(args.hang_after))

    missing = h.missing_tools(LINUX_TOOLS)
    if missing:
        return h.skip_for(missing)
    return run(h.XSession, lambda session, tag: h.Program(session, [program], tag),
               args.closes, seed, "Linux", args.hang_after)


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
