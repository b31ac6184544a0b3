#!/usr/bin/env bash
# Draws the window as it starts into docs/window.png (or the file given),
# headless, with the project's own pellorin-screenshot:
#   scripts/screenshot.sh [OUT.png]
# or takes a picture of the whole screen of an X display, such as the
# virtual one scripts/run.sh opens the window on, into display.png (or the
# file given):
#   scripts/screenshot.sh --display :N [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

display=""
if [[ ${1:-} == --display ]]; then
  [[ -n ${2:-} ]] || { echo "usage: $0 [--display :N] [OUT.png]" >&2; exit 2; }
  display=$2
  shift 2
fi

if [[ -n $display ]]; then
  out=${1:-display.png}
  # scripts/run.sh has built the tool in its build, the release preset's,
  # and left the virtual X server's key there; this keeps the tool up to date.
  build=build-release
  [[ -f $build/xvfb.auth ]] && export XAUTHORITY=$build/xvfb.auth
  cmake --build --preset release -j"$(nproc)" --target pellorin-screenshot
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/front/qt/pellorin-screenshot" --screen "$out"
  echo "Wrote $out"
  exit 0
fi

scripts/install-deps.sh

# The default preset's build, whose contact address only its own settings
# change (the package test gives the release build one of its own).
out=${1:-docs/window.png}
build=build
cmake --preset default
cmake --build --preset default -j"$(nproc)" --target pellorin-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$build/front/qt/pellorin-screenshot" "$out"
echo "Wrote $out"
