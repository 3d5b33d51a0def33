#!/usr/bin/env python3
"""What a screen reader finds in the Linux program, read through AT-SPI, the accessibility bus.

Usage: atspi_e2e.py PROGRAM

Starts Xvfb, openbox and a private session bus, runs PROGRAM, then turns accessibility on as a
screen reader started after the program does (org.a11y.Status.IsEnabled on the bus launcher,
which the session bus starts on demand). Through pyatspi it checks the window (a frame named by
its caption), each control's role, name and text, the focus order under the Tab key, and a run
started with the button's own accessible action. A second run of PROGRAM, started while
accessibility is on, must show the same window. After the session, every process of it (the
accessibility bus and its registry included) must end. Exits 0 when every check passes, 1 on a
failed check, 77 when a needed tool is missing (CTest reports that as skipped).
"""

import argparse
import importlib.util
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "openbox", "dbus-daemon")
BUS_SERVICE = "org.a11y.Bus"
ORPHAN_DEADLINE = 30.0

# The controls a screen reader should find on the window, by their names in the layouts: the name
# it speaks, the role, the text it reads (None: no text to read) and the states that tell a box to
# type in from a log. Every control of the layouts needs a row.
CONTROLS_BY_LAYOUT_NAME = {
    "memMsg": ("Messages", "ROLE_TEXT", "memMsg\n",
               {"STATE_EDITABLE": True, "STATE_MULTI_LINE": True}),
    "btnCount": ("Count", "ROLE_PUSH_BUTTON", None, {"STATE_FOCUSABLE": True}),
    "edtNum": ("Number", "ROLE_TEXT", "100", {"STATE_EDITABLE": True, "STATE_MULTI_LINE": False}),
}
if set(CONTROLS_BY_LAYOUT_NAME) != set(h.form_layout.MAIN.controls):
    raise SystemExit(f"the screen reader's rows name {sorted(CONTROLS_BY_LAYOUT_NAME)}, the layouts "
                     f"{sorted(h.form_layout.MAIN.controls)}")
CONTROLS = tuple(CONTROLS_BY_LAYOUT_NAME.values())
# The layouts' tab order; Tab after the last comes back round to the first.
_TABBED = [CONTROLS_BY_LAYOUT_NAME[name][0] for name in h.form_layout.tab_order()]
FOCUS_ORDER = tuple(_TABBED + _TABBED[:1])


def bus_launcher():
    """The accessibility bus launcher that a session bus would start: the Exec of its service
    file, if the file and the program exist."""
    dirs = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
    for folder in dirs.split(":"):
        path = os.path.join(folder, "dbus-1", "services", f"{BUS_SERVICE}.service")
        try:
            with open(path) as f:
                lines = f.read().splitlines()
        except OSError:
            continue
        for line in lines:
            if line.startswith("Exec="):
                program = line[len("Exec="):].split()[0]
                if os.access(program, os.X_OK):
                    return program
    return None


def missing():
    gone = h.missing_tools(TOOLS)
    if not bus_launcher():
        gone.append("at-spi-bus-launcher (at-spi2-core)")
    if not all(importlib.util.find_spec(m) for m in ("gi", "pyatspi")):
        gone.append(f"pyatspi for {sys.executable} (python3-pyatspi)")
    return gone


