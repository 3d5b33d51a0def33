# Debian packages by purpose; sourced by the set-up scripts.
# shellcheck disable=SC2034
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config clang-format)
# qt6-wayland: Qt's Wayland platform, so that the program opens natively on a Wayland desktop.
APP_PACKAGES=(qt6-base-dev qt6-wayland libgl-dev fonts-wqy-microhei librsvg2-bin icoutils)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils python3
  python3-pefile)
# The accessibility test reads the program through AT-SPI: the bus launcher and registry, and
# Debian's pyatspi for its own python3. weston and libweston-10-dev: the headless compositor of
# the Wayland test and the headers of the seat module the test loads into it. dbus-bin: the
# progress test's dbus-monitor.
E2E_PACKAGES=(xvfb xdotool xclip x11-utils openbox imagemagick dbus-daemon dbus-bin at-spi2-core
  python3-pyatspi weston libweston-10-dev)
# The start-up benchmark (bench/startup/bench_startup.py, run by hand) watches windows through
# Xlib and XDamage, besides Xvfb and xdotool above (and Wine for the Windows program).
BENCH_PACKAGES=(libx11-6 libxdamage1 python3)
# The 32-bit Windows build and its tests under Wine (wine32 needs the i386 architecture).
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 wine
  wine32:i386 fonts-wine)
# The libFuzzer targets (scripts/fuzz.sh): clang (which the clang preset builds with too), its
# fuzzer and sanitizer runtimes (only recommended by clang), llvm-symbolizer for the reports,
# python3 for the seed generator.
FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm python3)
# clang-tidy over our sources (scripts/tidy.sh), on the clang preset's compile commands.
TIDY_PACKAGES=(clang-tidy)
# The Debian package (scripts/package-deb.sh): its checks, and mmdebstrap for the install test.
PACKAGE_DEB_PACKAGES=(dpkg-dev file gzip lintian appstream desktop-file-utils mmdebstrap)
# What the install test puts into the fresh Debian 12 root before the package: the end-to-end
# scenario's tools only, so that Qt comes in through the package's own Depends.
DEB_INSTALL_TEST_PACKAGES=(xvfb xdotool xclip x11-utils openbox python3)
# The Windows packages (scripts/package-win.sh): wixl and msibuild make the .msi, python3 the zip
# and the ids; unzip for the test of the portable zip.
PACKAGE_WIN_PACKAGES=(wixl msitools python3 unzip)
