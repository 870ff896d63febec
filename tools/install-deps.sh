#!/usr/bin/env bash
# Installs the Debian packages that are missing. "run": what the console needs to be built
# and run. "package": that, and what cpack needs to make its Debian package. "test" (the
# default): those, and what the tests, the benchmarks, the package check, the style checks
# and the fuzz targets need besides.
set -euo pipefail

run_packages=(g++ cmake make pkg-config libncurses-dev)
package_packages=(dpkg-dev file)
test_packages=(libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev clang-format
  clang-tidy)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
