#!/usr/bin/env python3
"""End-to-end test of the Windows program under Wine in a real X window, driven as a user would.

Usage: wine_e2e.py PROGRAM.exe [--helpers FOLDER]

Runs `wine PROGRAM.exe`, types into the number box with real key events, presses Count, reads the
log back through the clipboard (Wine hands its clipboard on to X's) and closes the window the way a
window manager does (WM_DELETE_WINDOW). With --helpers (the build's tests folder, which holds
set_clipboard.exe and log_text.exe) it also pastes text that a Windows program put on the
clipboard, more than X would carry, and reads the log back whole through WM_GETTEXT. Exits 0 when
every check passes, 1 on a failed check, 77 when a needed tool is missing (CTest reports that as
skipped).

Inside scripts/wine-tests.sh (DISPLAY, WINEPREFIX and WINE_LOG_DIR set, as for the suites run by
ctest there) it uses that display, window manager and prefix. Run on its own it runs itself again
through scripts/wine-tests.sh, with a prefix in a temporary folder that is deleted afterwards.

The session, the program's driving and the checks are in x11_harness.py.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_TESTS = os.path.join(HERE, "..", "..", "scripts", "wine-tests.sh")
WINE_ENV = os.path.join(HERE, "..", "..", "scripts", "wine-env.sh")
# Every Wine program these tests start runs with the fault trace that check_faults reads, whatever
# the caller's WINEDEBUG: a quieter one would let a fault pass unseen.
os.environ["WINEDEBUG"] = subprocess.run(["bash", WINE_ENV, "trace"], check=True,
                                         capture_output=True, text=True).stdout.strip()

TOOLS = ("wine", "xdotool", "xclip", "xwininfo")
# What scripts/wine-tests.sh needs to make the session.
SESSION_TOOLS = ("bash", "Xvfb", "openbox", "wineserver", "wineboot")

# Set for the run under wine-tests.sh: where it writes its pid, for a stop to reach it first.
# A session that still looks missing there fails instead of starting another.
INNER_PID_FILE = "TWINCOUNT_WINE_E2E_PID_FILE"


def check_faults(stderr_path, what):
    """Fails when Wine's output in stderr_path reports an exception in what ran: one Wine
    swallowed (inside a window procedure that the system called back) or one nobody handled.
    The check is scripts/wine-env.sh's, which every Wine run of the tests goes through."""
    r = subprocess.run(["bash", WINE_ENV, "faults", what, stderr_path], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=h.COMMAND_TIMEOUT)
    if r.returncode != 0:
        raise h.Failure(r.stderr.decode(errors="replace").strip())


class WineProgram(h.Program):
    # Wine's edit controls ignore Ctrl+A; the caret keys select all in one line and in many.
    SELECT_ALL = ("ctrl+Home", "ctrl+shift+End")
    # Wine 8 hands text between its clipboard and X's up to somewhere between 256 KB (which goes
    # both ways) and 512 KB (which arrives empty); from Wine 10 a copy of 256 KB to X at times
    # arrives empty for 30 s on end (2 runs in 4), one of 128 KB did not (in 9).
    LONG_PASTE = 128 * 1024
    # A first program may wait for Wine's desktop and services to come up: seen at 10 s.
    START_DEADLINE = 60.0

    def __init__(self, session, exe, tag):
        # `wine` execs into the program's own process: its pid is the window's _NET_WM_PID and
        # its exit status is the program's exit code.
        super().__init__(session, ["wine", exe], tag)

    def __exit__(self, _type, exc, _tb):
        handled = super().__exit__(_type, exc, _tb)
        if exc is None:
            check_faults(self.stderr_path, f"[{self.tag}] the program")
        return handled


