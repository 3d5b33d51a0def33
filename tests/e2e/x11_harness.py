"""What the end-to-end tests share: an X display to work on, the program run on it, a user's
input and close, the clipboard read-back and the checks of a run.

linux_e2e.py drives the Linux program on a private Xvfb; wine_e2e.py drives the Windows program
under Wine on the display scripts/wine-tests.sh provides; scripts/screenshot.sh reuses both.
"""

import collections
import ctypes
import ctypes.util
import math
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

import form_layout
import xlib

SKIP = 77  # CTest's SKIP_RETURN_CODE for a missing tool

# Client area layout at 96 dpi, (x, y, width, height), as the program's layouts have it.
CLIENT_SIZE = form_layout.CLIENT_SIZE
EDIT = form_layout.rect("edtNum")
BUTTON = form_layout.rect("btnCount")
LOG = form_layout.rect("memMsg")


STARTED = "线程启动..."

LOST_CLIPBOARD = "qt.qpa.clipboard: QXcbClipboard::setMimeData: Cannot set X11 selection owner"


def _constant(relative, pattern):
    """The number a C++ constant of the program is set to, read from the one place that says it:
    the single line of the source file (relative to the project's root) that pattern matches."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", relative)
    with open(path, encoding="utf-8") as f:
        found = re.findall(pattern, f.read(), re.MULTILINE)
    if len(found) != 1:
        raise RuntimeError(f"not one line of {path} matches {pattern}")
    return int(found[0].replace("'", ""))


# The longest text the user may put in the log, in UTF-16 units with each line break one: a paste
# past it is refused whole, with a beep.
LOG_LIMIT = _constant("platform/ui/core/MemoText.h",
                      r"^inline constexpr std::size_t kMemoMaxLength = ([0-9']+);$")
# The most digits a line of the log may start with: a paste that would give a line's digits more
# reach from its letters is refused whole, with a beep.
NUMBER_RUN = _constant("platform/ui/core/MemoText.h",
                       r"^inline constexpr std::uint64_t kMemoMaxNumberRun = ([0-9']+);$")
# The workers of a run: each writes two lines and adds 1..n.
WORKERS = _constant("src/uFrmMain.h", r"^  static constexpr std::size_t kWorkerCount = ([0-9]+);$")


def scaled(value, scale):
    """A 96-dpi length at a scale, rounded as Qt and Windows round it (half away from zero)."""
    return math.floor(value * scale + 0.5)


def scaled_rect(rect, scale):
    return tuple(scaled(v, scale) for v in rect)


# An external process is polled only for the log read-back and the window's appearance; these
# bound how long that may take on a loaded machine.
START_DEADLINE = 30.0
RUN_DEADLINE = 30.0
POLL_INTERVAL = 0.2
COMMAND_TIMEOUT = 10.0


class Failure(Exception):
    pass


def note(msg):
    print(msg, flush=True)


def missing_tools(tools):
    return [t for t in tools if not shutil.which(t)]


def skip_for(missing, lists="E2E_PACKAGES"):
    """The runner's SKIP status, after saying what is missing and where the set-up lists it."""
    note(f"SKIP: missing {' '.join(missing)} (scripts/packages.sh lists them in {lists})")
    return SKIP


def not_a_program(program):
    """1, after saying so, when program is no executable file; None when it is one. A Windows
    program needs no execute bit (Wine starts it; one unpacked from a zip has none)."""
    windows = program.lower().endswith(".exe")
    if os.path.isfile(program) and (windows or os.access(program, os.X_OK)):
        return None
    note(f"FAIL: no program at {program}")
    return 1


def report(checks):
    """Runs checks(); the exit status for the test runner: 0 when they pass, 1 on a failed
    check (said first)."""
    t0 = time.monotonic()
    try:
        checks()
    except Failure as e:
        note(f"FAIL: {e}")
        return 1
    note(f"PASS ({time.monotonic() - t0:.1f} s)")
    return 0


def die_with_parent():
    # A test runner that kills the script outright must not leave an X server or the program
    # behind.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def stop_process(proc, grace=3.0):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


PR_SET_CHILD_SUBREAPER = 36


