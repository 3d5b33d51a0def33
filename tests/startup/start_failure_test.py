#!/usr/bin/env python3
"""The built program started where it cannot show a window: it must end by itself, with exit
code 1 and one line on stderr that names the program and says what to do, not crash or hang.

Usage: start_failure_test.py PROGRAM NO_THREADS_LIBRARY
"""

import os
import subprocess
import sys
import tempfile

DEADLINE_S = 30


def free_display():
    """A display number no X server listens on here."""
    n = 90
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return f":{n}"


def base_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["UI_NO_ERROR_BOX"] = "1"  # no box could show; a box would wait for a click
    return env


NO_SOCKET = "twincount-no-such-socket"
NO_PLATFORM = "twincount-no-such-platform"


def cases(no_threads):
    # (name, extra environment, what the line must say after the program's name, what it must
    # not say): it names what was tried, not a display nobody tried.
    display = free_display()
    return [
        ("NoDisplayAtAll", {}, ["no display", "xvfb-run"], []),
        ("DisplayThatCannotBeOpened", {"DISPLAY": display},
         [f'"xcb" (DISPLAY={display})', "xvfb-run"], ["WAYLAND_DISPLAY"]),
        ("WaylandDisplayThatCannotBeOpened",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": NO_SOCKET, "DISPLAY": display},
         [f'"wayland" (WAYLAND_DISPLAY={NO_SOCKET})'], ["(DISPLAY=", '"xcb"']),
        ("PlatformPluginThatIsMissing", {"QT_QPA_PLATFORM": NO_PLATFORM, "DISPLAY": display},
         [f'"{NO_PLATFORM}"'], ["DISPLAY="]),
        # A display that works (offscreen), but the worker threads cannot be made.
        ("WorkerThreadCannotBeCreated",
         {"QT_QPA_PLATFORM": "offscreen", "LD_PRELOAD": no_threads,
          # The sanitizers' runtime wants to be first; the preloaded library comes before it.
          "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"},
         ["cannot create thread"], []),
    ]


def main():
    program, no_threads = sys.argv[1], sys.argv[2]
    name = os.path.basename(program)
    failures = []
    with tempfile.TemporaryDirectory() as runtime_dir:
        for case, extra, says, not_says in cases(no_threads):
            failures += run_case(program, name, runtime_dir, case, extra, says, not_says)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def run_case(program, name, runtime_dir, case, extra, says, not_says):
    """The faults of one start, none if it ended as it should."""
    env = base_env()
    env["XDG_RUNTIME_DIR"] = runtime_dir  # else Qt warns that it is unset
    env.update(extra)
    try:
        run = subprocess.run([program], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=DEADLINE_S)
    except subprocess.TimeoutExpired:
        return [f"{case}: still running after {DEADLINE_S} s"]
    faults = []
    lines = run.stderr.splitlines()
    if run.returncode != 1:
        faults.append(f"{case}: exit code {run.returncode}, not 1")
    if len(lines) != 1:
        faults.append(f"{case}: {len(lines)} lines on stderr, not 1: {run.stderr!r}")
    elif not lines[0].lower().startswith(name.lower() + ": ") \
            or any(part not in lines[0] for part in says) \
            or any(part in lines[0] for part in not_says):
        faults.append(f"{case}: unclear line {lines[0]!r}")
    else:
        print(f"{case}: {lines[0]}")
    return faults


if __name__ == "__main__":
    sys.exit(main())
