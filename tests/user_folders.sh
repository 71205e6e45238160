#!/bin/sh
# The user's own folders before and after the test suite:
#   user_folders.sh snapshot FILE [LEAVE_OUT...]   records them
#   user_folders.sh compare FILE [LEAVE_OUT...]    fails when anything in them was created,
#                                                  removed or changed in size or time since
#                                                  (status 77, not judged, while a program outside
#                                                  the run still writes there); the record stays:
#                                                  `ctest --repeat` runs the check again, and
#                                                  every run that checks records afresh first
# The folders are the whole home and every per-user folder the session names outside it (the
# settings, data, cache and state folders), and the program's runtime folder ($XDG_RUNTIME_DIR/qor,
# or qor-runtime-UID* in the temporary folder). Tests run in homes of their own (tests/isolate.cpp)
# and must never reach these, nor must a library or window manager a test starts.
# LEAVE_OUT: folders the build itself writes, which may lie in the home (the source and build
# folders, whose test homes are there); the compiler cache is left out too: builds fill it, no test.
mode=$1
file=$2
shift 2 2>/dev/null
tmp=${TMPDIR:-/tmp}
compiler_cache=${CCACHE_DIR:-}
if [ -z "$compiler_cache" ] && command -v ccache >/dev/null 2>&1; then
  compiler_cache=$(ccache -k cache_dir 2>/dev/null)
fi
state() {
  # Name, type, size and time of every entry, folders by name only (what comes and goes in them
  # is seen by name). The files SQLite keeps beside a store only while it is open are left out:
  # the same user's editor or tools, running meanwhile, may open what is there.
  count=$#
  for dir in "$@" "$compiler_cache"; do
    [ -n "$dir" ] && set -- "$@" -o -path "$dir"
  done
  shift "$count"
  for dir in "$HOME" "${XDG_CONFIG_HOME:-}" "${XDG_DATA_HOME:-}" "${XDG_CACHE_HOME:-}" "${XDG_STATE_HOME:-}"; do
    [ -n "$dir" ] && [ -d "$dir" ] || continue
    case $dir/ in "$HOME"/?*) continue ;; esac  # seen with the home
    find "$dir" -xdev \( -false "$@" \) -prune -o -type d -printf '%p d\n' -o -printf '%p %y %s %T@\n' 2>/dev/null |
      grep -Ev -- '-(wal|shm|journal) f [0-9]+ [0-9.]+$'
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
    mkdir -p "$(dirname "$file")" && state "$@" >"$file" ;;
  compare)
    if [ ! -f "$file" ]; then
      echo "no snapshot $file: the setup test did not run" >&2
      exit 1
    fi
    state "$@" >"$file.now"
    if ! cmp -s "$file" "$file.now"; then
      # A test's write cannot be told from one of a program of the user's that runs meanwhile (a
      # desktop's window manager, a browser, another session of the same user). The tests are
      # over now: when the folders still change, something else is writing there, and the run
      # is not judged (skipped, the changes named); when they keep still, the change was a test's.
      sleep 3
      state "$@" >"$file.later"
      if cmp -s "$file.now" "$file.later"; then
        echo "The test run changed the user's own folders (before <, after >):" >&2
        status=1
      else
        echo "The user's own folders changed during the test run (before <, after >), but a" \
          "program outside it is writing there still (changes since the run: $(diff "$file.now" "$file.later" |
            grep -c '^>') entries): not judged" >&2
        status=77
      fi
      diff "$file" "$file.now" | head -n 200 >&2
      rm -f "$file.now" "$file.later"
      exit "$status"
    fi
    rm -f "$file.now" ;;
  *)
    echo "usage: user_folders.sh snapshot|compare FILE [LEAVE_OUT...]" >&2
    exit 2 ;;
esac