def adopt_orphans():
    """Makes this process the one that inherits what its descendants leave behind, such as the
    daemons a D-Bus session bus starts (they fork away from the bus), so that a test can wait
    for them to end with the session (wait_for_orphans)."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise Failure(f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}")


def _children():
    """(pid, command name) of this process's children."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold anything, spaces and ')' included.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        if int(stat[stat.rindex(")") + 2:].split()[1]) == os.getpid():
            found.append((int(entry), name))
    return found


def wait_for_orphans(deadline):
    """Once every process the test started itself has been waited for: waits until the
    processes left to this one (see adopt_orphans) have ended too. Returns the names of those
    still running at the deadline, which are then killed."""
    end = time.monotonic() + deadline
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return []
        if pid:
            continue
        running = _children()
        left = end - time.monotonic()
        if left <= 0:
            for pid, _ in running:
                try:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                except (ProcessLookupError, ChildProcessError):
                    pass
            return [f"{name} ({pid})" for pid, name in running]
        fds = []
        try:
            for pid, _ in running:
                try:
                    fds.append(os.pidfd_open(pid))
                except ProcessLookupError:
                    pass  # ended meanwhile: the next waitpid takes it
            if fds and len(fds) == len(running):
                select.select(fds, [], [], left)  # readable once that process has ended
        finally:
            for fd in fds:
                os.close(fd)


def exit_on_signals():
    """A SIGTERM (ctest's timeout) unwinds through the cleanup like an exception."""

    def _exit(signum, _frame):
        raise SystemExit(128 + signum)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _exit)


