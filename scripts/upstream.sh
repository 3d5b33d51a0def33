# What the package scripts share about the project's home and contact; sourced by
# scripts/package-deb.sh and scripts/package-win.sh.
# shellcheck shell=bash disable=SC2034
UPSTREAM_SETTING=packaging/upstream.conf
# Test values of the same form: each package is built with them once, to see each place carry them.
UPSTREAM_TEST_SETTING=tests/packaging/upstream.conf

# upstream SETTING KEY: one value of such a file, as cmake/Upstream.cmake reads and checks it.
upstream() { cmake -D TWINCOUNT_UPSTREAM_FILE="$1" -D KEY="$2" -P cmake/Upstream.cmake; }

# addresses: every web or mail address in standard input, text or a binary's bytes, once each.
addresses() {
  local web='[A-Za-z][A-Za-z0-9+.-]*://[^][:space:]<>"'\''()\]+'
  local mail='[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+'
  grep -aoE "$web|$mail" | sort -u
}
