#!/usr/bin/env bash
# Rescues pets with pellorin-cli on a real FUSE drive (exFAT through
# exfat-fuse, NTFS through ntfs-3g, FAT through fusefat), as root, as an
# ordinary user on a drive mounted for them, as one on root's drive and as
# a member of the drive's group, with a stand-in game saving in a process of
# its own.
#   fuse_rescue_test.sh exfat|ntfs|fat PELLORIN_CLI STAND_IN_GAME
# PELLORIN_FIXTURES and PELLORIN_SCRIPTS name the pets and scripts/ folders.
# Status 0, 1 with what differed, or 77 with why it cannot run here.
set -euo pipefail
kind=$1 cli=$2 game=$3
fixtures=${PELLORIN_FIXTURES:?} scripts=${PELLORIN_SCRIPTS:?}

status=0
reason=$("$scripts/fuse-fs.sh" can "$kind") || status=$?
if ((status == 77)); then
  # An ordinary user's run (scripts/test-as-user.sh) lands here: root's run
  # rescues as nobody too.
  [[ $(id -u) -eq 0 ]] || reason+=" (root's run rescues as nobody too)"
  echo "skipped: $reason"
  exit 77
elif ((status != 0)); then
  exit 1
fi

user=nobody
# A group of the drive's files that $user is made a member of for the run
# alone (setpriv --groups), with no entry in /etc/group: the first free id.
group=4100
while getent group "$group" >/dev/null; do group=$((group + 1)); done
work=$(mktemp -d /tmp/pellorin-fuse-XXXXXX)
chmod 755 "$work"
games=()
stopped_rescues=()
cleanup() {
  local pid image loop
  # timeout passes the signal on to the game or strace it runs; the rescue
  # strace runs ends with strace.
  for pid in "${games[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${stopped_rescues[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
  # Every image's drive, even one mounted just as the test was interrupted.
  for image in "$work"/*.img; do
    [[ -e $image ]] || continue
    for loop in $(losetup -n -O NAME -j "$image"); do
      "$scripts/fuse-fs.sh" umount "${image%.img}-drive" "$loop" || true
    done
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT HUP

# The programs and pets, where the ordinary user can reach them whatever
# the checkout's permissions.
install -m 755 "$cli" "$work/pellorin-cli"
install -m 755 "$game" "$work/stand_in_game"
install -d -m 755 "$work/fixtures"
install -m 644 "$fixtures"/*.pet "$fixtures"/*.txt "$work/fixtures"
cli=$work/pellorin-cli game=$work/stand_in_game fixtures=$work/fixtures

failures=0
fail() {
  echo "FAILED ($kind, as $as on $owner's drive${member:+ as a member of its group}): $*"
  failures=$((failures + 1))
}

as_runner() {
  if [[ $as == root ]]; then
    "$@"
  elif [[ -n $member ]]; then
    setpriv --reuid="$user" --regid="$(id -g "$user")" --groups="$member" -- "$@"
  else
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"
  fi
}

# Runs pellorin-cli as the user of the round, bounded in time, into
# $out, $err and $code.
rescue() {
  code=0
  as_runner timeout 20 "$cli" rescue "$@" >"$work/out" 2>"$work/err" || code=$?
  out=$(<"$work/out") err=$(<"$work/err")
}

fresh_pet() {
  find "$folder" -mindepth 1 -delete
  cp "$fixtures/$1" "$pet"
}

expect_pet() {
  cmp -s "$pet" "$fixtures/$1" || fail "$2: the pet is not $1 byte for byte"
  local entries
  entries=$(ls -A "$folder")
  [[ $entries == "Whiskers the Brave.pet" ]] || fail "$2: the folder holds: $entries"
}

# What a rescuer without a lease is told before the report.
unseen_writers_note() {
  echo "pellorin-cli: $pet: the pet file is not yours, so Pellorin cannot tell whether a program that already has it open (the game, if it is still running) will write it after the rescue; close the game before rescuing the pet"
}

expect_rescued() {
  ((code == 0)) || fail "$1: status $code, $err"
  if [[ $leased == yes ]]; then
    [[ -z $err ]] || fail "$1: said $err"
  else
    [[ $err == "$(unseen_writers_note)" ]] || fail "$1: said $err"
  fi
}

# Waits up to 5 seconds for the command to succeed.
wait_until() {
  local tries=0
  until "$@"; do
    ((++tries < 500)) || return 1
    sleep 0.01
  done
}

wait_for() { wait_until test -e "$1"; }

# Starts the rescue of $pet under strace, which stops it (SIGSTOP) as it
# enters its first call named $1; $2 names the case. Sets $rescuer (the
# strace) and $stopped (the rescue's process); status 1, the case failed,
# when it never stops there.
rescue_stopped_at() {
  local call=$1 case=$2 trace=$signals/trace
  rm -f "$trace"
  code=0
  # -I 1: a signal ends strace, and with it the rescue it runs.
  as_runner timeout 20 strace -I 1 -qq -f -o "$trace" -e trace="$call" \
    -e inject="$call":signal=SIGSTOP:when=1 "$cli" rescue "$pet" >"$work/out" 2>"$work/err" &
  rescuer=$!
  games+=("$rescuer")
  if ! wait_until grep -qs "stopped by SIGSTOP" "$trace"; then
    fail "$case: the rescue never stopped at its $call"
    wait "$rescuer" || true
    games=()
    return 1
  fi
  stopped=$(awk '/stopped by SIGSTOP/ { print $1; exit }' "$trace")
  if [[ ! $stopped =~ ^[0-9]+$ ]]; then
    fail "$case: no process id in strace's lines: $(<"$trace")"
    wait "$rescuer" || true
    games=()
    return 1
  fi
  stopped_rescues+=("$stopped")
}

# The numbers of the system calls a rescue is held on, which
# /proc/PID/syscall shows.
read -r rename_number link_number < <(
  printf '#include <sys/syscall.h>\nSYS_rename SYS_link\n' | cpp -P 2>/dev/null | tail -n1) || true
declare -A syscall_numbers=([rename]=${rename_number:-} [link]=${link_number:-})

# Whether a rescue of $pet is in the system call numbered $1.
rescue_in_call() {
  local pid
  for pid in $(pgrep -xf "$cli rescue $pet"); do
    [[ $(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null) == "$1" ]] && return 0
  done
  return 1
}

# Starts the rescue of $pet under strace, which holds it for a second on
# entering its first call named $1, before the call runs; returns once it
# is held there. $2 names the case. Sets $rescuer (the strace); status 1,
# the case failed, when it is never held there.
rescue_held_at() {
  local call=$1 case=$2
  code=0
  as_runner timeout 20 strace -qq -f -o /dev/null -e trace="$call" \
    -e inject="$call":delay_enter=1000000:when=1 "$cli" rescue "$pet" >"$work/out" 2>"$work/err" &
  rescuer=$!
  games+=("$rescuer")
  if ! wait_until rescue_in_call "${syscall_numbers[$call]}"; then
    fail "$case: the rescue never reached its $call"
    wait "$rescuer" || true
    games=()
    return 1
  fi
}

# Lets the stopped rescue go on to its end, into $code and $err.
resume_rescue() {
  kill -CONT "$stopped"
  wait "$rescuer" || code=$?
  stopped_rescues=() games=()
  err=$(<"$work/err")
}

# The rescue yielded to the game's save, which stays alone: status 1.
expect_yielded() {
  ((code == 1)) || fail "$1: status $code"
  [[ $err == "pellorin-cli: $pet: "*"(is the game still running?), so it was not overwritten; "* ]] ||
    fail "$1: said $err"
  expect_pet content.pet "$1"
}

# Whether strace may run the rescue here (a container may forbid ptrace).
can_trace=yes
# LeakSanitizer cannot look for leaks in a traced process and fails its
# exit; the other tests look for leaks in the same code.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
if ! reason=$(strace -qq -o /dev/null true 2>&1); then
  can_trace="strace cannot run here: ${reason:-not installed}"
fi

# Each round: who rescues, whose drive it is, its umask and the group of
# its files (- for the owner's). The last two are an ordinary user on a
# drive of root's that everyone may write, and a member of the files'
# group on a drive of root's that only owner and group may write: the pet
# is not theirs, so the rescue has no lease, and watches the pet for writes
# instead.
for round in "root root 022 -" "$user $user 022 -" "$user root 000 -" "$user root 007 $group"; do
  read -r as owner umask member <<<"$round"
  [[ $member != - ]] || member=
  leased=yes
  [[ $as == "$owner" || $as == root ]] || leased=no
  name=$as-on-$owner${member:+-group}
  drive=$work/$name-drive
  # A machine that lets root open /dev/fuse and loop devices may still
  # forbid mounts (a container without the right to mount): no fault of
  # Pellorin's.
  loop=$("$scripts/fuse-fs.sh" mount "$kind" "$work/$name.img" "$drive" "$owner" "$umask" \
    $member 2>"$work/mount-err") || {
    echo "skipped: the $kind image could not be mounted here: $(<"$work/mount-err")"
    exit 77
  }
  # A game folder with spaces in its name, as the game's own.
  folder="$drive/Adopted Petz"
  mkdir "$folder"
  pet="$folder/Whiskers the Brave.pet"

  # A pet laid out as the game writes it: both checksums written anew.
  fresh_pet full.pet
  # Only the group lets the member write here.
  if [[ -n $member ]] &&
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- test -w "$pet"; then
    fail "the pet is writable without the group: the round tests nothing of a member's"
  fi
  rescue "$pet"
  expect_rescued "full pet"
  expect_pet full-rescued.pet "full pet"

  fresh_pet runaway.pet
  rescue "$pet"
  expect_rescued "runaway pet"
  [[ $out == "$(<"$fixtures/runaway-rescued.txt")" ]] || fail "runaway pet: report: $out"
  expect_pet runaway-rescued.pet "runaway pet"

  # The game saved just before the rescue, each way a game saves: the
  # rescue sees its save, not what the driver or the kernel kept of the old
  # pet (content.pet has no neglect, and would be left as it was).
  ways=(in-place rename o-trunc truncate)
  # fusefat fails a write past the first cluster of a file it truncated
  # (EPERM): there the game itself cannot save those ways.
  [[ $kind == fat ]] && ways=(in-place rename)
  for how in "${ways[@]}"; do
    fresh_pet content.pet
    as_runner timeout 20 "$game" "$how" "$pet" "$fixtures/full.pet" ||
      fail "game's save $how before the rescue failed"
    rescue "$pet"
    expect_rescued "game's save $how before the rescue"
    expect_pet full-rescued.pet "game's save $how before the rescue"
  done

  # Files that tell the game and the test when to go on, the user's own.
  signals=$work/$name-signals
  install -d -m 700 -o "$as" "$signals"

  # The game holds the pet open for writing across the rescue, then saves
  # in place: the rescue is refused, and the game's save is what stays.
  # Without a lease this is not seen (the promises say so).
  if [[ $leased == yes ]]; then
    fresh_pet full.pet
    as_runner timeout 30 "$game" hold "$pet" "$fixtures/content.pet" \
      --ready "$signals/ready" --go "$signals/go" &
    games+=($!)
    if wait_for "$signals/ready"; then
      rescue "$pet"
      ((code == 1)) || fail "game holding the pet: status $code"
      [[ $err == "pellorin-cli: $pet: another program has the pet file open for writing (is the game still running?), so it was not rescued; "* ]] ||
        fail "game holding the pet: said $err"
      cmp -s "$pet" "$fixtures/full.pet" || fail "game holding the pet: the pet changed"
    else
      fail "the game holding the pet never opened it"
    fi
    touch "$signals/go"
    wait "${games[-1]}" || fail "the game holding the pet could not save"
    games=()
    expect_pet content.pet "game holding the pet"
  fi

  # Without a lease: the game has the pet open for writing since before the
  # rescue, and writes its save in place while the rescue is stopped after
  # its last look at the pet, just before the rename (strace stops it after
  # its try to exchange the files, which these drives refuse). The rescue,
  # which watches the pet for writes, sees the save: status 1, and the
  # game's save is what stays.
  if [[ $leased == no && $can_trace != yes ]]; then
    echo "not run, game holding the pet without a lease: $can_trace"
  elif [[ $leased == no ]]; then
    fresh_pet full.pet
    rm -f "$signals/ready" "$signals/go"
    as_runner timeout 30 "$game" hold "$pet" "$fixtures/content.pet" \
      --ready "$signals/ready" --go "$signals/go" &
    games+=($!)
    trace=$signals/trace
    rm -f "$trace"
    code=0
    if ! wait_for "$signals/ready"; then
      fail "the game holding the pet without a lease never opened it"
    else
      as_runner timeout 20 strace -I 1 -qq -f -o "$trace" -e trace=renameat2 \
        -e inject=renameat2:signal=SIGSTOP:when=1 "$cli" rescue "$pet" >"$work/out" 2>"$work/err" &
      rescuer=$!
      if wait_until grep -qs "stopped by SIGSTOP" "$trace"; then
        stopped=$(awk '/stopped by SIGSTOP/ { print $1; exit }' "$trace")
        stopped_rescues+=("$stopped")
        touch "$signals/go"
        wait "${games[-1]}" || fail "the game holding the pet without a lease could not save"
        kill -CONT "$stopped"
      else
        fail "game holding the pet without a lease: the rescue never tried to exchange"
        touch "$signals/go"
      fi
      wait "$rescuer" || code=$?
      err=$(<"$work/err")
      ((code == 1)) || fail "game holding the pet without a lease: status $code"
      [[ $err == "$(unseen_writers_note)"$'\n'"pellorin-cli: $pet: the pet file changed on disk since it was opened (is the game still running?), so it was not overwritten; "* ]] ||
        fail "game holding the pet without a lease: said $err"
    fi
    stopped_rescues=() games=()
    expect_pet content.pet "game holding the pet without a lease"
  fi

  # The game saves while the rescue is stopped just after its new pet was
  # flushed, before its last look at the pet (strace stops it there):
  # the game's save wins, status 1, and nothing is left beside it. A save
  # that opens the pet waits on the rescue's lease, if it has one: the
  # rescue goes on once /proc/locks shows the lease breaking.
  for how in "${ways[@]}"; do
    if [[ $can_trace != yes ]]; then
      echo "not run, game's save during the rescue: $can_trace"
      break
    fi
    fresh_pet full.pet
    rescue_stopped_at fsync "game's save $how during the rescue" || continue
    as_runner timeout 20 "$game" "$how" "$pet" "$fixtures/content.pet" &
    saver=$!
    if [[ $how == rename || $leased == no ]]; then
      wait "$saver" || fail "game's save $how during the rescue failed"
    else
      wait_until grep -Eq "LEASE +BREAKING +[A-Z]+ +$stopped " /proc/locks ||
        fail "game's save $how during the rescue broke no lease"
    fi
    resume_rescue
    [[ $how == rename || $leased == no ]] || wait "$saver" ||
      fail "game's save $how during the rescue failed"
    expect_yielded "game's save $how during the rescue"
  done

  # The game saves by rename while the rescue is held on entering the call
  # that puts its new pet in place: its first rename (the one that would
  # rename over the pet file; where nothing is exchanged, the move of the
  # pet file aside), and the link that brings the new pet to the pet
  # file's free name (tried where there is no RENAME_NOREPLACE). The game's
  # save keeps the name, status 1, and nothing is left beside it; twice over.
  for call in rename link; do
    [[ $can_trace == yes ]] || break
    if [[ ! ${syscall_numbers[$call]:-} =~ ^[0-9]+$ ]]; then
      echo "not run, game's save by rename at the $call: no $call system call here"
      continue
    fi
    for try in 1 2; do
      fresh_pet full.pet
      rescue_held_at "$call" "game's save by rename at the $call ($try)" || continue
      as_runner timeout 20 "$game" rename "$pet" "$fixtures/content.pet" ||
        fail "game's save by rename at the $call ($try) failed"
      wait "$rescuer" || code=$?
      games=()
      err=$(<"$work/err")
      expect_yielded "game's save by rename at the $call ($try)"
    done
  done

  # The game saves by rename at a moment of chance during the rescue, each
  # rename and link of the rescue widened by 30 ms: whatever lands first,
  # the game's save is what stays, and a rescue that did not see it ended
  # before it.
  for try in 1 2 3 4; do
    [[ $can_trace == yes ]] || break
    fresh_pet full.pet
    code=0
    as_runner timeout 20 strace -qq -f -o /dev/null -e trace=rename,link \
      -e inject=rename,link:delay_enter=30ms "$cli" rescue "$pet" >"$work/out" 2>"$work/err" &
    rescuer=$!
    games+=("$rescuer")
    sleep "0.0$((RANDOM % 10))"
    as_runner timeout 20 "$game" rename "$pet" "$fixtures/content.pet" ||
      fail "game's save by rename at chance ($try) failed"
    wait "$rescuer" || code=$?
    games=()
    err=$(<"$work/err")
    if ((code == 1)); then
      [[ $err == *"(is the game still running?), so it was not overwritten; "* ]] ||
        fail "game's save by rename at chance ($try): said $err"
    else
      ((code == 0)) || fail "game's save by rename at chance ($try): status $code, $err"
    fi
    expect_pet content.pet "game's save by rename at chance ($try)"
  done

  # One loop device at a time for each test.
  "$scripts/fuse-fs.sh" umount "$drive" "$loop"
  rm "$work/$name.img"
done

if ((failures > 0)); then
  exit 1
fi
echo "fuse_rescue_test: $kind passed as root, as $user and as $user in the drive's group"
