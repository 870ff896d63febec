#!/usr/bin/env bash
# Checks the #include lines of the system's folders: the folders are floors that call one
# way, top to bottom; the platform stays at the bottom; the records stay plain data; and an
# operation's header reaches no other folder's operations (so that a change to one
# activity rebuilds only it and its callers).
#
# Usage: tools/check-includes.sh [ROOT]   (ROOT: the tree to check, the project by default)
#
# Floors. A file may include an operations header or a records header of its own folder
# or of a folder below it, never of one above: a record of a floor above read below is a
# climb as much as a call is. Only System (core/system.h) gathers the records of every
# floor. Models may be included from any floor: a model knows nothing of the System and
# includes only models and the platform, so it leads back up to nothing. A folder pair
# with includes both ways therefore fails: where a floor must run something above it, it
# is bound from above (the hot keys' handlers, the receive display, the serial intake).
#
# Kinds. Every file of the system's folders is of one kind:
#   platform    platform/: the machine, knowing nothing of the system above it
#   model       a piece that knows nothing of the System: named values, the self-contained
#               models that records hold, pure functions of them (listed in `models`)
#   records     a folder's records header (*_state.h) and core/system.h: plain data
#   operations  every other header: the operations of a folder
#   source      every other .cpp
# The allowed directions of the kinds:
#   platform   -> platform
#   model      -> model, platform
#   records    -> records, model, platform
#   operations -> records, model, platform
#   source     -> operations, records, model, platform
#
# Rooms. The platform keeps a sub-folder, a room, for each thing it knows of the machine.
# The top of platform/ is the interface the system sees (platform/platform.h) and its
# wiring, which may include every room; a room includes its own headers, those of the
# rooms below it and the interface it realises, never the wiring or a room above it.
#
# Every sub-folder of the system's folders is checked as its folder is.
#
# Prints each include that goes against them and exits with 1; 0 when there is none.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The floors, top to bottom; the order is written here and nowhere else.
floors=(
  app       # the top: the entry, the command line, the session record, the start-up, the menu
  filemode  # file mode, which takes terminal mode's backspace step for its typed entries
  terminal  # terminal mode
  serial    # the port dialog, which stores the port through the settings file; the channel
  settings  # the settings file and the colour editor
  screen    # the console model, the layout and the prompt line, the divider, the help windows
  core      # the event core, the keys, the error handler and the codes, System
  platform  # the machine
)

# The platform's rooms, top to bottom; a flat platform/ has none of them yet.
rooms=(
  keyboard  # the key decoder and the keyboard's character set
  display   # the terminal: its capabilities, glyphs, looks, the scroll plan, painter, renderer
  serial    # the serial device, its modem lines and line marks, the port held alone
  ports     # what the machine says about a port: names, facts, who uses it, the verdict
  process   # signals and the waits they end
  files     # files, trusted links, file names in the locale's set, the session log's file
  text      # the PC's code page, the locale's character set, outside text made printable
)
interface=platform/platform.h

models=(core/keys.h core/errors.h core/error_codes.h core/fault_codes.h core/flag_raised.h
        screen/console.h screen/page_grid.h screen/byte_runs.h screen/number_text.h
        screen/shown_frame.h serial/open_string.h
        filemode/instruction_reader.h)

problems=0
complain() {
  echo "$1" >&2
  problems=$((problems + 1))
}

kind=""
kind_of() {  # sets `kind` to the kind of the file $1
  local model
  case $1 in
    platform/*) kind=platform; return ;;
    */*_state.h | core/system.h) kind=records; return ;;
  esac
  for model in "${models[@]}"; do
    if [ "$1" = "$model" ]; then
      kind=model
      return
    fi
  done
  case $1 in
    *.h) kind=operations ;;
    *) kind=source ;;
  esac
}

floor=-1
floor_of() {  # sets `floor` to the place of the folder of $1 in `floors`, -1 for none
  local at
  for at in "${!floors[@]}"; do
    if [ "${1%%/*}" = "${floors[$at]}" ]; then
      floor=$at
      return
    fi
  done
  floor=-1
}

allowed_kinds() {  # the kind of a file, the kind of a header it includes
  case "$1 -> $2" in
    "platform -> platform") ;;
    "model -> model" | "model -> platform") ;;
    "records -> records" | "records -> model" | "records -> platform") ;;
    "operations -> records" | "operations -> model" | "operations -> platform") ;;
    "source -> operations" | "source -> records" | "source -> model" | "source -> platform") ;;
    *) return 1 ;;
  esac
}

room=-1
room_of() {  # sets `room` to the place of the room of the platform's file $1 in `rooms`:
  local at rest=${1#platform/}  # -1 at the top of platform/, -2 in a sub-folder named nowhere
  room=-1
  [[ $rest == */* ]] || return 0
  for at in "${!rooms[@]}"; do
    if [ "${rest%%/*}" = "${rooms[$at]}" ]; then
      room=$at
      return
    fi
  done
  room=-2
}

# The place of a platform's file among the rooms: the include of platform's $2 by
# platform's $1, checked against their order.
check_rooms() {  # the including file, its line, the header
  local file_room
  room_of "$1"
  file_room=$room
  room_of "$3"
  if [ "$file_room" -eq -2 ] || [ "$room" -eq -2 ]; then
    complain "$1:$2: includes $3: ${1%/*}/ or ${3%/*}/ is no room of the platform named in the check"
  elif [ "$file_room" -ge 0 ] && [ "$room" -lt "$file_room" ] && [ "$3" != "$interface" ]; then
    if [ "$room" -eq -1 ]; then
      complain "$1:$2: includes $3, the platform's wiring, above the room ${rooms[$file_room]}/"
    else
      complain "$1:$2: includes $3, of the room ${rooms[$room]}/, above the room ${rooms[$file_room]}/"
    fi
  fi
}

for model in "${models[@]}"; do
  [ -f "$model" ] || complain "check-includes: the model $model listed here does not exist"
done

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
for folder in "${floors[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    kind_of "$file"
    file_kind=$kind
    floor_of "$file"
    file_floor=$floor
    line=0
    while IFS= read -r text || [ -n "$text" ]; do
      line=$((line + 1))
      [[ $text =~ $include ]] || continue
      header=${BASH_REMATCH[1]}
      floor_of "$header"
      if [ "$floor" -lt 0 ] || [ ! -f "$header" ]; then
        complain "$file:$line: includes $header, which is no file of the system's folders"
        continue
      fi
      kind_of "$header"
      allowed_kinds "$file_kind" "$kind" ||
        complain "$file:$line: $file_kind includes $header ($kind): not allowed"
      if [ "$kind" = operations ] && [ "$floor" -lt "$file_floor" ]; then
        complain "$file:$line: includes $header, an operation of ${floors[$floor]}/, a floor above ${floors[$file_floor]}/"
      fi
      if [ "$kind" = records ] && [ "$floor" -lt "$file_floor" ] && [ "$file" != core/system.h ]; then
        complain "$file:$line: includes $header, records of ${floors[$floor]}/, a floor above ${floors[$file_floor]}/"
      fi
      if [ "$file_kind" = platform ] && [ "$kind" = platform ]; then
        check_rooms "$file" "$line" "$header"
      fi
    done <"$file"
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)
done

if [ "$problems" -gt 0 ]; then
  echo "check-includes: $problems include(s) against the floors and the kinds" >&2
  exit 1
fi
