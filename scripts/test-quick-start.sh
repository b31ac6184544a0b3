#!/usr/bin/env bash
# The Quick start's way to see the window without a display, run as the
# README writes it: scripts/run.sh with no display, which opens the window
# on a virtual X server and names its display :N, then, while it runs,
# scripts/screenshot.sh --display :N, which saves that screen in
# display.png. The picture must show the window at its place (279, 159),
# pixel for pixel as pellorin-screenshot of the same build draws it. The
# picture is compared by window_in_picture of the default preset's build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

# run.sh's build (the release preset's) and the tests'.
build=build-release
tests=build
work=$(mktemp -d)
run_group=""
finish() {
  # Ends run.sh, its virtual X server and the window, as Ctrl+C would.
  if [[ -n $run_group ]]; then
    kill -INT -- "-$run_group" 2>/dev/null || true
    wait "$run_group" 2>/dev/null || true
  fi
  rm -f display.png
  [[ -e $work/display.png.kept ]] && mv "$work/display.png.kept" display.png
  rm -rf "$work"
}
trap finish EXIT
# A picture of the user's own is put back afterwards.
[[ -e display.png ]] && mv display.png "$work/display.png.kept"

# As a player starts it: no display of any kind. In a process group of its
# own, so that the end reaches all of it.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM setsid scripts/run.sh \
  >"$work/run.out" 2>"$work/run.err" &
run_group=$!

# run.sh builds first (minutes in a fresh clone), then names the display.
display=""
for _ in $(seq 9000); do
  display=$(sed -n 's/.*on display \(:[0-9]*\),.*/\1/p' "$work/run.err")
  [[ -n $display ]] && break
  kill -0 "$run_group" 2>/dev/null || fail "run.sh ended before naming its display: $(cat "$work/run.err")"
  sleep 0.2
done
[[ -n $display ]] || fail "run.sh named no display within 30 minutes"
grep -qF "scripts/screenshot.sh --display $display" "$work/run.err" ||
  fail "run.sh does not say how to see display $display: $(cat "$work/run.err")"

QT_QPA_PLATFORM=offscreen "$build/front/qt/pellorin-screenshot" "$work/window.png"
# The window takes a moment to come up after the server.
for attempt in $(seq 20); do
  scripts/screenshot.sh --display "$display" >"$work/screenshot.out" 2>&1 ||
    fail "screenshot.sh --display $display failed: $(cat "$work/screenshot.out")"
  [[ -f display.png ]] || fail "screenshot.sh --display $display wrote no display.png"
  if "$tests/tests/qt/window_in_picture" display.png "$work/window.png" 279 159 \
    2>"$work/compare.err"; then
    echo "test-quick-start: run.sh showed the window on $display, and screenshot.sh saw it"
    exit 0
  fi
  kill -0 "$run_group" 2>/dev/null || fail "run.sh ended early: $(cat "$work/run.err")"
  ((attempt < 20)) && sleep 0.5
done
fail "display.png does not show the window: $(cat "$work/compare.err")"
