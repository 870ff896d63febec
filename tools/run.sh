#!/usr/bin/env bash
# Sets up, builds and runs the console in this terminal. Without a controller on the
# line (no COM1/COM2 link here and no serial device), the controller simulator is started
# and linked as COM2 in the current directory, so the whole system can be tried.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)

"$project/tools/install-deps.sh"
cmake -S "$project" -B "$project/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$project/build" -j"$(nproc)" --target korvex korvex-sim >/dev/null

simulator=""
if [ "${KORVEX_NO_SIMULATOR:-}" = "" ] && [ ! -e COM2 ]; then
  "$project/build/korvex-sim" --port COM2 --quiet --log korvex-sim.log &
  simulator=$!
  trap 'kill "$simulator" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e COM2 ] && break; sleep 0.1; done
fi

"$project/build/korvex"
