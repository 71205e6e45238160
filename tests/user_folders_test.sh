#!/bin/sh
# The check of the person's folders (user_folders.sh) on a small run of its own, for a person
# made up in this test's home: a test that writes a desktop entry into the person's data folder on
# purpose
# fails the run, naming the file; a run of well-behaved tests passes while the person's window
# manager writes its log into the cache folder once, early, and another start of the person's
# ends meanwhile and takes its runtime folder in the temporary folder with it.
# Both forms where this machine allows the sealed one; else the comparison alone.
#   user_folders_test.sh USER_FOLDERS_SH CTEST
script=$1
ctest=$2
unset QOR_USER_FOLDERS_SEALED QOR_USER_FOLDERS_CHECK
base=$HOME
person=$base/person
shared=$base/shared-tmp
run=$base/run
uid=$(id -u)
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The run's tests, as the suite adds them: the fixture first and last.
mkdir -p "$run" || exit 1
cat >"$run/CTestTestfile.cmake" <<EOF
add_test(UserFolders.Snapshot /bin/sh [==[$script]==] snapshot [==[$run/record.txt]==] [==[$run]==])
set_tests_properties(UserFolders.Snapshot PROPERTIES FIXTURES_SETUP folders)
add_test(UserFolders.Untouched /bin/sh [==[$script]==] compare [==[$run/record.txt]==] [==[$run]==])
set_tests_properties(UserFolders.Untouched PROPERTIES FIXTURES_CLEANUP folders)
add_test(Behaves /bin/sh -c [==[touch "$run/started"; i=0; while [ ! -e "$run/others-done" ] && [ \$i -lt 400 ]; do sleep 0.05; i=\$((i + 1)); done; [ -e "$run/others-done" ]]==])
set_tests_properties(Behaves PROPERTIES FIXTURES_REQUIRED folders)
add_test(Escapes /bin/sh -c [==[echo "Exec=$run/bin/qor" >"\$XDG_DATA_HOME/applications/velmora-qorlite.desktop"]==])
set_tests_properties(Escapes PROPERTIES FIXTURES_REQUIRED folders)
EOF

# One run of the named test as the person, sealed where the form allows it; its output in
# $run/out.txt, its status returned.
as_person() {
  (cd "$run" && HOME=$person XDG_CONFIG_HOME=$person/.config XDG_DATA_HOME=$person/.local/share \
    XDG_CACHE_HOME=$person/.cache TMPDIR=$shared /bin/sh "$script" seal "$run" -- \
    "$ctest" --output-on-failure -R "^$1\$" >"$run/out.txt" 2>&1)
}

# The person's programs, outside the run: once the run has started, the window manager writes
# its log once, and another start of the person's ends and its runtime folder goes.
others() {
  (
    i=0
    while [ ! -e "$run/started" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
    mkdir -p "$person/.cache/openbox" && echo "window manager started" >>"$person/.cache/openbox/openbox.log"
    rmdir "$shared/qor-runtime-$uid"
    touch "$run/others-done"
  ) &
  others_pid=$!
}

# check FORM: both runs in that form.
check() {
  form=$1
  rm -rf "$person" "$shared" "$run/started" "$run/others-done" "$run/record.txt"*
  mkdir -p "$person/.config" "$person/.cache" "$person/.local/share/applications" "$shared" || exit 1
  mkdir -m 0700 "$shared/qor-runtime-$uid" || exit 1  # another start of the person's runs

  others
  as_person Behaves
  status=$?
  wait "$others_pid"
  [ "$status" = 0 ] || fail "$form: the well-behaved run failed: $(cat "$run/out.txt")"
  [ -f "$person/.cache/openbox/openbox.log" ] || fail "$form: the window manager could not write its log"
  if [ "$form" = comparison ]; then
    grep -qF "$shared/qor-runtime-$uid" "$run/record.txt.warnings" 2>/dev/null ||
      fail "$form: the runtime folder another start removed is not a warning"
  fi
  grep -F openbox "$run/out.txt" "$run/record.txt.warnings" 2>/dev/null &&
    fail "$form: the window manager's log was judged"

  as_person Escapes && fail "$form: a test that wrote into the person's folders passed: $(cat "$run/out.txt")"
  escaped=$person/.local/share/applications/velmora-qorlite.desktop
  grep -qF "$escaped" "$run/out.txt" || fail "$form: the file written is not named: $(cat "$run/out.txt")"
  if [ "$form" = sealed ]; then
    grep -qF "Read-only file system" "$run/out.txt" || fail "$form: the write was not refused"
    [ -e "$escaped" ] && fail "$form: the escaping write reached the person's folders"
  fi
  echo "$form: checked"
}

if [ "$(/bin/sh "$script" form)" = namespace ]; then
  check sealed
else
  echo "no mount namespace here ($(/bin/sh "$script" form)): the comparison alone"
fi
QOR_USER_FOLDERS_CHECK=comparison
export QOR_USER_FOLDERS_CHECK
check comparison
[ "$failures" = 0 ]
