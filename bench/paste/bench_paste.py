#!/usr/bin/env python3
"""One long line pasted into the log of the real window: the paste's stall, the idle program
afterwards and how fast a close ends it, side by side for builds of the program.

  bench/paste/bench_paste.py [-n RUNS] [--sizes N,N...] [--idle SECONDS]
                             [--texts KIND,KIND...] [--cr-lines | --lf-lines | --long-lines]
                             [--actions] [--scroll] [--bare]
                             [--wine [--helpers FOLDER]] [[NAME=]PROGRAM ...]

Each PROGRAM (default build/release/src/twincount; NAME= labels it, say old=... new=...) runs on
one private Xvfb with openbox, driven as linux_e2e drives it, started afresh for every
measurement. For each size (default: the longest line the log's limit allows) one line of that many "x" goes on the
clipboard and is pasted at the end of the log with Ctrl+V; the focus stays in the log. With
--cr-lines the text is lines of nine "x" each ended by a CR alone instead, with --lf-lines the
same ended by LF, with --long-lines lines of 99,999 "x" ended by LF. --texts names what one line is
made of, each a case of its own (default x): x, digits ("7"), digit-spaces ("1 "), mixed
("ab 12 汉 عر "), cjk ("汉字"), rtl ("عربي "), marks ("e" and a combining acute), marks-alone
(combining acutes alone: one grapheme, which no layout can break), digits-99-x (99 "7" and an
"x": digits as far from the letters as the log lets a line of this length hold them), runs-of-7
(lines of the longest run of digits a line may start with, each ended by a CR).

--bare (Linux) adds a bare QPlainTextEdit in a window like the program's: BUILD/bench/
bench_startup_bare --controls --wrap-anywhere (BUILD the default program's): its button appends
a line, and it wraps lines anywhere, as the program's log does while it holds a long line.

With --wine each PROGRAM is a Windows build (default build/win32/src/TwinCount.exe) run under
Wine, in a prefix of its own (build/win32/bench-paste-wine, made with scripts/wine-env.sh) with
a wineserver kept for the whole run, as a user's session has, and Wine's messages off
(WINEDEBUG=-all: the fault checks of the test runs slow the heap down). The text is put on the
clipboard by a Windows program (set_clipboard.exe from FOLDER, default build/win32/tests), as a
Windows user copies it: X would carry no more than about 256 KB. After each idle span the log is
read back whole (log_text.exe) and must hold the paste.

The window's answer is the round trip of a window manager's ping (_NET_WM_PING), which Qt and
Wine answer from the GUI thread's event loop: the answer comes only once the program handles
events again.

- paste stall: pings sent one after the other from the moment the key is pressed; the longest
  round trip, over the pings until a slow one (50 ms or more) is followed by a quick one, or
  until they have been quick for half a second (under Wine: until they have been quick for half
  a second since the last slow one). paste over: from the key to the end of the last slow one.
- paste in: under Wine, from the key until the log read back holds the paste whole (the window
  answers between the pieces a paste goes in as); on Linux the same as paste over.
- idle: then, over SECONDS (default 5), the CPU time of the process over the wall time, and a
  ping every 100 ms: the median and the longest round trip. Memory: resident size then, less
  the resident size before the paste.
- with --actions, after the idle span, each the longest round trip from the key on until the
  window answers quickly again (as for the paste stall): a character typed at the end of the
  text, where the paste left the caret (key at end); after a click into the log, Ctrl+A (select
  all) and Ctrl+C (copy); then select all and copy again, until the text is read back whole from
  the clipboard by another client (xclip), which makes the program hand it over then (copy read
  back); last a press of Count, since past 5000 lines its first line empties the log.
- with --scroll, after the idle span: Ctrl+Home, then the log's scroll bar dragged from top to
  bottom a pixel at a time, each step once the window has answered: the longest answer (scroll,
  longest answer) and the resident size then, less before the paste (memory after scroll).
- close after: WM_DELETE_WINDOW after all that, to the process's exit.
- close during: in a start of its own, WM_DELETE_WINDOW sent right after the key. It is handled
  after the key, so this is the longest a close during the paste waits. (Under Wine, sent once a
  ping goes unanswered for 50 ms: see the class Wine.)

RUNS rounds (default 5), each measuring every program, size and kind once in a fresh random
order, after one start and close of each program that is not counted. Reported: medians over
the rounds, their range, each program's median over the first program's, the measurements that
failed (a program that ended or stopped answering), and the targets: idle CPU under 5 %, every
idle answer within 100 ms, each close ending the program within 1 s.

Needs Xvfb, openbox, xdotool, xclip and xwininfo, as linux_e2e does, and Wine for --wine.
"""

