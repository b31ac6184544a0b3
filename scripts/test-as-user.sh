#!/usr/bin/env bash
# Runs the built test suite once more as an unprivileged user (nobody), as a
# player runs Pellorin: every message and refusal must hold without root.
# Usage: scripts/test-as-user.sh [BUILD_DIR]   (default: build)
# Needs root to switch user; as an ordinary user the suite has just run as
# one, so there is nothing more to do.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
user=nobody
group=$(id -gn "$user")

if [[ $(id -u) -ne 0 ]]; then
  echo "test-as-user: not root; the suite already ran as the unprivileged user $(id -un)."
  exit 0
fi

as_user() { setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env -- "$@"; }

# The user needs to reach the tree: give search permission to any folder
# above it that lacks it (a clone under /root, for example), and take it back
# afterwards.
opened=()
restore() {
  for folder in "${opened[@]}"; do chmod o-x "$folder"; done
  [[ -n ${scratch:-} ]] && rm -rf "$scratch"
  return 0
}
trap restore EXIT
for start in "$(realpath .)" "$build"; do
  folder=$start
  while [[ $folder != / ]]; do
    folder=$(dirname "$folder")
    if [[ $(stat -c %A "$folder") != ?????????[xt] ]]; then
      chmod o+x "$folder"
      opened+=("$folder")
    fi
  done
done
if ! as_user test -r "$build/CTestTestfile.cmake" -a -x "$build/cli/pellorin-cli"; then
  echo "test-as-user: $user cannot read $build; clone with a umask that lets others read" >&2
  exit 1
fi

# The window tests want a home, and nobody's (/nonexistent) does not exist:
# they get a scratch one. ctest writes its logs into the build folder, which
# the user may write for the run.
scratch=$(mktemp -d /tmp/pellorin-as-user-XXXXXX)
chown "$user:$group" "$scratch"
logs="$build/Testing/Temporary"
mkdir -p "$logs"
chmod 1777 "$logs"
status=0
as_user env HOME="$scratch" XDG_RUNTIME_DIR="$scratch" TMPDIR=/tmp PATH="$PATH" \
  QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=$?
chmod 755 "$logs"
((status == 0)) || exit "$status"

echo "test-as-user: the suite passed as $user."
