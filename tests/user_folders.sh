#!/bin/sh
# The user's own folders before and after the test suite:
#   user_folders.sh snapshot FILE    records them
#   user_folders.sh compare FILE     fails when one was created, or a file in the settings or
#                                    data folder was created, removed or changed in size since
#                                    (the record stays: `ctest --repeat` runs the check again,
#                                    and every run that checks records afresh first)
# The folders are those the program writes for the user who runs the tests: the settings
# (~/.config/qor), the data folder (~/.local/share/qor) and the runtime folder
# ($XDG_RUNTIME_DIR/qor, or qor-runtime-UID* in the temporary folder). Tests run in homes of
# their own (tests/isolate.cpp) and must never reach these.
mode=$1
file=$2
tmp=${TMPDIR:-/tmp}
state() {
  # The settings and data folders: name, type and size of everything in them. Times are left
  # out, and so are the files SQLite keeps beside a store only while it is open: the same
  # user's editor or tools, running meanwhile, may open what is there; a test must not create,
  # remove or rewrite anything.
  for dir in "${XDG_CONFIG_HOME:-$HOME/.config}/qor" "${XDG_DATA_HOME:-$HOME/.local/share}/qor"; do
    [ -e "$dir" ] && find "$dir" -printf '%p %y %s\n' 2>/dev/null | grep -Ev -- '-(wal|shm|journal) f [0-9]+$'
  done
  # The runtime folder holds the locks of every running instance: only whether it exists.
  for dir in ${XDG_RUNTIME_DIR:+"$XDG_RUNTIME_DIR/qor"} "$tmp/qor-runtime-$(id -u)"*; do
    [ -e "$dir" ] && echo "$dir"
  done
  return 0
}
case $mode in
  snapshot)
    rm -f "$file"
    mkdir -p "$(dirname "$file")" && state >"$file" ;;
  compare)
    if [ ! -f "$file" ]; then
      echo "no snapshot $file: the setup test did not run" >&2
      exit 1
    fi
    now=$(state)
    if [ "$now" != "$(cat "$file")" ]; then
      echo "The test run changed the user's own folders (before <, after >):" >&2
      printf '%s\n' "$now" | diff "$file" - >&2
      exit 1
    fi ;;
  *)
    echo "usage: user_folders.sh snapshot|compare FILE" >&2
    exit 2 ;;
esac