import argparse
import contextlib
import ctypes
import os
import random
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "startup"))
import wine_e2e  # noqa: E402
import x11_harness as h  # noqa: E402
import xlib  # noqa: E402
from bench_startup import Failure as StartupFailure, WinePrefix, cpu_ms, rss_kib  # noqa: E402

SLOW = 0.05  # a round trip this long or longer: the window was busy
QUIET = 0.5  # quick answers this long after the key, and none slow: the paste is over
PASTE_DEADLINE = 120.0
PING_DEADLINE = 120.0
IDLE_PING_INTERVAL = 0.1
CLOSE_DEADLINE = 60.0

TARGET_CPU = 5.0  # %
TARGET_ANSWER = 0.1  # s
TARGET_CLOSE = 1.0  # s


class Pinger:
    """A connection of its own that pings a window as a window manager does and waits for the
    answer, which the window sends to the root window."""

    def __init__(self, display):
        self._x = xlib.x11()
        self._dpy = self._x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise h.Failure(f"cannot open display {display}")
        self._ping = self._x.XInternAtom(self._dpy, b"_NET_WM_PING", 0)
        root = self._x.XDefaultRootWindow(self._dpy)
        # Qt answers to the root's structure, Wine to its substructure.
        self._x.XSelectInput(self._dpy, root,
                             xlib.STRUCTURE_NOTIFY_MASK | xlib.SUBSTRUCTURE_NOTIFY_MASK)
        self._x.XSync(self._dpy, 0)
        self._serial = 0

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def round_trip(self, app, within=None):
        """Seconds from sending a ping to app's window to its answer; None when none came within
        that many seconds, if given; Failure past PING_DEADLINE, or when the program ends."""
        self._serial += 1
        t0 = time.monotonic()
        # The serial stands in the timestamp's place; the answer carries it back unchanged.
        if not xlib.send_protocol(self._x, self._dpy, app.window, "_NET_WM_PING", self._serial,
                                  app.window):
            raise h.Failure("XSendEvent(_NET_WM_PING) failed")
        ev = xlib.Event()
        try:
            ended = os.pidfd_open(app.proc.pid)  # readable once the program has ended
        except ProcessLookupError:
            raise h.Failure("the program ended") from None
        try:
            while True:
                while self._x.XPending(self._dpy):
                    self._x.XNextEvent(self._dpy, ctypes.byref(ev))
                    if (ev.type == xlib.CLIENT_MESSAGE and ev.xclient.data[0] == self._ping
                            and ev.xclient.data[1] == self._serial):
                        return time.monotonic() - t0
                if app.proc.poll() is not None:
                    raise h.Failure(f"the program ended ({app.proc.returncode})")
                if within is not None and time.monotonic() - t0 >= within:
                    return None
                left = t0 + (PING_DEADLINE if within is None else within) - time.monotonic()
                if left <= 0:
                    raise h.Failure(f"no answer to a ping within {PING_DEADLINE:.0f} s")
                select.select([self._x.XConnectionNumber(self._dpy), ended], [], [], left)
        finally:
            os.close(ended)