# Where Wine reads the screen's dpi: the user's setting, and the machine's older one.
DPI_KEYS = (r"HKCU\Control Panel\Desktop",
            r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts")


def set_dpi(session, dpi):
    """The prefix's screen dpi for every program started after it, whatever its DPI awareness;
    session.scale follows.

    Each Wine process reads LogPixels as it starts, as its system dpi. From Wine 10 a per-monitor
    aware window gets its monitor's dpi instead, which the desktop process (explorer) records
    from its own system dpi when it sets up the displays, once for the whole session. So the
    prefix's Wine processes are ended afterwards: the next program brings up a desktop at the new
    dpi, as a user's session started at that setting does."""
    for key in DPI_KEYS:
        with open(session.log_path("reg.out"), "wb") as out:
            code = subprocess.run(
                ["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                 "/f"], env=session.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                timeout=h.START_DEADLINE).returncode
        if code != 0:
            raise h.Failure(f"wine reg add {key} LogPixels={dpi} failed: {session.tail('reg.out')}")
        check_faults(session.log_path("reg.out"), "wine reg add")
    restart_server(session)
    session.scale = dpi / 96
    h.note(f"Wine at {dpi} dpi")


def restart_server(session):
    """Ends every Wine process of the prefix and its server (which writes the registry to disk
    first), and starts a server again that stays, as scripts/wine-tests.sh keeps one."""
    # Its output goes to a file: the server inherits the handles it is given and keeps them.
    with open(session.log_path("wineserver.out"), "ab") as out:
        for args, ok in ((["wineserver", "-k"], (0, 1)), (["wineserver", "-w"], (0,)),
                         (["wineserver", "-p"], (0, 2))):
            code = subprocess.run(args, env=session.env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=out, timeout=h.START_DEADLINE).returncode
            if code not in ok:
                raise h.Failure(f"{' '.join(args)} failed ({code}): "
                                f"{session.tail('wineserver.out')}")


class WindowsClipboard:
    """The Windows side of a paste: text put on the clipboard by a Windows program (it never passes
    through X, which caps what it hands on at about 256 KB), and the log read back whole from the
    real window (WM_GETTEXT), with the control's own line breaks."""

    def __init__(self, folder):
        self.set_clipboard = os.path.join(folder, "set_clipboard.exe")
        self.log_text = os.path.join(folder, "log_text.exe")
        for helper in (self.set_clipboard, self.log_text):
            if not os.path.isfile(helper):
                raise h.Failure(f"no helper at {helper}")

    def _wine(self, session, name, argv, stdin):
        """Runs a helper to its end, its output in files (Wine's background processes keep the
        handles they inherit); its exit status and stdout."""
        out_path, err_path = session.log_path(f"{name}.out"), session.log_path(f"{name}.err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            try:
                code = subprocess.run(["wine", *argv], env=session.env, stdin=stdin, stdout=out,
                                      stderr=err, timeout=h.START_DEADLINE).returncode
            except subprocess.TimeoutExpired:
                raise h.Failure(f"{name} did not finish within {h.START_DEADLINE} s") from None
        check_faults(err_path, name)
        with open(out_path, "rb") as f:
            return code, f.read()

    def put(self, session, text):
        path = session.log_path("clipboard.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8", "surrogatepass"))
        with open(path, "rb") as f:
            code, _ = self._wine(session, "set_clipboard", [self.set_clipboard], f)
        if code != 0:
            raise h.Failure(f"set_clipboard failed ({code}): {session.tail('set_clipboard.err')}")

    def log(self, session):
        """The log's text, or None where there is no window to read it from."""
        code, out = self._wine(session, "log_text", [self.log_text, "FrmMain"], subprocess.DEVNULL)
        return out.decode("utf-8", "surrogatepass") if code == 0 else None

    def wait_log(self, app, expected, what, deadline=h.RUN_DEADLINE):
        """Reads the log until it is expected; the program runs on its own clock."""
        end = time.monotonic() + deadline
        while True:
            if app.proc.poll() is not None:
                raise h.Failure(f"program exited ({app.proc.returncode}) while waiting for {what}")
            text = self.log(app.s)
            if text == expected:
                return
            if time.monotonic() >= end:
                got = "nothing" if text is None else f"{len(text)} characters"
                raise h.Failure(f"no {what} within {deadline} s: the log holds {got}, not the "
                                f"{len(expected)} expected")
            time.sleep(h.POLL_INTERVAL)


def control_breaks(text):
    """The text as the log's control holds it: every line break (CR LF, LF, CR, U+2029) CR LF."""
    for brk in ("\r\n", "\r", "\u2029"):
        text = text.replace(brk, "\n")
    return text.replace("\n", "\r\n")


def numbered_lines(count, breaks, width=0):
    """Lines "line 0" ... padded with x to width, each ended by the next of breaks in turn."""
    return "".join(f"line {i}".ljust(width, "x") + breaks[i % len(breaks)] for i in range(count))


def paste_from_windows(app, clipboard, text):
    clipboard.put(app.s, text)
    app.click(h.LOG)
    app.s.xdotool("key", "ctrl+End", "ctrl+v")


def scenario_windows_clipboard(clipboard):
    """A paste of what a Windows program put on the clipboard, past what X carries: 5000 lines
    ended by CR LF, LF, CR and U+2029 alone in turn and a line of 300 000 characters. The log must
    hold it whole, each line break made the control's own; a text of lines ended by CR alone was
    one row to the control, wrapped in quadratic time."""

    def scenario(start):
        text = (numbered_lines(2500, ("\r\n", "\n", "\r", "\u2029"), 100) + "y" * 300_000 + "\r"
                + numbered_lines(2500, ("\u2029", "\r", "\n", "\r\n"), 100) + "last")
        with start("windows-clipboard") as app:
            app.wait_text(h.LOG, lambda lines: True, "initial log")
            paste_from_windows(app, clipboard, text)
            expected = "memMsg\r\n" + control_breaks(text)
            clipboard.wait_log(app, expected, "the pasted text, whole")
            h.note(f"[{app.tag}] {len(text)} characters from the Windows clipboard read back "
                   f"whole, {expected.count(chr(10)) + 1} lines; closing")
            h.close_and_check(app, 10.0)

    return scenario


def scenario_close_during_windows_paste(clipboard, close_deadline=30.0):
    """A close right behind a paste of half a million characters of short lines ended by CR alone:
    a close waits until the window handles messages again, which it did only once the control had
    wrapped the one row it made of them, in minutes."""

    def scenario(start):
        with start("close-during-paste") as app:
            app.wait_text(h.LOG, lambda lines: True, "initial log")
            paste_from_windows(app, clipboard, numbered_lines(50_000, ("\r",)))
            h.note(f"[{app.tag}] closing right behind the paste")
            h.close_and_check(app, close_deadline)

    return scenario


def in_wine_session():
    return all(os.environ.get(v) for v in ("DISPLAY", "WINEPREFIX", "WINE_LOG_DIR"))


def run_in_session(program, helpers=None):
    def on_session(session):
        h.note(f"Wine prefix {os.environ['WINEPREFIX']}")
        if not helpers:
            h.note("no --helpers: the pastes from the Windows clipboard are left out")

    more = (h.scenario_close_of_an_ended_program,)
    if helpers:
        try:
            clipboard = WindowsClipboard(helpers)
        except h.Failure as e:
            h.note(f"FAIL: {e}")
            return 1
        more += (scenario_windows_clipboard(clipboard),
                 scenario_close_during_windows_paste(clipboard))
    return h.run_scenarios(lambda: h.Session(os.environ["DISPLAY"]),
                           lambda session, tag: WineProgram(session, program, tag), on_session, more)


def run_standalone(program, script=__file__, *more):
    """SCRIPT PROGRAM MORE... (this script by default) once more under wine-tests.sh: its own
    Xvfb, openbox and a fresh prefix."""
    missing = h.missing_tools(SESSION_TOOLS)
    if missing:
        return h.skip_for(missing, "E2E_PACKAGES and WINDOWS_PACKAGES")
    work = tempfile.mkdtemp(prefix="twincount-wine-e2e-")
    h.note(f"no Wine session here: starting one (prefix in {work})")
    pid_file = os.path.join(work, "inner.pid")
    env = dict(os.environ, **{INNER_PID_FILE: pid_file})
    proc = subprocess.Popen(
        ["bash", WINE_TESTS, work, sys.executable, os.path.abspath(script), program, *more],
        env=env, stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        return proc.wait()
    finally:
        if proc.poll() is None:
            _stop_session(proc, pid_file)
        shutil.rmtree(work, ignore_errors=True)


def _stop_session(proc, pid_file):
    # The inner run first: it ends the program while the display is still there, and then the
    # script's exit trap ends the server, openbox and Xvfb. Its process group is the fallback.
    try:
        with open(pid_file) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        proc.wait(15)
        return
    except (OSError, ValueError, subprocess.TimeoutExpired):
        pass
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
            proc.wait(5)
            return
        except ProcessLookupError:
            return
        except subprocess.TimeoutExpired:
            pass


def dispatch(program, in_session, script=__file__, *args):
    """The checks for program: in_session(program) inside a Wine session, else script (with args)
    run again in one of its own. The exit status for the test runner."""
    missing = h.missing_tools(TOOLS)
    if missing:
        return h.skip_for(missing, "E2E_PACKAGES and WINDOWS_PACKAGES")
    program = os.path.abspath(program)
    if h.not_a_program(program):
        return 1
    pid_file = os.environ.get(INNER_PID_FILE)
    if pid_file:
        with open(pid_file, "w") as f:
            f.write(str(os.getpid()))
    if in_wine_session():
        return in_session(program)
    if pid_file:
        h.note("FAIL: wine-tests.sh gave no DISPLAY, WINEPREFIX and WINE_LOG_DIR")
        return 1
    return run_standalone(program, script, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--helpers", metavar="FOLDER")
    args = parser.parse_args()
    if not args.helpers:
        return dispatch(args.program, run_in_session)
    helpers = os.path.abspath(args.helpers)
    return dispatch(args.program, lambda program: run_in_session(program, helpers), __file__,
                    "--helpers", helpers)


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
