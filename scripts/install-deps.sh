#!/usr/bin/env bash
# Installs the Debian packages that Pellorin needs, asking apt only when
# something is missing:
#   scripts/install-deps.sh run      building and running the window
#   scripts/install-deps.sh package  building the Debian package (cpack -G DEB)
#   scripts/install-deps.sh test     all of that, plus what the tests need
#                                    (also what it does without an argument)
set -euo pipefail

build_packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-tools-dev qt6-l10n-tools
  # A pet's access list and extended attributes, kept by a rescue.
  libacl1-dev libattr1-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core
  qt6-translations-l10n
)
# A window without a desktop runs on a virtual X server.
run_packages=(xvfb xauth)
# The package's library dependencies and pellorin-cli's manual page.
package_packages=(dpkg-dev file help2man)
# clang-format and clang-tidy check the code's form (scripts/check-code.sh);
# the FUSE drivers and their mkfs tools carry the rescues on exFAT, NTFS and
# FAT drives (tests/fuse/, scripts/fuse-fs.sh), where strace stops a rescue
# at a chosen step.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  lintian desktop-file-utils appstream man-db
  shared-mime-info libxml2-utils libglib2.0-bin
  locales libc-l10n
  exfat-fuse exfatprogs ntfs-3g fusefat dosfstools strace
  at-spi2-core dbus gir1.2-atspi-2.0 python3-gi xdotool
)

case ${1:-test} in
  run) packages=("${build_packages[@]}" "${run_packages[@]}") ;;
  package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
  test)
    packages=("${build_packages[@]}" "${run_packages[@]}" "${package_packages[@]}"
      "${test_packages[@]}")
    ;;
  *)
    echo "usage: $0 [run|package|test]" >&2
    exit 2
    ;;
esac

. "$(dirname "$0")/lib.sh"
install_missing "${packages[@]}"