class Linux:
    """The Linux program: the text goes on the clipboard through X (xclip). Qt handles the X
    events in the order they came: a close sent right behind the key is handled after it, and
    the paste is over at the first quick answer after a slow one."""

    QUIET_AFTER_SLOW = False

    def session(self):
        return h.XSession("openbox")

    def start(self, session, argv, tag):
        return h.Program(session, argv, tag)

    def paste(self, app, text):
        h.set_clipboard(app.s, text)
        app.click(h.LOG)
        app.s.xdotool("key", "ctrl+End", "ctrl+v")

    def check_landed(self, app, text):
        pass  # the memory it added says so (measure_after)

    def wait_landed(self, app, text, key):
        return None  # Qt puts a paste in at once: it is in when the window answers again

    def close_during(self, pinger, app):
        app.close()


class Wine:
    """The Windows program under Wine: the text goes on the clipboard from a Windows program, and
    the log is read back whole through WM_GETTEXT. Wine answers a ping as it reads it from X,
    and posts a close, which overtakes the keys read with it; a paste put in in pieces lets some
    pings through quickly. So a close during the paste is sent once a ping goes unanswered for
    SLOW (the window is busy with the paste), or once the window has answered quickly for QUIET
    (the paste was over before that could be seen); and the paste is over once the answers have
    been quick for QUIET since the last slow one."""

    QUIET_AFTER_SLOW = True

    def __init__(self, build, helpers):
        self.build = build
        self.clipboard = wine_e2e.WindowsClipboard(helpers)

    @contextlib.contextmanager
    def session(self):
        with h.XSession("openbox") as session, WinePrefix(self.build, session.env,
                                                         "bench-paste-wine") as prefix:
            session.env.update(prefix.env, WINEDEBUG="-all")
            yield session

    def start(self, session, argv, tag):
        return wine_e2e.WineProgram(session, argv[0], tag)

    def paste(self, app, text):
        wine_e2e.paste_from_windows(app, self.clipboard, text)

    def close_during(self, pinger, app):
        quick_since = time.monotonic()
        while (pinger.round_trip(app, within=SLOW) is not None
               and time.monotonic() - quick_since < QUIET):
            pass
        app.close()

    def _landed(self, app, text):
        """Whether the log holds the paste whole, its line breaks as the control's or as they
        came (an older build put them in as they came); what it holds."""
        log = self.clipboard.log(app.s)
        expected = "memMsg\r\n" + wine_e2e.control_breaks(text)
        got = "nothing" if log is None else f"{len(log)} characters"
        return log is not None and wine_e2e.control_breaks(log) == expected, got

    def check_landed(self, app, text):
        landed, got = self._landed(app, text)
        if not landed:
            raise h.Failure(f"[{app.tag}] the log holds {got}, not the paste whole")

    def wait_landed(self, app, text, key):
        """Until the log holds the paste whole, and seconds from the key (at the time.monotonic()
        key) to then: the window answers between the pieces of a paste, so its answers alone do
        not say the paste is in."""
        end = time.monotonic() + PASTE_DEADLINE
        while True:
            landed, got = self._landed(app, text)
            if landed:
                return time.monotonic() - key
            if time.monotonic() >= end:
                raise h.Failure(f"[{app.tag}] the log holds {got} {PASTE_DEADLINE:.0f} s after "
                                "the paste, not the paste whole")


TEXTS = {"x": "x", "digits": "7", "digit-spaces": "1 ", "mixed": "ab 12 \u6c49 \u0639\u0631 ",
         "cjk": "\u6c49\u5b57", "rtl": "\u0639\u0631\u0628\u064a ", "marks": "e\u0301",
         "marks-alone": "\u0301", "digits-99-x": "7" * 99 + "x",
         "runs-of-7": "7" * h.NUMBER_RUN + "\r"}


