#!/usr/bin/env bash
# Builds the .deb with cpack and checks its control fields and contents.
#   package_deb_test.sh <build dir> <source dir>
set -euo pipefail
build=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=../../check.sh
. "$(dirname "$0")/../../check.sh"

# The version the package must carry is the application's, from its settings.
version=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' "$src/config/app.json")

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
check "file name" test "$(basename "$deb")" = "vanto-ai_${version}_${arch}.deb"

field() { dpkg-deb --field "$deb" "$1"; }
check "Package" test "$(field Package)" = vanto-ai
check "Version" test "$(field Version)" = "$version"
check "Architecture" test "$(field Architecture)" = "$arch"
check "Section" test "$(field Section)" = web
check "Maintainer" test "$(field Maintainer)" = "vanto <support@vanto.ai>"
check "extended description" bash -c "dpkg-deb --field '$deb' Description | sed -n 2p | grep -q '^ VANTO AI opens the VANTO web application'"
# Depends: package names of the comma-separated list, versions and alternatives aside.
depends=$(field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort -u)
echo "Depends: $(field Depends)"
for pkg in libwebkit2gtk-4.1-0 libgtk-3-0 libglib2.0-0 libc6 libstdc++6; do
  check "depends on $pkg" grep -qx "$pkg" <<<"$depends"
done
check "recommends a spelling dictionary" test "$(field Recommends)" = "hunspell-en-us | hunspell-dictionary"
for pkg in libwebkit2gtk-4.1-dev libgtk-3-dev; do
  check "no dependency on $pkg" bash -c "! grep -qx '$pkg' <<<'$depends'"
done

# Exactly these files, the executable with its executable bits, owned by root.
dpkg-deb --contents "$deb" >"$tmp/contents"
files=$(awk '$1 !~ /^d/ {print $6}' "$tmp/contents" | sort)
expected=$(sort <<'LIST'
./usr/bin/vanto-ai
./usr/share/applications/ai.vanto.desktop.desktop
./usr/share/doc/vanto-ai/changelog.gz
./usr/share/doc/vanto-ai/copyright
./usr/share/man/man1/vanto-ai.1.gz
./usr/share/icons/hicolor/128x128/apps/ai.vanto.desktop.png
./usr/share/icons/hicolor/128x128@2/apps/ai.vanto.desktop.png
./usr/share/icons/hicolor/32x32/apps/ai.vanto.desktop.png
./usr/share/icons/hicolor/scalable/apps/ai.vanto.desktop.svg
./usr/share/metainfo/ai.vanto.desktop.metainfo.xml
LIST
)
check "file list" diff <(echo "$expected") <(echo "$files")
check "executable mode and owner" grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/vanto-ai$' "$tmp/contents"
check "no file outside /usr" bash -c "! awk '{print \$6}' '$tmp/contents' | grep -v -e '^\./\$' -e '^\./usr/'"

dpkg-deb --extract "$deb" "$tmp/root"
share=$tmp/root/usr/share
check "icons are the project's files" cmp -s "$src/icons/32x32.png" "$share/icons/hicolor/32x32/apps/ai.vanto.desktop.png"
check "128 px icon" cmp -s "$src/icons/128x128.png" "$share/icons/hicolor/128x128/apps/ai.vanto.desktop.png"
check "256 px icon in 128x128@2" cmp -s "$src/icons/128x128@2x.png" "$share/icons/hicolor/128x128@2/apps/ai.vanto.desktop.png"
check "scalable icon" cmp -s "$src/icons/emblem.svg" "$share/icons/hicolor/scalable/apps/ai.vanto.desktop.svg"
check "executable is stripped" bash -c "! readelf -S '$tmp/root/usr/bin/vanto-ai' | grep -q '\.debug_info'"

desktop=$share/applications/ai.vanto.desktop.desktop
check "desktop entry validates" desktop-file-validate "$desktop"
for line in "Name=VANTO AI" "Exec=vanto-ai" "Icon=ai.vanto.desktop" "Type=Application" "Terminal=false"; do
  check "desktop entry has $line" grep -qx "$line" "$desktop"
done
metainfo=$share/metainfo/ai.vanto.desktop.metainfo.xml
check "metainfo validates" appstreamcli validate --no-net "$metainfo"
check "metainfo id and launchable" bash -c "grep -q '<id>ai.vanto.desktop</id>' '$metainfo' && grep -q '<launchable type=\"desktop-id\">ai.vanto.desktop.desktop</launchable>' '$metainfo'"

changelog_head=$(zcat "$share/doc/vanto-ai/changelog.gz" | head -1)
check "changelog names this version" test "${changelog_head%%) *})" = "vanto-ai ($version)"

# Debian's own checker finds no error (warnings are listed for the log).
lint_status=0
lintian --fail-on error --no-tag-display-limit --display-info "$deb" >"$tmp/lintian.log" 2>&1 || lint_status=$?
cat "$tmp/lintian.log"
check "lintian reports no error (status $lint_status)" test "$lint_status" -eq 0

# Every dependency names a real package: the build machine, where
# dpkg-shlibdeps found the libraries, has each of them installed.
for pkg in $depends; do
  check "$pkg is an installed package" bash -c "dpkg-query -W -f='\${Status}' '$pkg' 2>/dev/null | grep -q 'ok installed'"
done

check_summary
