#!/usr/bin/env bash
# Sets up, builds and runs the console in this terminal, with only what the console needs.
# Before the screen starts it says on stderr which controller the console talks to. With
# no controller attached here (no COM1/COM2 entry for the port the settings name), the
# controller simulator is started and linked as that entry, so that the whole system can
# be tried; KORVEX_NO_SIMULATOR=1 talks to the real port instead.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
build="$project/build"

"$project/tools/install-deps.sh" run
# A new build folder is set up without the tests, whose libraries running does not need;
# one that tools/test.sh has set up keeps them.
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -f "$build/CMakeCache.txt" ] || configure+=(-DKORVEX_TESTS=OFF)
cmake -S "$project" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target korvex korvex-sim >/dev/null

# One message on stderr: its first line, then the lines that go on with it.
say() {
  printf 'run.sh: %s\n' "$1" >&2
  shift
  for line in "$@"; do printf '        %s\n' "$line" >&2; done
}

# The port the settings name: record 12 of KORVEX.DAT holds its text from byte 134 on;
# COM2: when there is no settings file yet.
port="COM2:"
if [ -f KORVEX.DAT ] && [ "$(dd if=KORVEX.DAT bs=1 skip=134 count=5 2>/dev/null)" = "COM1:" ]; then
  port="COM1:"
fi
named="the settings name $port (the default)"
[ -f KORVEX.DAT ] && named="KORVEX.DAT names $port"
entry=${port%:}
if [ "$entry" = COM2 ]; then other=COM1; else other=COM2; fi

# An entry that stands for a controller. A link the simulator left behind when it was
# killed leads to a pseudo-terminal that is gone: it stands for none, and the simulator
# replaces it.
attached() {
  { [ -e "$1" ] || [ -L "$1" ]; } || return 1
  ! { [ -L "$1" ] && [ ! -e "$1" ] && [[ "$(readlink "$1")" == /dev/pts/* ]]; }
}
# ", a link to /dev/ttyUSB0" for a link; nothing for another kind of file.
leads_to() {
  if [ -L "$1" ]; then echo ", a link to $(readlink "$1")"; fi
}
# How to take the other port at the port dialog: the port and the rate are stored once the
# power-up request is answered, so the next start takes it too.
to_use_other=("To use $other: instead, answer ${other#COM} and Enter at the port question" \
  "\" ENTER COM PORT #   (or just <Enter> for $port)\", Enter at the baud rate and at the" \
  "confirmation, and a key at the power-up request; KORVEX.DAT then names $other: for the" \
  "next start too.")

if [ "${KORVEX_NO_SIMULATOR:-}" != "" ]; then
  say "KORVEX_NO_SIMULATOR is set: the console talks to a real controller on $port" \
    "($named). The ports here:"
  "$build/korvex" --ports >&2 || true
elif attached "$entry"; then
  if attached "$other"; then
    say "$named, and $entry is here$(leads_to "$entry"): the console" \
      "talks to the controller behind it on $port." \
      "There is $other too$(leads_to "$other")." "${to_use_other[@]}" "The ports here:"
  else
    say "$named, and $entry is here$(leads_to "$entry"): the console" \
      "talks to the controller behind it on $port. The ports here:"
  fi
  "$build/korvex" --ports >&2 || true
else
  "$build/korvex-sim" --port "$entry" --quiet --log korvex-sim.log &
  simulator=$!
  trap 'kill "$simulator" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$entry" ] && break; sleep 0.1; done
  if attached "$other"; then
    say "$named, but there is no $entry here: the console" \
      "talks to the controller simulator, linked as $entry (its log: korvex-sim.log)." \
      "There is $other$(leads_to "$other"), which the settings do not name." \
      "${to_use_other[@]}"
  else
    say "$named, and there is no $entry here, nor $other: no" \
      "controller is attached, so the console talks to the controller simulator, linked" \
      "as $entry (its log: korvex-sim.log); KORVEX_NO_SIMULATOR=1 talks to the real port" \
      "instead."
  fi
fi

"$build/korvex"
