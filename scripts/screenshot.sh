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

build=${PELLORIN_BUILD_DIR:-build}
if [[ -n $display ]]; then
  out=${1:-display.png}
  # scripts/run.sh leaves the virtual X server's key here.
  [[ -f $build/xvfb.auth ]] && export XAUTHORITY=$build/xvfb.auth
  # scripts/run.sh has built the tool; this keeps it up to date.
  cmake --build "$build" -j"$(nproc)" --target pellorin-screenshot
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/front/qt/pellorin-screenshot" --screen "$out"
  echo "Wrote $out"
  exit 0
fi

scripts/install-deps.sh

out=${1:-docs/window.png}
cmake -S . -B "$build" -DPELLORIN_EXTRAS=ON
cmake --build "$build" -j"$(nproc)" --target pellorin-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$build/front/qt/pellorin-screenshot" "$out"
echo "Wrote $out"
