#!/usr/bin/env bash
# Runs the Windows build's programs under Wine, in a prefix of their own.
#
# As a library (test scripts):
#   source scripts/wine-env.sh
#   wine_env_init build/win32    # prefix in build/win32/wine-prefix, Wine's logs in .../wine-logs
#   wine_prefix_create           # fresh prefix with fonts, and a kept wineserver (stopped at exit)
#   wine_run build/win32/tests/rtl_tests.exe --gtest_brief=1
#   echo "exit $?"; cat "$WINE_RUN_OUT"
# As a command (ctest's emulator, see cmake/toolchain-mingw-i686.cmake):
#   scripts/wine-env.sh emulate <build dir> <program.exe> [args...]
# the Wine session that ctest's fixture makes for the Windows suites (tests/CMakeLists.txt): a
# private X display with a window manager, a fresh prefix and a kept wineserver, ended after the
# last test:
#   scripts/wine-env.sh session start|end <build dir>
# for a benchmark, the same without Wine's fault checks, which slow its heap down:
#   scripts/wine-env.sh bench <build dir> <program.exe> [args...]
# and, for the test scripts in other languages, the check of a program's output for faults:
#   scripts/wine-env.sh faults <what ran> <stderr file>...
#
# Wine's background processes (wineserver, services) inherit the standard handles of whatever
# starts them and keep them open long after; a caller reading a pipe would wait for them. So Wine's
# output always goes to files, and the files are shown afterwards.
#
# Faults: an exception inside a window procedure that the system calls back is swallowed under
# Wine (as on 64-bit Windows), and the program goes on as if nothing had happened; so is a block
# freed twice. So every program runs with Wine's exception trace and heap checks on, and a run
# whose output reports a fault fails whatever its exit code says (wine_check_faults).

# Wine's messages: none but those of exceptions (the seh channel's errors) and of its heap
# checks. warn+heap makes the heap keep freed blocks aside and check what is handed back to it,
# so a block freed twice is reported; it costs the suites about a tenth more time. (Its full check
# of every block at every call, trace+heap, finds overruns too but writes a trace line for every
# call, some 100,000 for a program that merely starts; Wine 8 ignores the GlobalFlag settings that
# would turn such checks on without the trace.)
WINE_TRACE=-all,err+seh,err+heap,warn+heap
# The lines of a program's output that report a fault: an exception Wine ignored (err:seh), a heap
# check that failed, or an exception or assertion nobody handled (the report of Wine's debugger,
# or of Wine itself).
WINE_FAULT_LINES=':err:seh:|:(err|warn):heap:|^Unhandled exception: |^wine: (Unhandled|Assertion) '

# Prints the lines of the files that report a fault; fails when there are none.
wine_faults() {
  grep -hE -- "$WINE_FAULT_LINES" "$@" 2>/dev/null
}

# wine_check_faults WHAT FILE...: fails, saying so on stderr, when Wine's output in the files
# reports a fault in WHAT.
wine_check_faults() {
  local what=${1:?usage: wine_check_faults <what ran> <file>...} found
  shift
  found=$(wine_faults "$@") || return 0
  echo "FAIL: Wine reported $(grep -c . <<<"$found") fault(s) in $what:" >&2
  head -n 5 <<<"$found" >&2
  return 1
}

# Prefix, architecture, the exception trace and a TMPDIR-free environment for everything that
# follows.
wine_env_init() {
  local dir=${1:?usage: wine_env_init <build dir>}
  mkdir -p "$dir" || return
  WINE_ENV_DIR=$(cd "$dir" && pwd)
  export WINE_LOG_DIR=$WINE_ENV_DIR/wine-logs
  mkdir -p "$WINE_LOG_DIR" || return
  export WINEPREFIX=$WINE_ENV_DIR/wine-prefix
  export WINEARCH=win32  # our programs are 32-bit, and Debian's wine32 alone runs a win32 prefix
  export WINEDEBUG=$WINE_TRACE
  # No Mono/Gecko install prompts, no menu entries or file associations in the user's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # No TMPDIR: Debian's Wine takes its server's folder from it where /run/user/<uid> is missing
  # (as root, in a container, without a login session). There 10.0~repack-6 crashes whatever
  # TMPDIR holds (its patch for that folder frees the environment's own string), and 8.0 fails
  # when TMPDIR is empty or names no folder. Without it Wine uses a folder in /tmp.
  unset TMPDIR
}

