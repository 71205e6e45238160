#!/bin/sh
# Keeps the test suite out of the person's own folders, in one of two forms:
#   user_folders.sh form                           says which form this machine allows
#   user_folders.sh seal WRITABLE... -- COMMAND... runs the command in the sealed form when it can
#   user_folders.sh snapshot FILE [LEAVE_OUT...]   the fixture's set-up (first test)
#   user_folders.sh compare FILE [LEAVE_OUT...]    the fixture's clean-up (last test)
#
# Sealed (a private mount namespace: root, where `unshare -m` works): the command runs where the
# home and every per-user folder the session names outside it (settings, data, cache, state,
# runtime) are read-only, and the shared temporary folder ($TMPDIR or /tmp) is one of the run's
# own in which the program's fallback names (qor-runtime-UID, qor-recovered-UID) are read-only
# folders. The WRITABLE folders (the clone, the build folders and with them the tests' own
# homes) stay writable wherever they lie. A test that escapes its isolation gets EROFS at the
# write and fails there, naming the file; what the person's own programs write meanwhile, outside
# the namespace, is neither seen nor judged. The fixture then only checks that the seal holds.
#
# Compared (the fallback, where no namespace can be had): the names the program itself makes are
# recorded before the run and compared after (its settings, data, cache, state and runtime
# folders, QOR_REGISTRY's store, the desktop entries and mimeapps.list it writes, qor-runtime-*
# and qor-recovered-* in the temporary folder). A change whose file names this build (a path in
# a LEAVE_OUT folder, as the program's install entries and desktop entries name the program)
# was made by the tests and fails the run; any other change cannot be told from one of another
# start of the person's meanwhile: it is a warning, written to FILE.warnings for the test
# command's summary, and the run passes.
#
# A user namespace does not serve a normal user: it maps the person's id alone, so every other
# owner reads as the overflow id, and the tests that drop to another user or check owners would
# see another machine. A normal user gets the comparison. QOR_USER_FOLDERS_CHECK=comparison asks
# for it where the namespace could be had (the check's own test).
# LEAVE_OUT: folders the build itself writes, which may lie in the home (the source and build
# folders, whose test homes are there).
mode=$1
shift 2>/dev/null
tmp=${TMPDIR:-/tmp}
uid=$(id -u)

# The form this machine allows: "namespace", or "comparison" and the reason.
form() {
  if [ "${QOR_USER_FOLDERS_CHECK:-}" = comparison ]; then
    echo "comparison (asked for)"
  elif [ "$uid" != 0 ]; then
    echo "comparison (not root: a user namespace would map the other owners away)"
  elif ! command -v unshare >/dev/null 2>&1 || ! unshare -m --propagation private true 2>/dev/null; then
    echo "comparison (no mount namespace can be made here)"
  else
    echo namespace
  fi
}

# The person's per-user folders: the home and those the session names outside it.
person_folders() {
  for dir in "$HOME" "${XDG_CONFIG_HOME:-}" "${XDG_DATA_HOME:-}" "${XDG_CACHE_HOME:-}" "${XDG_STATE_HOME:-}" \
    "${XDG_RUNTIME_DIR:-}"; do
    case $dir in /?*) [ -d "$dir" ] && echo "${dir%/}" ;; esac
  done
}

