#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 and tests them under Wine:
# - 64-bit build: the whole suite through CTest with Wine as the emulator;
# - 32-bit build: the tests that hold on every system, once, through CTest;
# - both builds: pellorin-cli.exe rescuing and refusing pet files (one that
#   another program holds open for writing among them), and the
#   window on a virtual X server (Xvfb with openbox), driven with xdotool as
#   a person would: Return and keypad Enter on the focused button, a rescue
#   through the real file dialog, the error box of a missing file, the
#   button working again under the mouse and Return after Tab to the memo
#   and back; a pet named on its command line; and at 192 dots per inch,
#   where it must open wholly on the 1024x768 screen;
# - both builds' headers (Windows 7 as the oldest) and manifests;
# - the players' zip of the 32-bit build, with its read-me and licence.
# The Wine prefixes are made here in a temporary folder, offline and without
# prompts. A machine that cannot run the programs fails the run, saying so.
#
# PELLORIN_SCREENSHOT=PATH also draws the 64-bit window into PATH (PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The folders of the win64, win32 and win32-tests presets.
win64=build-win64
win32=build-win32
jobs=$(nproc)
fixtures=$root/tests/fixtures

scripts/wine-setup.sh 32

say() { printf '\n== %s\n' "$*"; }
. scripts/lib.sh

say "Building the 64-bit programs and tests ($win64)"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs"
say "Building the 32-bit programs and their zip ($win32)"
# The zip refuses the placeholder contact address: this one is made for the test.
cmake --preset win32 -DPELLORIN_CONTACT=packaging-test@example.org >/dev/null
cmake --build --preset win32 -j"$jobs"
cpack --preset win32 >/dev/null
# The tests that hold on every system, for the 32-bit loader; in a build of
# their own, since the players' zip is made from a build without tests.
say "Building the 32-bit portable tests (build-win32-tests)"
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests -j"$jobs"

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine32=/usr/lib/wine/wine
[[ -x $wine32 ]] || wine32=$(command -v wine)

