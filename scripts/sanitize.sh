#!/usr/bin/env bash
# Builds Pellorin with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs the whole test suite there, window tests
# included. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PELLORIN_ASAN_BUILD_DIR:-build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DPELLORIN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build "$build" -j"$(nproc)"

# Leaks are checked too, the window tests' included: the offscreen Qt
# platform leaves nothing behind at exit, so no suppressions are needed (one
# naming a Qt library would also hide leaks of our code that Qt calls).
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