# Whether $1 is the folder $2 or lies in it.
within() {
  case $1/ in "$2"/*) return 0 ;; esac
  return 1
}

# In the new mount namespace: the writable folders made mounts of their own, the person's
# folders read-only around them, the temporary folder the run's own; then the command.
seal_inside() {
  writable=
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    # One not made yet holds nothing to keep writable.
    if [ -d "$1" ]; then
      writable="$writable$(realpath "$1")
"
    fi
    shift
  done
  shift
  # Folders of the clone that lie in the temporary folder are reached again through a descriptor
  # opened before it is replaced.
  tmp_real=$(realpath -m "$tmp")
  held=
  fd=3
  old_ifs=$IFS
  IFS='
'
  for dir in $writable; do
    mount --bind "$dir" "$dir" || return 1
    if within "$dir" "$tmp_real" && [ "$fd" -le 9 ]; then
      eval "exec $fd<\"\$dir\""
      held="$held$fd $dir
"
      fd=$((fd + 1))
    fi
  done
  for dir in $(person_folders); do
    dir=$(realpath -m "$dir")
    [ "$dir" = / ] && continue
    skip=
    for w in $writable; do within "$dir" "$w" && skip=1; done
    [ -n "$skip" ] && continue
    mount --rbind "$dir" "$dir" || return 1
    # The folder and every mount in it read-only, but for the writable folders.
    for target in $(findmnt -rn -o TARGET | sort -u); do
      within "$target" "$dir" || continue
      skip=
      for w in $writable; do within "$target" "$w" && skip=1; done
      [ -n "$skip" ] || mount -o remount,bind,ro "$target" 2>/dev/null
    done
  done
  mount -t tmpfs -o mode=1777 qor-tests-tmp "$tmp_real" || return 1
  for line in $held; do
    dir=${line#* }
    mkdir -p "$dir" && mount --no-canonicalize --bind "/proc/self/fd/${line%% *}" "$dir" || return 1
    eval "exec ${line%% *}<&-"
  done
  IFS=$old_ifs
  for name in qor-runtime qor-recovered; do
    mkdir -m 0700 "$tmp_real/$name-$uid" && mount --bind "$tmp_real/$name-$uid" "$tmp_real/$name-$uid" &&
      mount -o remount,bind,ro "$tmp_real/$name-$uid" || return 1
  done
  QOR_USER_FOLDERS_SEALED=1 exec "$@"
}

# The names the program makes among the person's folders and in the temporary folder, one a
# line: files with type, size and time, folders by name (what comes and goes in them is seen by
# name). The files SQLite keeps beside a store only while it is open are left out: another start
# of the person's may open what is there.
state() {
  config=${XDG_CONFIG_HOME:-$HOME/.config}
  data=${XDG_DATA_HOME:-$HOME/.local/share}
  for dir in "$config/qor" "$data/qor" "${XDG_CACHE_HOME:-$HOME/.cache}/qor" \
    "${XDG_STATE_HOME:-$HOME/.local/state}/qor" "$config/mimeapps.list" "${QOR_REGISTRY:-}" \
    "$data/applications/"velmora-* "$data/applications/"*qor* "$tmp/qor-recovered-$uid"*; do
    [ -n "$dir" ] && [ -e "$dir" ] || continue
    find "$dir" -xdev -type d -printf '%p d\n' -o -printf '%p %y %s %T@\n' 2>/dev/null |
      grep -Ev -- '-(wal|shm|journal) f [0-9]+ [0-9.]+$'
  done
  # The runtime folder holds the locks of every running start: only whether it exists.
  for dir in ${XDG_RUNTIME_DIR:+"$XDG_RUNTIME_DIR/qor"} "$tmp/qor-runtime-$uid"*; do
    [ -e "$dir" ] && echo "$dir"
  done
  return 0
}

case $mode in
  form) form ;;
  seal)
    if [ "${QOR_USER_FOLDERS_SEAL_STEP:-}" = 1 ]; then
      unset QOR_USER_FOLDERS_SEAL_STEP
      seal_inside "$@"
      echo "user_folders.sh: the seal could not be made" >&2
      exit 1
    fi
    if [ "${QOR_USER_FOLDERS_SEALED:-}" != 1 ] && [ "$(form)" = namespace ]; then
      QOR_USER_FOLDERS_SEAL_STEP=1 exec unshare -m --propagation private /bin/sh "$0" seal "$@"
    fi
    # Sealed already, or no namespace: the command as it is (the fixture compares).
    while [ $# -gt 0 ] && [ "$1" != -- ]; do shift; done
    shift
    exec "$@" ;;
  snapshot)
    file=$1
    shift
    rm -f "$file" "$file.warnings"
    mkdir -p "$(dirname "$file")" || exit 1
    if [ "${QOR_USER_FOLDERS_SEALED:-}" = 1 ]; then
      # The seal holds: the person's folders take no file.
      IFS='
'
      for dir in $(person_folders); do
        probe=$dir/.qor-tests-seal-probe
        if (: >"$probe") 2>/dev/null; then
          rm -f "$probe"
          echo "The person's folder $dir is writable inside the seal" >&2
          exit 1
        fi
      done
      echo sealed >"$file"
      exit 0
    fi
    state >"$file" ;;
  compare)
    file=$1
    shift
    if [ ! -f "$file" ]; then
      echo "no snapshot $file: the setup test did not run" >&2
      exit 1
    fi
    [ "$(cat "$file")" = sealed ] && exit 0
    state >"$file.now"
    status=0
    # Every name added, removed or changed, once; then those whose file names this build.
    diff "$file" "$file.now" |
      sed -n 's/^[<>] \(.*\) [a-z]\( [0-9]* [0-9.]*\)\{0,1\}$/\1/p; t; s/^[<>] \(.*\)$/\1/p' |
      sort -u >"$file.changed"
    : >"$file.ours"
    while IFS= read -r name; do
      [ -f "$name" ] || continue
      for dir in "$@"; do
        if [ -n "$dir" ] && grep -qsF -- "$dir" "$name"; then
          echo "$name" >>"$file.ours"
          break
        fi
      done
    done <"$file.changed"
    while IFS= read -r name; do
      if grep -qxF -- "$name" "$file.ours"; then
        echo "The test run wrote $name (it names this build)" >&2
        status=1
      elif ! grep -qF -- "$name/" "$file.ours"; then
        echo "warning: $name changed during the test run; nothing ties it to a test (another program" \
          "of the person's?)" | tee -a "$file.warnings" >&2
      fi
    done <"$file.changed"
    rm -f "$file.now" "$file.changed" "$file.ours"
    exit "$status" ;;
  *)
    echo "usage: user_folders.sh form | seal WRITABLE... -- COMMAND... | snapshot|compare FILE [LEAVE_OUT...]" >&2
    exit 2 ;;
esac
