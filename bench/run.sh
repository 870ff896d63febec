#!/usr/bin/env bash
# Builds the console and its benchmark, then measures it beside the serial terminals
# installed here (the Debian packages picocom, tio and socat; a missing one is skipped
# and named). One line a figure on standard output; the results go to BENCHMARKS.md.
# Arguments are the benchmark's own (--help lists them).
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)

"$project/tools/install-deps.sh"
cmake -S "$project" -B "$project/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$project/build" -j"$(nproc)" --target korvex korvex-console-bench >/dev/null
exec "$project/build/korvex-console-bench" "$@"
