#!/usr/bin/env python3
"""The Windows program whose threads cannot be made (a copy linked with a failing thread
creation), under Wine: it must end by itself with exit code 1 and one line on stderr that names
the program and says what went wrong; without UI_NO_ERROR_BOX the same text shows in a message
box, which is read back (window_text.exe, through the Windows API) and dismissed as a user would.

Usage: wine_start_failure_test.py PROGRAM.exe WINDOW_TEXT.exe

Inside scripts/wine-tests.sh (as ctest runs it there) it uses that display and prefix; on its own
it runs itself again through wine-tests.sh. Exits 0 when every check passes, 1 on a failed check,
77 when a needed tool is missing (CTest reports that as skipped).
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import wine_e2e  # noqa: E402
import x11_harness as h  # noqa: E402

TOOLS = ("wine", "xdotool")
SAYS = "cannot create thread"
# A first program may wait for Wine's desktop and services to come up.
DEADLINE = 60.0


class Start:
    """One start of the program under Wine, its output in files."""

    def __init__(self, session, program, tag, extra_env):
        self.s = session
        self.err_path = session.log_path(f"{tag}.err")
        env = dict(session.env, **extra_env)
        if "UI_NO_ERROR_BOX" not in extra_env:
            env.pop("UI_NO_ERROR_BOX", None)
        with open(session.log_path(f"{tag}.out"), "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(["wine", program], env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, preexec_fn=h.die_with_parent)

    def wait(self):
        try:
            code = self.proc.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            raise h.Failure(f"still running after {DEADLINE} s")
        finally:
            h.stop_process(self.proc)
        wine_e2e.check_faults(self.err_path, "the program")
        return code

    def stderr_lines(self):
        with open(self.err_path, errors="replace") as f:
            return f.read().splitlines()


def check_ending(start, name, code):
    lines = start.stderr_lines()
    if code != 1:
        raise h.Failure(f"exit code {code}, not 1; stderr {lines}")
    if len(lines) != 1 or not lines[0].lower().startswith(name.lower() + ": ") \
            or SAYS not in lines[0]:
        raise h.Failure(f"stderr is not one clear line: {lines}")
    return lines[0]


def find_box(start, name):
    try:
        return h.visible_windows(start.s, start.proc, name, DEADLINE)[0]
    except h.Failure as e:
        raise h.Failure(f"{e}: {start.stderr_lines()}") from None


def box_text(session, window_text, name):
    """The texts of the box's controls (Wine's boxes have no copy key)."""
    r = session.run("wine", window_text, name, timeout=DEADLINE, check=False)
    err_path = session.log_path("window_text.err")
    with open(err_path, "wb") as err:
        err.write(r.stderr)
    wine_e2e.check_faults(err_path, "window_text")
    if r.returncode != 0:
        raise h.Failure(f"window_text found no box {name!r} ({r.returncode})")
    return r.stdout.decode(errors="replace")


def run_in_session(program, window_text):
    name = os.path.splitext(os.path.basename(program))[0]
    try:
        with h.Session(os.environ["DISPLAY"]) as session:
            silent = Start(session, program, "silent", {"UI_NO_ERROR_BOX": "1"})
            line = check_ending(silent, name, silent.wait())
            h.note(f"UI_NO_ERROR_BOX=1: {line}")

            shown = Start(session, program, "box", {})
            try:
                box = find_box(shown, name)
                text = box_text(session, window_text, name)
                if SAYS not in text:
                    raise h.Failure(f"the box does not say why: {text!r}")
                h.note(f"box {name!r}: {' '.join(text.split())!r}")
                session.xdotool("windowactivate", "--sync", str(box))
                session.xdotool("key", "Return")
            except BaseException:
                h.stop_process(shown.proc)
                raise
            line = check_ending(shown, name, shown.wait())
            h.note(f"box dismissed: {line}")
    except h.Failure as e:
        h.note(f"FAIL: {e}")
        return 1
    h.note("PASS")
    return 0


def main():
    program, window_text = (os.path.abspath(a) for a in sys.argv[1:3])
    missing = h.missing_tools(TOOLS)
    if missing:
        return h.skip_for(missing, "E2E_PACKAGES and WINDOWS_PACKAGES")
    if h.not_a_program(program):
        return 1
    pid_file = os.environ.get(wine_e2e.INNER_PID_FILE)
    if pid_file:
        with open(pid_file, "w") as f:
            f.write(str(os.getpid()))
    if wine_e2e.in_wine_session():
        return run_in_session(program, window_text)
    if pid_file:
        h.note("FAIL: wine-tests.sh gave no DISPLAY, WINEPREFIX and WINE_LOG_DIR")
        return 1
    return wine_e2e.run_standalone(program, __file__, window_text)


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