class XConnection:
    """The few Xlib requests no command-line tool here makes: a user's close, clearing the
    clipboard, watching it change owner and reading a window's pixels. Holding this connection
    also keeps the server from resetting between clients."""

    def __init__(self, display):
        try:
            self._x = xlib.x11()
            fixes = xlib.xfixes()
        except OSError as e:
            raise Failure(str(e)) from None
        self._dpy = self._x.XOpenDisplay(display.encode())
        if not self._dpy:
            raise Failure(f"cannot open display {display}")
        base, error = ctypes.c_int(), ctypes.c_int()
        if not fixes.XFixesQueryExtension(self._dpy, ctypes.byref(base), ctypes.byref(error)):
            self.close()
            raise Failure(f"display {display} has no XFIXES extension")
        self._owner_set = base.value + xlib.XFIXES_SELECTION_NOTIFY
        fixes.XFixesSelectSelectionInput(self._dpy, self._x.XDefaultRootWindow(self._dpy),
                                         self._atom("CLIPBOARD"),
                                         xlib.XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK)
        self._x.XSync(self._dpy, 0)

    def capture(self, window, width, height):
        """The window's top-left width x height pixels as RGB bytes, row by row."""
        try:
            rgb = xlib.get_image(self._x, self._dpy, window, width, height)
        except OSError as e:
            raise Failure(f"screenshot of window 0x{window:x}: {e}") from None
        if rgb is None:
            raise Failure(f"the X server gave no picture of window 0x{window:x} ({width}x{height})")
        return rgb

    def _atom(self, name):
        return self._x.XInternAtom(self._dpy, name.encode(), 0)

    def request_close(self, window, pid):
        """A close of window, which must still be process pid's."""
        if not xlib.request_close(self._x, self._dpy, window, pid):
            owner = xlib.window_pid(self._x, self._dpy, window)
            raise Failure(f"no close sent: window 0x{window:x} is not process {pid}'s "
                          f"(its _NET_WM_PID: {owner}) or XSendEvent failed")

    def clear_clipboard(self):
        # With no owner a copy that silently failed reads back as nothing, not as older text.
        self._x.XSetSelectionOwner(self._dpy, self._atom("CLIPBOARD"), 0, 0)
        self._x.XSync(self._dpy, 0)

    def forget_clipboard_changes(self):
        """From now on clipboard_taken waits for a client to take the clipboard after this."""
        self._x.XSync(self._dpy, 0)  # every change made so far has been reported to us by now
        ev = xlib.Event()
        while self._x.XPending(self._dpy):
            self._x.XNextEvent(self._dpy, ctypes.byref(ev))

    def clipboard_taken(self, deadline, proc):
        """Whether a client took the clipboard since forget_clipboard_changes, waited for up to
        deadline seconds or until the process proc ends."""
        end = time.monotonic() + deadline
        fds = [self._x.XConnectionNumber(self._dpy)]
        ev = xlib.Event()
        try:
            fds.append(os.pidfd_open(proc.pid))  # readable once the process has ended
        except ProcessLookupError:
            return False
        try:
            while True:
                while self._x.XPending(self._dpy):
                    self._x.XNextEvent(self._dpy, ctypes.byref(ev))
                    if ev.type == self._owner_set and ev.selection_owner.owner:
                        return True
                left = end - time.monotonic()
                if left <= 0 or proc.poll() is not None:
                    return False
                select.select(fds, [], [], left)
        finally:
            os.close(fds[1])

    def close(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None


class Session:
    """A display to work on, with a private folder for logs. This one uses the display it is
    given (DISPLAY): a caller such as scripts/wine-tests.sh owns the server and its window
    manager."""

    # The desktop's scale, which the program's window and controls are expected to follow.
    scale = 1.0

    # What a desktop session of the test's own replaces in the caller's environment: its display,
    # its bus, its accessibility switches and Qt's platform.
    DESKTOP_VARS = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "SESSION_MANAGER",
                    "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")

    def __init__(self, display=None):
        self.tmp = tempfile.mkdtemp(prefix="twincount-e2e-")
        os.chmod(self.tmp, 0o700)
        self.display = display
        self.conn = None
        self.env = None
        self.bus = None

    def _private_env(self, **values):
        """The caller's environment without its desktop, with values, the session's folder as the
        runtime folder (0700, as a Wayland socket needs) and a session bus of its own (self.bus,
        ended with the session)."""
        env = {k: v for k, v in os.environ.items() if k not in self.DESKTOP_VARS}
        env.update(values, XDG_RUNTIME_DIR=self.tmp)
        self.bus = SessionBus(self.tmp, env=env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        return env

    def _close_bus(self):
        if self.bus:
            self.bus.close()
            self.bus = None

    def __enter__(self):
        try:
            self._open()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _open(self):
        if not self.display:
            raise Failure("no display: DISPLAY is not set")
        self.env = dict(os.environ, DISPLAY=self.display)
        self.conn = XConnection(self.display)
        note(f"using display {self.display}")

    def __exit__(self, *exc):
        if self.conn:
            self.conn.close()
            self.conn = None
        self._close_bus()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def log_path(self, name):
        return os.path.join(self.tmp, name)

    def tail(self, name):
        try:
            with open(self.log_path(name), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def run(self, *args, timeout=COMMAND_TIMEOUT, check=True):
        try:
            r = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{args[0]} did not finish within {timeout} s: {' '.join(args)}")
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({r.returncode}): {r.stderr.decode().strip()}")
        return r

    def xdotool(self, *args):
        self.run("xdotool", *args)


def read_line(fd, timeout):
    """One line from a descriptor, or what came before the deadline."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace").strip()


def start_reporting(command, output, env=None):
    """Starts a helper that writes one line (its display, its address) to a descriptor it is
    given: command(fd) is its command line, output where the rest of what it says goes. Returns
    the process and that line ('' when none came by the deadline)."""
    rfd, wfd = os.pipe()
    try:
        proc = subprocess.Popen(command(wfd), env=env, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=output, pass_fds=(wfd,), preexec_fn=die_with_parent)
        os.close(wfd)
        wfd = -1
        return proc, read_line(rfd, START_DEADLINE)
    finally:
        os.close(rfd)
        if wfd >= 0:
            os.close(wfd)


class SessionBus:
    """A D-Bus session bus of the test's own, listening in its folder, ended with it.

    Without one, a program that finds no DBUS_SESSION_BUS_ADDRESS autolaunches a bus through
    dbus-launch where that is installed: the result would depend on the desktop packages on the
    machine, and the bus would outlive the test. Where dbus-daemon is missing the address points
    at a socket that does not exist, so that nothing is autolaunched either: a program then runs
    as it does on a desktop without a bus.

    The services the bus starts on demand (the accessibility bus launcher) get env, the session's
    display and runtime folder, and keep their desktop settings in memory: a test must never
    switch a feature on in the user's own settings."""

    def __init__(self, folder, name="bus", env=None):
        self.proc = None
        self.address = f"unix:path={os.path.join(folder, name)}"
        if not shutil.which("dbus-daemon"):
            note("no dbus-daemon: the session has no bus")
            return
        self.proc, printed = start_reporting(
            lambda fd: ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                        f"--address={self.address}", f"--print-address={fd}"],
            subprocess.DEVNULL,
            env=dict(os.environ if env is None else env, GSETTINGS_BACKEND="memory"))
        if not printed.startswith("unix:"):
            self.close()
            raise Failure("dbus-daemon did not report its address")
        self.address = printed

    @property
    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def close(self):
        stop_process(self.proc)


class XSession(Session):
    """A private Xvfb, optionally with openbox, and a private session bus, torn down on exit
    whatever happens."""

    def __init__(self, wm="openbox", scale=1.0):
        super().__init__()
        self.wm = wm
        self.scale = scale
        self.xvfb = None
        self.wm_proc = None

    def _open(self):
        self._start_xvfb()
        self.env = self._private_env(DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                                     QT_SCALE_FACTOR=f"{self.scale:g}",
                                     QT_AUTO_SCREEN_SCALE_FACTOR="0")
        self.conn = XConnection(self.display)
        if self.wm == "openbox":
            self._start_openbox()

    def __exit__(self, *exc):
        if self.conn:
            self.conn.close()
            self.conn = None
        stop_process(self.wm_proc)
        self._close_bus()  # before the display its services may use
        stop_process(self.xvfb)
        super().__exit__(*exc)

    def _start_xvfb(self):
        with open(self.log_path("xvfb.log"), "wb") as log:
            self.xvfb, number = start_reporting(
                lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", "1024x768x24", "-dpi",
                            "96", "-nolisten", "tcp", "-noreset"],
                log)
        if not number.isdigit():
            raise Failure(f"Xvfb did not report a display: {self.tail('xvfb.log')}")
        self.display = f":{number}"
        note(f"Xvfb on {self.display}")

    def _start_openbox(self):
        if not shutil.which("openbox"):
            raise Failure("openbox not found (or run with --wm none)")
        # openbox runs --startup once it manages the screen; the FIFO carries that moment here.
        fifo = self.log_path("wm-ready")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
        try:
            with open(self.log_path("openbox.log"), "wb") as log:
                self.wm_proc = subprocess.Popen(
                    ["openbox", "--sm-disable", "--startup", f"sh -c 'echo ready > {fifo}'"],
                    env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                    preexec_fn=die_with_parent)
            if read_line(fd, START_DEADLINE) != "ready":
                raise Failure(f"openbox did not start: {self.tail('openbox.log')}")
        finally:
            os.close(fd)
        note("openbox running")



