#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang in build-fuzz/ and runs them all at once,
# each for FUZZ_SECONDS (30 by default) under AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the seeds in fuzz/seeds/<piece>/. What a run
# learns goes to build-fuzz/corpus/<piece>/ (outside git, kept for the next run); an input
# that breaks a target goes to build-fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEX_FUZZ=ON -DKORVEX_TESTS=OFF >/dev/null
pieces=() targets=()
for source in fuzz/*_fuzz.cpp; do
  piece=$(basename "$source" _fuzz.cpp)
  pieces+=("$piece")
  targets+=("korvex_${piece}_fuzz")
done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" >/dev/null

# Options that help a target find its way, as fuzz/README.md gives them.
options_of() {
  local piece=$1
  [ -f "fuzz/$piece.dict" ] && echo "-dict=../fuzz/$piece.dict"
  case "$piece" in
    open_string) echo "-use_value_profile=1" ;;
    instruction_reader) echo "-max_len=20000" ;;
    reply_lines) echo "-max_len=12000" ;;
  esac
  return 0
}

cd build-fuzz
mkdir -p artifacts logs
declare -A runs
for piece in "${pieces[@]}"; do
  [ -d "../fuzz/seeds/$piece" ] || { echo "fuzz: no seeds in fuzz/seeds/$piece" >&2; exit 1; }
  mkdir -p "corpus/$piece"
  # shellcheck disable=SC2046  # one option a word
  ./fuzz/korvex_"$piece"_fuzz "corpus/$piece" "../fuzz/seeds/$piece" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="artifacts/$piece-" $(options_of "$piece") >"logs/$piece.log" 2>&1 &
  runs[$piece]=$!
done

failed=()
for piece in "${pieces[@]}"; do
  if wait "${runs[$piece]}"; then
    echo "fuzz: $piece: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "logs/$piece.log" | tail -1)"
  else
    failed+=("$piece")
    echo "fuzz: $piece FAILED; the end of build-fuzz/logs/$piece.log:" >&2
    tail -n 40 "logs/$piece.log" >&2
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: broken: ${failed[*]} (inputs in build-fuzz/artifacts/)" >&2; exit 1; }
