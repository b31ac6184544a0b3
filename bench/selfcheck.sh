#!/usr/bin/env bash
# Checks that the benchmark measures what it claims, with no timing: the
# floors rewrite a file byte for byte and leave nothing behind, those that
# check for another program's save keep one, and the fixture tells a
# rescued pet from one that was not rewritten.
#   bench/selfcheck.sh FLOOR PET_FIXTURE PELLORIN_CLI
set -euo pipefail
floor=$1 fixture=$2 cli=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"

fail() { echo "selfcheck: $*" >&2; exit 1; }

"$fixture" make . 3 4000 >/dev/null
"$fixture" make . 1 2000000 >/dev/null # overwrites the first with a large one
pets=(pet00001.pet pet00002.pet pet00003.pet)
mkdir originals && cp "${pets[@]}" originals/
for mode in rewrite rewrite-blocks rewrite-batch rewrite-checked rewrite-leased; do
  touch -m -d @946684800 "${pets[@]}" # in 2000
  "$floor" "$mode" "${pets[@]}"
  for pet in "${pets[@]}"; do
    cmp -s "$pet" "originals/$pet" || fail "floor $mode changed $pet"
    # A file written now took its place.
    (($(stat -c %Y "$pet") > 946684800)) || fail "floor $mode did not write $pet"
  done
  [[ $(ls) == "$(printf '%s\n' originals "${pets[@]}")" ]] || fail "floor $mode left files: $(ls)"
done
# The floors that keep another program's save: one written in place just
# before their check (the hook writes the first byte, or, under a lease, is
# turned away and breaks it) is left as that program left it.
for mode in rewrite-checked rewrite-leased; do
  for pet in "${pets[@]}"; do
    inode=$(stat -c %i "$pet")
    PELLORIN_FLOOR_SELFCHECK_CHANGE=1 "$floor" "$mode" "$pet" 2>/dev/null &&
      fail "floor $mode replaced $pet, written meanwhile"
    (($(stat -c %i "$pet") == inode)) || fail "floor $mode replaced $pet, written meanwhile"
    cp "originals/$pet" "$pet"
  done
  [[ $(ls) == "$(printf '%s\n' originals "${pets[@]}")" ]] || fail "floor $mode left files: $(ls)"
done
"$floor" read "${pets[@]}" || fail "floor read failed"
"$floor" rewrite missing.pet 2>/dev/null && fail "floor rewrote a missing file"

"$fixture" check 4000 pet00002.pet 2>/dev/null && fail "check passed a pet with neglect"
"$cli" rescue pet00002.pet >/dev/null
"$fixture" check 4000 pet00002.pet || fail "check failed a rescued pet"
"$fixture" check 3999 pet00002.pet 2>/dev/null && fail "check passed a pet of the wrong size"
"$fixture" reset pet00002.pet
"$fixture" check 4000 pet00002.pet 2>/dev/null && fail "reset gave no neglect back"
"$cli" rescue pet00002.pet >/dev/null || fail "a reset pet could not be rescued again"
"$fixture" check 4000 pet00002.pet || fail "check failed a pet rescued again"
# A byte of the payload changed without its checksum: the game would refuse it.
printf '\001' | dd of=pet00002.pet bs=1 seek=2000 conv=notrunc status=none
"$fixture" check 4000 pet00002.pet 2>/dev/null && fail "check passed a pet with a wrong checksum"
echo "selfcheck: the floors and the fixture hold"
