#!/usr/bin/env bash
# Runs screen_reader_probe.py for one case (rescue, cancel or error-box) on a
# virtual X server of its own, with a session bus and the accessibility bus
# that it starts, in a home and Wine prefix of its own with a runaway pet.
# Usage: screen_reader_test.sh PELLORIN PROBE RUNAWAY_PET CASE
# Exit status 77 (skipped) with the reason when this machine lacks a part.
set -euo pipefail
pellorin=$1 probe=$2 runaway=$3 case=$4

skip() {
  echo "skipped: $*" >&2
  exit 77
}
for tool in Xvfb dbus-run-session xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -x /usr/libexec/at-spi-bus-launcher ]] || skip "the AT-SPI bus (at-spi2-core) is not installed"
# The system's Python, which has the system's bindings.
python=
for candidate in /usr/bin/python3 "$(command -v python3 || true)"; do
  [[ -x $candidate ]] && "$candidate" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null &&
    python=$candidate && break
done
[[ -n $python ]] || skip "no Python with AT-SPI's bindings (python3-gi, gir1.2-atspi-2.0)"

work=$(mktemp -d "${TMPDIR:-/tmp}/pellorin-screen-reader.XXXXXX")
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server takes the first free display itself and says which, so that
# tests running at once each get their own.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=$(head -n 1 "$work/display")
[[ -n $display ]] || skip "the virtual X server did not start"

mkdir -p "$work/home/.wine/drive_c/Petz/Petz5/Adopted Petz" "$work/runtime"
chmod 700 "$work/runtime"
cp "$runaway" "$work/home/.wine/drive_c/Petz/Petz5/Adopted Petz/Rex.pet"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export WINEPREFIX=$work/home/.wine DISPLAY=:$display QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Under AddressSanitizer (the sanitize build): xkbcommon reads the X
# server's keymap names with strndup on strings that end without a NUL,
# which strict string checks take for an overflow; the rest stays on.
[[ -n ${ASAN_OPTIONS:-} ]] && export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
dbus-run-session -- "$python" "$probe" "$pellorin" "$case"
