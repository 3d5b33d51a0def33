#!/usr/bin/env python3
"""End-to-end test of the Linux program as a native Wayland client, under a headless weston.

Usage: wayland_e2e.py SEAT_MODULE DESKTOP_ENTRY PROGRAM

Starts weston's headless backend with its own socket in a private runtime folder and a private
session bus, and runs PROGRAM with QT_QPA_PLATFORM=wayland and no X display. SEAT_MODULE (built
from weston/WestonTestSeat.cpp) gives weston a seat that this script drives: real pointer and key
events through the compositor, the clipboard read back as a clipboard manager reads it, and the
window asked to close (xdg_toplevel.close) as a dock asks it. The toplevel must carry the app id
that names DESKTOP_ENTRY, which is how a dock finds the window's entry and icon. The scenarios are
those of linux_e2e.py. Exits 0 when every check passes, 1 on a failed check, 77 when weston or the
module is missing (CTest reports that as skipped).
"""

import argparse
import os
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

WAYLAND_SOCKET = "twincount-wayland-0"
CONTROL_FD_VAR = "TWINCOUNT_WESTON_CONTROL_FD"

# No panel (nothing placed over the window), no screen lock, no on-screen keyboard.
WESTON_INI = """\
[core]
idle-time=0
[shell]
panel-position=none
locking=false
[input-method]
path=
"""

# How long a read of the clipboard waits for a copy to land: a copy that did not land reads as
# nothing after this, and the caller tries again.
COPY_WAIT_MS = 2000

# evdev key codes of the keys the scenarios press.
KEYS = {"ctrl": 29, "a": 30, "c": 46, **{str(d): 2 + (d - 1) % 10 for d in range(10)}}


