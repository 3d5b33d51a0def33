# Debian packages by purpose; sourced by the set-up scripts.
# shellcheck disable=SC2034

# release_package KEY: the name of a package that the releases version differently, taken from
# what apt offers rather than fixed for one release:
#   weston-dev   the libweston headers of the weston that is installed, else of the one apt has
#                (libweston-10-dev on Debian 12, libweston-14-dev on Debian 13);
#   clang-rt     the fuzzer and sanitizer runtimes of the clang that is installed, else of the one
#                apt has (libclang-rt-14-dev on Debian 12, libclang-rt-19-dev on Debian 13).
# Prints "?KEY" when neither the installed packages nor apt's lists tell (a system whose lists
# were never fetched); scripts/ensure-packages.sh asks again once it has fetched them.
release_package() {
  local base pattern template depends version
  case $1 in
    weston-dev) base=weston pattern='libweston-([0-9]+)-0' template=libweston-@-dev ;;
    clang-rt) base=clang pattern='clang-([0-9]+)' template=libclang-rt-@-dev ;;
    *) echo "release_package: no such key: $1" >&2; return 2 ;;
  esac
  if [ "$(dpkg-query -W -f '${db:Status-Status}' "$base" 2>/dev/null)" = installed ]; then
    depends=$(dpkg-query -W -f '${Depends}' "$base")
  else
    depends=$(apt-cache show --no-all-versions "$base" 2>/dev/null | sed -n 's/^Depends: //p')
  fi
  version=$(tr ',|' '\n\n' <<<"$depends" | sed -En "s/^ *${pattern}( .*)?$/\\1/p" | head -n 1)
  if [ -n "$version" ]; then
    echo "${template/@/$version}"
  else
    echo "?$1"
  fi
}

# The Debian releases the project supports, oldest first: Debian 12 and 13.
RELEASES=(bookworm trixie)

# host_release: this machine's release codename (empty where /etc/os-release names none).
host_release() { (. /etc/os-release && echo "${VERSION_CODENAME-}"); }

# other_release: the supported release that this machine does not run, for the cross-release
# run (scripts/test.sh --other-release); fails, saying so, on a machine of neither.
other_release() {
  local host release
  host=$(host_release)
  if ! printf '%s\n' "${RELEASES[@]}" | grep -qxF -- "$host"; then
    echo "this machine runs '${host:-an unnamed release}', none of ${RELEASES[*]}" >&2
    return 1
  fi
  for release in "${RELEASES[@]}"; do
    [ "$release" = "$host" ] || echo "$release"
  done
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config clang-format)
# qt6-wayland: Qt's Wayland platform, so that the program opens natively on a Wayland desktop.
APP_PACKAGES=(qt6-base-dev qt6-wayland libgl-dev fonts-wqy-microhei librsvg2-bin icoutils)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils python3
  python3-pefile)
# The accessibility test reads the program through AT-SPI: the bus launcher and registry, and
# Debian's pyatspi for its own python3. weston and libweston's headers: the headless compositor of
# the Wayland test and the headers of the seat module the test loads into it. dbus-bin: the
# progress test's dbus-monitor. libxfixes3: the harness waits for a copy by the clipboard's change
# of owner.
E2E_PACKAGES=(xvfb xdotool xclip x11-utils openbox imagemagick dbus-daemon dbus-bin at-spi2-core
  python3-pyatspi weston "$(release_package weston-dev)" libxfixes3)
# The start-up benchmark (bench/startup/bench_startup.py, run by hand) watches windows through
# Xlib and XDamage, besides Xvfb and xdotool above (and Wine for the Windows program).
BENCH_PACKAGES=(libx11-6 libxdamage1 python3)
# The 32-bit Windows build and its tests under Wine (wine32 needs the i386 architecture).
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 wine
  wine32:i386 fonts-wine)
# The libFuzzer targets (scripts/fuzz.sh): clang (which the clang preset builds with too), its
# fuzzer and sanitizer runtimes (only recommended by clang), llvm-symbolizer for the reports,
# python3 for the seed generator.
FUZZ_PACKAGES=(clang "$(release_package clang-rt)" llvm python3)
# clang-tidy over our sources (scripts/tidy.sh), on the clang preset's compile commands.
TIDY_PACKAGES=(clang-tidy)
# The Debian package (scripts/package-deb.sh): its checks, and mmdebstrap for the install test.
PACKAGE_DEB_PACKAGES=(dpkg-dev file gzip lintian appstream desktop-file-utils mmdebstrap)
# scripts/screenshot.sh: a private X server, its window manager, the harness's tools and import.
SCREENSHOT_PACKAGES=(xvfb xdotool xclip x11-utils openbox imagemagick python3 libxfixes3)
# What the install test puts into each fresh Debian root before the package: the end-to-end
# scenario's tools only, so that Qt comes in through the package's own Depends.
DEB_INSTALL_TEST_PACKAGES=(xvfb xdotool xclip x11-utils openbox python3 libxfixes3)
# The Windows packages (scripts/package-win.sh): wixl and msibuild make the .msi, python3 the zip
# and the ids; unzip for the test of the portable zip.
PACKAGE_WIN_PACKAGES=(wixl msitools python3 unzip)
# The suites in a root of another release (scripts/root-suites.sh) compile through ccache, whose
# cache outlives the root.
ROOT_SUITES_PACKAGES=(ccache)
