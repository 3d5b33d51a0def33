#!/usr/bin/env bash
# Builds the Linux program (release, without the suites and benchmarks: the app preset) and
# starts it. It installs only what the program needs to build and run, and checks first that
# there is a display to show the window on.
set -euo pipefail
cd "$(dirname "$0")/.."

# A display the window can show on: an X server's socket for a local DISPLAY (:N), a remote
# DISPLAY (host:N) as it is, or a Wayland socket. A QT_QPA_PLATFORM without a display (offscreen,
# say) needs none.
display_ok() {
  case "${QT_QPA_PLATFORM:-}" in "" | xcb* | wayland*) ;; *) return 0 ;; esac
  if [ -n "${DISPLAY:-}" ]; then
    case "$DISPLAY" in
      :*) local n="${DISPLAY#:}"; [ -S "/tmp/.X11-unix/X${n%%.*}" ] && return 0 ;;
      *) return 0 ;;
    esac
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    case "$WAYLAND_DISPLAY" in
      /*) [ -S "$WAYLAND_DISPLAY" ] && return 0 ;;
      *) [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ] && return 0 ;;
    esac
  fi
  return 1
}
if ! display_ok; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    what="no display (DISPLAY and WAYLAND_DISPLAY are unset)"
  else
    what="no display server at DISPLAY='${DISPLAY:-}' WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}'"
  fi
  echo "run.sh: $what: run it in a desktop session (from another machine, ssh -X); without one, bash scripts/screenshot.sh builds it and writes a picture of its window after a Count" >&2
  exit 1
fi

source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}"
cmake --preset app >/dev/null
cmake --build --preset app --target twincount
exec ./build/app/src/twincount "$@"
