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

# The release preset's build, which scripts/run.sh makes and where it leaves
# the virtual X server's key.
build=build-release
if [[ -n $display ]]; then
  out=${1:-display.png}
  [[ -f $build/xvfb.auth ]] && export XAUTHORITY=$build/xvfb.auth
  # scripts/run.sh has built the tool; this keeps it up to date.
  cmake --build --preset release -j"$(nproc)" --target pellorin-screenshot
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/front/qt/pellorin-screenshot" --screen "$out"
  echo "Wrote $out"
  exit 0
fi

scripts/install-deps.sh run

out=${1:-docs/window.png}
cmake --preset release
cmake --build --preset release -j"$(nproc)" --target pellorin-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$build/front/qt/pellorin-screenshot" "$out"
echo "Wrote $out"