class WestonSession(h.Session):
    """A headless weston with the test's seat, and a private session bus, ended on exit."""

    def __init__(self, module):
        super().__init__()
        self.module = module
        self.weston = None
        self.control = None
        self.reader = None

    def _open(self):
        ini = self.log_path("weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        env = self._private_env()
        ours, theirs = socket.socketpair()
        try:
            with open(self.log_path("weston.out"), "wb") as out:
                self.weston = subprocess.Popen(
                    ["weston", "--backend=headless-backend.so", "--use-pixman",
                     "--width=1024", "--height=768", f"--socket={WAYLAND_SOCKET}",
                     f"--config={ini}", f"--log={self.log_path('weston.log')}",
                     f"--modules={self.module}"],
                    env=dict(env, **{CONTROL_FD_VAR: str(theirs.fileno())}),
                    stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                    pass_fds=(theirs.fileno(),), preexec_fn=h.die_with_parent)
        finally:
            theirs.close()
        self.control = ours
        self.control.settimeout(h.COMMAND_TIMEOUT)
        self.reader = self.control.makefile("r", encoding="utf-8")
        # The seat answers from the compositor's loop, which runs once weston's socket exists.
        self.ask("ping", h.START_DEADLINE)
        env.update(WAYLAND_DISPLAY=WAYLAND_SOCKET, QT_QPA_PLATFORM="wayland",
                   QT_SCALE_FACTOR="1", QT_AUTO_SCREEN_SCALE_FACTOR="0",
                   # Qt's own title bar would put the client area at an offset only Qt knows;
                   # weston draws none, and closing goes through the compositor as a dock's does.
                   QT_WAYLAND_DISABLE_WINDOWDECORATION="1")
        self.env = env
        h.note(f"weston (headless) on {WAYLAND_SOCKET}")

    def __exit__(self, *exc):
        for stream in (self.reader, self.control):
            if stream:
                stream.close()
        self.reader = self.control = None
        h.stop_process(self.weston)
        super().__exit__(*exc)

    def ask(self, command, timeout=h.COMMAND_TIMEOUT):
        """One command to the seat; its reply, which must not be an error."""
        if self.weston.poll() is not None:
            raise h.Failure(f"weston exited ({self.weston.returncode}): "
                            f"{self.tail('weston.log')}")
        self.control.settimeout(timeout)
        try:
            self.control.sendall(command.encode() + b"\n")
            reply = self.reader.readline().strip()
        except (OSError, socket.timeout) as e:
            raise h.Failure(f"weston's seat did not answer {command!r}: {e}\n"
                            f"{self.tail('weston.log')}")
        if not reply or reply.startswith("error"):
            raise h.Failure(f"weston's seat: {command!r} -> {reply or 'no reply'}\n"
                            f"{self.tail('weston.log')}")
        return reply

    def keys(self, combo):
        """One chord such as ctrl+a: pressed in order, released in reverse."""
        codes = [KEYS[k] for k in combo.split("+")]
        for code in codes:
            self.ask(f"key {code} 1")
        for code in reversed(codes):
            self.ask(f"key {code} 0")


class WaylandProgram(h.Program):
    """The program as a Wayland client of the session's weston, driven through its seat."""

    # The seat reads the clipboard but offers nothing on it: the long paste is the X11 test's.
    CAN_PASTE = False

    def __init__(self, session, argv, tag, app_id):
        self.app_id = app_id
        super().__init__(session, argv, tag)

    def _find_window(self):
        end = time.monotonic() + self.START_DEADLINE
        while True:
            if self.proc.poll() is not None:
                self._fail_with_output(
                    f"program exited ({self.proc.returncode}) before showing its window")
            reply = self.s.ask("window FrmMain").split()
            if reply[0] == "ok":
                pid, x, y, w, hh = map(int, reply[1:6])
                if pid != self.proc.pid:
                    self._fail_with_output(f"the toplevel FrmMain belongs to pid {pid}")
                if reply[6] != self.app_id:
                    self._fail_with_output(f"the toplevel's app id is {reply[6]!r}, expected "
                                           f"{self.app_id!r} (the desktop entry's name)")
                return (x, y, w, hh)
            if time.monotonic() >= end:
                self._fail_with_output(
                    f"no toplevel titled FrmMain within {self.START_DEADLINE} s")
            time.sleep(h.POLL_INTERVAL)

    def _client_origin(self):
        x, y, w, hh = self.window
        self.client_size = (w, hh)
        h.check_client_size(self.client_size, self.s.scale)
        return x, y

    def _window_label(self):
        return f"toplevel FrmMain (app id {self.app_id})"

    def click(self, control):
        x, y, w, hh = h.scaled_rect(control, self.s.scale)
        ox, oy = self.origin
        self.s.ask(f"motion {ox + x + w // 2} {oy + y + hh // 2}")
        self.s.ask("button 1")
        self.s.ask("button 0")

    def set_number(self, text):
        self.click(h.EDIT)
        self.s.keys("ctrl+a")
        for digit in text:
            self.s.keys(digit)

    def copy_text(self, control):
        self.s.ask("clear-selection")
        self.click(control)
        self.s.keys("ctrl+a")
        self.s.keys("ctrl+c")
        # The copy lands once the program has handled the keys; the seat waits for it.
        reply = self.s.ask(f"selection {COPY_WAIT_MS}", COPY_WAIT_MS / 1000 + h.COMMAND_TIMEOUT)
        reply = reply.split()
        if reply[0] != "ok":
            return ""
        return bytes.fromhex(reply[1] if len(reply) > 1 else "").decode(errors="replace")

    def close(self):
        if self.s.ask("close FrmMain") != "ok":
            raise h.Failure("no toplevel FrmMain to close")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("module")
    parser.add_argument("desktop_entry")
    parser.add_argument("program")
    args = parser.parse_args()

    if h.missing_tools(("weston",)):
        h.note("SKIP: missing weston (scripts/packages.sh lists it in E2E_PACKAGES)")
        return h.SKIP
    if not os.path.isfile(args.module):
        h.note("SKIP: missing the weston seat module (configure with libweston's headers, "
               "scripts/packages.sh: E2E_PACKAGES)")
        return h.SKIP
    if h.not_a_program(args.program):
        return 1
    app_id = os.path.basename(args.desktop_entry).removesuffix(".desktop")

    return h.run_scenarios(lambda: WestonSession(os.path.abspath(args.module)),
                           lambda session, tag: WaylandProgram(session, [args.program], tag,
                                                               app_id))


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
