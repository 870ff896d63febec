#!/usr/bin/env bash
# Takes the pictures of the console's screens for the operator's guide, all of them, into
# docs/screens: builds the program, the simulator and the end-to-end tests; runs the tests'
# tour of the screens on the real program against the simulator, which writes what each
# screen shows (NAME.txt) and the caption list; then draws each as NAME.png. Run it again
# whenever a screen changes: the test command fails, naming this script, until then.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
screens="$project/docs/screens"

"$project/tools/install-deps.sh"

# What drawing needs: an imaging library and a monospaced font, from Debian's packages.
missing=()
for package in python3-pil fonts-dejavu-core; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
font=$(dpkg -L fonts-dejavu-core | grep '/DejaVuSansMono\.ttf$')
# The interpreter that has Debian's imaging library: the first python3 on the PATH may be
# another installation.
python=""
for candidate in "$(command -v python3 || true)" "$(dpkg -L python3-minimal | grep '/bin/python3$')"; do
  if [ -n "$candidate" ] && "$candidate" -c 'import PIL' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || { echo "no python3 with the imaging library (python3-pil)" >&2; exit 1; }

cmake -S "$project" -B "$project/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$project/build" -j"$(nproc)" --target korvex korvex-sim korvex_e2e_tests >/dev/null

mkdir -p "$screens"
rm -f "$screens"/*.txt "$screens"/*.png "$screens"/captions.md
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! KORVEX_WRITE_SCREENS=1 "$project/build/korvex_e2e_tests" \
    --gtest_filter='OperatorsGuidePictures.*' >"$log" 2>&1; then
  cat "$log" >&2
  echo "the tour of the screens failed; nothing drawn" >&2
  exit 1
fi
"$python" "$project/tools/render_screens.py" "$screens" "$font"