work=$(mktemp -d "${TMPDIR:-/tmp}/pellorin-windows.XXXXXX")
started=()
cleanup() {
  for prefix in "$work"/prefix*; do
    [[ -d $prefix ]] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8

# A virtual screen with a window manager, as a desktop has.
start_xvfb 90 1024x768x24
display=$xvfb_display
started+=("$xvfb_pid")
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
started+=($!)

say "Making the Wine prefixes"
# Each is made with its server kept running (-p): the 64-bit one's desktop
# process is then up before the tests' windows race to start it, and no
# test waits for a server to start again (the 32-bit one runs emulated
# where the machine has no 32-bit support, seconds a start). Their
# services are started by wineboot, so that none holds on to a test's
# output.
mkdir -p "$work/prefix64" "$work/prefix32"
WINEPREFIX=$work/prefix64 wineserver -p
# A server started on an empty prefix makes it of its own arch unless told.
WINEARCH=win32 WINEPREFIX=$work/prefix32 wineserver -p
WINEPREFIX=$work/prefix64 "$wine64" wineboot -i >/dev/null 2>&1 &
boot64=$!
WINEARCH=win32 WINEPREFIX=$work/prefix32 "$wine32" wineboot -i >/dev/null 2>&1 &
boot32=$!
wait "$boot64" || fail "64-bit Wine cannot make a prefix on this machine"
wait "$boot32" || fail "32-bit Wine cannot make a prefix on this machine"

say "The suite under 64-bit Wine (CTest)"
WINEPREFIX=$work/prefix64 ctest --preset win64 -j"$jobs"
say "The portable suite under 32-bit Wine (CTest)"
WINEPREFIX=$work/prefix32 ctest --preset win32-tests -j"$jobs"

# The rescued runaway, as the core's tests check it on every system.
expected=$fixtures/runaway-rescued.pet

# run_cli BITS ARGS...: pellorin-cli.exe of that build; output in $work/out
# (line ends as on Linux) and $work/err, status in $status.
run_cli() {
  local bits=$1 wine=$wine64 build=$win64
  shift
  [[ $bits == 32 ]] && wine=$wine32 build=$win32
  status=0
  WINEPREFIX=$work/prefix$bits "$wine" "$build/cli/pellorin-cli.exe" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
}

cli_cases() {
  local bits=$1 pets=$work/prefix$1/drive_c/pets
  say "pellorin-cli.exe, $bits-bit"
  mkdir -p "$pets"
  local name='Ünï ペット.pet'
  cp "$fixtures/runaway.pet" "$pets/$name"
  run_cli "$bits" rescue "C:\\pets\\$name"
  ((status == 0)) || fail "$bits-bit: rescue ended with $status: $(cat "$work/err")"
  cmp "$work/out" "$fixtures/runaway-rescued.txt" || fail "$bits-bit: the rescue's report differs"
  cmp "$pets/$name" "$expected" || fail "$bits-bit: the rescued pet's bytes differ"
  [[ $(ls -A "$pets") == "$name" ]] || fail "$bits-bit: the save left files behind: $(ls -A "$pets")"

  cp "$fixtures/runaway.pet" "$pets/Dry.pet"
  run_cli "$bits" rescue --dry-run 'C:\pets\Dry.pet'
  cmp "$work/out" "$fixtures/runaway-rescued.txt" || fail "$bits-bit: the dry run's report differs"
  cmp "$pets/Dry.pet" "$fixtures/runaway.pet" || fail "$bits-bit: the dry run wrote the pet"

  # A Command Prompt leaves wildcards to the program.
  mkdir -p "$pets/wild"
  cp "$fixtures/runaway.pet" "$pets/wild/One.pet"
  cp "$fixtures/runaway.pet" "$pets/wild/Two.PET"
  run_cli "$bits" rescue 'C:\pets\wild\*.pet'
  ((status == 0)) || fail "$bits-bit: rescue of *.pet ended with $status: $(cat "$work/err")"
  cmp "$pets/wild/One.pet" "$expected" && cmp "$pets/wild/Two.PET" "$expected" ||
    fail "$bits-bit: the pets *.pet matched were not rescued"
  [[ $(grep -c ':$' "$work/out") == 2 ]] || fail "$bits-bit: *.pet did not report two pets"
  run_cli "$bits" show 'C:\pets\wild\*.none'
  ((status == 1)) && [[ $(cat "$work/err") == 'pellorin-cli: C:\pets\wild\*.none: no file matches this pattern' ]] ||
    fail "$bits-bit: a pattern matching nothing: status $status, $(cat "$work/err")"
  run_cli "$bits" '/?'
  ((status == 0)) && grep -qF 'C:\Petz\Petz5\Adopted' "$work/out" || fail "$bits-bit: /? gave no help"
  rm -r "$pets/wild"

  cp "$fixtures/content.pet" "$pets/Content.pet"
  touch -d '2020-01-01' "$pets/Content.pet"
  run_cli "$bits" rescue 'C:\pets\Content.pet'
  ((status == 0)) && [[ $(head -1 "$work/out") == "old info" ]] ||
    fail "$bits-bit: a content pet was not shown"
  [[ $(stat -c %Y "$pets/Content.pet") == $(date -d 2020-01-01 +%s) ]] ||
    fail "$bits-bit: a pet without neglect was written"

  # Laid out as the game writes it: the neglect no stat has room for is
  # dropped and both checksums written anew. Elsewhere it stays: here none
  # could move, so the pet is left as it was and the run fails.
  cp "$fixtures/full.pet" "$pets/Full.pet"
  run_cli "$bits" rescue 'C:\pets\Full.pet'
  ((status == 0)) && cmp "$pets/Full.pet" "$fixtures/full-rescued.pet" ||
    fail "$bits-bit: the full pet: status $status, $(cat "$work/err")"
  cp "$fixtures/capped.pet" "$pets/Capped.pet"
  run_cli "$bits" rescue 'C:\pets\Capped.pet'
  ((status == 1)) && grep -qF 'Capped.pet: none of its 80 neglect could be moved' "$work/err" &&
    cmp "$pets/Capped.pet" "$fixtures/capped.pet" ||
    fail "$bits-bit: the capped pet: status $status, $(cat "$work/err")"

  # What Linux refuses, Windows refuses, the pet file untouched.
  cp "$fixtures/full.pet" "$pets/Damaged.pet"
  printf '\001' | dd of="$pets/Damaged.pet" bs=1 seek=2000 conv=notrunc status=none
  cp "$pets/Damaged.pet" "$work/damaged.pet"
  cp "$fixtures/runaway.pet" "$pets/ReadOnly.pet"
  chmod a-w "$pets/ReadOnly.pet"  # Wine shows this as the read-only attribute
  head -c 100 "$fixtures/runaway.pet" >"$pets/Short.pet"
  mkdir -p "$pets/Folder.pet"
  local refusal
  for refusal in \
    'Missing.pet|cannot open the pet file: The system cannot find the file specified (error 2)' \
    "ReadOnly.pet|the pet file is marked read-only; clear Read-only in the file's Properties (right-click it in Explorer) and try again" \
    'Short.pet|is too short to be a pet file' \
    'Folder.pet|is a folder' \
    'Damaged.pet|is damaged: the checksum of its data does not match'; do
    run_cli "$bits" rescue "C:\\pets\\${refusal%%|*}"
    ((status == 1)) || fail "$bits-bit: ${refusal%%|*} ended with $status, not 1"
    grep -qF "pellorin-cli: C:\\pets\\${refusal%%|*}: " "$work/err" &&
      grep -qF "${refusal#*|}" "$work/err" ||
      fail "$bits-bit: ${refusal%%|*}: unexpected message: $(cat "$work/err")"
    [[ ! -s $work/out ]] || fail "$bits-bit: ${refusal%%|*} was reported on"
  done
  cmp "$pets/ReadOnly.pet" "$fixtures/runaway.pet" || fail "$bits-bit: the read-only pet changed"

  # Another program with the pet open for writing, as the game still
  # running: cmd appending to it while its input stays open. Refused before
  # anything is shown, the file left to it.
  cp "$fixtures/runaway.pet" "$pets/Held.pet"
  mkfifo "$work/input$bits"
  local wine=$wine64 holder keep
  [[ $bits == 32 ]] && wine=$wine32
  WINEPREFIX=$work/prefix$bits "$wine" cmd /c 'more >> C:\pets\Held.pet' \
    <"$work/input$bits" >/dev/null 2>&1 &
  holder=$!
  exec {keep}>"$work/input$bits"
  for _ in $(seq 300); do
    find /proc/[0-9]*/fd -lname "$pets/Held.pet" 2>/dev/null | grep -q . && break
    sleep 0.1
  done
  run_cli "$bits" rescue 'C:\pets\Held.pet'
  exec {keep}>&-
  wait "$holder" || true
  ((status == 1)) && [[ ! -s $work/out ]] &&
    grep -qF 'C:\pets\Held.pet: another program has the pet file open (is the game still running?)' "$work/err" ||
    fail "$bits-bit: a pet held open for writing: status $status, $(cat "$work/err")"
  cmp "$pets/Held.pet" "$fixtures/runaway.pet" || fail "$bits-bit: the held pet changed"
  cmp "$pets/Damaged.pet" "$work/damaged.pet" || fail "$bits-bit: the damaged pet changed"
  echo "pellorin-cli.exe $bits-bit: rescue, dry run, wildcards, /?, untouched content pet," \
    "checksums kept, 5 refusals and a pet held open for writing passed"
}

# window_id PID PATTERN [MIN_WIDTH]: the first visible window of the program
# whose title matches, at least MIN_WIDTH wide; waits up to 60 s.
window_id() {
  local pid=$1 pattern=$2 width=${3:-2} id
  for _ in $(seq 300); do
    for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "$pattern" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if ((WIDTH >= width)); then
        echo "$id"
        return
      fi
    done
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for '$pattern'"
    sleep 0.2
  done
  fail "no window '$pattern' appeared"
}

gone() {
  local id=$1
  for _ in $(seq 100); do
    xdotool getwindowname "$id" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "window $id did not close"
}

# choose PID NAME [KEY]: clicks "Get runaway back", or presses KEY on the
# window, whose focused control it is, and types NAME into the dialog.
choose() {
  local pid=$1 name=$2 key=${3:-} dialog
  if [[ -n $key ]]; then
    xdotool windowactivate --sync "$form" 2>/dev/null || true
    xdotool key "$key"
  else
    xdotool mousemove --window "$form" 68 36 click 1
  fi
  dialog=$(window_id "$pid" '^Open$' 100)
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 40 "$name"
  xdotool key Return
  gone "$dialog"
}

wait_for_bytes() {
  for _ in $(seq 150); do
    cmp -s "$1" "$2" && return 0
    sleep 0.2
  done
  fail "$1 did not get the rescued bytes"
}

window_check() {
  local bits=$1 wine=$wine64 build=$win64
  [[ $bits == 32 ]] && wine=$wine32 build=$win32
  local prefix=$work/prefix$bits
  local folder="$prefix/drive_c/Petz/Petz5/Adopted Petz"
  say "The window, $bits-bit, driven under Xvfb"
  mkdir -p "$folder"
  cp "$fixtures/runaway.pet" "$folder/Whiskers.pet"
  cp "$fixtures/runaway.pet" "$folder/Second.pet"
  cp "$fixtures/runaway.pet" "$folder/Third.pet"
  (cd "$work" && WINEPREFIX=$prefix exec "$wine" "$root/$build/front/win32/Pellorin.exe") &
  local pid=$!
  form=$(window_id "$pid" '^Pellorin$')
  eval "$(xdotool getwindowgeometry --shell "$form")"
  ((WIDTH == 235 && HEIGHT == 315)) || fail "$bits-bit: client area ${WIDTH}x$HEIGHT, not 235x315"
  xprop -id "$form" WM_NORMAL_HINTS | grep -q 'minimum size: 235 by 315' &&
    xprop -id "$form" WM_NORMAL_HINTS | grep -q 'maximum size: 235 by 315' ||
    fail "$bits-bit: the window can be resized"
  # The taskbar entry is the application's window, titled with its title.
  local application
  application=$(window_id "$pid" "^Brelwick's Tirnvale\$" 1)
  xprop -id "$form" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "$bits-bit: the main window has a taskbar entry of its own"
  ! xprop -id "$application" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "$bits-bit: the application's window has no taskbar entry"

  # Return on the button, which has the focus from the start.
  choose "$pid" Whiskers.pet Return
  wait_for_bytes "$folder/Whiskers.pet" "$expected"
  echo "$bits-bit: Return on the button and a rescue through the file dialog wrote the expected bytes"

  choose "$pid" Missing.pet KP_Enter
  local box
  box=$(window_id "$pid" "^Brelwick's Tirnvale\$" 50)
  [[ ! -e $folder/Missing.pet ]] || fail "$bits-bit: a missing pet was created"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  gone "$box"
  echo "$bits-bit: keypad Enter, then a missing file showed the error box titled \"Brelwick's Tirnvale\""

  choose "$pid" Second.pet
  wait_for_bytes "$folder/Second.pet" "$expected"
  echo "$bits-bit: the button worked again after the error box"

  # Tab to the memo and back: the dialog manager's default button changes on
  # the way, and Return must still click the focused button.
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  xdotool key Tab Tab
  choose "$pid" Third.pet Return
  wait_for_bytes "$folder/Third.pet" "$expected"
  echo "$bits-bit: Return clicked the button after Tab to the memo and back"

  xdotool windowactivate --sync "$form" 2>/dev/null || true
  xdotool key alt+F4
  local result=0
  wait "$pid" || result=$?
  ((result == 0)) || fail "$bits-bit: the window ended with status $result"
  [[ $(ls -A "$folder") == $'Second.pet\nThird.pet\nWhiskers.pet' ]] ||
    fail "$bits-bit: files left in the pet folder: $(ls -A "$folder")"

  # A pet named on the command line, as "Open with" and a double click name
  # it: rescued as soon as the window is up, which then stays.
  cp "$fixtures/runaway.pet" "$folder/Given.pet"
  (cd "$folder" && WINEPREFIX=$prefix exec "$wine" "$root/$build/front/win32/Pellorin.exe" Given.pet) &
  pid=$!
  form=$(window_id "$pid" '^Pellorin$')
  wait_for_bytes "$folder/Given.pet" "$expected"
  xdotool windowactivate --sync "$form" 2>/dev/null || true
  xdotool key alt+F4
  result=0
  wait "$pid" || result=$?
  ((result == 0)) || fail "$bits-bit: the window given a pet ended with status $result"
  echo "$bits-bit: Pellorin.exe Given.pet rescued the pet in its window"
}

# large_scale_check BITS: the window at 192 dots per inch, twice its size,
# on the 1024x768 screen, where the design's place (558, 318 at that scale)
# leaves no room for it: it opens moved in just far enough to be wholly on
# the screen. Wine draws the frame itself here (not managed by openbox, which
# would put its own frame around the window where Windows puts none), so
# that the X window is the window with its frame, as Windows places it.
large_scale_check() {
  local bits=$1 wine=$wine64 build=$win64
  [[ $bits == 32 ]] && wine=$wine32 build=$win32
  local prefix=$work/prefix$bits
  say "The window, $bits-bit, at 192 dots per inch on a 1024x768 screen"
  prefix_settings() {
    WINEPREFIX=$prefix "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
      /d "$1" /f >/dev/null 2>&1 &&
      WINEPREFIX=$prefix "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$2" /f \
        >/dev/null 2>&1 || fail "$bits-bit: cannot change the prefix's settings"
    # The prefix's programs read them when they start.
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w
  }
  prefix_settings 192 N
  (cd "$work" && WINEPREFIX=$prefix exec "$wine" "$root/$build/front/win32/Pellorin.exe") &
  local pid=$!
  form=$(window_id "$pid" '^Pellorin$')
  eval "$(xdotool getwindowgeometry --shell "$form")"
  ((WIDTH > 470 && HEIGHT > 630)) ||
    fail "$bits-bit: the window is ${WIDTH}x$HEIGHT at 192 dots per inch, smaller than 470x630"
  ((X == 1024 - WIDTH && Y == 768 - HEIGHT)) ||
    fail "$bits-bit: at 192 dots per inch the window is at $X,$Y, not moved just onto the" \
      "screen ($((1024 - WIDTH)),$((768 - HEIGHT)))"
  echo "$bits-bit: at 192 dots per inch the window opened moved just onto the screen, at $X,$Y"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  prefix_settings 96 Y
}

# screenshot PATH: the 64-bit window as it starts, in Wine's own frame (the
# look of Windows), on a screen of its own without a window manager.
screenshot() {
  local target=$1 shot prefix=$work/prefix64
  start_xvfb $((display + 1)) 800x600x24
  shot=$xvfb_display
  started+=("$xvfb_pid")
  WINEPREFIX=$prefix "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1
  (cd "$work" && DISPLAY=:$shot WINEPREFIX=$prefix exec "$wine64" "$root/$win64/front/win32/Pellorin.exe") &
  local pid=$! id
  id=$(DISPLAY=:$shot window_id "$pid" '^Pellorin$')
  sleep 1
  DISPLAY=:$shot import -window "$id" "$target"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "Drew $target"
}

cli_cases 64
window_check 64
[[ -z ${PELLORIN_SCREENSHOT:-} ]] || screenshot "$PELLORIN_SCREENSHOT"
large_scale_check 64
cli_cases 32
window_check 32
large_scale_check 32

say "The programs need only the system's own DLLs"
allowed=" kernel32.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll shell32.dll advapi32.dll msvcrt.dll ucrtbase.dll "
for exe in "$win32"/front/win32/Pellorin.exe "$win32"/cli/pellorin-cli.exe \
  "$win64"/front/win32/Pellorin.exe "$win64"/cli/pellorin-cli.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print tolower($3) }'); do
    [[ $allowed == *" $dll "* ]] || fail "$exe needs $dll"
  done
