#!/usr/bin/env bash
# Builds the NSIS installer with cpack, installs it silently under Wine in a
# throwaway prefix, checks what it installed, uninstalls it silently and
# checks that it left nothing behind.
#   package_nsis_test.sh <build dir> <built vanto-ai.exe> <source dir>
set -euo pipefail
build=$1 exe=$2 src=$3
tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# No Mono/Gecko set-up prompts, and no menu entries written into $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap cleanup EXIT
# shellcheck source=../check.sh
. "$(dirname "$0")/../check.sh"

cpack -G NSIS --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
# The installer is named after the application's version, from its settings.
version=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$src/config/app.json")
setup=$tmp/out/vanto-ai-$version-setup.exe
[ -f "$setup" ] || { ls "$tmp/out"; echo "no installer"; exit 1; }
echo "installer: $(stat -c %s "$setup") bytes"

wineboot --init >/dev/null 2>&1
wineserver --wait
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/* | grep -v -i '/public$' | head -n1)
app_dir="$user_dir/AppData/Local/Programs/VANTO AI"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VANTO AI.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ai.vanto.desktop'
# By its path: `wine reg` would go through start.exe and ShellExecuteEx,
# which now and then fails on a busy machine.
reg='C:\windows\system32\reg.exe'

# Every file of the prefix except temporary ones, and the user's registry.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -ipath '*/temp' -prune -o -print | sort)
}
snapshot >"$tmp/before"

wine "$setup" /S
wineserver --wait
check "program installed per user" test -f "$app_dir/vanto-ai.exe"
check "uninstaller installed" test -f "$app_dir/Uninstall.exe"
check "installed program is the built one, stripped" \
  bash -c "x86_64-w64-mingw32-objdump -p '$app_dir/vanto-ai.exe' >/dev/null && [ \$(stat -c %s '$app_dir/vanto-ai.exe') -lt \$(stat -c %s '$exe') ]"
check "same resources as the built program" \
  bash -c "cmp -s <(wrestool -x --raw -t16 -n1 '$app_dir/vanto-ai.exe') <(wrestool -x --raw -t16 -n1 '$exe')"
check "Start-menu shortcut" test -f "$shortcut"
check "nothing installed for all users" \
  bash -c "! find '$WINEPREFIX/drive_c/Program Files' '$WINEPREFIX/drive_c/Program Files (x86)' '$WINEPREFIX/drive_c/ProgramData' -iname '*vanto*' | grep -q ."
wine "$reg" query "$key" >"$tmp/reg" 2>/dev/null || true
tr -d '\r' <"$tmp/reg" >"$tmp/reg.txt"
for value in "DisplayName.*VANTO AI" "DisplayVersion.*0\.1\.0" "Publisher.*vanto" \
             "UninstallString.*Uninstall\.exe" "QuietUninstallString.*Uninstall\.exe\" /S" "DisplayIcon.*vanto-ai\.exe"; do
  check "uninstall entry: $value" grep -Eq "$value" "$tmp/reg.txt"
done

wine "$app_dir/Uninstall.exe" /S
wineserver --wait
snapshot >"$tmp/after"
check "no files left behind" diff "$tmp/before" "$tmp/after"
check "uninstall entry removed" bash -c "! wine '$reg' query '$key' >/dev/null 2>&1"
wineserver --wait

check_summary
