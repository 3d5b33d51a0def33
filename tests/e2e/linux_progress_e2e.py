#!/usr/bin/env python3
"""The Linux program's progress on the desktop, seen by a dock's own means, and its idleness.

Usage: linux_progress_e2e.py PROGRAM

On a private Xvfb with a private session bus, dbus-monitor watches the launcher entry signals
(com.canonical.Unity.LauncherEntry.Update) that docks read while the program counts with its
real 1 ms pacing. The run's updates must name the desktop entry, start at 0, never fall, reach 1
and then be cleared, at no more than ten a second. Afterwards, with the program idle, its own
threads (the GUI thread and the two workers) must not wake at all: their context switches, read
from /proc, stay the same over a few seconds. Exits 0 when every check passes, 1 on a failed
check, 77 when a needed tool is missing (CTest reports that as skipped).
"""

import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import x11_harness as h  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xclip", "xwininfo", "openbox", "dbus-daemon", "dbus-monitor")
ENTRY = "application://twincount.desktop"
N = 2000  # about 2 s on the real clock: some twenty readings
IDLE_SPAN = 3.0  # seconds the program must sleep through
SETTLE_SPAN = 1.0  # a quiet second before it


class Monitor:
    """dbus-monitor on the session's bus, for the launcher entry's signals, into a file."""

    RULE = "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"

    def __init__(self, session):
        self.path = session.log_path("dbus-monitor.log")
        with open(self.path, "wb") as out:
            self.proc = subprocess.Popen(
                ["dbus-monitor", "--address", session.bus.address, self.RULE],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                preexec_fn=h.die_with_parent)
        # It has become a monitor once the bus has taken its name back.
        end = time.monotonic() + h.START_DEADLINE
        while "member=NameLost" not in self.text():
            if self.proc.poll() is not None or time.monotonic() >= end:
                raise h.Failure(f"dbus-monitor did not start: {self.text()[-2000:]}")
            time.sleep(h.POLL_INTERVAL)

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def updates(self):
        """(path, entry, progress, visible) of each Update seen so far."""
        found = []
        for block in re.split(r"^(?=signal )", self.text(), flags=re.M):
            if "member=Update" not in block:
                continue
            path = re.search(r"path=([^;]+);", block)
            entry = re.search(r'^\s+string "([^"]*)"', block, re.M)
            progress = re.search(r'string "progress"\s+variant\s+double ([-+0-9.eE]+)', block)
            visible = re.search(r'string "progress-visible"\s+variant\s+boolean (true|false)',
                                block)
            found.append((path and path.group(1), entry and entry.group(1),
                          float(progress.group(1)) if progress else None,
                          visible.group(1) == "true" if visible else None))
        return found

    def close(self):
        h.stop_process(self.proc)


def check_updates(updates, took):
    if not updates:
        raise h.Failure("no launcher entry update during the run")
    faults = []
    for path, entry, progress, visible in updates:
        if entry != ENTRY or progress is None or visible is None or not path:
            faults.append(f"malformed update {path, entry, progress, visible}")
    shown = [p for _, _, p, v in updates if v]
    if not shown or shown[0] != 0.0:
        faults.append(f"the run does not start at 0: {shown[:3]}")
    if any(b < a for a, b in zip(shown, shown[1:])):
        faults.append(f"progress falls: {shown}")
    if not shown or shown[-1] != 1.0:
        faults.append(f"progress never reaches 1: {shown[-3:]}")
    if updates[-1][3] is not False or [u[3] for u in updates].count(False) != 1:
        faults.append(f"not cleared once, at the end: {[u[3] for u in updates]}")
    # The start, the readings (one each 100 ms at most), the full value and the clear.
    if len(updates) > took * 10 + 3:
        faults.append(f"{len(updates)} updates in {took:.2f} s: more than ten a second")
    if faults:
        raise h.Failure("; ".join(faults))
    h.note(f"{len(updates)} updates in {took:.2f} s: {shown[0]} .. {shown[-1]}, then cleared")


def our_threads(pid):
    """The GUI thread and the workers. Qt and GLib name their threads; of those that kept the
    process's name, the workers are the ones that paused at the run's N steps (a sanitizer's own
    background thread keeps the name too, but has slept far less often). Half of N: on a loaded
    machine a step that is already late when its pause begins does not sleep at all."""
    task = f"/proc/{pid}/task"

    def comm(tid):
        with open(f"{task}/{tid}/comm") as f:
            return f.read().strip()

    name = comm(pid)
    named = [int(t) for t in os.listdir(task) if comm(t) == name]
    counts = switches(pid, named)
    return [pid] + [t for t in named if t != pid and counts[t] >= N // 2]


def switches(pid, tids):
    counts = {}
    for tid in tids:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            status = f.read()
        counts[tid] = sum(int(n) for n in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)",
                                                     status, re.M))
    return counts


def check_idle(app):
    # The last read-back left the focus in the log: Tab moves it on to the button, which has no
    # blinking caret to draw (a caret is Qt's own timer, not the program's).
    app.s.xdotool("key", "Tab")
    tids = our_threads(app.proc.pid)
    if len(tids) != 3:
        raise h.Failure(f"expected the GUI thread and two workers, found threads {tids}")
    # Until what the key set off has been handled: a quiet second.
    end = time.monotonic() + h.RUN_DEADLINE
    while True:
        before = switches(app.proc.pid, tids)
        time.sleep(SETTLE_SPAN)
        now = switches(app.proc.pid, tids)
        if now == before:
            break
        if time.monotonic() >= end:
            raise h.Failure(f"the program's threads kept waking: {before} -> {now}")
    time.sleep(IDLE_SPAN)  # the span the program must sleep through, not a wait for a condition
    after = switches(app.proc.pid, tids)
    woke = {tid: after[tid] - now[tid] for tid in tids if after[tid] != now[tid]}
    if woke:
        raise h.Failure(f"idle threads woke (tid: context switches in {IDLE_SPAN} s): {woke}")
    h.note(f"idle for {IDLE_SPAN} s: no wake-up of threads {sorted(tids)}")


def main():
    program = sys.argv[1]
    missing = h.missing_tools(TOOLS)
    if missing:
        return h.skip_for(missing)
    return h.report(lambda: check_session(program))


def check_session(program):
    with h.XSession() as session:
        if not session.bus.running:
            raise h.Failure("the session has no bus")
        monitor = Monitor(session)
        try:
            with h.Program(session, [program], "progress") as app:
                log = app.wait_text(h.LOG, lambda lines: True, "initial log")
                started = time.monotonic()
                h.count(app, N, log)
                took = time.monotonic() - started
                check_updates(monitor.updates(), took)
                check_idle(app)
                check_updates(monitor.updates(), took)  # none came while idle
                h.close_and_check(app, 10.0)
        finally:
            monitor.close()


if __name__ == "__main__":
    h.exit_on_signals()
    sys.exit(main())
