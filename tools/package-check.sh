#!/usr/bin/env bash
# Builds the Debian package in a build folder (default build/) and checks it as an admin
# meets it: it depends on runtime libraries only; it installs with dpkg; the installed
# korvex answers --version and --ports, and starts in a pseudo-terminal and quits with
# status 0 (the end-to-end tests' KorvexProgram cases, run on it); and it removes without
# leaving a file behind. dpkg needs root (or sudo). A korvex package that is installed
# already is somebody's: it is left alone and the check is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

say() { echo "package check: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

if dpkg-query -W -f='${Status}' korvex 2>/dev/null | grep -q "ok installed"; then
  say "skipped: a korvex package is installed on this machine already"
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

(cd "$build" && cpack -G DEB >cpack.log 2>&1) || fail "cpack failed; see $build/cpack.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package="$build/korvex_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || fail "cpack made no $package"

depends=$(dpkg-deb -f "$package" Depends)
# The terminal is driven through its terminfo entry alone: the terminfo library is the one
# beyond the C and C++ runtimes.
[[ "$depends" == *libtinfo6* ]] || fail "the terminfo library is not among the dependencies: $depends"
for test_only in gtest gmock vterm benchmark clang; do
  [[ "$depends" != *"$test_only"* ]] || fail "a test library among the dependencies: $depends"
done
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/korvex ./usr/bin/korvex-sim ./usr/share/man/man1/korvex.1; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done

$sudo dpkg -i "$package" >/dev/null
installed=$(dpkg-query -L korvex)
trap '$sudo dpkg -r korvex >/dev/null 2>&1 || true' EXIT

[ "$(/usr/bin/korvex --version)" = "korvex $version" ] || fail "installed korvex --version: wrong"
ports=0
/usr/bin/korvex --ports >"$build/package-check-ports.txt" || ports=$?
[ "$ports" -le 1 ] || fail "installed korvex --ports ended with status $ports"
log="$build/package-check-e2e.log"
KORVEX_PROGRAM=/usr/bin/korvex "$build/korvex_e2e_tests" --gtest_filter='KorvexProgram.*' \
  >"$log" 2>&1 || fail "the installed korvex in a pseudo-terminal failed; see $log"

$sudo dpkg -r korvex >/dev/null
trap - EXIT
left=()
while IFS= read -r path; do
  if [ -L "$path" ] || [ -f "$path" ]; then
    left+=("$path")
  elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
    left+=("$path")  # an empty folder nothing else owns
  fi
done <<<"$installed"
[ ${#left[@]} -eq 0 ] || fail "left behind by dpkg -r: ${left[*]}"
say "$(basename "$package") ($(stat -c %s "$package") bytes, depends on $depends)"
say "installs, runs (--ports said status $ports) and removes cleanly"
