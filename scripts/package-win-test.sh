#!/usr/bin/env bash
# The Windows packages under Wine; run by `scripts/package-win.sh --test` inside
# scripts/wine-tests.sh (fresh 32-bit prefix, Xvfb, openbox; WINEPREFIX and DISPLAY exported).
#   scripts/package-win-test.sh <TwinCount.msi> <TwinCount-win32.zip> <later TwinCount.msi>
# 0. The package's tables hold what Windows Installer's validation asks and Wine does not check.
# 1. msiexec /i /qn; the installed program passes tests/e2e/wine_e2e.py; the Add/Remove entry,
#    the product icon and the Start-menu shortcut are there; the later version replaces it (one
#    entry, of the later version), the first one then refuses to install over it; msiexec /x /qn
#    removes all of it.
# 2. The zip unpacked into a new folder of drive_c; the program from there passes the same
#    scenario, leaves drive_c outside its folder as it was (names, types, sizes), and makes no
#    registry key (machine or user) but Wine's own, nor any value naming TwinCount.
# ok and fail always succeed, so `check && ok ... || fail ...` is an if-else here.
# shellcheck disable=SC2015
set -uo pipefail  # no -e: every check reports, then the run fails
msi=${1:?usage: package-win-test.sh <msi> <zip> <later msi>}
zip=${2:?usage: package-win-test.sh <msi> <zip> <later msi>}
later_msi=${3:?usage: package-win-test.sh <msi> <zip> <later msi>}
[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || { echo "run inside scripts/wine-tests.sh" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
drive_c=$WINEPREFIX/drive_c
logs=${WINE_LOG_DIR:?}
ico=$root/build/win32/res/icons/TwinCount.ico
failed=0

fail() { echo "FAIL: $*" >&2; failed=1; }
ok() { echo "ok: $*"; }

# Every Wine command is bounded, and fails on a fault Wine reports; its output goes to files
# (Wine's background processes keep inherited pipes open), shown when it fails.
winec() {
  local name=$1 limit=$2
  shift 2
  local rc=0
  wine_run --name "$name" --limit "$limit" "$@" || rc=$?
  if ((rc != 0)); then
    echo "wine $* exited $rc" >&2
    tail -n 20 "$logs/$name.out" "$logs/$name.err" >&2
  fi
  return "$rc"
}

# Registry values as text: `wine reg query` writes CRLF lines.
reg_query() {
  local name=$1
  shift
  winec "$name" 60 reg query "$@" || return
  tr -d '\r' <"$logs/$name.out"
}

# The machine's and the user's registry as regedit exports them (UTF-16), as UTF-8 text; an
# export without Wine's own user key is no export.
reg_export() {
  local root
  : >"$logs/$1.reg"
  for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
    winec "regedit-$1" 120 regedit /E "C:\\$1.reg" "$root" || return
    iconv -f UTF-16 -t UTF-8 "$drive_c/$1.reg" | tr -d '\r' >>"$logs/$1.reg" || return
    rm -f "$drive_c/$1.reg"
  done
  grep -qxF '[HKEY_CURRENT_USER\Software\Wine]' "$logs/$1.reg"
}

e2e() {
  python3 "$root/tests/e2e/wine_e2e.py" "$1"
}

# --- the package's tables: what Windows Installer's validation asks and Wine does not enforce --
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
msiinfo suminfo "$msi" | grep -qx 'Template: Intel;1033' && ok "32-bit package (Intel;1033)" ||
  fail "the package is not for Intel (32-bit)"
table Property | grep -qx $'ALLUSERS\t1' && ok "per-machine (ALLUSERS=1)" || fail "ALLUSERS is not 1"
table Property | grep -qx $'ARPPRODUCTICON\tTwinCount.ico' && ok "ARPPRODUCTICON" ||
  fail "no ARPPRODUCTICON"
# The shortcut's folder in the user profile is removed on uninstall (ICE64), and the component
# has a key path under HKCU (ICE38, ICE43).
table RemoveFile | grep -qP '^\S+\tStartMenuShortcut\t\tProgramMenuDir\t[23]$' &&
  ok "the Start-menu folder is removed on uninstall" || fail "no RemoveFolder for ProgramMenuDir"
keypath=$(table Component | awk -F'\t' '$1 == "StartMenuShortcut" && $4 == 4 {print $6}')
[[ -n $keypath ]] && table Registry | grep -qP "^$keypath\t1\tSoftware\\\\TwinCount\t" &&
  ok "the shortcut's component has an HKCU key path" || fail "the shortcut's component has no HKCU key path"

# --- the installer ---------------------------------------------------------------------------
installed="$drive_c/Program Files/TwinCount"
msi_win=$(timeout 60 winepath -w "$msi" 2>/dev/null)
echo "== msiexec /i $msi_win /qn"
winec msiexec-install 180 msiexec /i "$msi_win" /qn /l*v 'C:\msi-install.log' ||
  fail "msiexec /i exited non-zero"
if [[ -f $installed/TwinCount.exe ]]; then
  ok "installed: C:\\Program Files\\TwinCount\\TwinCount.exe"
  cmp -s "$installed/TwinCount.exe" "$root/build/win32/package/TwinCount.exe" ||
    fail "the installed TwinCount.exe differs from the packaged one"
  echo "== the installed program through the end-to-end scenario"
  e2e "$installed/TwinCount.exe" || fail "the installed program failed the end-to-end scenario"
else
  fail "no C:\\Program Files\\TwinCount\\TwinCount.exe"
fi

# Add/Remove Programs: the keys under Uninstall whose DisplayName is TwinCount, one line each:
# "<key> <DisplayVersion>".
arp_entries() {
  reg_query arp 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s >"$logs/arp.txt" ||
    return
  awk '/^HKEY_/ {key = $0; name = ""; ver = ""; next}
       $1 == "DisplayName" && $2 == "REG_SZ" {name = substr($0, index($0, "REG_SZ") + 10)}
       $1 == "DisplayVersion" && $2 == "REG_SZ" {ver = $3}
       /^$/ && name == "TwinCount" {print key, ver; name = ""}
       END {if (name == "TwinCount") print key, ver}' "$logs/arp.txt"
}
# Whether there is exactly one, of version $1.
one_entry() {
  local entry
  entry=$(arp_entries) && [[ -n $entry && $(wc -l <<<"$entry") -eq 1 && ${entry##* } == "$1" ]]
}
entry=$(arp_entries)
if [[ -n $entry && $(wc -l <<<"$entry") -eq 1 ]]; then
  key=${entry% *}
  values=$(awk -v k="$key" '/^HKEY_/ {on = ($0 == k); next} on' "$logs/arp.txt")
  for want in 'DisplayName REG_SZ TwinCount' 'DisplayVersion REG_SZ 1.0.0.0' \
    'Publisher REG_SZ The TwinCount developers'; do
    grep -qP "^\s+${want// /\\s+}$" <<<"$values" && ok "Add/Remove: $want" ||
      fail "Add/Remove entry lacks $want"
  done
  product_code=${key##*\\}
else
  fail "not one Add/Remove entry named TwinCount: ${entry:-none}"
  product_code=""
fi

# The product icon (ARPPRODUCTICON and the shortcut's Icon): the installer keeps a copy under
# C:\windows\Installer\<product code>. Windows shows it as DisplayIcon; Wine 8 writes no
# DisplayIcon, so the copy itself is checked.
if [[ -n $product_code ]]; then
  if cmp -s "$drive_c/windows/Installer/$product_code/TwinCount.ico" "$ico"; then
    ok "product icon C:\\windows\\Installer\\$product_code\\TwinCount.ico"
  else
    fail "no product icon TwinCount.ico under C:\\windows\\Installer\\$product_code"
  fi
fi

# The Start-menu shortcut. A per-machine install puts it in the common Start menu on Windows;
# Wine 8's installer resolves ProgramMenuFolder to the user's even with ALLUSERS=1, so the
# folder the installer resolved (its log) is where it must be.
menu_win=$(tr -d '\0\r' <"$drive_c/msi-install.log" |
  sed -n 's/^Property(S): ProgramMenuFolder = //p' | head -n 1)
shortcut=""
if [[ -n $menu_win ]]; then
  menu=$(timeout 60 winepath -u "$menu_win" 2>/dev/null)
  shortcut=${menu%/}/TwinCount/TwinCount.lnk
  echo "Start menu (ProgramMenuFolder): $menu_win"
fi
if [[ -n $shortcut && -f $shortcut ]]; then
  ok "shortcut ${menu_win}TwinCount\\TwinCount.lnk"
  # A shell link keeps its target and its icon's path as text (UTF-16 or ANSI).
  links=$( (strings -n 6 "$shortcut"; strings -el -n 6 "$shortcut") | tr '[:upper:]' '[:lower:]')
  grep -qF 'twincount.exe' <<<"$links" || fail "the shortcut does not point at TwinCount.exe"
  grep -qF 'twincount.ico' <<<"$links" && ok "the shortcut carries TwinCount.ico" ||
    fail "the shortcut carries no TwinCount.ico"
else
  fail "no Start-menu shortcut TwinCount\\TwinCount.lnk"
fi

# A later version replaces this one; this one then does not go over the later one.
later_win=$(timeout 60 winepath -w "$later_msi" 2>/dev/null)
later_version=$(basename "$later_msi" .msi)
later_version=${later_version#TwinCount-}
echo "== msiexec /i $later_win /qn (upgrade)"
winec msiexec-upgrade 180 msiexec /i "$later_win" /qn || fail "the upgrade exited non-zero"
one_entry "$later_version" && ok "upgraded: one Add/Remove entry, $later_version" ||
  fail "after the upgrade the Add/Remove entries are: $(arp_entries)"
[[ -f $installed/TwinCount.exe && -f $shortcut ]] && ok "the upgrade kept the program and the shortcut" ||
  fail "the upgrade lost the program or the shortcut"
echo "== msiexec /i $msi_win /qn (downgrade, refused)"
if winec msiexec-downgrade 180 msiexec /i "$msi_win" /qn 2>/dev/null; then
  fail "the earlier version installed over the later one"
else
  one_entry "$later_version" && ok "the earlier version was refused" ||
    fail "after the refused downgrade the Add/Remove entries are: $(arp_entries)"
fi

echo "== msiexec /x $later_win /qn"
winec msiexec-remove 180 msiexec /x "$later_win" /qn || fail "msiexec /x exited non-zero"
[[ -z $(arp_entries) ]] && ok "no Add/Remove entry left" || fail "Add/Remove entries left: $(arp_entries)"
[[ ! -e $installed ]] && ok "C:\\Program Files\\TwinCount is gone" ||
  fail "left after uninstall: $(find "$installed" | head)"
if [[ -n $shortcut ]]; then
  [[ ! -e ${shortcut%/*} ]] && ok "the Start-menu folder is gone" ||
    fail "left after uninstall: ${shortcut%/*}"
fi
icons=$(find "$drive_c/windows/Installer" -iname 'TwinCount*' 2>/dev/null)
[[ -z $icons ]] || fail "left after uninstall: $icons"
reg_export after-uninstall || fail "regedit /E failed"
if grep -qi twincount "$logs/after-uninstall.reg"; then
  fail "the registry still names TwinCount after uninstall:"
  grep -i -B3 twincount "$logs/after-uninstall.reg" | head -n 20 >&2
else
  ok "no registry key or value names TwinCount after uninstall"
fi
rm -f "$drive_c/msi-install.log"

# --- the portable zip ------------------------------------------------------------------------
echo "== the portable zip"
portable=$(mktemp -d "$drive_c/twincount-portable.XXXXXX")
listing() {
  # Everything in drive_c but the unpacked folder: path, type and size (Wine touches times).
  (cd "$drive_c" && find . -path "./${portable##*/}" -prune -o -printf '%p %y %s\n' | LC_ALL=C sort)
}
unzip -q "$zip" -d "$portable" || fail "unzip failed"
[[ -f $portable/TwinCount.exe && -f $portable/README.txt ]] || fail "the zip lacks TwinCount.exe or README.txt"
if grep -q $'\r$' "$portable/README.txt" && ! grep -qv $'\r$' "$portable/README.txt"; then
  ok "README.txt has CRLF line endings"
else
  fail "README.txt is not CRLF throughout"
fi
before_files=$(listing)
reg_export before-portable || fail "regedit /E failed"
e2e "$portable/TwinCount.exe" || fail "the portable program failed the end-to-end scenario"
reg_export after-portable || fail "regedit /E failed"
after_files=$(listing)
changed=$(diff <(echo "$before_files") <(echo "$after_files") | sed -n 's/^[<>] //p')
[[ -z $changed ]] && ok "nothing written in drive_c outside the program's folder" ||
  fail "written outside the program's folder: $changed"
extra=$(find "$portable" -mindepth 1 ! -name TwinCount.exe ! -name README.txt)
[[ -z $extra ]] && ok "nothing written in the program's folder" || fail "written next to the program: $extra"
keys() { grep '^\[' "$logs/$1.reg" | LC_ALL=C sort -u; }
# Wine's own keys: its settings, and the host's network cards, which Wine's ndis.sys lists when
# its driver service starts, at a moment of its own.
wines_own='\\Wine\\|\\Wine]|\\Windows NT\\CurrentVersion\\NetworkCards(\\|])'
new_keys=$(comm -13 <(keys before-portable) <(keys after-portable) | grep -Evi "$wines_own" || true)
[[ -z $new_keys ]] && ok "no registry key made (but Wine's own)" || fail "registry keys made: $new_keys"
grep -qi twincount "$logs/after-portable.reg" && fail "the registry names TwinCount after the portable run" ||
  ok "no registry key or value names TwinCount"
rm -rf "$portable"

((failed == 0)) && echo "Windows packages: all checks passed" || echo "Windows packages: FAILED" >&2
exit "$failed"
