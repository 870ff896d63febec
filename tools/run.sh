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
entry=${port%:}

# A link the simulator left behind when it was killed leads to a pseudo-terminal that is
# gone; it stands for no controller, and the simulator replaces it.
stale_simulator_link() {
  [ -L "$entry" ] && [ ! -e "$entry" ] && [[ "$(readlink "$entry")" == /dev/pts/* ]]
}

if [ "${KORVEX_NO_SIMULATOR:-}" != "" ]; then
  say "KORVEX_NO_SIMULATOR is set: the console talks to a real controller on $port" \
    "(the port the settings offer). The ports here:"
  "$build/korvex" --ports >&2 || true
elif { [ -e "$entry" ] || [ -L "$entry" ]; } && ! stale_simulator_link; then
  say "$entry is here: the console talks to the controller behind it on $port. The ports here:"
  "$build/korvex" --ports >&2 || true
else
  "$build/korvex-sim" --port "$entry" --quiet --log korvex-sim.log &
  simulator=$!
  trap 'kill "$simulator" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$entry" ] && break; sleep 0.1; done
  say "no controller is attached here: the console talks to the controller simulator on" \
    "$port (its log: korvex-sim.log); KORVEX_NO_SIMULATOR=1 talks to the real port instead."
fi

"$build/korvex"
