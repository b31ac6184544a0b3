#!/usr/bin/env bash
# Builds Pellorin and opens its window, installing what is missing first.
#
# Without a desktop, run it on a virtual X server:
#   xvfb-run -a scripts/run.sh
# (the window then opens where nobody sees it; scripts/screenshot.sh draws it
# into docs/window.png instead).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=${PELLORIN_BUILD_DIR:-build}
cmake -S . -B "$build"
cmake --build "$build" -j"$(nproc)" --target pellorin pellorin-cli

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "Built $build/front/pellorin, but there is no display to open it on." >&2
  echo "Without a desktop, run: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
exec "$build/front/pellorin"