def text_of(size, kind, lines):
    if lines == "cr":
        return ("x" * 9 + "\r") * (size // 10)
    if lines == "lf":
        return ("x" * 9 + "\n") * (size // 10)
    if lines == "long":
        return ("x" * 99999 + "\n") * (size // 100000)
    unit = TEXTS[kind]
    return (unit * (size // len(unit) + 1))[:size]


def action_stall(pinger, app, *keys):
    """The longest round trip from the keys on, until the window answers quickly again."""
    app.s.xdotool("key", *keys)
    return paste_stall(pinger, app, False)[0]


def settle(pinger, app):
    paste_stall(pinger, app, False)


# The log's vertical scroll bar, inside its frame: from just below its upper arrow to just above
# its lower one, in the client area.
SCROLL_X = h.LOG[0] + h.LOG[2] - 9
SCROLL_TOP = h.LOG[1] + 22
SCROLL_BOTTOM = h.LOG[1] + h.LOG[3] - 22


def scroll_through(pinger, app):
    """Drags the log's scroll bar from the top to the bottom; the longest answer on the way."""
    settle(pinger, app)
    ox, oy = app.origin
    app.s.xdotool("mousemove", str(ox + SCROLL_X), str(oy + SCROLL_TOP))
    app.s.xdotool("mousedown", "1")
    longest = 0.0
    try:
        for y in range(SCROLL_TOP, SCROLL_BOTTOM + 1):
            app.s.xdotool("mousemove", str(ox + SCROLL_X), str(oy + y))
            longest = max(longest, pinger.round_trip(app))
    finally:
        app.s.xdotool("mouseup", "1")
    settle(pinger, app)
    return longest


def paste_stall(pinger, app, quiet_after_slow):
    """The longest round trip from the key on, until the paste is over (see the module's text and
    each platform's), and when it was over: the end of the last slow round trip (0 if none was
    slow)."""
    t0 = time.monotonic()
    longest, slow_seen, quick_since = 0.0, False, t0
    while time.monotonic() - t0 < PASTE_DEADLINE:
        rt = pinger.round_trip(app)
        longest = max(longest, rt)
        if rt >= SLOW:
            slow_seen, quick_since = True, time.monotonic()
        elif (slow_seen and not quiet_after_slow) or time.monotonic() - quick_since >= QUIET:
            return longest, quick_since - t0
    raise h.Failure(f"the window did not settle within {PASTE_DEADLINE:.0f} s of the paste")


def idle(pinger, app, seconds):
    """(CPU %, median answer, longest answer) over seconds."""
    pid = app.proc.pid
    c0, t0 = cpu_ms(pid), time.monotonic()
    answers = []
    while time.monotonic() - t0 < seconds:
        answers.append(pinger.round_trip(app))
        time.sleep(IDLE_PING_INTERVAL)
    cpu = (cpu_ms(pid) - c0) / 10 / (time.monotonic() - t0)
    return cpu, statistics.median(answers), max(answers)


def measure_after(platform, session, pinger, argv, tag, text, args):
    with platform.start(session, argv, tag) as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        before = rss_kib(app.proc.pid)
        platform.paste(app, text)
        key = time.monotonic()
        stall, over = paste_stall(pinger, app, platform.QUIET_AFTER_SLOW)
        landed = platform.wait_landed(app, text, key)
        if landed is None:
            landed = over
        cpu, median, longest = idle(pinger, app, args.idle)
        added = (rss_kib(app.proc.pid) - before) / 1024
        # Before the actions, which add to the log.
        platform.check_landed(app, text)
        more = {}
        if args.actions:
            more["key at end (s)"] = action_stall(pinger, app, "y")
            # Count comes last: past 5000 lines its first line empties the log.
            app.click(h.LOG)
            settle(pinger, app)
            more["select all (s)"] = action_stall(pinger, app, "ctrl+a")
            more["copy (s)"] = action_stall(pinger, app, "ctrl+c")
            t0 = time.monotonic()
            copied = app.copy_text_once(h.LOG, deadline=PASTE_DEADLINE)
            more["copy read back (s)"] = time.monotonic() - t0
            if len(copied) < len(text):
                raise h.Failure(f"[{tag}] the copy read back holds {len(copied)} characters only")
            app.press_count()
            more["Count (s)"] = paste_stall(pinger, app, False)[0]
        if args.scroll:
            app.s.xdotool("key", "ctrl+Home")
            more["scroll, longest answer (ms)"] = scroll_through(pinger, app) * 1e3
            more["memory after scroll (MiB)"] = (rss_kib(app.proc.pid) - before) / 1024
        # The text alone takes two bytes a character: less means the paste never landed.
        if added * 2**20 < 2 * len(text):
            raise h.Failure(f"[{tag}] resident memory grew by {added:.0f} MiB only: the paste "
                            "did not reach the log")
        app.close()
        _, close = app.wait_exit(CLOSE_DEADLINE)
    return {"paste stall (s)": stall, "paste over (s)": over, "paste in (s)": landed,
            "idle CPU (%)": cpu, "idle answer, median (ms)": median * 1e3,
            "idle answer, longest (ms)": longest * 1e3, "memory added (MiB)": added,
            **more, "close after (s)": close}


def measure_during(platform, session, pinger, argv, tag, text):
    with platform.start(session, argv, tag) as app:
        app.wait_text(h.LOG, lambda lines: True, "initial log")
        platform.paste(app, text)
        platform.close_during(pinger, app)
        _, close = app.wait_exit(CLOSE_DEADLINE)
    return {"close during (s)": close}


METRICS = ("paste stall (s)", "paste over (s)", "paste in (s)", "idle CPU (%)",
           "idle answer, median (ms)",
           "idle answer, longest (ms)", "memory added (MiB)", "key at end (s)", "Count (s)",
           "select all (s)", "copy (s)", "copy read back (s)", "scroll, longest answer (ms)",
           "memory after scroll (MiB)", "close after (s)", "close during (s)")

TARGETS = {"idle CPU (%)": TARGET_CPU, "idle answer, longest (ms)": TARGET_ANSWER * 1e3,
           "close after (s)": TARGET_CLOSE, "close during (s)": TARGET_CLOSE}


def parse_programs(given, default, bare):
    """(name, argv) of each program, the bare control last if asked for."""
    programs = []
    for i, arg in enumerate(given or [default]):
        name, sep, path = arg.partition("=")
        if not sep:
            name, path = (f"program {i + 1}" if given and len(given) > 1 else "program"), arg
        programs.append((name, [os.path.abspath(path)]))
    if bare:
        programs.append(("bare", [os.path.join(os.path.dirname(os.path.dirname(
            os.path.abspath(default))), "bench", "bench_startup_bare"), "--controls",
                                     "--wrap-anywhere"]))
    for _, argv in programs:
        if h.not_a_program(argv[0]):
            raise h.Failure(f"build it first: {argv[0]}")
    return programs


def figure(value):
    return f"{value:.3g}" if abs(value) < 1000 else f"{value:.0f}"


def report(programs, cases, results, failures, runs, what):
    names = [name for name, _ in programs]
    print(f"\nMedians of {runs} rounds (range in brackets); the last columns divide each "
          f"program's median by the first program's ({names[0]}).")
    width = max(len(m) for m in METRICS) + 2
    for case in cases:
        size, kind = case
        print(f"\n{what(kind)} {size:,} characters")
        print("".ljust(width) + "".join(n.rjust(28) for n in names)
              + "".join(f"{n}/{names[0]}".rjust(14) for n in names[1:]))
        for metric in METRICS:
            values = [results[(name, case)][metric] for name in names]
            if not any(values):
                continue
            medians = [statistics.median(v) if v else None for v in values]
            print(metric.ljust(width)
                  + "".join((f"{figure(m)} ({figure(min(v))}-{figure(max(v))})" if v else "-")
                            .rjust(28) for m, v in zip(medians, values))
                  + "".join((figure(m / medians[0]) if m is not None and medians[0] else "-")
                            .rjust(14) for m in medians[1:]))
        for name in names:
            if failures[(name, case)]:
                print(f"  {name} failed {len(failures[(name, case)])} measurement(s): "
                      + "; ".join(failures[(name, case)]))
        for metric, target in TARGETS.items():
            worst = {name: max(results[(name, case)][metric], default=None) for name in names}
            print(f"  target: {metric} at most {target:g} in every round: " + "; ".join(
                f"{name} " + ("not measured" if w is None else
                              f"{'met' if w <= target else 'NOT met'} (worst {figure(w)})")
                for name, w in worst.items()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=5)
    # The longest line the log's limit takes after its first line ("memMsg" and its break).
    parser.add_argument("--sizes", default=f"{h.LOG_LIMIT - len('memMsg') - 1}")
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--texts", default="x")
    lines = parser.add_mutually_exclusive_group()
    lines.add_argument("--cr-lines", action="store_const", dest="lines", const="cr")
    lines.add_argument("--lf-lines", action="store_const", dest="lines", const="lf")
    lines.add_argument("--long-lines", action="store_const", dest="lines", const="long")
    parser.add_argument("--actions", action="store_true")
    parser.add_argument("--scroll", action="store_true")
    parser.add_argument("--bare", action="store_true")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--helpers", default=os.path.join(SOURCE, "build", "win32", "tests"))
    parser.add_argument("programs", nargs="*", metavar="[NAME=]PROGRAM")
    args = parser.parse_args()
    tools = ("Xvfb", "openbox", "xdotool", "xclip", "xwininfo") + (
        ("wine", "wineserver", "wineboot") if args.wine else ())
    missing = h.missing_tools(tools)
    if missing:
        return h.skip_for(missing)
    sizes = [int(s) for s in args.sizes.split(",")]
    kinds = [None] if args.lines else args.texts.split(",")
    unknown = [k for k in kinds if k is not None and k not in TEXTS]
    if unknown:
        parser.error(f"unknown --texts {unknown}: one of {', '.join(TEXTS)}")
    if args.bare and args.wine:
        parser.error("--bare is the Linux control")
    cases = [(size, kind) for size in sizes for kind in kinds]

    def what(kind):
        return {"cr": "Lines of nine x ended by CR,", "lf": "Lines of nine x ended by LF,",
                "long": "Lines of 99,999 x ended by LF,"}.get(args.lines) or (
                    f"One line of {kind!r} ({TEXTS[kind]!r}),")

    def run():
        if args.wine:
            build = os.path.join(SOURCE, "build", "win32")
            platform = Wine(build, os.path.abspath(args.helpers))
            default = os.path.join(build, "src", "TwinCount.exe")
        else:
            platform = Linux()
            default = os.path.join(SOURCE, "build", "release", "src", "twincount")
        programs = parse_programs(args.programs, default, args.bare)
        results = {(name, case): {m: [] for m in METRICS} for name, _ in programs for case in cases}
        failures = {(name, case): [] for name, _ in programs for case in cases}
        with platform.session() as session:
            pinger = Pinger(session.display)
            try:
                for name, argv in programs:  # not counted: caches warmed, as on a used desktop
                    with platform.start(session, argv, f"{name} warm-up") as app:
                        app.close()
                        app.wait_exit(CLOSE_DEADLINE)
                for round_no in range(1, args.runs + 1):
                    jobs = [(p, c, k) for p in programs for c in cases for k in ("after", "during")]
                    random.shuffle(jobs)
                    for (name, argv), case, kind in jobs:
                        size, chars = case
                        tag = f"{name} {size} {chars or args.lines} {kind} {round_no}"
                        text = text_of(size, chars, args.lines)
                        try:
                            if kind == "after":
                                got = measure_after(platform, session, pinger, argv, tag, text,
                                                    args)
                            else:
                                got = measure_during(platform, session, pinger, argv, tag, text)
                        except h.Failure as e:  # a program that crashed or hung, say
                            h.note(f"[{tag}] FAILED: {e}")
                            failures[(name, case)].append(f"{kind} {round_no}: "
                                                          + str(e).splitlines()[0])
                            continue
                        h.note(f"[{tag}] " + ", ".join(f"{k} {figure(v)}" for k, v in got.items()))
                        for metric, value in got.items():
                            results[(name, case)][metric].append(value)
            finally:
                pinger.close()
        report(programs, cases, results, failures, args.runs, what)

    try:
        run()
    except (h.Failure, StartupFailure) as e:
        h.note(f"FAIL: {e}")
        return 1
    return 0


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
