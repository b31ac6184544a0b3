#!/usr/bin/env bash
# Installs the Debian packages that Pellorin needs, asking apt only when
# something is missing:
#   scripts/install-deps.sh run    building and running the window
#   scripts/install-deps.sh test   all of that, plus what the tests need
#                                  (also what it does without an argument)
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  xvfb xauth fonts-liberation fonts-liberation2 fonts-dejavu-core
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  dpkg-dev file lintian desktop-file-utils appstream help2man man-db
  locales libc-l10n
)

case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

. "$(dirname "$0")/lib.sh"
install_missing "${packages[@]}"
