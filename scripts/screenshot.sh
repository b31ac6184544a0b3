#!/usr/bin/env bash
# Draws the window as it starts into docs/window.png (or the file given),
# headless, with the project's own pellorin-screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${PELLORIN_BUILD_DIR:-build}
out=${1:-docs/window.png}
cmake -S . -B "$build" -DPELLORIN_EXTRAS=ON
cmake --build "$build" -j"$(nproc)" --target pellorin-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$build/front/qt/pellorin-screenshot" "$out"
echo "Wrote $out"
