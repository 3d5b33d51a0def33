#!/usr/bin/env python3
"""Pastes at the log's limit and past it, into the real window: the program takes the one,
refuses the other with a beep, keeps its log, answers and closes.

  bench/paste/bench_limit.py [-n RUNS] [--idle SECONDS] [--wine [--helpers FOLDER]] [PROGRAM]

PROGRAM (default build/release/src/twincount; with --wine build/win32/src/TwinCount.exe under
Wine, as bench_paste.py runs it) starts afresh for every measurement, on one private Xvfb with
openbox. Texts: one line of "x"; one line of 99 "7" and an "x" over and over (a line's digits
as far from its letters as the log lets them be); lines of nine "x" or nine "7" each ended by a
CR alone; lines of the longest run of digits the log lets a line start with, each ended by a CR.
Each as long as the log's limit lets the user paste after its first line ("memMsg" and its line
break: 999,993 units), and one unit longer than that would need (refused). For
each, pasted at the end of the log with Ctrl+V, as bench_paste.py does:

- paste stall, paste over: as in bench_paste.py; paste in: until the log read back holds the
  paste (Wine; on Linux the same as paste over).
- idle answer, longest: pings every 100 ms over SECONDS (default 3) afterwards.
- beeps: X's bells rung from the key to the end of the idle span (XKB's bell events: Qt's beep
  and Wine's MessageBeep ring X's bell). A refused paste must ring one, a taken one none.
- log: afterwards the log holds the paste whole, or (refused) its first line only.
- resident (MiB): the program's resident size after the idle span; mapped, peak (MiB): the most
  address space it had in use from the key to then (sampled every 50 ms; what is only reserved
  not counted), against the 2 GB a 32-bit program gets without the large-address-aware flag
  (4 GB with it, on 64-bit Windows).
- close after: WM_DELETE_WINDOW after the idle span, to the exit; close during: in a start of
  its own, sent right after the key (under Wine once a ping goes unanswered, see bench_paste.py).

Reported: medians over RUNS rounds (default 3) with their range.
"""

import argparse
import ctypes
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import bench_paste as bp  # noqa: E402
import wine_e2e  # noqa: E402
import x11_harness as h  # noqa: E402
import xlib  # noqa: E402
from bench_startup import rss_kib  # noqa: E402

FIRST_LINE = "memMsg\n"
AT_LIMIT = h.LOG_LIMIT - len(FIRST_LINE)

XKB_USE_CORE_KBD = 0x100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << 8


class XkbAny(ctypes.Structure):
    """The leading fields of an XKB event."""
    _fields_ = xlib.HEADER + [("time", ctypes.c_ulong), ("xkb_type", ctypes.c_int)]


class Bells:
    """Counts the bells rung on a display, on a connection of its own."""

    def __init__(self, display):
        self._x = xlib.x11()
        self._x.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
        self._x.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        self._dpy = self._x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise h.Failure(f"cannot open display {display}")
        opcode, self._event, error = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        major, minor = ctypes.c_int(1), ctypes.c_int(0)
        if not self._x.XkbQueryExtension(self._dpy, ctypes.byref(opcode), ctypes.byref(self._event),
                                         ctypes.byref(error), ctypes.byref(major),
                                         ctypes.byref(minor)):
            raise h.Failure(f"display {display} has no XKB extension")
        self._x.XkbSelectEvents(self._dpy, XKB_USE_CORE_KBD, XKB_BELL_NOTIFY_MASK,
                                XKB_BELL_NOTIFY_MASK)
        self._x.XSync(self._dpy, 0)
        self.rung = 0

    def count(self):
        """The bells rung so far."""
        self._x.XSync(self._dpy, 0)
        ev = xlib.Event()
        while self._x.XPending(self._dpy):
            self._x.XNextEvent(self._dpy, ctypes.byref(ev))
            any_ = ctypes.cast(ctypes.byref(ev), ctypes.POINTER(XkbAny)).contents
            if ev.type == self._event.value and any_.xkb_type == XKB_BELL_NOTIFY:
                self.rung += 1
        return self.rung

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None


def mapped_mib(pid):
    """The process's address space in use, less what is only reserved (PROT_NONE: Wine reserves
    most of a 32-bit process's space up front, so VmSize says little)."""
    total = 0
    try:
        with open(f"/proc/{pid}/maps") as f:
            for line in f:
                span, perms = line.split()[:2]
                if perms.startswith("---"):
                    continue
                start, end = (int(a, 16) for a in span.split("-"))
                total += end - start
    except OSError:
        pass
    return total / 2**20


class PeakMapped:
    """The most address space pid has in use, sampled every 50 ms while this runs."""

    def __init__(self, pid):
        self.pid, self.peak, self._stop = pid, 0.0, threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            self.peak = max(self.peak, mapped_mib(self.pid))
            self._stop.wait(0.05)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak


RUN = h.NUMBER_RUN
TEXTS = (("one line of x", lambda n: "x" * n),
         ("one line of 99 7 and an x", lambda n: ("7" * 99 + "x") * (n // 100) + "7" * (n % 100)),
         ("lines of nine x, CR", lambda n: ("x" * 9 + "\r") * (n // 10) + "x" * (n % 10)),
         ("lines of nine 7, CR", lambda n: ("7" * 9 + "\r") * (n // 10) + "7" * (n % 10)),
         ("lines of the longest run of 7, CR",
          lambda n: ("7" * RUN + "\r") * (n // (RUN + 1)) + "7" * (n % (RUN + 1))))


def check_log(platform, app, text, refused):
    """The log afterwards: the paste whole, or (refused) its first line only."""
    if not refused:
        platform.check_landed(app, text)
    elif isinstance(platform, bp.Wine):
        log = platform.clipboard.log(app.s)
        if log is None or wine_e2e.control_breaks(log) != "memMsg\r\n":
            raise h.Failure(f"[{app.tag}] the refused paste left "
                            f"{'nothing' if log is None else len(log)} in the log")
    else:
        log = app.copy_text(h.LOG).splitlines()
        if log != ["memMsg"]:
            raise h.Failure(f"[{app.tag}] the refused paste left {len(log)} lines")


def measure_after(platform, session, pinger, bells, path, tag, text, refused, idle_seconds):
    with platform.start(session, [path], tag) as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        rung = bells.count()
        mapped = PeakMapped(app.proc.pid)
        platform.paste(app, text)
        key = time.monotonic()
        stall, over = bp.paste_stall(pinger, app, platform.QUIET_AFTER_SLOW)
        landed = None if refused else platform.wait_landed(app, text, key)
        _, _, longest = bp.idle(pinger, app, idle_seconds)
        beeps = bells.count() - rung
        resident, peak = rss_kib(app.proc.pid) / 1024, mapped.stop()
        check_log(platform, app, text, refused)
        if beeps != (1 if refused else 0):
            raise h.Failure(f"[{tag}] {beeps} beeps, expected {1 if refused else 0}")
        app.close()
        _, close = app.wait_exit(bp.CLOSE_DEADLINE)
    return {"paste stall (s)": stall, "paste in (s)": over if landed is None else landed,
            "idle answer, longest (ms)": longest * 1e3, "beeps": beeps,
            "resident (MiB)": resident, "mapped, peak (MiB)": peak, "close after (s)": close}


METRICS = ("paste stall (s)", "paste in (s)", "idle answer, longest (ms)", "beeps",
           "resident (MiB)", "mapped, peak (MiB)", "close after (s)", "close during (s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=3)
    parser.add_argument("--idle", type=float, default=3.0)
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--helpers", default=os.path.join(SOURCE, "build", "win32", "tests"))
    parser.add_argument("--at", type=int, default=AT_LIMIT,
                        help="the size pasted instead of the limit's (then none past it)")
    parser.add_argument("--texts", default=",".join(str(i) for i in range(len(TEXTS))),
                        help="which texts, by number (0-4)")
    parser.add_argument("program", nargs="?")
    args = parser.parse_args()
    missing = h.missing_tools(("Xvfb", "openbox", "xdotool", "xclip", "xwininfo") + (
        ("wine", "wineserver", "wineboot") if args.wine else ()))
    if missing:
        return h.skip_for(missing)
    if args.wine:
        build = os.path.join(SOURCE, "build", "win32")
        platform = bp.Wine(build, os.path.abspath(args.helpers))
        path = args.program or os.path.join(build, "src", "TwinCount.exe")
    else:
        platform = bp.Linux()
        path = args.program or os.path.join(SOURCE, "build", "release", "src", "twincount")
    if h.not_a_program(path):
        return 1
    path = os.path.abspath(path)
    sizes = (AT_LIMIT, AT_LIMIT + 1) if args.at == AT_LIMIT else (args.at,)
    chosen = [TEXTS[int(i)] for i in args.texts.split(",")]
    cases = [(name, size, make(size)) for name, make in chosen for size in sizes]
    results = {(name, size): {m: [] for m in METRICS} for name, size, _ in cases}
    try:
        with platform.session() as session:
            pinger, bells = bp.Pinger(session.display), Bells(session.display)
            try:
                for round_no in range(1, args.runs + 1):
                    for name, size, text in cases:
                        refused = len(FIRST_LINE) + len(text) > h.LOG_LIMIT
                        tag = f"{name} {size} #{round_no}"
                        got = measure_after(platform, session, pinger, bells, path, tag, text,
                                            refused, args.idle)
                        got.update(bp.measure_during(platform, session, pinger, [path],
                                                     tag + " during", text))
                        for metric, value in got.items():
                            results[(name, size)][metric].append(value)
                        h.note(f"[{tag}] " + ", ".join(f"{m} {bp.figure(v)}"
                                                       for m, v in got.items()))
            finally:
                pinger.close()
                bells.close()
    except h.Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    print(f"\nMedians of {args.runs} rounds (range); {'Wine' if args.wine else 'Linux'}, {path}")
    for name, size, _ in cases:
        kind = "refused" if size > AT_LIMIT else "at the limit" if size == AT_LIMIT else "taken"
        print(f"\n{name}, {size:,} units ({kind})")
        for metric in METRICS:
            v = results[(name, size)][metric]
            print(f"  {metric:28}{bp.figure(statistics.median(v))} "
                  f"({bp.figure(min(v))}-{bp.figure(max(v))})")
    return 0


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
