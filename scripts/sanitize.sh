#!/usr/bin/env bash
# Builds Pellorin with AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitize preset, in build-asan) and runs the whole test suite there, window
# tests and leak checks included. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"
