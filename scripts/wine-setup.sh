#!/usr/bin/env bash
# Makes this machine able to cross-build Pellorin for Windows and run the
# Windows programs under Wine (as root or with sudo; does nothing twice).
#
# Usage: scripts/wine-setup.sh [32]
#   With 32, also makes the machine run 32-bit Windows programs. Some machines
#   run no 32-bit x86 code at all (the kernel's IA-32 emulation is off, so an
#   i386 execve fails with "Exec format error"). There Wine's i386 loader runs
#   through qemu-i386 8.1 or later registered in binfmt_misc; qemu 7.2 ignores
#   MAP_FIXED_NOREPLACE and Wine then fails to map its shared user data. That
#   qemu-user comes from the backports suite of the machine's own Debian
#   source and is only unpacked, under WINE_TOOLS_CACHE.
# Exits non-zero, saying why, when 32-bit programs cannot be made to run.
set -euo pipefail

cache=${WINE_TOOLS_CACHE:-${TMPDIR:-/tmp}/pellorin-wine-tools}
export DEBIAN_FRONTEND=noninteractive
. "$(dirname "$0")/lib.sh"

packages=(wine wine64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest xvfb xauth xdotool
  x11-utils imagemagick openbox unzip)
[[ ${1:-} == 32 ]] && packages+=(wine32:i386)

[[ ${1:-} == 32 ]] && ! dpkg --print-foreign-architectures | grep -qx i386 &&
  $sudo dpkg --add-architecture i386
install_missing "${packages[@]}"

[[ ${1:-} == 32 ]] || exit 0
# The 32-bit loader runs as it is: nothing more to do.
/usr/lib/wine/wine --version >/dev/null 2>&1 && exit 0

qemu=$cache/qemu/usr/bin/qemu-i386
if [[ ! -x $qemu ]]; then
  echo "32-bit programs do not run here; fetching qemu-i386 from the backports suite"
  sources=/etc/apt/sources.list.d/debian.sources
  if [[ ! -r $sources ]]; then
    echo "wine-setup: no $sources to find the backports suite in" >&2
    exit 1
  fi
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/apt/parts" \
    "$cache/deb"
  # The machine's own Debian source (not the security one), with the suite
  # swapped for its backports.
  sed -E "s/^Suites: (.* )?${codename}( .*)?$/Suites: ${codename}-backports/" "$sources" |
    awk -v suite="Suites: ${codename}-backports" 'BEGIN { RS = ""; ORS = "\n\n" } index($0, suite)' \
      >"$cache/apt/parts/backports.sources"
  options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$cache/apt/parts"
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache"
    -o APT::Architectures=amd64)
  apt-get "${options[@]}" -qq update
  (cd "$cache/deb" && apt-get "${options[@]}" -qq download qemu-user >/dev/null)
  dpkg-deb -x "$cache"/deb/qemu-user_*.deb "$cache/qemu"
fi

binfmt=/proc/sys/fs/binfmt_misc
[[ -e $binfmt/register ]] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
[[ -e $binfmt/qemu-i386 ]] && echo -1 | $sudo tee "$binfmt/qemu-i386" >/dev/null
# i386 ELF executables and shared objects; F keeps the interpreter open, so
# it works in any mount namespace.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":qemu-i386:M::${magic}:${mask}:${qemu}:F" | $sudo tee "$binfmt/register" >/dev/null
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "wine-setup: 32-bit Windows programs cannot run on this machine, not even through" \
    "$qemu" >&2
  exit 1
fi
