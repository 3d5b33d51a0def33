#!/usr/bin/env python3
"""The user's keys and clicks during a paste under Wine: how long the window goes without answering
from the key until the paste is in, and that the key acted in its place.

  bench/paste/bench_input_during_paste.py [-n RUNS] [--helpers FOLDER] [PROGRAM] [INPUT ...]

PROGRAM (default build/win32/src/TwinCount.exe) runs under Wine as bench_paste.py --wine runs it,
started afresh for each measurement. The text: lines of nine "x" each ended by a CR alone, ten
units short of what the log's limit lets the user paste after its first line (room for a typed
key). It is pasted with Ctrl+V; once a ping goes unanswered for 50 ms (the window busy with the
paste) the INPUT is given: a key as xdotool names it (default End, y, ctrl+c, Return) or "click"
(a click into the log). From then on, pings one after the other until the log read back holds
the paste and what the key typed after it: the longest round trip is the figure, beside the time
until then. Reported: the medians over RUNS rounds (default 3) with their range. The goal: the
window answers within 250 ms whatever the user does during a paste.
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import bench_paste as bp  # noqa: E402
import wine_e2e  # noqa: E402
import x11_harness as h  # noqa: E402

SIZE = h.LOG_LIMIT - len("memMsg\n") - 10
TEXT = ("x" * 9 + "\r") * (SIZE // 10) + "x" * (SIZE % 10)
TYPED = {"Return": "\r\n"}  # what a key puts in, other than a character of its own


def give(app, what):
    if what == "click":
        app.click(h.LOG)
    elif len(what) == 1:
        app.s.xdotool("type", "--delay", "20", what)
    else:
        app.s.xdotool("key", what)


def measure(platform, session, pinger, path, what, tag):
    with platform.start(session, [path], tag) as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        platform.paste(app, TEXT)
        t0 = time.monotonic()
        while pinger.round_trip(app) < bp.SLOW and time.monotonic() - t0 < 5:
            pass
        give(app, what)
        key = time.monotonic()
        typed = what if len(what) == 1 else TYPED.get(what, "")
        expected = "memMsg\r\n" + wine_e2e.control_breaks(TEXT) + typed
        longest = 0.0
        while True:
            longest = max(longest, pinger.round_trip(app))
            log = platform.clipboard.log(app.s)
            if log is not None and wine_e2e.control_breaks(log) == expected:
                break
            if time.monotonic() - key > bp.PASTE_DEADLINE:
                raise h.Failure(f"[{tag}] the log never held the paste and then {what!r}")
        done = time.monotonic() - key
        app.close()
        app.wait_exit(bp.CLOSE_DEADLINE)
    return longest, done


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=3)
    parser.add_argument("--helpers", default=os.path.join(SOURCE, "build", "win32", "tests"))
    parser.add_argument("program", nargs="?")
    parser.add_argument("inputs", nargs="*")
    args = parser.parse_args()
    missing = h.missing_tools(("Xvfb", "openbox", "xdotool", "xwininfo", "wine", "wineserver",
                               "wineboot"))
    if missing:
        return h.skip_for(missing)
    build = os.path.join(SOURCE, "build", "win32")
    path = os.path.abspath(args.program or os.path.join(build, "src", "TwinCount.exe"))
    if h.not_a_program(path):
        return 1
    inputs = args.inputs or ["End", "y", "ctrl+c", "Return", "click"]
    platform = bp.Wine(build, os.path.abspath(args.helpers))
    results = {what: [] for what in inputs}
    try:
        with platform.session() as session:
            pinger = bp.Pinger(session.display)
            try:
                for round_no in range(1, args.runs + 1):
                    for what in inputs:
                        results[what].append(measure(platform, session, pinger, path, what,
                                                     f"{what} #{round_no}"))
            finally:
                pinger.close()
    except h.Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    print(f"\nMedians of {args.runs} rounds (range), {SIZE:,} units of short lines; {path}")
    met = True
    for what in inputs:
        longest = [r[0] * 1e3 for r in results[what]]
        done = [r[1] for r in results[what]]
        met = met and max(longest) <= 250
        print(f"  {what:8} longest answer {statistics.median(longest):7.0f} ms "
              f"({min(longest):.0f}-{max(longest):.0f}); in after {statistics.median(done):.2f} s")
    print(f"  target: every answer within 250 ms in every round: {'met' if met else 'NOT met'}")
    return 0


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