def visible_windows(session, proc, name=None, deadline=START_DEADLINE):
    """The ids of proc's visible windows (only those named name, if given) once it shows any.
    Polled rather than waited for with --sync, so that a process that ends first fails at once;
    only this process's windows, since another program on the display may show the same name."""
    what = f"a window named {name}" if name else "a window"
    search = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid)]
    if name:
        search += ["--name", f"^{name}$"]
    end = time.monotonic() + deadline
    while True:
        if proc.poll() is not None:
            raise Failure(f"ended ({proc.returncode}) without showing {what}")
        ids = session.run(*search, check=False).stdout.split()
        if ids:
            return [int(i) for i in ids]
        if time.monotonic() >= end:
            raise Failure(f"no visible {what} within {deadline} s")
        time.sleep(POLL_INTERVAL)


class Program:
    """One run of the program on the session's display, started from argv."""

    # Keys that select all the text of the focused edit control.
    SELECT_ALL = ("ctrl+a",)
    # Whether paste_into can put text on the session's clipboard.
    CAN_PASTE = True
    # The long line pasted through the clipboard and read back whole: well inside the log's limit
    # (the longest line the limit allows is linux_e2e's huge line).
    LONG_PASTE = 1 << 19
    START_DEADLINE = START_DEADLINE

    def __init__(self, session, argv, tag):
        self.s = session
        self.tag = tag
        self.stdout_path = session.log_path(f"{tag}.out")
        self.stderr_path = session.log_path(f"{tag}.err")
        t0 = time.monotonic()
        # Output to files, never pipes: a reader of a pipe would wait for every process that
        # inherited it (Wine's background services keep theirs for long after).
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(argv, env=session.env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, preexec_fn=die_with_parent)
        try:
            self.window = self._find_window()
            self.origin = self._client_origin()
        except BaseException:
            self.stop()
            raise
        self.started_after = time.monotonic() - t0
        note(f"[{tag}] {self._window_label()} at {self.origin} after "
             f"{self.started_after:.2f} s")

    def _window_label(self):
        return f"window 0x{self.window:x}"

    def _find_window(self):
        try:
            ids = visible_windows(self.s, self.proc, "FrmMain", self.START_DEADLINE)
        except Failure as e:
            self._fail_with_output(f"program {e}")
        if len(ids) > 1:
            self._fail_with_output(f"expected one FrmMain window, found {ids}")
        return ids[0]

    def _client_origin(self):
        # xwininfo's absolute position is the client area's; under openbox `xdotool
        # getwindowgeometry` adds the frame's offset a second time.
        info = self.s.run("xwininfo", "-id", str(self.window)).stdout.decode()
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info, re.M))
        self.client_size = (int(fields["Width"]), int(fields["Height"]))
        check_client_size(self.client_size, self.s.scale)
        return int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])

    def _fail_with_output(self, msg):
        self.stop()
        out = self.output()
        raise Failure(f"{msg}\n{out}" if out else msg)

    def output(self):
        parts = []
        for name, path in (("stdout", self.stdout_path), ("stderr", self.stderr_path)):
            with open(path, errors="replace") as f:
                text = f.read().strip()
            if text:
                parts.append(f"--- program {name}:\n{text}")
        return "\n".join(parts)

    def stderr_text(self):
        """What the program wrote to stderr, less Qt's note that it could not take the clipboard
        for a copy: a slow build (ThreadSanitizer) may stamp its copy with a time before the
        test's own latest taking of it (set_clipboard, clear_clipboard); the read back then sees
        no copy and copies again."""
        with open(self.stderr_path, errors="replace") as f:
            return "".join(line for line in f if not line.startswith(LOST_CLIPBOARD))

    def stop(self):
        stop_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, _type, exc, _tb):
        # A check that failed because the program crashed or hung is best explained by its output.
        status = self.proc.poll()
        self.stop()
        if isinstance(exc, Failure) and "--- program" not in str(exc):
            state = "running" if status is None else f"exited with status {status}"
            raise Failure("\n".join(filter(None, [str(exc), f"(program {state})", self.output()])))
        return False

    # --- user actions

    def click(self, control):
        x, y, w, h = scaled_rect(control, self.s.scale)
        ox, oy = self.origin
        # No --sync: xdotool waits forever for a motion event when the pointer is already there.
        self.s.xdotool("mousemove", str(ox + x + w // 2), str(oy + y + h // 2), "click", "1")

    def set_number(self, text):
        # Without a window manager keys go to the window under the pointer, so click first.
        self.click(EDIT)
        self.s.xdotool("key", *self.SELECT_ALL)
        self.s.xdotool("type", "--delay", "20", text)

    def press_count(self):
        self.click(BUTTON)

    def _copy(self, control, deadline):
        """Selects all in a control, copies it and waits for the copy to land: the text on the
        clipboard then, or None when the program did not take the clipboard within deadline
        seconds. The clipboard is not taken from its owner first: a paste the program has not yet
        read would be lost with it. The program's copy is told from older text by the change of
        owner it makes."""
        conn = self.s.conn
        conn.forget_clipboard_changes()
        self.click(control)
        self.s.xdotool("key", *self.SELECT_ALL, "ctrl+c")
        end = time.monotonic() + deadline
        if not conn.clipboard_taken(deadline, self.proc):
            if self.proc.poll() is not None:
                raise Failure(f"program exited ({self.proc.returncode}) while copying")
            return None
        r = self.s.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING",
                       timeout=max(COMMAND_TIMEOUT, end - time.monotonic()), check=False)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def copy_text(self, control, deadline=COMMAND_TIMEOUT):
        """Select all in a control and copy it; '' when the copy did not land within deadline."""
        return self._copy(control, deadline) or ""

    def copy_text_once(self, control, deadline=RUN_DEADLINE):
        """Select all in a control and copy it, once, for a text the program takes long to copy."""
        text = self._copy(control, deadline)
        if text is None:
            raise Failure(f"the copy did not land within {deadline} s")
        return text

    def wait_text(self, control, done, what, deadline=RUN_DEADLINE):
        """Copy the control's text until done(lines) holds; the program runs on its own clock."""
        end = time.monotonic() + deadline
        while True:
            if self.proc.poll() is not None:
                raise Failure(f"program exited ({self.proc.returncode}) while waiting for "
                              f"{what}\n{self.output()}")
            lines = self.copy_text(control).splitlines()
            if lines and done(lines):
                return lines
            if time.monotonic() >= end:
                raise Failure(f"no {what} within {deadline} s; last read: {lines}")
            time.sleep(POLL_INTERVAL)

    def paste_into(self, control, text):
        """Put text on the clipboard and paste it at the end of the control with the keyboard."""
        set_clipboard(self.s, text)
        self.click(control)
        self.s.xdotool("key", "ctrl+End", "ctrl+v")

    def close(self):
        """A window manager's close of the program's window, checked to be still this process's
        (an ended program's window id goes to the next program on the display)."""
        if self.proc.poll() is not None:
            raise Failure(f"the program ended ({self.proc.returncode}) before its close\n"
                          f"{self.output()}")
        self.s.conn.request_close(self.window, self.proc.pid)

    def wait_exit(self, deadline):
        t0 = time.monotonic()
        try:
            code = self.proc.wait(deadline)
        except subprocess.TimeoutExpired:
            self.stop()
            raise Failure(f"program still running {deadline} s after close\n{self.output()}")
        return code, time.monotonic() - t0


class Screenshot:
    """The client area of the program's window as drawn now: RGB triples by position."""

    def __init__(self, session, app):
        self.width, self.height = app.client_size
        self.raw = session.conn.capture(app.window, self.width, self.height)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.raw[i:i + 3])

    def rows(self, rect):
        """The pixels of rect (x, y, width, height), row by row."""
        x, y, w, hh = rect
        return [[self.at(i, j) for i in range(x, x + w)] for j in range(y, y + hh)]


