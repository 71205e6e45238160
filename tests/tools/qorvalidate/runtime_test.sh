#!/bin/sh
# Without a runtime folder of the session (cron, ssh, a script), the engine takes its locks in a
# folder of the person's in the temporary folder: a run takes it away at its end, a normal one or
# by TERM, whether or not QOR_REGISTRY names a store, and leaves it while another start of the
# person's holds a lock there.
#   runtime_test.sh QORVALIDATE PAGE
tool=$1
page=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
cd "$TMPDIR" || exit 2
shared=$TMPDIR/shared
mkdir -p "$shared" || exit 2
folder=$shared/qor-runtime-$(id -u)

# run STORE INPUT ARGS...: the tool without a runtime folder, QOR_REGISTRY set to STORE (none
# when empty), its input from INPUT, in the background; its pid in $pid.
run() {
  store=$1
  input=$2
  shift 2
  if [ -n "$store" ]; then
    env -u XDG_RUNTIME_DIR TMPDIR="$shared" QOR_REGISTRY="$store" "$tool" -q "$@" <"$input" >run.out 2>&1 &
  else
    env -u XDG_RUNTIME_DIR -u QOR_REGISTRY TMPDIR="$shared" "$tool" -q "$@" <"$input" >run.out 2>&1 &
  fi
  pid=$!
}

# Waits (up to 20 s) until the runtime folder holds a lock of the engine's.
wait_for_locks() {
  i=0
  while [ "$(ls "$folder" 2>/dev/null | grep -c '^Qor.*Semaphore\.lock$')" -lt 1 ] && [ $i -lt 400 ]; do
    sleep 0.05
    i=$((i + 1))
  done
}

# end HOW: a run that ends normally (its page at once) or by TERM (while it waits for its page
# on a pipe that stays open).
end() {
  way=$1
  if [ "$way" = normal ]; then
    run "$store_case" /dev/null "$page"
    wait "$pid"
    status=$?
    [ "$status" -le 1 ] || fail "$case, $way: status $status: $(cat run.out)"
  else
    rm -f pipe && mkfifo pipe || exit 2
    exec 8<>pipe  # the writing end, held open: the run waits for more
    run "$store_case" pipe -
    wait_for_locks
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    exec 8>&-
    [ "$status" = 143 ] || fail "$case, $way: status $status, not TERM's: $(cat run.out)"
  fi
}

for store_case in "" "$TMPDIR/registry.db"; do
  for how in normal TERM; do
    case="QOR_REGISTRY=${store_case:-(unset)}"
    rm -rf "$folder"
    end "$how"
    [ -e "$folder" ] && fail "$case, $how: the runtime folder is left: $(ls -la "$folder")"

    # Another start of the person's holds its lock there: the folder and that lock stay.
    mkdir -m 0700 "$folder" || exit 2
    rm -f held
    (flock -x 9 && touch held && exec sleep 60) 9>"$folder/QorOtherStart.lock" &
    holder=$!
    i=0
    while [ ! -e held ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
    end "$how"
    [ -e "$folder/QorOtherStart.lock" ] || fail "$case, $how: the folder another start uses went"
    kill "$holder"
    wait "$holder" 2>/dev/null
    # Once that start has ended, the next run takes the folder away.
    end normal
    [ -e "$folder" ] && fail "$case, $how: the runtime folder is left after the other start ended"
  done
done
exit $failed
