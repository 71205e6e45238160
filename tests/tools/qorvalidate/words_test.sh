#!/bin/sh
# What qorvalidate says where it cannot give a result: one plain line on standard error for
# each bad road, the same whichever way the page came in, and status 2:
#   words_test.sh QORVALIDATE GOOD_PAGE
# No line of it holds a raw control character, a box's caption ("[ZEVE Rezevazev: ...]") or the
# engine's words for a fault of a call ("DLL error in function"); a name from the command line
# is shown quoted and escaped.
tool=$1
good=$2
out=$TMPDIR/out.txt
err=$TMPDIR/err.txt
failed=0
fail() { echo "FAIL: $*"; failed=1; }
esc=$(printf 'x\033[2Jy')

# The lines on standard error but the note that the run waited for the lock.
said() { grep -v '^qorvalidate: waiting for another validation run' "$err"; }

# Checks the last run: status 2, nothing on standard output, exactly the one line expected
# (compared whole, or as the start of the first line with a trailing '*').
expect_one() {
  what=$1 status=$2 line=$3 lines=${4:-1}
  [ "$status" -eq 2 ] || fail "$what: status $status"
  [ -s "$out" ] && fail "$what: output $(head -3 "$out")"
  [ "$(said | wc -l)" -eq "$lines" ] || fail "$what: not $lines line(s): $(cat "$err")"
  case $line in
    *'*') said | head -1 | grep -qF -- "${line%\*}" || fail "$what: $(said | head -1)" ;;
    *) [ "$(said | head -1)" = "$line" ] || fail "$what: $(said | head -1)" ;;
  esac
  LC_ALL=C grep -q "$(printf '[\001-\010\013\014\016-\037\177]')" "$err" && fail "$what: a raw control"
  grep -qF -e '[ZEVE' -e 'DLL error in function' "$err" && fail "$what: the engine's box: $(cat "$err")"
}

# Names and options from the command line. An unknown option is followed by the usage.
"$tool" --lib "$esc" "$good" >"$out" 2>"$err"
expect_one "--lib" $? 'qorvalidate: cannot load the engine library "x\x1b[2Jy": cannot open shared object file: No such file or directory'
"$tool" --cfg "$esc" "$good" >"$out" 2>"$err"
expect_one "--cfg missing" $? 'qorvalidate: cannot load the tag database "x\x1b[2Jy": No such file or directory'
"$tool" --cfg "$good" "$good" >"$out" 2>"$err"
expect_one "--cfg a page" $? "qorvalidate: cannot load the tag database $good: not a tag database the engine reads"
"$tool" "--$esc" "$good" >"$out" 2>"$err"
expect_one "an unknown option" $? 'qorvalidate: unknown option "--x\x1b[2Jy"' 3

# Results that cannot be written.
if [ -w /dev/full ]; then
  for args in "" "--dump" "-q"; do
    "$tool" $args "$good" "$good" 2>"$err" >/dev/full
    status=$?
    : >"$out"
    expect_one "/dev/full $args" $status "qorvalidate: cannot write the results: No space left on device"
  done
fi

# A page changed while it is validated: it grew, it was written over with as many bytes, or
# its name was given to a pipe. The run is held at the validation lock, the page already
# open (or read, with --lines), until the page has changed: the change falls inside the run
# whatever the load.
lockfile=$XDG_RUNTIME_DIR/qor/QorRunJobSemaphore.lock
mkdir -p "$XDG_RUNTIME_DIR/qor" && chmod 700 "$XDG_RUNTIME_DIR/qor"
page=$TMPDIR/changing.html
for change in grow rewrite pipe; do
  for args in "" "--dump" "--lines"; do
    cp "$good" "$page"
    rm -f "$TMPDIR/changed"
    flock "$lockfile" sh -c "while [ ! -e '$TMPDIR/changed' ]; do sleep 0.02; done" &
    holder=$!
    while flock -n "$lockfile" true; do sleep 0.02; done  # until the holder has it
    "$tool" $args "$page" >"$out" 2>"$err" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null && ! ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$page"; do sleep 0.01; done
    case $change in
      grow) echo '<p>more</p>' >>"$page" ;;
      rewrite) tr 'p' 'q' <"$good" >"$TMPDIR/rewritten" && cat "$TMPDIR/rewritten" >"$page" ;;
      pipe) rm -f "$page" && mkfifo "$page" ;;
    esac
    : >"$TMPDIR/changed"
    wait "$pid"
    status=$?
    wait "$holder"
    expect_one "a page that $change while validated ($args)" $status \
      "qorvalidate: $page changed while it was validated: no result"
    rm -f "$page"
  done
done
exit $failed
