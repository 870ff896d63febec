#!/usr/bin/env bash
# Checks the directions of the #include lines in the system's folders: the platform stays
# at the bottom, the records stay plain data, and an operation's header reaches no other
# folder's operations (so that a change to one activity rebuilds only it and its callers).
#
# Every file of the system's folders is of one kind:
#   platform    platform/: the machine, knowing nothing of the system above it
#   model       a piece that knows nothing of the System: named values, and the
#               self-contained models that records hold (listed in `models` below)
#   records     a folder's records header (*_state.h) and core/system.h: plain data
#   operations  every other header: the operations of a folder
#   source      every other .cpp
#
# The allowed directions, written here and nowhere else:
#   platform   -> platform
#   model      -> model, platform
#   records    -> records, model, platform
#   operations -> records, model, platform
#   source     -> operations, records, model, platform
#
# Prints each include that goes against them and exits with 1; 0 when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(app core screen settings serial terminal filemode platform)
models=(core/keys.h core/error_codes.h screen/console.h screen/page_grid.h screen/byte_runs.h
        filemode/instruction_reader.h)

allowed() {  # the kind of a file, the kind of a header it includes
  case "$1 -> $2" in
    "platform -> platform") ;;
    "model -> model" | "model -> platform") ;;
    "records -> records" | "records -> model" | "records -> platform") ;;
    "operations -> records" | "operations -> model" | "operations -> platform") ;;
    "source -> operations" | "source -> records" | "source -> model" | "source -> platform") ;;
    *) return 1 ;;
  esac
}

kind_of() {
  local file=$1 model
  case $file in
    platform/*) echo platform; return ;;
    */*_state.h | core/system.h) echo records; return ;;
  esac
  for model in "${models[@]}"; do
    if [ "$file" = "$model" ]; then
      echo model
      return
    fi
  done
  case $file in
    *.h) echo operations ;;
    *) echo source ;;
  esac
}

in_system() {
  local folder
  for folder in "${folders[@]}"; do
    case $1 in "$folder"/*) return 0 ;; esac
  done
  return 1
}

problems=0
complain() {
  echo "$1" >&2
  problems=$((problems + 1))
}

for model in "${models[@]}"; do
  [ -f "$model" ] || complain "check-includes: the model $model listed here does not exist"
done

for folder in "${folders[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    kind=$(kind_of "$file")
    while IFS=: read -r line header; do
      [ -n "$header" ] || continue
      if ! in_system "$header" || [ ! -f "$header" ]; then
        complain "$file:$line: includes $header, which is no file of the system's folders"
        continue
      fi
      included=$(kind_of "$header")
      allowed "$kind" "$included" ||
        complain "$file:$line: $kind includes $header ($included): not allowed"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
  done
done

if [ "$problems" -gt 0 ]; then
  echo "check-includes: $problems include(s) against the allowed directions" >&2
  exit 1
fi
