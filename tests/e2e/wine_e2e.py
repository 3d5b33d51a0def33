#!/usr/bin/env python3
"""End-to-end test of the Windows program under Wine in a real X window, driven as a user would.

Usage: wine_e2e.py PROGRAM.exe

Runs `wine PROGRAM.exe`, types into the number box with real key events, presses Count, reads the
log back through the clipboard (Wine hands its clipboard on to X's) and closes the window the way a
window manager does (WM_DELETE_WINDOW). Exits 0 when every check passes, 1 on a failed check, 77
when a needed tool is missing (CTest reports that as skipped).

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

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_TESTS = os.path.join(HERE, "..", "..", "scripts", "wine-tests.sh")
WINE_ENV = os.path.join(HERE, "..", "..", "scripts", "wine-env.sh")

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


def in_wine_session():
    return all(os.environ.get(v) for v in ("DISPLAY", "WINEPREFIX", "WINE_LOG_DIR"))


def run_in_session(program):
    return h.run_scenarios(lambda: h.Session(os.environ["DISPLAY"]),
                           lambda session, tag: WineProgram(session, program, tag),
                           lambda session: h.note(f"Wine prefix {os.environ['WINEPREFIX']}"))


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
    args = parser.parse_args()
    return dispatch(args.program, run_in_session)


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