# Wine finds Debian's fonts-wine (Tahoma and the rest) only in the prefix's own Fonts folder.
# Chinese text needs a font with the glyphs: Wine's font links for Tahoma and MS Shell Dlg fall
# back to SimSun, which the Replacements key maps onto WenQuanYi Micro Hei. A program that crashes
# gets Wine's report on stderr and ends, without the crash dialog that would wait for a click.
wine_prefix_settings() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  [[ -e /usr/share/wine/fonts/tahoma.ttf ]] || { echo "fonts-wine is missing" >&2; return 1; }
  mkdir -p "$fonts" && ln -sf /usr/share/wine/fonts/* "$fonts/" || return
  local reg=$WINE_LOG_DIR/settings.reg name
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for name in SimSun NSimSun "Microsoft YaHei" "Microsoft YaHei UI"; do
      printf '"%s"="WenQuanYi Micro Hei"\r\n' "$name"
    done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
  } >"$reg"
  # Z: is the prefix's drive for the Unix root.
  wine regedit /S "Z:${reg//\//\\}" \
    >"$WINE_LOG_DIR/regedit.out" 2>"$WINE_LOG_DIR/regedit.err" </dev/null
}

# A fresh prefix for this run (3-7 s), with a wineserver kept until wine_server_stop or until the
# calling shell exits (this replaces the shell's EXIT trap).
wine_prefix_create() {
  # It deletes the prefix first, so only ever one that wine_env_init chose, never a user's own.
  [[ -n ${WINE_ENV_DIR:-} && ${WINEPREFIX:-} == "$WINE_ENV_DIR/wine-prefix" ]] || {
    echo "wine_prefix_create: call wine_env_init first" >&2
    return 1
  }
  wine_server_stop
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" || return
  wine_server_start || return
  wineboot -i >"$WINE_LOG_DIR/wineboot.out" 2>"$WINE_LOG_DIR/wineboot.err" </dev/null || {
    echo "wineboot failed; see $WINE_LOG_DIR/wineboot.err" >&2
    return 1
  }
  wine_prefix_settings || { echo "prefix set-up failed; see $WINE_LOG_DIR" >&2; return 1; }
  touch "$WINEPREFIX/.twincount-ready"
}

# One wineserver for the whole run: without it every program pays ~0.5 s for a server start.
# Exit status 2 means one is running already, which is as good.
wine_server_start() {
  mkdir -p "$WINEPREFIX" || return
  wineserver -p >"$WINE_LOG_DIR/wineserver.out" 2>"$WINE_LOG_DIR/wineserver.err" </dev/null
  local rc=$?
  ((rc == 0 || rc == 2)) || { echo "wineserver failed to start (exit $rc)" >&2; return 1; }
  trap wine_server_stop EXIT
}

# Ends every Wine process of the prefix and waits for the server, so the registry is on disk and
# the prefix may be deleted.
# Debian's Wine, where /run/user/<uid> is missing, keeps its server's socket in a folder it makes
# in /tmp (TMPDIR is unset for it) and names in the prefix's file "wineserver"; both go too.
wine_server_stop() {
  [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] || return 0
  wineserver -k >/dev/null 2>&1 </dev/null
  wineserver -w >/dev/null 2>&1 </dev/null
  local named=$WINEPREFIX/wineserver folder
  if [[ -f $named ]]; then
    folder=$(<"$named")
    [[ $folder =~ ^wine-[A-Za-z0-9]{6}$ ]] && rm -rf "/tmp/$folder"
    rm -f "$named"
  fi
  return 0
}

# wine_run [--name NAME] [--limit SECONDS] <program> [args...]: runs one program (ours, or one of
# Wine's such as msiexec) to its end, killed after SECONDS if given. Its output goes to
# $WINE_LOG_DIR/NAME.out and .err (NAME: the program's base name; the paths are left in
# WINE_RUN_OUT and WINE_RUN_ERR). The status is the program's exit code, or 1 if it exited 0 but
# Wine reported a fault.
wine_run() {
  local name="" limit=""
  while [[ ${1:-} == --* ]]; do
    case $1 in
      --name) name=$2 ;;
      --limit) limit=$2 ;;
      *) echo "wine_run: unknown option $1" >&2; return 2 ;;
    esac
    shift 2
  done
  local exe=${1:?usage: wine_run [--name NAME] [--limit SECONDS] <program> [args...]}
  shift
  : "${WINE_LOG_DIR:?call wine_env_init first}"
  [[ -n $name ]] || name=$(basename "$exe" .exe)
  WINE_RUN_OUT=$WINE_LOG_DIR/$name.out
  WINE_RUN_ERR=$WINE_LOG_DIR/$name.err
  local rc=0
  if [[ -n $limit ]]; then
    WINEDEBUG=$WINE_TRACE timeout -k 10 "$limit" wine "$exe" "$@" >"$WINE_RUN_OUT" \
      2>"$WINE_RUN_ERR" </dev/null || rc=$?
  else
    WINEDEBUG=$WINE_TRACE wine "$exe" "$@" >"$WINE_RUN_OUT" 2>"$WINE_RUN_ERR" </dev/null || rc=$?
  fi
  wine_check_faults "$name" "$WINE_RUN_ERR" || ((rc != 0)) || rc=1
  return "$rc"
}

# ctest's emulator. Inside scripts/wine-tests.sh (TWINCOUNT_WINE_TESTS set) it runs in that
# session's prefix and display; otherwise in the build's own prefix (made once, under a lock, as
# ctest -j starts several programs at a time) on the display of the build's session (wine_session),
# whatever prefix or display the caller has. Wine's messages are always the fault trace, whatever
# the caller's WINEDEBUG, so the check below always sees what it looks for. Output is copied to
# ours after the program ends.
wine_emulate() {
  local build=${1:?usage: wine-env.sh emulate <build dir> <program.exe> [args...]}
  shift
  if [[ -n ${TWINCOUNT_WINE_TESTS:-} && -n ${WINEPREFIX:-} ]]; then
    WINE_LOG_DIR=${WINE_LOG_DIR:-$build/wine-logs}
    mkdir -p "$WINE_LOG_DIR" || return
    unset TMPDIR  # as wine_env_init does
  else
    wine_env_init "$build" || return
    if [[ -f $WINE_ENV_DIR/wine-session/display ]]; then
      DISPLAY=$(<"$WINE_ENV_DIR/wine-session/display")
      export DISPLAY
    fi
    if [[ ! -e $WINEPREFIX/.twincount-ready ]]; then
      (
        flock 9
        # The subshell's exit stops the kept server; each program's own one lingers 3 s after
        # it, which carries a ctest run from one program to the next.
        [[ -e $WINEPREFIX/.twincount-ready ]] || wine_prefix_create
      ) 9>"$WINE_LOG_DIR/prefix.lock" || return
    fi
  fi
  if [[ -z ${DISPLAY:-} ]]; then
    echo "wine-env.sh: no X display for $(basename "$1"): run the Windows suites as" \
      "'ctest --preset win32' (its fixture makes the session) or inside scripts/wine-tests.sh" >&2
    return 1
  fi
  local out err rc
  out=$(mktemp "$WINE_LOG_DIR/run.XXXXXX.out") && err=${out%.out}.err || return
  WINEDEBUG=$WINE_TRACE wine "$@" >"$out" 2>"$err" </dev/null
  rc=$?
  cat "$out"
  cat "$err" >&2
  wine_check_faults "$(basename "$1")" "$err" || ((rc != 0)) || rc=1
  rm -f "$out" "$err"
  return "$rc"
}

# wine_session start|end BUILD: the session the Windows suites run in under ctest alone (the
# fixture of tests/CMakeLists.txt). start makes a private X display (Xvfb, whose number it keeps
# in BUILD/wine-session/display for wine_emulate) with openbox, a fresh prefix and a kept
# wineserver; end stops them all. The daemons get files for their output, as ctest waits for
# every holder of a test's output to let go. Inside scripts/wine-tests.sh both do nothing: that
# session is the one to use.
wine_session() {
  local what=${1:?usage: wine-env.sh session start|end <build dir>}
  local build=${2:?usage: wine-env.sh session start|end <build dir>}
  if [[ -n ${TWINCOUNT_WINE_TESTS:-} ]]; then
    echo "the session of scripts/wine-tests.sh is in use"
    return 0
  fi
  wine_env_init "$build" || return
  local dir=$WINE_ENV_DIR/wine-session pid
  if [[ -f $dir/pids ]]; then  # what an interrupted run left running
    for pid in $(<"$dir/pids"); do kill "$pid" 2>/dev/null; done
  fi
  wine_server_stop
  rm -rf "$dir"
  [[ $what == end ]] && { rm -rf "$WINEPREFIX"; echo "Wine session ended"; return 0; }
  [[ $what == start ]] || { echo "usage: wine-env.sh session start|end <build dir>" >&2; return 2; }
  local tool
  for tool in Xvfb openbox wine wineserver wineboot; do
    command -v "$tool" >/dev/null || { echo "wine-env.sh: $tool is missing (scripts/packages.sh)" >&2; return 1; }
  done
  mkdir -p "$dir" && mkfifo "$dir/displayfd" || return
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/displayfd" \
    >"$dir/xvfb.log" 2>&1 </dev/null &
  echo $! >>"$dir/pids"
  local display
  read -r -t 30 display <"$dir/displayfd" || { echo "Xvfb did not start: $dir/xvfb.log" >&2; return 1; }
  export DISPLAY=:$display
  # Without a window manager Wine waits about 2 s for one each time a window is hidden.
  setsid openbox --sm-disable >"$dir/openbox.log" 2>&1 </dev/null &
  echo $! >>"$dir/pids"
  wine_prefix_create || return
  trap - EXIT  # the server stays for the tests; end stops it
  echo "$DISPLAY" >"$dir/display"
  echo "Wine session on display $DISPLAY, prefix $WINEPREFIX"
}

# A benchmark's run. Wine's heap checks (warn+heap) fill and check every block a program frees or
# grows, so a cost that follows a block's size (the log control's text, grown at each append) is
# theirs, not the program's: 1.9 x from 10 to 5000 lines where the program alone is about 1.2 x.
# Wine turns them on only when its stderr is not /dev/null, which is why they went unseen. No
# fault check, then: the test suites make it.
wine_bench() {
  local build=${1:?usage: wine-env.sh bench <build dir> <program.exe> [args...]}
  shift
  WINE_TRACE=-all WINEDEBUG=-all wine_emulate "$build" "$@"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  case ${1:-} in
    emulate) shift; wine_emulate "$@"; exit ;;
    session) shift; wine_session "$@"; exit ;;
    bench) shift; wine_bench "$@"; exit ;;
    trace) echo "$WINE_TRACE"; exit ;;
    faults) shift; wine_check_faults "$@"; exit ;;
    *)
      echo "usage: source $0, or: $0 emulate|bench <build dir> <program.exe> [args...]," \
        "or: $0 session start|end <build dir>, or: $0 faults <what ran> <file>...," \
        "or: $0 trace" >&2
      exit 2
      ;;
  esac
fi
