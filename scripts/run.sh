#!/usr/bin/env bash
# Builds Pellorin and opens its window, installing what is missing first.
#
# Without a desktop the window opens on a virtual X server (xvfb-run), where
# nobody sees it but it runs as it would on a screen; scripts/screenshot.sh
# draws it into docs/window.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

build=${PELLORIN_BUILD_DIR:-build}
cmake -S . -B "$build" -DBUILD_TESTING=OFF
cmake --build "$build" -j"$(nproc)" --target pellorin pellorin-cli

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "No display: opening $build/front/qt/pellorin on a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$build/front/qt/pellorin"
fi
exec "$build/front/qt/pellorin"
