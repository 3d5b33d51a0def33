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
#
# Wine's background processes (wineserver, services) inherit the standard handles of whatever
# starts them and keep them open long after; a caller reading a pipe would wait for them. So Wine's
# output always goes to files, and the files are shown afterwards.

# Prefix, architecture and quiet logging for everything that follows.
wine_env_init() {
  local dir=${1:?usage: wine_env_init <build dir>}
  mkdir -p "$dir" || return
  WINE_ENV_DIR=$(cd "$dir" && pwd)
  export WINE_LOG_DIR=$WINE_ENV_DIR/wine-logs
  mkdir -p "$WINE_LOG_DIR" || return
  export WINEPREFIX=$WINE_ENV_DIR/wine-prefix
  export WINEARCH=win32  # our programs are 32-bit, and Debian's wine32 alone runs a win32 prefix
  export WINEDEBUG=-all
  # No Mono/Gecko install prompts, no menu entries or file associations in the user's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# Wine finds Debian's fonts-wine (Tahoma and the rest) only in the prefix's own Fonts folder.
# Chinese text needs a font with the glyphs: Wine's font links for Tahoma and MS Shell Dlg fall
# back to SimSun, which the Replacements key maps onto WenQuanYi Micro Hei.
wine_prefix_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  [[ -e /usr/share/wine/fonts/tahoma.ttf ]] || { echo "fonts-wine is missing" >&2; return 1; }
  mkdir -p "$fonts" && ln -sf /usr/share/wine/fonts/* "$fonts/" || return
  local reg=$WINE_LOG_DIR/fonts.reg name
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for name in SimSun NSimSun "Microsoft YaHei" "Microsoft YaHei UI"; do
      printf '"%s"="WenQuanYi Micro Hei"\r\n' "$name"
    done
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
  wine_prefix_fonts || { echo "font setup failed; see $WINE_LOG_DIR" >&2; return 1; }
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
wine_server_stop() {
  [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]] || return 0
  wineserver -k >/dev/null 2>&1 </dev/null
  wineserver -w >/dev/null 2>&1 </dev/null
  return 0
}

# Runs one program to its end. Its output goes to $WINE_LOG_DIR/<name>.out and .err (the paths
# are left in WINE_RUN_OUT and WINE_RUN_ERR); the status is the program's exit code.
wine_run() {
  local exe=${1:?usage: wine_run <program.exe> [args...]}
  shift
  : "${WINE_LOG_DIR:?call wine_env_init first}"
  local name
  name=$(basename "$exe" .exe)
  WINE_RUN_OUT=$WINE_LOG_DIR/$name.out
  WINE_RUN_ERR=$WINE_LOG_DIR/$name.err
  wine "$exe" "$@" >"$WINE_RUN_OUT" 2>"$WINE_RUN_ERR" </dev/null
}

# ctest's emulator: the prefix of the calling test script (or any WINEPREFIX set) as it is, else
# the build's own, made once (under a lock, as ctest -j starts several programs at a time).
# Output is copied to ours after the program ends.
wine_emulate() {
  local build=${1:?usage: wine-env.sh emulate <build dir> <program.exe> [args...]}
  shift
  if [[ -n ${WINEPREFIX:-} ]]; then
    WINE_LOG_DIR=${WINE_LOG_DIR:-$build/wine-logs}
    mkdir -p "$WINE_LOG_DIR" || return
  else
    wine_env_init "$build" || return
    if [[ ! -e $WINEPREFIX/.twincount-ready ]]; then
      (
        flock 9
        # The subshell's exit stops the kept server; each program's own one lingers 3 s after
        # it, which carries a ctest run from one program to the next.
        [[ -e $WINEPREFIX/.twincount-ready ]] || wine_prefix_create
      ) 9>"$WINE_LOG_DIR/prefix.lock" || return
    fi
  fi
  local out err rc
  out=$(mktemp "$WINE_LOG_DIR/run.XXXXXX.out") && err=${out%.out}.err || return
  wine "$@" >"$out" 2>"$err" </dev/null
  rc=$?
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$rc"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  case ${1:-} in
    emulate) shift; wine_emulate "$@"; exit ;;
    *) echo "usage: source $0, or: $0 emulate <build dir> <program.exe> [args...]" >&2; exit 2 ;;
  esac
fi
