#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are missing. When none is missing it is
# quick and needs neither the network nor root. A name "?KEY" (scripts/packages.sh's
# release_package, where apt's lists did not tell) is resolved once the lists are fetched.
# Packages with an ":i386" suffix bring in the i386 architecture first. With --missing first, it
# prints the names that are missing, one a line, and installs nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

native=$(dpkg --print-architecture)
# installed PACKAGE: installed for the native architecture (or for all), or for the one its
# ":ARCH" suffix names. (A library installed for amd64 and i386 has an entry for each.)
installed() {
  dpkg-query -W -f '${db:Status-Status} ${Architecture}\n' "$1" 2>/dev/null |
    awk -v qualified="$([[ $1 == *:* ]] && echo 1)" -v native="$native" '
      $1 == "installed" && (qualified || $2 == native || $2 == "all") { found = 1 }
      END { exit !found }'
}

list_only=0
if [ "${1-}" = --missing ]; then  # --missing: print the missing ones, install nothing
  list_only=1
  shift
fi

missing=()
for pkg in "$@"; do
  if [[ $pkg == \?* ]] || ! installed "$pkg"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if ((list_only)); then
  printf '%s\n' "${missing[@]}"
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
# shellcheck source=scripts/packages.sh
source "$here/packages.sh"
for i in "${!missing[@]}"; do
  if [[ ${missing[i]} == \?* ]]; then
    missing[i]=$(release_package "${missing[i]#\?}")
    if [[ ${missing[i]} == \?* ]]; then
      echo "ensure-packages: apt offers no package for ${missing[i]#\?} (scripts/packages.sh)" >&2
      exit 1
    fi
  fi
done
echo "Installing ${#missing[@]} packages and what they need: ${missing[*]}"
# apt says how much it downloads and installs before it starts; then one line a package. env
# carries the variable through sudo, which would drop it from its own command line.
status=0
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Use-Pty=0 \
  "${missing[@]}" |
  { grep -Ev '^(Selecting previously|Preparing to unpack|\(Reading database|Setting up|Processing triggers)' ||
    true; } || status=$?
exit "$status"
