#!/usr/bin/env bash
# Builds the libFuzzer target of the pet file core with clang (the fuzz
# preset, in build-fuzz) and runs it for a bounded time (FUZZ_SECONDS, 60 by
# default). A crash or a failed check stops it with a non-zero status and
# leaves the input in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build-fuzz

cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"

# Seeds: the test fixtures (among them pets laid out as the game writes
# them, checksums right), and a pet with the most neglect and every target
# empty, so that the fuzzer starts from files long enough to be pets; the
# dictionary holds the layout's markers.
corpus="$build/corpus"
mkdir -p "$corpus"
cp tests/fixtures/*.pet "$corpus"/ 2>/dev/null || true
head -c 3400 /dev/zero >"$corpus/seed-full-neglect.pet"
printf '\377' | dd of="$corpus/seed-full-neglect.pet" bs=1 seek=3327 conv=notrunc status=none

# The fuzzer's pet files live in a scratch folder (on tmpfs when there is
# one) that goes away however the run ends, a crash included.
scratch=$(mktemp -d /dev/shm/pellorin-fuzz-XXXXXX 2>/dev/null || mktemp -d /tmp/pellorin-fuzz-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export PELLORIN_FUZZ_DIR=$scratch

# Inputs up to four blocks beyond the stat table; the limits of the image
# (2,000,000 bytes) are covered by the unit tests, as such inputs would slow
# every run.
dictionary=$PWD/fuzz/pet.dict
cd "$build"
fuzz/pet_fuzz -max_total_time="$seconds" -max_len=12000 -timeout=10 -rss_limit_mb=2048 \
  -dict="$dictionary" -print_final_stats=1 corpus
