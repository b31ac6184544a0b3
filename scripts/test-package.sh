#!/usr/bin/env bash
# Builds the Debian package as the README's Install section does (the package
# preset, in build-release), checks its files, lintian's verdict and the
# desktop's validators, then installs it with apt-get as a player would,
# checks what the player gets, and purges it, checking that nothing is left.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
. scripts/lib.sh
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

scripts/install-deps.sh package

# A package refuses the placeholder contact address, so the one under test
# carries an address made for the test.
cmake --preset package -DPELLORIN_CONTACT=packaging-test@example.org >/dev/null
cmake --build --preset package -j"$(nproc)"
rm -f "$build"/pellorin_*.deb
cpack --preset package
debs=("$build"/pellorin_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "cpack made no single pellorin_*.deb"
deb=$(realpath "${debs[0]}")

app_id=$(setting PELLORIN_APP_ID)
font=$(setting PELLORIN_FONT_PACKAGE)
version=$(dpkg-deb -f "$deb" Version)
upstream_version=${version%-*}

# Exactly these files: not the benchmark's programs or the screenshot tool,
# which this build has too.
files=(
  usr/bin/pellorin
  usr/bin/pellorin-cli
  "usr/share/applications/$app_id.desktop"
  usr/share/doc/pellorin/changelog.Debian.gz
  usr/share/doc/pellorin/copyright
  usr/share/icons/hicolor/256x256/apps/pellorin.png
  usr/share/icons/hicolor/48x48/apps/pellorin.png
  usr/share/man/man1/pellorin-cli.1.gz
  usr/share/man/man1/pellorin.1.gz
  "usr/share/mime/packages/$app_id.xml"
  "usr/share/metainfo/$app_id.metainfo.xml"
)
diff -u --label expected --label "$(basename "$deb")" \
  <(printf '%s\n' "${files[@]}" | sort) \
  <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) ||
  fail "the package's files differ from the expected ones"

# The libraries are found from the programs; the window's font and Qt's
# translations are added.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6widgets6 "$font" qt6-translations-l10n; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "Depends ($depends) lacks $needed"
done

echo "lintian:"
lintian --fail-on error "$deb" || fail "lintian reports errors"

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not validate"
grep -qx 'Exec=pellorin %f' "$contents/usr/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not start pellorin with the file it opens"
xmllint --noout "$contents/usr/share/mime/packages/$app_id.xml" ||
  fail "the pet files' type is not well-formed XML"
for size in 48 256; do
  icon="$contents/usr/share/icons/hicolor/${size}x${size}/apps/pellorin.png"
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "the ${size}x${size} icon is $(file -b "$icon")"
done
# The copyright file is machine-readable (DEP-5) and licenses all of
# Pellorin under the MIT licence, in LICENSE's own words and name.
copyright="$contents/usr/share/doc/pellorin/copyright"
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not machine-readable (no DEP-5 Format line)"
paragraph() { awk -v RS= -v first="$1" 'index($0, first "\n") == 1 { print; exit }' "$copyright"; }
[[ $(paragraph "Files: *") == *$'\nLicense: MIT' ]] || fail "the copyright file licenses Files: * under no MIT licence"
[[ $(paragraph "Files: *") == *$'\nCopyright: '"$(sed -n 's/^Copyright (c) //p' LICENSE)"$'\n'* ]] ||
  fail "the copyright file's holder is not LICENSE's"
diff -u --label LICENSE --label "$(basename "$copyright") (License: MIT)" \
  <(tail -n +5 LICENSE) <(paragraph "License: MIT" | tail -n +2 | sed 's/^ //; s/^\.$//') ||
  fail "the copyright file's MIT licence is not LICENSE's text"
metainfo="$contents/usr/share/metainfo/$app_id.metainfo.xml"
grep -qx '  <project_license>MIT</project_license>' "$metainfo" ||
  fail "the AppStream metadata names no MIT project licence"
appstreamcli validate --no-net "$metainfo" || fail "the AppStream metadata does not validate"
latest_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ $latest_release == "$upstream_version" ]] ||
  fail "the AppStream metadata's latest release is $latest_release, the package's $upstream_version"

# Installed as a player installs it.
if dpkg-query -W -f='${Status}' pellorin 2>/dev/null | grep -q "ok installed"; then
  echo "Removing the pellorin package installed before"
  $sudo apt-get purge -y -qq pellorin
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb"
for file in "${files[@]}"; do
  [[ -f /$file ]] || fail "/$file is missing once installed"
done
[[ $(man -w pellorin-cli) == /usr/share/man/man1/pellorin-cli.1.gz ]] || fail "man finds no pellorin-cli page"
[[ $(man -w pellorin) == /usr/share/man/man1/pellorin.1.gz ]] || fail "man finds no pellorin page"
[[ $(/usr/bin/pellorin-cli --version) == "pellorin-cli $upstream_version" ]] ||
  fail "/usr/bin/pellorin-cli --version does not say $upstream_version"

$sudo apt-get purge -y -qq pellorin
status=$(dpkg-query -W -f='${db:Status-Abbrev}' pellorin 2>/dev/null || true)
[[ -z $status || $status == un* ]] || fail "pellorin is still known to dpkg as '$status' after the purge"
for file in "${files[@]}"; do
  [[ ! -e /$file ]] || fail "/$file is left after the purge"
done
[[ ! -e /usr/share/doc/pellorin ]] || fail "/usr/share/doc/pellorin is left after the purge"
echo "test-package: $(basename "$deb") built, checked, installed and purged"
