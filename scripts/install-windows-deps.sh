#!/usr/bin/env bash
# Installs what the 32-bit Windows build and its Wine tests need, once per machine. Quick and
# harmless when everything is there already.
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix mingw-w64-i686-dev  # cross compilers (POSIX threads) and Win32 headers
  googletest                                   # GoogleTest sources, built with the cross compiler
  wine wine32:i386 fonts-wine                  # runs the .exe files; Tahoma and friends
  fonts-wqy-microhei                           # CJK glyphs for Chinese text
  xvfb openbox xdotool x11-utils xclip         # a headless desktop for the GUI tests
  icoutils python3-pefile                      # checks on the .exe's icon and PE headers
)

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

installed() {
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "Windows build dependencies: all present"
  exit 0
fi

# wine32 is an i386 package: the architecture must be known to dpkg before apt can see it.
if [[ $(dpkg --print-architecture) != i386 ]] &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
echo "Installing: ${missing[*]}"
as_root apt-get update
# With recommends: Wine's X11 driver loads libxrender, libxrandr, libxi and friends, which
# libwine only recommends.
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
