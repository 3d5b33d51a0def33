#!/usr/bin/env bash
# Checks that two builds of the last commit give the same bytes: clones the repository twice, into
# two different folders (the second deeper and longer), builds each with a different clock (the
# second three days ahead under faketime), different source mtimes, umask, time zone, locale and
# job count, and compares what users get:
#   build/release/src/twincount        the Linux program          (must be identical)
#   build/win32/src/TwinCount.exe      the Windows program        (must be identical)
#   build/win32/src/TwinCount.exe.debug its debug information     (must be identical)
#   dist/twincount_1.0.0.0-1_amd64.deb scripts/package-deb.sh     (must be identical)
#   dist/TwinCount-1.0.0.0-win32.zip   scripts/package-win.sh     (reported)
#   dist/TwinCount-1.0.0.0.msi         scripts/package-win.sh     (reported: says what differs)
# The packages are built only where those scripts are in the tree, and skipped with a note
# otherwise. Prints identical/different per file, and where two differ, how (diffoscope if
# installed, else the first differing bytes and, for packages, the differing members). Exits 1 if
# a file that must be identical is not. Uncommitted changes are not built: commit them first.
#
# usage: scripts/reproducible.sh [--keep]   (--keep leaves both clones in the temporary folder)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
  esac
done

source "$repo/scripts/packages.sh"
bash "$repo/scripts/ensure-packages.sh" "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" \
  "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" faketime git

commit="$(git -C "$repo" rev-parse HEAD)"
# Only the packaging scripts get SOURCE_DATE_EPOCH: the programs must match without it, as a
# developer builds them with the presets (ld and objcopy would otherwise take their PE time from
# it and hide a missing --no-insert-timestamp).
epoch="$(git -C "$repo" log -1 --format=%ct)"
unset SOURCE_DATE_EPOCH
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "note: uncommitted changes in $repo are not part of this check (building $commit)"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/twincount-repro.XXXXXX")"
status=0
cleanup() {
  if [ "$keep" -eq 1 ] || [ "$status" -ne 0 ]; then
    echo "the two builds are in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

first="$work/a"
second="$work/second-build/in/a/longer-and-different/folder/twincount"

# build DIR JOBS EPOCH: the Linux program, the Windows program, and the packages where their
# scripts exist (with SOURCE_DATE_EPOCH=EPOCH).
build() {
  local dir="$1" jobs="$2" epoch="$3"
  cd "$dir"
  cmake --preset release >/dev/null
  cmake --build --preset release --target twincount -j "$jobs"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target twincount -j "$jobs"
  local script
  for script in package-deb package-win; do
    if [ -f "scripts/$script.sh" ]; then
      # As scripts/package.sh makes them: CPack gives the .deb's ar members its files' modes,
      # which follow the umask (the builds above run under two different ones).
      (umask 022; SOURCE_DATE_EPOCH="$epoch" bash "scripts/$script.sh")
    else
      echo "note: scripts/$script.sh is not in this tree: its packages are not built"
    fi
  done
}

clone() {
  git -c advice.detachedHead=false clone --quiet --no-local "$repo" "$1"
  git -C "$1" -c advice.detachedHead=false checkout --quiet "$commit"
}

echo "== first build: $first"
clone "$first"
(umask 022; export TZ=UTC LC_ALL=C; build "$first" 6 "$epoch") >"$work/first.log" 2>&1 ||
  { status=1; tail -n 40 "$work/first.log"; echo "first build failed (log: $work/first.log)"; exit 1; }

echo "== second build: $second (clock +3 days, other mtimes, umask, TZ, locale, jobs)"
clone "$second"
find "$second" -path "$second/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
(umask 002; export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
 faketime -f +3d bash -c "set -euo pipefail; $(declare -f build); build '$second' 4 '$epoch'") >"$work/second.log" 2>&1 ||
  { status=1; tail -n 40 "$work/second.log"; echo "second build failed (log: $work/second.log)"; exit 1; }

# show_difference A B: where two files differ.
show_difference() {
  local a="$1" b="$2"
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$a" "$b" | head -n 60 || true
    return
  fi
  echo "    first differing bytes (offset, octal a, octal b):"
  cmp -l "$a" "$b" | head -n 10 | sed 's/^/      /' || true
  echo "    $(cmp -l "$a" "$b" | wc -l) bytes differ; sizes $(stat -c %s "$a") and $(stat -c %s "$b")"
  case "$a" in
    *.deb)
      echo "    members (dpkg-deb -c):"
      diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | head -n 20 | sed 's/^/      /' || true
      echo "    control (dpkg-deb -I):"
      diff <(dpkg-deb -I "$a") <(dpkg-deb -I "$b") | head -n 20 | sed 's/^/      /' || true ;;
    *.zip)
      diff <(unzip -Z -l "$a" | tail -n +2) <(unzip -Z -l "$b" | tail -n +2) | head -n 20 |
        sed 's/^/      /' || true ;;
    *.msi)
      if command -v msiinfo >/dev/null; then
        echo "    summary information (msiinfo suminfo):"
        diff <(msiinfo suminfo "$a") <(msiinfo suminfo "$b") | sed 's/^/      /' || true
        local table
        for table in $(msiinfo tables "$a"); do
          if ! diff -q <(msiinfo export "$a" "$table") <(msiinfo export "$b" "$table") >/dev/null; then
            echo "    table $table:"
            diff <(msiinfo export "$a" "$table") <(msiinfo export "$b" "$table") | head -n 10 |
              sed 's/^/      /' || true
          fi
        done
      fi ;;
  esac
}

# compare PATH must|report
compare() {
  local path="$1" kind="$2" a="$first/$1" b="$second/$1"
  if [ ! -e "$a" ] && [ ! -e "$b" ]; then
    [ "$kind" = must ] && { echo "MISSING    $path (built by neither)"; status=1; }
    return 0
  fi
  if [ ! -e "$a" ] || [ ! -e "$b" ]; then
    echo "MISSING    $path (built by only one)"; [ "$kind" = must ] && status=1
    return 0
  fi
  if cmp -s "$a" "$b"; then
    echo "identical  $path  $(sha256sum "$a" | cut -d' ' -f1)"
  else
    if [ "$kind" = must ]; then
      echo "DIFFERENT  $path"; status=1
    else
      echo "DIFFERENT  $path (reported, not failing)"
    fi
    show_difference "$a" "$b"
  fi
}

echo "== comparing (commit $commit, packages with SOURCE_DATE_EPOCH=$epoch)"
compare build/release/src/twincount must
compare build/win32/src/TwinCount.exe must
compare build/win32/src/TwinCount.exe.debug must
if [ -f "$first/scripts/package-deb.sh" ]; then
  compare dist/twincount_1.0.0.0-1_amd64.deb must
else
  echo "skipped    dist/twincount_1.0.0.0-1_amd64.deb (no scripts/package-deb.sh yet)"
fi
if [ -f "$first/scripts/package-win.sh" ]; then
  compare dist/TwinCount-1.0.0.0-win32.zip report
  compare dist/TwinCount-1.0.0.0.msi report
else
  echo "skipped    dist/TwinCount-1.0.0.0.msi, dist/TwinCount-1.0.0.0-win32.zip (no scripts/package-win.sh yet)"
fi
if [ "$status" -eq 0 ]; then
  echo "reproducible: the two builds match"
else
  echo "NOT reproducible: see above"
fi
exit "$status"
