#!/usr/bin/env bash
# Runs the zorbo program the way a user does and checks what it prints and how it ends.
set -u
zorbo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
failures=0

check() {  # check NAME EXPECTED_STATUS PATTERN COMMAND...
  local name=$1 expected=$2 pattern=$3
  shift 3
  local output status
  output=$("$@" 2>&1)
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -qF -- "$pattern" <<<"$output"; then
    echo "FAIL $name: status $status (want $expected), output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check help 0 "usage: zorbo" "$zorbo" --help
check version 0 "zorbo " "$zorbo" --version
check no_program 2 "usage: zorbo" "$zorbo"
check unknown_option 2 "unknown option --bogus" "$zorbo" --bogus x
check bad_frames 2 "--frames needs a positive number" "$zorbo" --headless --frames x game
check missing_game 1 "Cannot open file 'Z:\\NOGAME.RK3'." \
  "$zorbo" --root "$work/machine" --headless --frames 10 "$work/games/NOGAME"
check stats 1 "peak memory " "$zorbo" --root "$work/machine" --headless --stats --frames 10 "$work/games/NOGAME"
check missing_events_file 2 "Cannot read" "$zorbo" --root "$work/machine" --headless --events "$work/none" "$work/games/NOGAME"
grep -q "LastErrorString" "$work/machine/drive_c/WINDOWS/rkgames.ini" 2>/dev/null &&
  { echo "FAIL a problem that ends the program is not a fatal error: nothing is recorded"; failures=$((failures + 1)); }

echo "$failures failed"
[ "$failures" -eq 0 ]
