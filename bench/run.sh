#!/usr/bin/env bash
# Builds the console and its benchmark, then measures it beside its static build and the
# serial terminals installed here (the Debian packages picocom, tio and socat; a missing
# one is skipped and named). One line a figure on standard output; the results go to
# BENCHMARKS.md.
# Arguments are the benchmark's own (--help lists them).
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)

"$project/tools/install-deps.sh"
# The console as the package builds it, and beside it the same console without Debian's
# hardening (build-plain/) and with the terminfo library and the C++ runtime linked in
# (build-static/).
cmake -S "$project" -B "$project/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEX_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$project/build" -j"$(nproc)" --target korvex korvex-console-bench >/dev/null
cmake -S "$project" -B "$project/build-static" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEX_STATIC_RUNTIME=ON -DKORVEX_TESTS=OFF >/dev/null
cmake --build "$project/build-static" -j"$(nproc)" --target korvex >/dev/null
cmake -S "$project" -B "$project/build-plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEX_STATIC_RUNTIME=OFF -DKORVEX_HARDENING=OFF -DKORVEX_TESTS=OFF >/dev/null
cmake --build "$project/build-plain" -j"$(nproc)" --target korvex >/dev/null
exec "$project/build/korvex-console-bench" --static-console "$project/build-static/korvex" \
  --plain-console "$project/build-plain/korvex" "$@"