done
echo "Pellorin.exe and pellorin-cli.exe, 32- and 64-bit: system DLLs only"

say "The programs name Windows 7 as the oldest and are long-path aware"
# Functions of Windows 8 and later that run-time libraries are known to
# pull in; importing one would make the header's Windows 7 untrue.
newer=" GetSystemTimePreciseAsFileTime CreateFile2 CopyFile2 GetCurrentThreadStackLimits SetThreadDescription GetOverlappedResultEx WaitOnAddress WakeByAddressSingle WakeByAddressAll CreateFileMappingFromApp GetPackageFamilyName "
for exe in "$win32"/front/win32/Pellorin.exe "$win32"/cli/pellorin-cli.exe \
  "$win64"/front/win32/Pellorin.exe "$win64"/cli/pellorin-cli.exe; do
  header=$(x86_64-w64-mingw32-objdump -p "$exe")
  for field in MajorSubsystemVersion:6 MinorSubsystemVersion:1 MajorOSystemVersion:6 \
    MinorOSystemVersion:1; do
    grep -qP "^${field%:*}\t+${field#*:}\$" <<<"$header" ||
      fail "$exe: the header's ${field%:*} is not ${field#*:}"
  done
  for function in $(awk '/DLL Name:/ { dll = 1; next } dll && NF >= 3 && /^\t[0-9a-f]+\t/ { print $NF }' <<<"$header"); do
    [[ $newer != *" $function "* ]] || fail "$exe imports $function, newer than Windows 7"
  done
  for setting in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
    grep -qaF "$setting" "$exe" || fail "$exe: the manifest lacks $setting"
  done