def log_text_rect(scale):
    """Where the log draws its lines: inside its frame, left of its scroll bar."""
    x, y, w, hh = scaled_rect(LOG, scale)
    inset, bar = scaled(2, scale), scaled(20, scale)
    return x + inset, y + inset, w - 2 * inset - bar, hh - 2 * inset


def drop_log_selection(app):
    """Reading the log back leaves it all selected: clicks below its text to drop the selection,
    takes the pointer off the window, and returns once the selection is no longer drawn."""
    scale = app.s.scale

    def pixels():
        return [p for row in Screenshot(app.s, app).rows(log_text_rect(scale)) for p in row]

    # After the background, the selection's is the commonest colour there.
    highlight = collections.Counter(pixels()).most_common(2)[1][0]
    x, y, w, hh = scaled_rect(LOG, scale)
    ox, oy = app.origin
    below = oy + y + hh - scaled(20, scale)
    app.s.xdotool("mousemove", str(ox + x + w // 2), str(below), "click", "1",
                  "mousemove", "1000", "750")
    # The program repaints on its own clock: look until the selection is gone.
    end = time.monotonic() + RUN_DEADLINE
    while highlight in pixels():
        if time.monotonic() >= end:
            raise Failure(f"selection still shown after {RUN_DEADLINE} s")
        time.sleep(POLL_INTERVAL)


def check_client_size(size, scale):
    expected = scaled_rect(CLIENT_SIZE, scale)
    # At a fractional scale Qt rounds a window's size after its position, so a pixel may go.
    slack = 0 if scale == int(scale) else 1
    if any(abs(got - want) > slack for got, want in zip(size, expected)):
        raise Failure(f"client area is {size[0]}x{size[1]}, expected {expected[0]}x{expected[1]}"
                      f" (the layout's {CLIENT_SIZE[0]}x{CLIENT_SIZE[1]} at {scale:g}x)")


def expected_total(n):
    s = (n * (n + 1) // 2) % 2**32
    t = (WORKERS * s) % 2**32
    return t - 2**32 if t >= 2**31 else t


def check_run(lines, n):
    """One run's lines: each worker's start and result in order, interleaved, then the total."""
    own_lines = 2 * WORKERS
    if len(lines) != own_lines + 1:
        raise Failure(f"run of {n}: expected {own_lines + 1} lines, got {lines}")
    for tag in range(1, WORKERS + 1):
        own = [line for line in lines[:own_lines] if line.startswith(f"{tag}:")]
        if own != [f"{tag}:{STARTED}", f"{tag}:Num:{n}"]:
            raise Failure(f"run of {n}: worker {tag} wrote {own} in {lines}")
    if lines[own_lines] != f"Total Sum:{expected_total(n)}":
        raise Failure(f"run of {n}: last line {lines[own_lines]!r}, expected "
                      f"'Total Sum:{expected_total(n)}'")


def count(app, n, log_before):
    """Type n, press Count, wait for its total; returns the whole log."""
    app.set_number(str(n))
    typed = app.wait_text(EDIT, lambda lines: True, "number box text")
    if typed != [str(n)]:
        raise Failure(f"number box holds {typed} after typing {n}")
    t0 = time.monotonic()
    app.press_count()
    totals = sum(line.startswith("Total Sum:") for line in log_before)
    log = app.wait_text(LOG, lambda lines: sum(l.startswith("Total Sum:") for l in lines) > totals,
                        f"total for {n}")
    if log[: len(log_before)] != log_before:
        raise Failure(f"earlier log lines changed: {log_before} -> {log}")
    check_run(log[len(log_before):], n)
    note(f"[{app.tag}] Count {n}: {log[len(log_before):]} in {time.monotonic() - t0:.2f} s")
    return log


def close_and_check(app, deadline):
    app.close()
    code, took = app.wait_exit(deadline)
    if code != 0:
        raise Failure(f"program exited with status {code} after close\n{app.output()}")
    err = app.stderr_text().strip()
    if err:
        raise Failure(f"program wrote to stderr:\n{err}")
    note(f"[{app.tag}] closed: exit 0 after {took:.2f} s")


def scenario_counts(start, close_deadline=10.0, on_run=None):
    """start(tag) -> a started Program; on_run(app, log), if given, looks at the window after
    the first run."""
    with start("counts") as app:
        # Waited for, not read once: on a loaded machine a copy may still land in the control
        # that had the focus before the click. A wrong start fails at the deadline with what
        # was read last.
        log = app.wait_text(LOG, lambda lines: lines == ["memMsg"], "initial log ['memMsg']")
        number = app.wait_text(EDIT, lambda lines: lines == ["100"], "initial number ['100']")
        note(f"[{app.tag}] starts with log {log} and number {number}")
        # The second run needs the button enabled again and reads the box afresh.
        log = count(app, 7, log)
        if on_run:
            on_run(app, log)
        log = count(app, 10, log)
        close_and_check(app, close_deadline)


def scenario_close_during_long_run(start, close_deadline=5.0):
    with start("long-run") as app:
        app.wait_text(LOG, lambda lines: True, "initial log")
        app.set_number("1000000")
        typed = app.wait_text(EDIT, lambda lines: True, "number box text")
        if typed != ["1000000"]:
            raise Failure(f"number box holds {typed} after typing 1000000")
        app.press_count()
        log = app.wait_text(LOG, lambda lines: all(f"{t}:{STARTED}" in lines for t in (1, 2)),
                            "start of both workers")
        # A number that did not land would run 100 steps: the close must come mid-run.
        if any(line.startswith("Total Sum:") for line in log):
            raise Failure(f"the run of 1000000 is over already: {log}")
        note(f"[{app.tag}] both workers counting to 1000000; closing")
        close_and_check(app, close_deadline)


def scenario_close_of_an_ended_program(start, close_deadline=10.0):
    """On X: a close aimed at a program that has ended reaches no other. X gives an ended window's
    id to the next window made on the display (six starts in a row got the same one), which a
    close by the id alone would end."""
    with start("ended") as first:
        first.wait_text(LOG, lambda lines: True, "initial log")
        close_and_check(first, close_deadline)
    with start("next") as second:
        reused = "the same id" if second.window == first.window else "another id"
        for what, close in (("the program's close", first.close),
                            ("a close of its window",
                             lambda: first.s.conn.request_close(first.window, first.proc.pid))):
            try:
                close()
            except Failure:
                continue
            raise Failure(f"{what} was sent for a program that had ended")
        # The next program got no close: it still answers.
        second.wait_text(LOG, lambda lines: lines == ["memMsg"], "the next program's log")
        note(f"[{second.tag}] window with {reused} as the ended program's: no close reached it")
        close_and_check(second, close_deadline)


def check_pasted_line(log, line):
    """The log after one line was pasted at its end: memMsg and that line."""
    if log != ["memMsg", line]:
        raise Failure(f"log after the paste holds {len(log)} lines, expected memMsg and "
                      "the pasted line")


def scenario_long_line_pasted(start, close_deadline=20.0):
    """One long line (a megabyte where the clipboard carries it) pasted into the log: the window
    must take it, still answer, and close. Wrapping such a line took minutes, and a close waits
    until the window handles events again."""
    with start("long-line") as app:
        if not app.CAN_PASTE:
            note(f"[{app.tag}] skipped: nothing on this session can offer the clipboard")
            return
        app.wait_text(LOG, lambda lines: True, "initial log")
        line = "x" * app.LONG_PASTE
        app.paste_into(LOG, line)
        # Read back through the clipboard: the window took the paste and still answers.
        check_pasted_line(app.wait_text(LOG, lambda lines: line in lines,
                                        "the pasted line in the log"), line)
        note(f"[{app.tag}] {len(line)} characters on one line pasted into the log and read "
             "back; closing")
        close_and_check(app, close_deadline)


def scenario_digit_line_pasted(start):
    """Digits pasted as a user pastes a long number: a line of one digit too many is refused, the
    longest run goes in, then a digit more is refused and a letter after it is not. Each paste
    is handled before the next, so the log read back shows what each did; under Wine a line of
    100,000 digits held the window for seconds at each paste and key."""
    with start("digit-line") as app:
        if not app.CAN_PASTE:
            note(f"[{app.tag}] skipped: nothing on this session can offer the clipboard")
            return
        app.wait_text(LOG, lambda lines: True, "initial log")
        run = "7" * NUMBER_RUN
        app.paste_into(LOG, run + "7")
        app.paste_into(LOG, run)
        app.paste_into(LOG, "7")
        app.paste_into(LOG, "x")
        check_pasted_line(app.wait_text(LOG, lambda lines: lines[-1:] == [run + "x"],
                                        "the run of digits and the letter"), run + "x")
        note(f"[{app.tag}] {NUMBER_RUN + 1} digits refused, {NUMBER_RUN} taken, one more "
             "refused, a letter after them taken")
        close_and_check(app, 20.0)


def run_scenarios(open_session, make_program, on_session=None, more=(), on_run=None):
    """The scenarios in one session; the exit status for the test runner (0 pass, 1 fail).

    open_session() gives the session's context manager; make_program(session, tag) starts the
    program; on_session(session), if given, runs first (to report the session's set-up); more
    are scenarios of the caller's own, each called with start, after the shared ones;
    on_run(app, log), if given, runs after the first Count (scenario_counts)."""

    def scenarios():
        with open_session() as session:
            if on_session:
                on_session(session)

            def start(tag):
                return make_program(session, tag)

            scenario_counts(start, on_run=on_run)
            scenario_close_during_long_run(start)
            scenario_long_line_pasted(start)
            scenario_digit_line_pasted(start)
            for scenario in more:
                scenario(start)

    return report(scenarios)


# --- the clipboard as a source of input (pastes)

def set_clipboard(session, text):
    """Makes text (UTF-8) the clipboard's content, served by an xclip in the background until
    another owner takes the clipboard (the program's next copy does)."""
    data = text.encode("utf-8", "surrogatepass")
    # Its output goes nowhere: the serving xclip keeps the descriptors it was given, and a reader
    # of a pipe would wait for it.
    proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i"],
                            env=session.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        proc.communicate(data, timeout=COMMAND_TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise Failure("xclip did not take the clipboard's content")
    if proc.returncode != 0:
        raise Failure(f"xclip -i failed ({proc.returncode})")


def paste_over(app, control, text):
    """Replaces the control's text with text as a user does: select all, delete, Ctrl+V. (Wine's
    edit control counts a selection that a paste replaces against its length limit.)"""
    set_clipboard(app.s, text)
    app.click(control)
    app.s.xdotool("key", *app.SELECT_ALL, "BackSpace", "ctrl+v")
