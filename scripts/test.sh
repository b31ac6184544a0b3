#!/usr/bin/env bash
# Builds Pellorin and runs every test, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

# The default preset's build (CMakePresets.json): its compile database is
# what clang-tidy reads, so the code's form is checked before it is built.
cmake --preset default
scripts/check-code.sh
cmake --build --preset default -j"$(nproc)"
ctest --preset default -j"$(nproc)"
scripts/test-as-user.sh build
# The README's Quick start commands, as written there.
scripts/test-quick-start.sh
scripts/test-package.sh

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# a bounded run of the pet file fuzzer.
scripts/sanitize.sh
scripts/fuzz.sh
scripts/test-windows.sh
