#!/bin/sh
# Pages with one long line, read by name as a person runs the validator on them:
#   longlines_test.sh QORVALIDATE DOCTYPE_PAGE
# each, read by name in a batch, gives the output of the same page handed over alone (--lines)
# and exit status 0 or 1 (the pages with the line in the middle also with --dump, alone); a
# batch writes each file's report before it reads the next file. The lines and pages lie just under and over each size the engine reads a file
# in (a piece of 64 KB, the 1 MB reach of a line record, the 16 MB line a piece holds at most)
# and decides by (a page mapped from 64 KB on, read as the run goes above 3 MB).
tool=$1
head=$(sed -n 1p "$2")
out=$TMPDIR/out.txt
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# The report lines that tell when and how long the run was.
untimed() { grep -v '^T1|File checked on \|^T1|.* seconds$' "$@"; }

before="$head
<p>one</p>
<bogus>two</bogus>"
after="<p>three</p>
<blink>four</blink>"
# page LENGTH WHERE FILE: the long line (an open paragraph) of LENGTH bytes at the start, in
# the middle or at the end.
page() {
  {
    case $2 in
      middle | end) printf '%s\r\n' "$before" ;;
    esac
    [ "$2" = end ] && printf '%s\n' "$after"
    printf '<p>'
    head -c $(($1 - 3)) /dev/zero | tr '\0' a
    case $2 in
      start) printf '\n%s\n%s' "$before" "$after" ;;
      middle) printf '\r\n%s' "$after" ;;
    esac
  } >"$3"
}
page 3 start "$TMPDIR/short.html"
overhead=$(($(wc -c <"$TMPDIR/short.html") - 3))

lengths=""
for size in $((64 << 10)) $((1 << 20)) $((4 << 20)); do
  lengths="$lengths $((size - 1)) $((size + 1))"
done
for size in $((64 << 10)) $((3 << 20)); do
  lengths="$lengths $((size - 1 - overhead)) $((size - overhead)) $((size + 1 - overhead))"
done
# Each case LENGTH:WHERE; each length above at every place.
cases=""
for length in $lengths; do
  for where in start middle end; do
    cases="$cases $length:$where"
  done
done
# The longest line a piece holds is 16 MB less 2 bytes, its line end included: at each place
# the line that just fits and the one a byte longer (its line end is LF at the start, CR LF in
# the middle, none at the end). Pages of 16 MB are the dearest here: no more of them.
most=$(((16 << 20) - 2))
cases="$cases $((most - 1)):start $((most)):start $((most - 2)):middle $((most - 1)):middle"
cases="$cases $((most)):end $((most + 1)):end"

# Each page alone handed over (--lines), then by name in a batch of three pages: the batch
# gives each page's report as the page handed over alone gives it, so that one run by name
# shows both a page read otherwise by name and a page whose verdict depends on the one before.
# The pages with the line in the middle are dumped too, alone, by name and handed over.
batch=""
: >"$TMPDIR/each.txt"
# check_batch: runs the batch by name and compares it with its pages handed over alone.
check_batch() {
  [ -n "$batch" ] || return
  # shellcheck disable=SC2086
  "$tool" $batch >"$out" 2>"$TMPDIR/err.txt"
  status=$?
  [ $status -le 1 ] || fail "the batch$batch: status $status, $(head -3 "$TMPDIR/err.txt")"
  for file in $batch; do
    grep -q "^$file: [0-9]* errors\?, " "$out" || fail "no counts for $file by name: $(head -1 "$out")"
  done
  cmp -s "$out" "$TMPDIR/each.txt" ||
    fail "by name in a batch and handed over alone$batch: $(diff "$out" "$TMPDIR/each.txt" | head -4)"
  # shellcheck disable=SC2086
  rm -f $batch
  batch=""
  : >"$TMPDIR/each.txt"
}
n=0
for item in $cases; do
  length=${item%:*}
  where=${item#*:}
  n=$((n + 1))
  file=$TMPDIR/long-$n.html
  page "$length" "$where" "$file"
  case=" ($length bytes at the $where, a page of $(wc -c <"$file"))"
  "$tool" --lines "$file" >"$TMPDIR/lines.txt" 2>"$TMPDIR/err.txt"
  status=$?
  [ $status -le 1 ] || fail "status $status$case: $(head -3 "$TMPDIR/err.txt")"
  grep -q "^$file: [0-9]* errors\?, " "$TMPDIR/lines.txt" || fail "no counts$case: $(head -1 "$TMPDIR/lines.txt")"
  cat "$TMPDIR/lines.txt" >>"$TMPDIR/each.txt"
  batch="$batch $file"
  if [ $where = middle ]; then
    "$tool" --dump "$file" 2>&1 | untimed >"$out"
    "$tool" --dump --lines "$file" 2>&1 | untimed >"$TMPDIR/lines.txt"
    cmp -s "$out" "$TMPDIR/lines.txt" || fail "dumped by name and handed over$case: $(diff "$out" "$TMPDIR/lines.txt" | head -4)"
  fi
  [ $((n % 3)) -eq 0 ] && check_batch
done
check_batch

# A batch writes each report out before it reads the next file (here a pipe, which gets its
# page only once the first report is there): a file that ends the process loses no report
# of the files before it.
fifo=$TMPDIR/next.fifo
mkfifo "$fifo"
"$tool" "$TMPDIR/short.html" "$fifo" >"$out" 2>&1 &
pid=$!
deadline=$(($(date +%s) + 30))
while ! grep -q "short.html: " "$out" && [ "$(date +%s)" -lt $deadline ]; do sleep 0.05; done
grep -q "short.html: " "$out" || fail "the first report of a batch is not written before the next file is read"
cat "$TMPDIR/short.html" >"$fifo"
wait $pid
[ "$(grep -c ': [0-9]* errors\?, ' "$out")" -eq 2 ] || fail "the batch with a pipe: $(cat "$out")"
exit $failed
