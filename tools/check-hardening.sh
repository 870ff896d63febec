#!/usr/bin/env bash
# Checks that each program given was built with Debian's hardening, as the package needs
# it: a position-independent executable, its relocations resolved at the start (BIND_NOW)
# and then read-only (RELRO), the stack protector, and the C library's fortified calls.
# Prints each protection a program lacks and exits 1 when any lacks one.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }

status=0
for program in "$@"; do
  lacks=()
  header=$(readelf -hW "$program" 2>/dev/null) || { echo "$program: not an ELF file"; status=1; continue; }
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || lacks+=("PIE")
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*[[:space:]]NOW|\(BIND_NOW\)' <<<"$dynamic" || lacks+=("BIND_NOW")
  grep -q 'GNU_RELRO' <<<"$segments" || lacks+=("RELRO")
  grep -Eq ' UND __stack_chk_fail' <<<"$symbols" || lacks+=("stack protector")
  grep -Eq ' UND __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || lacks+=("fortified calls")
  if [ ${#lacks[@]} -gt 0 ]; then
    echo "$program: built without $(printf '%s, ' "${lacks[@]}" | sed 's/, $//')"
    status=1
  fi
done
exit $status
