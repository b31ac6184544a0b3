#!/usr/bin/env bash
# Builds Pellorin and runs every test, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

build=${PELLORIN_BUILD_DIR:-build}
cmake -S . -B "$build" -DPELLORIN_WERROR=ON -DBUILD_TESTING=ON -DPELLORIN_EXTRAS=ON
cmake --build "$build" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
scripts/test-as-user.sh "$build"
# The README's Quick start commands, as written there.
scripts/test-quick-start.sh "$build"
scripts/test-package.sh "$build"

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# a bounded run of the pet file fuzzer.
scripts/sanitize.sh
scripts/fuzz.sh
scripts/test-windows.sh
