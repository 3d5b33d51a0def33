#!/usr/bin/env python3
"""Start-up and footprint of the program beside a bare reference window, side by side.

  bench/startup/bench_startup.py [--linux BUILD] [--wine WIN32_BUILD] [-n RUNS] [--idle SECONDS]
                                 [--other PROGRAM ...]

--linux runs BUILD/src/twincount (xcb, on a private Xvfb) beside BUILD/bench/bench_startup_bare:
once as it is (an empty window of the program's client size) and once with --controls (the
window's font, edit, button and log, made straight with Qt). --wine runs
WIN32_BUILD/src/TwinCount.exe beside WIN32_BUILD/bench/bench_startup_bare.exe (the same manifest
and the same three controls), as it is and with --threads (two threads waiting on an event, as
the program's workers do), under Wine, in a prefix of its own with a kept wineserver, on the same
kind of display. With neither, both run, from build/release and build/win32. The targets are
judged against "bare+controls" on Linux and against "bare+2 threads" under Wine (TARGETS says
why); the other references show where the rest goes. --other adds
another build of the program (an older commit's, say) as one more reference in the same rounds.

For every start: the time from starting the process to its window being mapped (MapNotify) and
to the window's first drawing (the first XDamage report on it after the map), watched on the X
server; then, once it has drawn and settled (1 s later), its resident memory (VmRSS) and the CPU
time its threads have used so far (schedstat; no hardware counters are needed). The variants run
in a fresh random order each round, RUNS rounds after one round not counted; medians and the
ratios between them are taken within this run. Then, once per variant, the context switches of
every thread over SECONDS idle after the start, and for the program also after one run of Count
(clicked with xdotool), read from /proc/<pid>/task/*/status. Before each idle span the window
loses the keyboard focus, so that no text cursor blinks.

No window manager runs: a window maps at once and nothing else draws on it. Needs Xvfb, xdotool
and libXdamage (and Wine for --wine).
"""

import argparse
import ctypes
import os
import random
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))  # the Xlib binding the harness uses
import xlib  # noqa: E402

# Client-area layout at 96 dpi (res/FrmMain.layout): the button the after-run phase clicks.
BUTTON_CENTRE = (200 + 75 // 2, 40 + 25 // 2)
MIN_WINDOW = 200  # a top-level window at least this wide and high is the one being watched

START_DEADLINE = 30.0
SETTLE = 1.0  # after the first drawing, before reading memory
RUN_SETTLE = 2.0  # after the click: a run of 100 takes ~0.1 s, its lines drawn soon after

# Each target with the reference it is judged against. Under Wine every thread costs about 1 MiB
# of memory that Wine itself writes, whatever its stack size, and milliseconds of start-up (more
# on 4 cores than on 2): the two workers, which must wait before the window first shows, come to
# 1.10 x the memory of a window without them on their own, and often to more than half of the
# time that a target against that window allows. So under Wine the program is judged against
# the reference that starts two waiting threads too.
TARGETS = {
    "linux": {"time": ("bare+controls", 1.05), "rss": ("bare+controls", 1.05)},
    "wine": {"time": ("bare+2 threads", 1.1), "rss": ("bare+2 threads", 1.05)},
}


class Failure(Exception):
    pass


# --- X11: the few Xlib and XDamage calls the watch needs --------------------------------------


DAMAGE_REPORT_NON_EMPTY = 3


class Watch:
    """One connection to the display that sees every top-level window appear and be drawn on."""

    def __init__(self, display):
        try:
            x = xlib.x11()
            d = xlib.library("Xdamage", "libXdamage.so.1")
        except OSError as e:
            raise Failure(str(e)) from None
        d.XDamageQueryExtension.argtypes = [
            ctypes.c_void_p,
            ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_int),
        ]
        d.XDamageCreate.restype = ctypes.c_ulong
        d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self._x, self._d = x, d
        self._focus_window = 0
        self._dpy = x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise Failure(f"cannot open display {display}")
        # A window may be gone before its damage object is made: ignore such errors.
        self._on_error = xlib.ERROR_HANDLER(lambda _d, _e: 0)
        x.XSetErrorHandler(self._on_error)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not d.XDamageQueryExtension(self._dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise Failure("the X server has no DAMAGE extension")
        self._damage_notify = event_base.value
        x.XSelectInput(self._dpy, x.XDefaultRootWindow(self._dpy), xlib.SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self._dpy, 1)

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def _events(self, deadline):
        """Yields (time, event) until the deadline."""
        fd = self._x.XConnectionNumber(self._dpy)
        ev = xlib.Event()
        while True:
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(ev))
                yield time.monotonic(), ev
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([fd], [], [], left)

    def drain(self):
        for _ in self._events(time.monotonic()):
            pass

    def start(self, argv, env):
        """Starts argv and returns (process, window, seconds to map, seconds to first drawing)."""
        self.drain()
        sizes, damaged = {}, {}
        window = mapped = drawn = None
        t0 = time.monotonic()
        proc = subprocess.Popen(
            argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True,
        )
        for t, ev in self._events(t0 + START_DEADLINE):
            if ev.type == xlib.CREATE_NOTIFY:
                w = ev.create.window
                sizes[w] = (ev.create.width, ev.create.height)
                damaged[w] = self._d.XDamageCreate(self._dpy, w, DAMAGE_REPORT_NON_EMPTY)
                self._x.XFlush(self._dpy)
            elif ev.type == xlib.CONFIGURE_NOTIFY:
                sizes[ev.configure.window] = (ev.configure.width, ev.configure.height)
            elif ev.type == xlib.MAP_NOTIFY and window is None:
                w = ev.any.window
                width, height = sizes.get(w, (0, 0))
                if width >= MIN_WINDOW and height >= MIN_WINDOW:
                    window, mapped = w, t - t0
            elif ev.type == self._damage_notify and window is not None:
                if ev.damage.drawable == window:
                    drawn = t - t0
                    break
            if proc.poll() is not None:
                raise Failure(f"{argv[0]} ended with {proc.returncode} before drawing its window")
        if drawn is None:
            stop(proc)
            raise Failure(f"{argv[0]}: no window drawn within {START_DEADLINE:.0f} s")
        return proc, window, mapped, drawn

    def unfocus(self, window):
        """Gives the window the keyboard focus and then a window of the watch's own, as a user who
        moves on to another program does: a focused text box blinks its cursor, which is not what
        idle means here. (Without a window manager a window shown active may never have had the
        X focus, so it would see no focus leave.)"""
        self._x.XSetInputFocus(self._dpy, window, 1, 0)  # RevertToPointerRoot, CurrentTime
        self._x.XSync(self._dpy, 0)
        time.sleep(0.2)
        if not self._focus_window:
            root = self._x.XDefaultRootWindow(self._dpy)
            # 1 x 1 at the far corner, where nothing watched lies.
            self._focus_window = self._x.XCreateSimpleWindow(self._dpy, root, 1270, 1014, 1, 1,
                                                             0, 0, 0)
            self._x.XMapWindow(self._dpy, self._focus_window)
            self._x.XSync(self._dpy, 0)
        self._x.XSetInputFocus(self._dpy, self._focus_window, 1, 0)
        self._x.XSync(self._dpy, 0)

    def request_close(self, window, pid):
        """A close of window, sent only while it is still process pid's; whether it was sent."""
        return xlib.request_close(self._x, self._dpy, window, pid)


