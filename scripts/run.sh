#!/usr/bin/env bash
# Builds Pellorin and opens its window, installing what is missing first.
#
# Without a desktop the window opens on a virtual X server (xvfb-run), where
# nobody sees it but it runs as it would on a screen; the script says which
# display that is, and scripts/screenshot.sh --display :N takes a picture of
# it. Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

# The release preset's build, with the screenshot tool that
# scripts/screenshot.sh --display uses.
build=build-release
cmake --preset release
cmake --build --preset release -j"$(nproc)" --target pellorin pellorin-cli pellorin-screenshot

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  # A display number of its own, so that it can be named, and the virtual X
  # server's key in the build folder, so that scripts/screenshot.sh may look.
  number=99
  while [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]]; do number=$((number + 1)); done
  auth=$(realpath "$build")/xvfb.auth
  cat >&2 <<END
No display: opening $build/front/qt/pellorin on a virtual X server (xvfb-run).
The window runs there, on display :$number, where nobody sees it; to see it,
run in another terminal:  scripts/screenshot.sh --display :$number
which saves a picture of that screen in display.png. Ctrl+C ends the window.
END
  exec xvfb-run -n "$number" -f "$auth" "$build/front/qt/pellorin"
fi
exec "$build/front/qt/pellorin"
