#!/usr/bin/env bash
# Checks the code against the committed style files: every C++ file as .clang-format lays it
# out, and the system's sources free of what .clang-tidy looks for. Needs a configured build
# folder for clang-tidy's compile commands (the first argument; build by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
unformatted=()
for file in "${cxx[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not laid out as .clang-format says (clang-format -i FILE mends it):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi

[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure $build first" >&2; exit 1; }
mapfile -t sources < <(git ls-files 'app/*.cpp' 'core/*.cpp' 'screen/*.cpp' 'settings/*.cpp' \
  'serial/*.cpp' 'terminal/*.cpp' 'filemode/*.cpp' 'platform/*.cpp' 'bench/console/*.cpp')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
  grep -E 'warning:|error:' -A3 "$log" >&2 || cat "$log" >&2
  echo "clang-tidy found the above (see .clang-tidy)" >&2
  exit 1
fi
echo "style: every C++ file formatted, the sources clean under clang-tidy"