# --- processes ------------------------------------------------------------------------------


def stop(proc, watch=None, window=None, pid=None, grace=3.0):
    """Ends proc: by a close of window, if that is still the program's (process pid's: the
    started one, or under Wine the one that runs the .exe), else by a kill."""
    if proc.poll() is not None:
        return
    if watch is not None and window is not None and pid is not None and (
            watch.request_close(window, pid)):
        try:
            proc.wait(grace)
            return
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def program_pid(proc, exe_name):
    """The process that runs exe_name: the started one, or under Wine the one whose command line
    names the .exe (wine starts the program in a process of its own)."""
    for pid in descendants(proc.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and os.path.basename(argv[0].replace(b"\\", b"/")).decode(errors="replace") == exe_name:
            return pid
    return proc.pid


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure(f"no VmRSS for {pid}")


def cpu_ms(pid):
    """CPU time the process's threads have run (schedstat), in milliseconds."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            continue
    return total / 1e6


def thread_switches(pid):
    """{tid: (name, voluntary + involuntary context switches)} of every thread of pid."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            switches = 0
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            continue
        out[int(tid)] = (name, switches)
    return out


def idle_wakeups(pid, seconds):
    """[(tid, name, switches over the idle span)], threads that lived through all of it."""
    before = thread_switches(pid)
    time.sleep(seconds)
    after = thread_switches(pid)
    return [(tid, name, n - before[tid][1]) for tid, (name, n) in sorted(after.items())
            if tid in before]


# --- the two platforms ------------------------------------------------------------------------


class Variant:
    def __init__(self, name, argv, exe_name, env, is_program):
        self.name, self.argv, self.exe_name, self.env = name, argv, exe_name, env
        self.is_program = is_program
        self.mapped, self.drawn, self.rss, self.cpu = [], [], [], []


def start_xvfb():
    # Xvfb picks a free display and writes its number to the descriptor it is given.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    with os.fdopen(read_end) as f:
        ready, _, _ = select.select([f], [], [], 30)
        line = f.readline().strip() if ready else ""
    if not line:
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    return xvfb, f":{line}"


def linux_variants(build, env, others=()):
    program = os.path.join(build, "src", "twincount")
    bare = os.path.join(build, "bench", "bench_startup_bare")
    for path in (program, bare):
        if not os.access(path, os.X_OK):
            raise Failure(f"missing {path}: build it first (cmake --build --preset release)")
    env = dict(env, QT_QPA_PLATFORM="xcb", UI_NO_ERROR_BOX="1")
    return [
        Variant("program", [program], "twincount", env, True),
        Variant("bare+controls", [bare, "--controls"], "bench_startup_bare", env, False),
        Variant("bare empty", [bare], "bench_startup_bare", env, False),
    ] + other_programs(others, [], env)


class WinePrefix:
    """A fresh prefix with fonts (scripts/wine-env.sh) and a wineserver kept while it is used, in
    the build's folder of that name."""

    def __init__(self, build, env, name="bench-startup-wine"):
        self.build = os.path.abspath(build)
        self.script = os.path.join(SOURCE, "scripts", "wine-env.sh")
        self.dir = os.path.join(self.build, name)
        self.env = dict(env)

    def __enter__(self):
        os.makedirs(self.dir, exist_ok=True)
        # Prints the environment wine_env_init leaves, after making the prefix: the variables it
        # sets are taken, and those it removes (TMPDIR) dropped.
        out = subprocess.run(
            ["bash", "-c", f'source "{self.script}" && wine_env_init "{self.dir}" && '
             'wine_prefix_create && trap - EXIT && env -0'],
            env=self.env, stdin=subprocess.DEVNULL, capture_output=True, check=False,
        )
        if out.returncode != 0:
            raise Failure(f"Wine prefix: {out.stderr.decode(errors='replace')[-500:]}")
        left = dict(item.decode(errors="replace").partition("=")[::2]
                    for item in out.stdout.split(b"\0") if item)
        self.env = {key: value for key, value in self.env.items() if key in left}
        self.env.update((key, value) for key, value in left.items() if key.startswith("WINE"))
        # Kept for the whole run: each start then finds it up, as a user's session would.
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        subprocess.run(["wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def wine_variants(build, env, others=()):
    program = os.path.join(build, "src", "TwinCount.exe")
    bare = os.path.join(build, "bench", "bench_startup_bare.exe")
    for path in (program, bare):
        if not os.path.exists(path):
            raise Failure(f"missing {path}: build it first (cmake --build --preset win32)")
    env = dict(env, UI_NO_ERROR_BOX="1")
    return [
        Variant("program", ["wine", program], "TwinCount.exe", env, True),
        Variant("bare+controls", ["wine", bare], "bench_startup_bare.exe", env, False),
        Variant("bare+2 threads", ["wine", bare, "--threads"], "bench_startup_bare.exe", env,
                False),
    ] + other_programs(others, ["wine"], env)


def other_programs(paths, launcher, env):
    """Other builds of the program (an older commit's, say), run as references beside it."""
    variants = []
    for i, path in enumerate(paths, 1):
        if not os.path.exists(path):
            raise Failure(f"missing {path}")
        variants.append(Variant(f"other {i}", launcher + [os.path.abspath(path)],
                                os.path.basename(path), env, False))
    return variants


# --- measuring and reporting ------------------------------------------------------------------


def measure_starts(watch, variants, runs, warmup=1):
    for round_no in range(warmup + runs):
        order = list(variants)
        random.shuffle(order)
        for v in order:
            proc, window, mapped, drawn = watch.start(v.argv, v.env)
            try:
                time.sleep(SETTLE)
                pid = program_pid(proc, v.exe_name)
                rss, cpu = rss_kib(pid), cpu_ms(pid)
            finally:
                stop(proc, watch, window, program_pid(proc, v.exe_name))
            if round_no >= warmup:
                v.mapped.append(mapped)
                v.drawn.append(drawn)
                v.rss.append(rss)
                v.cpu.append(cpu)


def click_count(display, window):
    x, y = BUTTON_CENTRE
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1",
                    "mousemove", "1200", "1000"], env=env, check=True, timeout=10,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


def measure_idle(watch, display, variants, seconds):
    """{variant name: {phase: [(tid, name, switches)]}}"""
    result = {}
    for v in variants:
        proc, window, _, _ = watch.start(v.argv, v.env)
        try:
            time.sleep(SETTLE)
            watch.unfocus(window)
            time.sleep(SETTLE)
            pid = program_pid(proc, v.exe_name)
            phases = {"after start": idle_wakeups(pid, seconds)}
            if v.is_program:
                click_count(display, window)
                watch.unfocus(window)
                time.sleep(RUN_SETTLE)
                phases["after a run"] = idle_wakeups(pid, seconds)
            result[v.name] = (pid, phases)
        finally:
            stop(proc, watch, window, program_pid(proc, v.exe_name))
    return result


def own_threads(pid, threads, exe_name):
    """The threads the program makes itself: the main thread, and threads that were never given
    a name of their own (they keep the process's name), as the workers are."""
    name = exe_name[:15]
    return [t for t in threads if t[0] == pid or t[1] == name]


def report(platform, variants, idle, runs, seconds):
    program = variants[0]
    print(f"\n== {platform}: {runs} starts each, interleaved; medians")
    print(f"{'variant':<16}{'mapped ms':>11}{'drawn ms':>11}{'CPU ms':>9}{'idle RSS MiB':>14}")
    for v in variants:
        print(f"{v.name:<16}{1000 * statistics.median(v.mapped):>11.1f}"
              f"{1000 * statistics.median(v.drawn):>11.1f}{statistics.median(v.cpu):>9.1f}"
              f"{statistics.median(v.rss) / 1024:>14.2f}")
    targets = TARGETS[platform]
    met_all = True
    print("\nratios, program / reference (median of the per-round ratios):")
    for ref in variants[1:]:
        rows = [
            ("start to mapped", program.mapped, ref.mapped, targets["time"]),
            ("start to drawn", program.drawn, ref.drawn, targets["time"]),
            ("idle RSS", program.rss, ref.rss, targets["rss"]),
            ("CPU, settled", program.cpu, ref.cpu, None),
        ]
        for what, ours, theirs, target in rows:
            ratio = statistics.median(a / b for a, b in zip(ours, theirs))
            judged = target is not None and target[0] == ref.name
            if judged:
                target = target[1]
                met_all &= ratio <= target
                verdict = f"(target <= {target}) {'met' if ratio <= target else 'NOT met'}"
            else:
                verdict = "(for reference)"
            print(f"  {what:<16} / {ref.name:<14} {ratio:6.3f}  {verdict}")
    print(f"\nwake-ups per thread over {seconds:g} s idle (context switches):")
    for name, (pid, phases) in idle.items():
        exe = next(v.exe_name for v in variants if v.name == name)
        for phase, threads in phases.items():
            listed = ", ".join(f"{n}[{tid}] {s}" for tid, n, s in threads)
            print(f"  {name}, {phase}: {listed}")
            if name == program.name:
                own = own_threads(pid, threads, exe)
                woke = sum(s for _, _, s in own)
                met_all &= woke == 0
                print(f"    the program's own {len(own)} threads: {woke} wake-ups "
                      f"(target 0) {'met' if woke == 0 else 'NOT met'}")
    return met_all


def run_platform(platform, build, display, runs, seconds, others):
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    watch = Watch(display)
    try:
        if platform == "linux":
            variants = linux_variants(build, env, others)
            measure_starts(watch, variants, runs)
            idle = measure_idle(watch, display, variants[:2], seconds)
            return report(platform, variants, idle, runs, seconds)
        with WinePrefix(build, env) as prefix:
            variants = wine_variants(build, prefix.env, others)
            measure_starts(watch, variants, runs)
            idle = measure_idle(watch, display, variants[:3], seconds)
            return report(platform, variants, idle, runs, seconds)
    finally:
        watch.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--linux", metavar="BUILD", help="native build folder (e.g. build/release)")
    ap.add_argument("--wine", metavar="WIN32_BUILD", help="Windows build folder (build/win32)")
    ap.add_argument("-n", "--runs", type=int, default=15, help="starts of each variant (15)")
    ap.add_argument("--idle", type=float, default=10.0, help="idle span in seconds (10)")
    ap.add_argument("--other", metavar="PROGRAM", action="append", default=[],
                    help="another build of the program (e.g. an older commit's) to start beside "
                    "it as one more reference, 'other 1', 'other 2', ... in the order given; with "
                    "only one of --linux and --wine")
    args = ap.parse_args()
    if not args.linux and not args.wine:
        args.linux = os.path.join(SOURCE, "build", "release")
        args.wine = os.path.join(SOURCE, "build", "win32")
    if args.other and bool(args.linux) == bool(args.wine):
        ap.error("--other needs exactly one of --linux and --wine")
    tools = ["Xvfb", "xdotool"] + (["wine", "wineserver"] if args.wine else [])
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print(f"SKIP: missing {', '.join(missing)}")
        return 77
    xvfb = None
    try:
        xvfb, display = start_xvfb()
        ok = True
        for platform, build in (("linux", args.linux), ("wine", args.wine)):
            if build:
                ok &= run_platform(platform, os.path.abspath(build), display, args.runs,
                                   args.idle, args.other)
        print(f"\nall targets {'met' if ok else 'NOT met'}")
        return 0
    except Failure as e:
        print(f"bench_startup: {e}", file=sys.stderr)
        return 1
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