def enable_accessibility(address):
    """Sets org.a11y.Status.IsEnabled on the bus launcher, as a screen reader does when it
    starts; the launcher tells the toolkits that listen for it."""
    from gi.repository import Gio, GLib

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    try:
        bus.call_sync(BUS_SERVICE, "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                             GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, int(h.START_DEADLINE * 1000), None)
    except GLib.Error as e:
        raise h.Failure(f"cannot switch accessibility on through {BUS_SERVICE}: {e.message}")
    finally:
        bus.close_sync(None)


class Reader:
    """The program's accessible tree as a screen reader reads it."""

    def __init__(self, app):
        import pyatspi

        self.at = pyatspi
        self.app = app

    def wait(self, what, probe, deadline=h.START_DEADLINE):
        """probe() until it gives something; the program and the registry run on their own."""
        end = time.monotonic() + deadline
        last = None
        while True:
            if self.app.proc.poll() is not None:
                raise h.Failure(f"program exited ({self.app.proc.returncode}) while waiting for "
                                f"{what}")
            try:
                found, last = probe()
            except Exception as e:  # the tree may change under the reader; read it again
                found, last = None, f"{type(e).__name__}: {e}"
            if found is not None:
                return found
            if time.monotonic() >= end:
                raise h.Failure(f"no {what} within {deadline} s; last seen: {last}")
            time.sleep(h.POLL_INTERVAL)

    def application(self):
        def probe():
            desktop = self.at.Registry.getDesktop(0)
            apps = [a for a in desktop if a is not None]
            for a in apps:
                if a.get_process_id() == self.app.proc.pid:
                    return a, None
            return None, [a.name for a in apps]

        return self.wait("application of the program on the accessibility bus", probe)

    def describe(self, obj):
        return f"{obj.getRoleName()} {obj.name!r}"

    def controls(self, frame):
        found = {child.name: child for child in frame if child is not None}
        for name, role, text, states in CONTROLS:
            obj = found.get(name)
            if obj is None:
                raise h.Failure(f"no control named {name!r} on the window; it holds "
                                f"{[self.describe(c) for c in frame if c is not None]}")
            if obj.getRole() != getattr(self.at, role):
                raise h.Failure(f"{name!r} is a {obj.getRoleName()}, expected "
                                f"{role[len('ROLE_'):].lower().replace('_', ' ')}")
            if text is not None:
                read = obj.queryText().getText(0, -1)
                if read != text:
                    raise h.Failure(f"{name!r} reads {read!r}, expected {text!r}")
            held = obj.getState()
            for state, wanted in states.items():
                if held.contains(getattr(self.at, state)) != wanted:
                    raise h.Failure(f"{name!r} {'lacks' if wanted else 'has'} {state}")
            h.note(f"[{self.app.tag}] {self.describe(obj)}"
                   + (f" reads {text!r}" if text is not None else ""))
        return found

    def focused(self, controls):
        names = [n for n, c in controls.items() if c.getState().contains(self.at.STATE_FOCUSED)]
        return (names[0], names) if len(names) == 1 else (None, names)

    def press(self, obj):
        action = obj.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        if "press" not in names:
            raise h.Failure(f"{self.describe(obj)} offers no press action, only {names}")
        if not action.doAction(names.index("press")):
            raise h.Failure(f"the press action of {self.describe(obj)} failed")


def read_window(reader):
    """The frame and its controls, checked; returns the controls by name."""
    accessible = reader.application()
    frames = [c for c in accessible if c is not None]
    if len(frames) != 1 or frames[0].getRole() != reader.at.ROLE_FRAME or \
            frames[0].name != "FrmMain":
        raise h.Failure(f"the application holds {[reader.describe(f) for f in frames]}, "
                        "expected one frame 'FrmMain'")
    h.note(f"[{reader.app.tag}] application {accessible.name!r} holds "
           f"{reader.describe(frames[0])}")
    return reader.controls(frames[0])


def check_reader_started_later(session, app):
    """A screen reader that starts while the program runs: the whole tree, the focus order
    under Tab, and a run started through the button's own action."""
    enable_accessibility(session.bus.address)
    reader = Reader(app)
    controls = read_window(reader)

    for i, expected in enumerate(FOCUS_ORDER):
        if i > 0:
            session.xdotool("key", "Tab")

        def probe(expected=expected):
            name, names = reader.focused(controls)
            return (name if name == expected else None), names

        reader.wait(f"focus on {expected!r} after {i} Tab presses", probe)
    h.note(f"[{app.tag}] Tab moves the focus through {' -> '.join(FOCUS_ORDER)}")

    reader.press(controls["Count"])
    log = controls["Messages"].queryText()

    def total():
        lines = log.getText(0, -1).splitlines()
        return (lines if any(l.startswith("Total Sum:") for l in lines) else None), lines

    lines = reader.wait("total in the log's accessible text", total, h.RUN_DEADLINE)
    if lines[0] != "memMsg":
        raise h.Failure(f"the log's first line changed: {lines}")
    h.check_run(lines[1:], 100)
    h.note(f"[{app.tag}] the press action ran a count; the log reads {lines[1:]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    args = parser.parse_args()

    gone = missing()
    if gone:
        return h.skip_for(gone)
    if h.not_a_program(args.program):
        return 1

    h.adopt_orphans()
    return h.report(lambda: check_session(args.program))


def check_session(program):
    left = []
    try:
        with h.XSession() as session:
            # The reader in this process finds the accessibility bus through the session's.
            for var in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
                os.environ[var] = session.env[var]
            os.environ.pop("AT_SPI_BUS_ADDRESS", None)
            with h.Program(session, [program], "reader-later") as app:
                check_reader_started_later(session, app)
                h.close_and_check(app, 10.0)
            # Accessibility is on by now: a program started under a running screen reader.
            with h.Program(session, [program], "reader-first") as app:
                read_window(Reader(app))
                h.close_and_check(app, 10.0)
    finally:
        left = h.wait_for_orphans(ORPHAN_DEADLINE)
    if left:
        raise h.Failure(f"still running {ORPHAN_DEADLINE} s after the session ended: "
                        f"{', '.join(left)}")


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
