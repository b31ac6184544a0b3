#!/usr/bin/env bash
# Checks the code's form, before anything is built: every tracked C and C++
# file as clang-format writes it (.clang-format), and the project's own
# sources free of clang-tidy's findings (.clang-tidy), on the compile
# database of the default preset's build, configured here when missing. The
# tests' sources are left to the compiler's warnings: clang-tidy would take
# as long again over them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

mapfile -t sources < <(git ls-files -- '*.c' '*.cpp' '*.h')
((${#sources[@]})) || fail "git lists no C or C++ file here; run it in a clone"
clang-format --dry-run -Werror "${sources[@]}" ||
  fail "the files above are not formatted as clang-format writes them (clang-format -i FILE...)"
echo "check-code: clang-format: ${#sources[@]} files formatted"

[[ -f build/compile_commands.json ]] || cmake --preset default >/dev/null
# The build's sources only: the other system's are not in it.
own=()
for source in "${sources[@]}"; do
  [[ $source =~ ^(pet|text|front|cli|bench)/.*\.(c|cpp)$ ]] &&
    grep -qF "\"file\": \"$PWD/$source\"" build/compile_commands.json && own+=("$source")
done
((${#own[@]})) || fail "build/compile_commands.json lists none of the project's sources"

# One file a process, its findings printed together; without the count of
# warnings clang-tidy found in other people's headers and left out.
tidy() {
  local said status=0
  said=$(clang-tidy -p build --quiet "$1" 2>&1) || status=$?
  grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' <<<"$said" || true
  return "$status"
}
export -f tidy
printf '%s\n' "${own[@]}" | xargs -P "$(nproc)" -I{} bash -c 'tidy "$1"' tidy {} ||
  fail "clang-tidy has findings (above) in the project's sources"
echo "check-code: clang-tidy: ${#own[@]} sources without findings"