done
echo "Pellorin.exe and pellorin-cli.exe, 32- and 64-bit: subsystem 6.1, long-path aware manifests"

say "The players' zip"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win32/CMakeCache.txt")
zip=$win32/Pellorin-$version-win32.zip
[[ -f $zip ]] || fail "cpack made no $zip"
# Everything in one folder named as the zip, so that "Extract here" in C:\
# makes that folder and puts nothing else in the drive's root.
top=Pellorin-$version-win32
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
[[ $listing == "$top/LICENSE.txt $top/Pellorin.exe $top/README.txt $top/pellorin-cli.exe " ]] ||
  fail "the zip holds: $listing"
for text in README.txt LICENSE.txt; do
  unzip -p "$zip" "$top/$text" | grep -q $'\r$' && ! unzip -p "$zip" "$top/$text" | grep -q $'[^\r]$' ||
    fail "the zip's $text does not have Windows line endings"
done
unzip -p "$zip" "$top/LICENSE.txt" | tr -d '\r' | cmp -s - LICENSE || fail "the zip's LICENSE.txt is not LICENSE"
unzip -p "$zip" "$top/README.txt" | grep -q 'LICENSE.txt' || fail "the zip's read-me does not name LICENSE.txt"
unzip -p "$zip" "$top/README.txt" | grep -q '"Open with"' || fail "the zip's read-me does not say how to open a pet with Pellorin"
echo "$zip: $top\\ with Pellorin.exe, pellorin-cli.exe, README.txt and LICENSE.txt (CRLF)"
say "Windows: all passed"
