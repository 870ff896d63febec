#!/usr/bin/env bash
# Checks the directions of the includes; sets up and checks the style (clang-format,
# clang-tidy); builds and runs every test: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; checks the Debian package; and runs each
# fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/check-includes.sh
tools/install-deps.sh test
jobs=$(nproc)

# The form the package takes (the shared runtime), so that the tests run what it installs.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_TESTS=ON \
  -DKORVEX_STATIC_RUNTIME=OFF >/dev/null
tools/check-style.sh build
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
tools/package-check.sh build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_TESTS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs")

tools/fuzz.sh
