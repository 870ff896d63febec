#!/usr/bin/env bash
# Builds the Debian package in a build folder (default build/, configured for the package:
# no static runtime, no sanitizers, the tests built) and checks it as an admin meets it:
# cpack leaves install_manifest.txt as it was; lintian finds no error, no warning and no
# lack of hardening, and the programs carry every protection of Debian's hardening
# (tools/check-hardening.sh); it depends on runtime libraries only, and on a package for
# each shared library its programs load; it holds the programs, their manual pages, the
# README and the bash completion; it installs with dpkg; the installed korvex answers
# --version and --ports, and starts in a pseudo-terminal and quits with status 0 (the
# end-to-end tests' KorvexProgram cases, run on it); korvex-sim answers --version; and it
# removes without leaving a file behind. dpkg needs root (or sudo); lintian is installed
# when missing. A korvex package that is installed already is somebody's: it is left
# alone and the check is skipped.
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
[ -x "$build/korvex_e2e_tests" ] ||
  fail "$build/korvex_e2e_tests is missing: configure $build with -DKORVEX_TESTS=ON and build it"

rm -f "$build"/korvex_*.deb
# cpack leaves alone the list of what a `cmake --install` put in place, by which an admin
# removes it: a list there before is there unchanged after (one is planted when none is).
manifest="$build/install_manifest.txt"
planted=no
[ -e "$manifest" ] || { echo /usr/local/bin/korvex >"$manifest" && planted=yes; }
kept=$(cat "$manifest")
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || fail "cpack failed; see $build/cpack.log"
[ "$(cat "$manifest" 2>/dev/null)" = "$kept" ] ||
  fail "cpack changed $manifest, the list a cmake --install is removed by"
[ "$planted" = no ] || rm -f "$manifest"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package="$build/korvex_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || fail "cpack made no $package"

# Debian's own checker: every error and warning fails the check; the information tags
# are shown too, for a look.
if ! command -v lintian >/dev/null; then
  say "installing lintian"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq lintian >/dev/null
fi
lintian_log="$build/package-check-lintian.txt"
if ! lintian --fail-on error,warning --display-info "$package" >"$lintian_log" 2>&1; then
  cat "$lintian_log" >&2
  fail "lintian finds errors or warnings in $(basename "$package") (above)"
fi
# lintian gives the hardening it misses as information only; the package has to have it.
if grep -E '^[EWI]: korvex: hardening-' "$lintian_log" >&2; then
  fail "lintian finds $(basename "$package") built without Debian's hardening (above)"
fi

depends=$(dpkg-deb -f "$package" Depends)
# Every shared library a packaged program loads comes from a package it depends on: the
# terminfo library's among them, as the package carries no copy of it.
unpacked="$build/package-check-contents"
rm -rf "$unpacked"
dpkg-deb -x "$package" "$unpacked"
for program in korvex korvex-sim; do
  for library in $(objdump -p "$unpacked/usr/bin/$program" | awk '/NEEDED/ {print $2}'); do
    owners=$(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | tr ',' ' ')
    covered=no
    for owner in $owners; do
      [[ " ${depends//,/ } " == *" $owner "* ]] && covered=yes
    done
    [ "$covered" = yes ] || fail "$program loads $library, which no dependency provides: $depends"
  done
done
tools/check-hardening.sh "$unpacked/usr/bin/korvex" "$unpacked/usr/bin/korvex-sim" >&2 ||
  fail "the packaged programs are built without Debian's hardening (above)"
rm -rf "$unpacked"
for test_only in gtest gmock vterm benchmark clang; do
  [[ "$depends" != *"$test_only"* ]] || fail "a test library among the dependencies: $depends"
done
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/korvex ./usr/bin/korvex-sim ./usr/share/man/man1/korvex.1.gz \
  ./usr/share/man/man1/korvex-sim.1.gz ./usr/share/doc/korvex/copyright \
  ./usr/share/doc/korvex/changelog.gz ./usr/share/doc/korvex/README.md.gz \
  ./usr/share/bash-completion/completions/korvex \
  "./usr/share/bash-completion/completions/korvex-sim -> korvex"; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done

$sudo dpkg -i "$package" >/dev/null
installed=$(dpkg-query -L korvex)
trap '$sudo dpkg -r korvex >/dev/null 2>&1 || true' EXIT

[ "$(/usr/bin/korvex --version)" = "korvex $version" ] || fail "installed korvex --version: wrong"
[ "$(/usr/bin/korvex-sim --version)" = "korvex-sim $version" ] ||
  fail "installed korvex-sim --version: wrong"
# The completion loads by either program's name and completes an option.
completion=/usr/share/bash-completion/completions
offered=$(bash -c "source $completion/korvex-sim && COMP_WORDS=(korvex --ver) COMP_CWORD=1 &&
  _korvex && echo \"\${COMPREPLY[*]}\"") || fail "the installed bash completion failed"
[ "$offered" = "--version" ] || fail "the installed bash completion offers '$offered' for --ver"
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
say "lintian: no error, no warning ($(grep -c '^I:' "$lintian_log" || true) information tags, in $lintian_log)"
say "installs, runs (--ports said status $ports) and removes cleanly"
