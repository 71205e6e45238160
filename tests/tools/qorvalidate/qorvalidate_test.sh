#!/bin/sh
# The command-line validator as a person, scripts/run and the engine comparison use it:
#   qorvalidate_test.sh QORVALIDATE CORPUS_DIR
# its plain output lists the messages as FILE:LINE:COLUMN: KIND: TEXT, --dump gives every value
# of the result without an engine error box or a missing line, the outline comes only where
# the output shows it, and the exit status says whether the page is clean.
tool=$1
corpus=$2
out=$TMPDIR/out.txt
err=$TMPDIR/err.txt
failed=0
fail() { echo "FAIL: $*"; failed=1; }

bad=$corpus/html401-strict-err-img-alt.html
good=$corpus/html401-strict-table.html

"$tool" "$bad" >"$out" 2>"$err"
[ $? -eq 1 ] || fail "a page with errors does not give exit status 1"
[ -s "$err" ] && fail "the plain run wrote to stderr: $(cat "$err")"
grep -qx "$bad:14:7: error: The \"img\" tag is missing the required attribute \"alt\"." "$out" ||
  fail "the plain run does not list the message as FILE:LINE:COLUMN: KIND: TEXT"
sed 1d "$out" | grep -v "^$bad:[0-9]*\(:[0-9]*\)\?: \(error\|warning\|message\): " && fail "lines of another form"

"$tool" --dump "$bad" >"$out" 2>"$err"
[ $? -eq 1 ] || fail "--dump of a page with errors does not give exit status 1"
[ -s "$err" ] && fail "--dump wrote to stderr: $(cat "$err")"
grep -q '(null)' "$out" && fail "--dump printed a missing text"
first=$(sed -n 's/^6002=//p' "$out")
second=$(sed -n 's/^6004=//p' "$out")
[ "$(grep -c '^T1|' "$out")" = "$first" ] || fail "--dump does not print the $first lines of the report"
[ "$(grep -c '^T2|' "$out")" = "$second" ] || fail "--dump does not print the $second lines of the structure"
[ "$(grep -m1 '^T2|' "$out")" = "T2|<html> (2) " ] || fail "the structure does not start at its first line"
[ "$(grep -c '^M ' "$out")" = "$(sed -n 's/^6003=//p' "$out")" ] || fail "--dump does not print every message"

# The outline is asked for only where the output shows it. Without it --dump gives an empty
# second text in the same form and every other value as before; --outline prints its lines
# after the counters and the messages (-q: after the counters).
normalise() { sed -e 's/^T1|File checked on .*//' -e 's/ in [0-9.]* seconds$//' "$@"; }
grep '^T2|' "$out" | sed 's/^T2|//' >"$TMPDIR/outline.txt"
grep -v -e '^T2|' -e '^6004=' "$out" | normalise >"$TMPDIR/a.txt"
"$tool" --dump --no-outline "$bad" >"$TMPDIR/dump.txt" 2>"$err"
[ $? -eq 1 ] || fail "--dump --no-outline changes the exit status"
[ -s "$err" ] && fail "--dump --no-outline wrote to stderr: $(cat "$err")"
grep -qx '6004=0' "$TMPDIR/dump.txt" || fail "--no-outline: the second text has lines"
grep -q '^T2|' "$TMPDIR/dump.txt" && fail "--no-outline: lines of the second text printed"
grep -v '^6004=' "$TMPDIR/dump.txt" | normalise >"$TMPDIR/b.txt"
# The report loses its outline too (its lines, the empty lines around it and so its line
# count): every other line stays.
sed 's/^/T1|/' "$TMPDIR/outline.txt" >"$TMPDIR/outline-t1.txt"
for side in a b; do
  grep -vxF -f "$TMPDIR/outline-t1.txt" "$TMPDIR/$side.txt" | grep -vx -e 'T1|' -e '6002=[0-9]*' >"$TMPDIR/$side-kept.txt"
  mv "$TMPDIR/$side-kept.txt" "$TMPDIR/$side.txt"
done
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" ||
  fail "--no-outline changes more than the outline: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
for quiet in "" -q; do
  "$tool" $quiet "$bad" >"$TMPDIR/a.txt" 2>&1
  cat "$TMPDIR/outline.txt" >>"$TMPDIR/a.txt"
  "$tool" $quiet --outline "$bad" >"$TMPDIR/b.txt" 2>&1
  [ $? -eq 1 ] || fail "$quiet --outline changes the exit status"
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" ||
    fail "$quiet --outline does not add the outline: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
done
"$tool" --outline --no-outline "$bad" >"$out" 2>"$err"
[ $? -eq 2 ] && grep -q '^usage: ' "$err" || fail "--outline with --no-outline is not refused"

# The count line says "1 error", as the status bar does, and the plural for any other count.
for row in "html401-strict-err-img-alt:2 errors, 0 warnings, 0 messages, 1 comment" \
           "html401-transitional-known-script-ampersands:0 errors, 1 warning, 0 messages, 1 comment" \
           "html401-transitional-blog:0 errors, 0 warnings, 1 message, 1 comment"; do
  page=$corpus/${row%%:*}.html
  [ "$("$tool" -q "$page" 2>&1)" = "$page: ${row#*:}" ] || fail "the counts of ${row%%:*}: $("$tool" -q "$page" 2>&1)"
done
one=$TMPDIR/one-error.html
printf '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">\n%s\n' \
  '<html><head><title>t</title></head><body><p><img src="a.png"></p></body></html>' >"$one"
[ "$("$tool" -q "$one" 2>&1)" = "$one: 1 error, 0 warnings, 0 messages, 1 comment" ] ||
  fail "the counts of one error: $("$tool" -q "$one" 2>&1)"

"$tool" "$good" >"$out" 2>"$err"
[ $? -eq 0 ] || fail "a valid page does not give exit status 0"
[ "$(wc -l <"$out")" -eq 1 ] || fail "a valid page lists messages: $(cat "$out")"

# The page read by the engine and the page handed over as text give the same result.
"$tool" --dump "$bad" >"$out" 2>&1
"$tool" --dump --lines "$bad" >"$TMPDIR/lines.txt" 2>&1
normalise "$out" >"$TMPDIR/a.txt"
normalise "$TMPDIR/lines.txt" >"$TMPDIR/b.txt"
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "--lines gives another result: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"

# The error limit: the configuration's own stops the run after 20 errors; 0 means none, so
# the whole page is read and every message kept.
many=$TMPDIR/many-errors.html
{
  sed -n 1p "$bad"
  echo '<html><head><title>t</title></head><body>'
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25; do
    echo '<p><img src="a.png"></p>'
  done
  echo '</body></html>'
} >"$many"
"$tool" "$many" >"$out" 2>&1
# That message has a line and no column: none is printed (no "-1" a FILE:LINE:COLUMN reader
# would take for one).
grep -q "^$many:[0-9]*: error: Terminating validation" "$out" || fail "the default limit: $(grep Terminating "$out")"
"$tool" --max-errors 0 --max-warnings 0 "$many" >"$out" 2>&1
[ $? -eq 1 ] || fail "--max-errors 0 changes the exit status"
head -1 "$out" | grep -q ': 25 errors, ' || fail "--max-errors 0 does not count every error: $(head -1 "$out")"
[ "$(grep -c 'img" tag is missing' "$out")" -eq 25 ] || fail "--max-errors 0 does not list every error"
grep -q 'Terminating' "$out" && fail "--max-errors 0 still stops the run"
"$tool" --max-errors 3 "$many" | head -1 | grep -q ': 4 errors, ' || fail "--max-errors 3 is not a limit of 3"

# Columns count characters, as the editor does: the error after "café naïve" is at 16 whether
# the page is UTF-8 or Latin-1, read by the engine or handed over.
printf '%s\n<html><head><title>t</title></head><body>\n<p>caf\303\251 na\303\257ve <img src="a.png"></p>\n</body></html>\n' \
  "$(sed -n 1p "$bad")" >"$TMPDIR/utf8.html"
printf '%s\n<html><head><title>t</title></head><body>\n<p>caf\351 na\357ve <img src="a.png"></p>\n</body></html>\n' \
  "$(sed -n 1p "$bad")" >"$TMPDIR/latin1.html"
for page in utf8 latin1; do
  for way in "" --lines; do
    "$tool" $way "$TMPDIR/$page.html" >"$out" 2>&1
    grep -q "^$TMPDIR/$page.html:3:16: error: The \"img\" tag" "$out" || fail "$page $way column: $(sed 1d "$out")"
  done
done

# Columns and texts as the editor reads the page: UTF-8 when all its bytes are (a byte-order
# mark is then no character), else Windows-1252, one character a byte (the mark's bytes too),
# whichever way the page comes in; the texts are written in the terminal's character set
# (UTF-8 under a UTF-8 locale and under the plain C locale). Each case: the page's bytes
# (printf), the locale, and a line the output must hold.
doctype=$(sed -n 1p "$bad")
filler=$(awk 'BEGIN { for (i = 0; i < 12000; i++) printf "<p>filler line %d of the page</p>\\n", i }')
# A first line that ends with a CR as the last byte of the window the columns are counted in
# (256 KB), its LF the first of the next.
windowline=$(head -c 262143 /dev/zero | tr '\000' a)
# Standard input takes one page a run; by name and handed over, the pages of one locale go in
# one run, each page's lines under its own name.
: >"$TMPDIR/cases.txt"
while IFS='|' read -r name bytes locale expected; do
  [ -n "$name" ] || continue
  page=$TMPDIR/$name.html
  printf "$bytes" >"$page"
  printf "$expected" >"$TMPDIR/$name.expected"
  echo "$name $locale" >>"$TMPDIR/cases.txt"
  LC_ALL=$locale "$tool" - <"$page" | sed "s|^-:|PAGE:|" >"$out" 2>&1
  grep -qxF "$(cat "$TMPDIR/$name.expected")" "$out" || fail "$name standard input: $(sed 1d "$out" | head -3)"
done <<EOF_CASES
mark|\357\273\277<bogus>x</bogus>\n|C.UTF-8|PAGE:1:2: error: The "bogus" element is not a recognized element. Did you misspell it?
mark-wide-char|\357\273\277<p>\303\251<bogus>x</bogus>\n|C.UTF-8|PAGE:1:6: error: The "bogus" element is not a recognized element. Did you misspell it?
mark-second-line|\357\273\277<p>x</p>\n<bogus>x</bogus>\n|C.UTF-8|PAGE:2:2: error: The "bogus" element is not a recognized element. Did you misspell it?
mark-latin1|\357\273\277<bogus>x</bogus>\n<p>caf\351</p>\n|C.UTF-8|PAGE:1:5: error: The "bogus" element is not a recognized element. Did you misspell it?
utf8-euro|$doctype\n<html><head><title>t</title></head><body>\n<p>caf\303\251</p>\n<p>x</p>\n<p>\342\202\254<blink>x</blink></p>\n</body></html>\n|C.UTF-8|PAGE:5:6: error: The "blink" element is not a recognized element. Did you misspell it?
latin1-euro|$doctype\n<html><head><title>t</title></head><body>\n<p>caf\351</p>\n<p>x</p>\n<p>\342\202\254<blink>x</blink></p>\n</body></html>\n|C.UTF-8|PAGE:5:8: error: The "blink" element is not a recognized element. Did you misspell it?
latin1-far-behind|$doctype\n<html><head><title>t</title></head><body>\n<p>\342\202\254<blink>x</blink></p>\n$filler<p>caf\351</p>\n</body></html>\n|C.UTF-8|PAGE:3:8: error: The "blink" element is not a recognized element. Did you misspell it?
utf8-far-behind|$doctype\n<html><head><title>t</title></head><body>\n<p>\342\202\254<blink>x</blink></p>\n$filler<p>caf\303\251</p>\n</body></html>\n|C.UTF-8|PAGE:3:6: error: The "blink" element is not a recognized element. Did you misspell it?
latin1-text|$doctype\n<html><head><meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1"><title>t</title></head><body>\n<p align="c\351nter">x</p>\n</body></html>\n|C.UTF-8|PAGE:3:11: error: The "align" attribute has an invalid attribute value "c\303\251nter". Try using one of the following values: "center", "justify", "left", or "right".
latin1-text-c|$doctype\n<html><head><title>t</title></head><body>\n<p align="c\351nter">x</p>\n</body></html>\n|C|PAGE:3:11: error: The "align" attribute has an invalid attribute value "c\303\251nter". Try using one of the following values: "center", "justify", "left", or "right".
cp1252-text|$doctype\n<html><head><title>t</title></head><body>\n<p align="\200\223">x</p>\n</body></html>\n|C.UTF-8|PAGE:3:11: error: The "align" attribute has an invalid attribute value "\342\202\254\342\200\234". Try using one of the following values: "center", "justify", "left", or "right".
lf-ends|<p>a\n<p>\303\251\303\251\303\251\303\251 <bogus>\n|C.UTF-8|PAGE:2:10: error: The "bogus" element is not a recognized element. Did you misspell it?
cr-ends|<p>a\r<p>\303\251\303\251\303\251\303\251 <bogus>\r|C.UTF-8|PAGE:2:10: error: The "bogus" element is not a recognized element. Did you misspell it?
crlf-ends|<p>a\r\n<p>\303\251\303\251\303\251\303\251 <bogus>\r\n|C.UTF-8|PAGE:2:10: error: The "bogus" element is not a recognized element. Did you misspell it?
crcrlf-ends|<p>a\r\r\n<p>\303\251\303\251\303\251\303\251 <bogus>\r\r\n|C.UTF-8|PAGE:3:10: error: The "bogus" element is not a recognized element. Did you misspell it?
cr-latin1|<p>a\r<p>\351\351\351\351 <bogus>\r|C.UTF-8|PAGE:2:10: error: The "bogus" element is not a recognized element. Did you misspell it?
crlf-cut-by-window|$windowline\r\n<p>\303\251<bogus>\r\n|C.UTF-8|PAGE:2:6: error: The "bogus" element is not a recognized element. Did you misspell it?
cr-windows-ahead|<bogus>\n$windowline\n$windowline\n<p>a\r<p>\303\251<bogus>\r|C.UTF-8|PAGE:5:6: error: The "bogus" element is not a recognized element. Did you misspell it?
cr-windows-behind|<bogus>\r$windowline\n<p>\303\251<bogus>\n|C.UTF-8|PAGE:3:6: error: The "bogus" element is not a recognized element. Did you misspell it?
utf8-text|$doctype\n<html><head><title>t</title></head><body>\n<p align="c\303\251nter">x</p>\n</body></html>\n|C.UTF-8|PAGE:3:11: error: The "align" attribute has an invalid attribute value "c\303\251nter". Try using one of the following values: "center", "justify", "left", or "right".
EOF_CASES
for locale in C.UTF-8 C; do
  pages=$(awk -v locale=$locale -v dir="$TMPDIR" '$2 == locale { printf " %s/%s.html", dir, $1 }' "$TMPDIR/cases.txt")
  for way in "" --lines; do
    # shellcheck disable=SC2086
    LC_ALL=$locale "$tool" $way $pages >"$out" 2>&1
    while read -r name case_locale; do
      [ "$case_locale" = "$locale" ] || continue
      page=$TMPDIR/$name.html
      expected=$(sed "s|^PAGE:|$page:|" "$TMPDIR/$name.expected")
      grep -qxF "$expected" "$out" || fail "$name ${way:-by name}: $(grep "^$page:" "$out" | head -3)"
    done <"$TMPDIR/cases.txt"
  done
done
# A locale of another character set gets the texts in it; --dump keeps the engine's bytes as
# they are, for comparing two builds of the engine.
page=$TMPDIR/latin1-text.html
if locale -a 2>/dev/null | grep -qix 'de_DE.iso88591'; then
  LC_ALL=de_DE.iso88591 "$tool" "$page" >"$out" 2>&1
  grep -q "value \"c$(printf '\351')nter\"" "$out" || fail "an ISO-8859-1 locale: $(sed 1d "$out")"
fi
"$tool" --dump "$page" >"$out" 2>&1
grep -q "^M .*value \"c$(printf '\351')nter\"" "$out" || fail "--dump does not keep the page's bytes: $(grep '^M ' "$out")"

# What cannot be read: status 2 and the reason on stderr, whichever way it is read. Only a
# regular file, a pipe or standard input is read: a device (one that never ends among them) is
# refused before it is read, and so is a file above the stated size (a sparse one here).
sparse=$TMPDIR/sparse.html
truncate -s 600M "$sparse"
# A named pipe another user made (its writer may never come) is refused by its owner's name:
# made by a child that drops to nobody, in a folder of nobody's under /tmp (the test's own
# folder lies in a home nobody cannot enter). Only root can be another user for it.
foreign=""
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  other=$(mktemp -d /tmp/qor-other-user-XXXXXX)
  chown nobody "$other"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups mkfifo "$other/shared.html" &&
    foreign="$other/shared.html:a named pipe of user nobody, and another user's pipe is not read"
fi
# One run for all of them: each is refused in turn, and the run goes on to the next.
files=""
: >"$TMPDIR/reasons.txt"
for input in "$corpus/no-such-page.html:No such file or directory" "$corpus:Is a directory" \
             "/proc/self/mem:Input/output error" "/dev/zero:not a regular file or a pipe" \
             ${foreign:+"$foreign"} "/dev/null:not a regular file or a pipe" \
             "$sparse:larger than 536870912 bytes, the most a page may hold"; do
  files="$files ${input%%:*}"
  echo "qorvalidate: cannot read ${input%%:*}: ${input#*:}" >>"$TMPDIR/reasons.txt"
done
for way in "" --lines; do
  # shellcheck disable=SC2086
  timeout 120 "$tool" -q $way $files >"$out" 2>"$err"
  [ $? -eq 2 ] || fail "$way: what cannot be read does not give exit status 2"
  [ -s "$out" ] && fail "$way: what cannot be read gives counts: $(cat "$out")"
  cmp -s "$err" "$TMPDIR/reasons.txt" || fail "$way: $(diff "$err" "$TMPDIR/reasons.txt")"
done
rm -f "$sparse"
# Among pages, the batch goes on past that pipe: the pages before and after it are answered.
if [ -n "$foreign" ]; then
  timeout 120 "$tool" -q "$good" "${foreign%%:*}" "$bad" >"$out" 2>"$err"
  [ $? -eq 2 ] && [ "$(cut -d: -f1 "$out" | tr '\n' ' ')" = "$good $bad " ] ||
    fail "the batch with another user's pipe: $(cat "$out" "$err")"
  # A link of that user's at the name, or in place of a folder on the way, to a page of the
  # person's: nothing is read through it, and the reason names it.
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups ln -s "$bad" "$other/linked.html"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups ln -s "$corpus" "$other/site"
  for name in "$other/linked.html" "$other/site/${bad##*/}"; do
    "$tool" -q "$name" >"$out" 2>"$err"
    [ $? -eq 2 ] && [ ! -s "$out" ] && grep -q "^qorvalidate: cannot read $name: it .*symbolic link of user nobody" "$err" ||
      fail "a page through another user's link ($name): $(cat "$out" "$err")"
  done
  rm -rf "$other"
fi
# The person's own link is followed, and a pipe named by a descriptor of the run's own (as a
# shell's <(...) names it) is read as the pipe it stands for.
ln -s "$bad" "$TMPDIR/mine.html"
"$tool" "$TMPDIR/mine.html" | sed "s|^$TMPDIR/mine.html|PAGE|" >"$TMPDIR/a.txt"
"$tool" "$bad" | sed "s|^$bad|PAGE|" >"$TMPDIR/b.txt"
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "the person's own link: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
cat "$bad" | "$tool" /dev/fd/0 | sed "s|^/dev/fd/0|PAGE|" >"$TMPDIR/a.txt"
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "a pipe's descriptor by name: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
cat "$bad" | "$tool" /dev/stdin | sed "s|^/dev/stdin|PAGE|" >"$TMPDIR/a.txt"
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "a pipe as /dev/stdin: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
rm -f "$TMPDIR/mine.html"

# A file of the kernel's that tells the size of a page and holds a line (sysfs) is read to its
# end by name, as --lines reads it, not failed as unreadable.
for file in /sys/kernel/mm/transparent_hugepage/enabled /sys/kernel/profiling /sys/power/state; do
  [ -r "$file" ] || continue
  "$tool" -q "$file" >"$TMPDIR/a.txt" 2>"$err"
  [ $? -ne 2 ] && [ ! -s "$err" ] || fail "a sysfs file by name: $(cat "$err")"
  "$tool" -q --lines "$file" >"$TMPDIR/b.txt" 2>&1
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "a sysfs file by name and with --lines: $(cat "$TMPDIR/a.txt" "$TMPDIR/b.txt")"
  break
done

# A pipe and standard input ("-") give what the file gives, columns included; standard input
# is read whatever it is, up to the size (lowered here), so a device given there stops.
"$tool" "$bad" | sed "s|^$bad|PAGE|" >"$TMPDIR/a.txt"
fifo=$TMPDIR/page.fifo
mkfifo "$fifo"
cat "$bad" >"$fifo" &
"$tool" "$fifo" | sed "s|^$fifo|PAGE|" >"$TMPDIR/b.txt"
wait
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "a pipe: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
"$tool" - <"$bad" | sed "s|^-|PAGE|" >"$TMPDIR/b.txt"
cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "standard input: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
"$tool" -q - </dev/null >"$out" 2>"$err"
[ $? -eq 0 ] && [ ! -s "$err" ] || fail "empty standard input: $(cat "$err")"
for source in /dev/zero "$bad"; do
  QORVALIDATE_MAX_BYTES=100 "$tool" -q - <"$source" >"$out" 2>"$err"
  [ $? -eq 2 ] && [ "$(cat "$err")" = "qorvalidate: cannot read standard input: larger than 100 bytes, the most a page may hold" ] ||
    fail "standard input above the size ($source): $(cat "$err")"
done

# Every way in gives the verdict of the file, messages and columns included: by name, as
# standard input, through a pipe and handed over with --lines, for a page with a NUL byte and
# for wide pages with their byte-order marks (one cut short), whose text the engine reads by
# name as the UTF-8 of the same characters.
head=$(sed -n 1p "$bad")
printf '%s\n<html><head><title>t</title></head><body>\n<p>a\000<blink>x</blink> caf\303\251 <img src="a.png"></p>\n</body></html>\n' \
  "$head" >"$TMPDIR/nul.html"
printf '%s\n<html><head><title>t</title></head><body>\n<p>caf\303\251 <img src="a.png"></p>\n</body></html>\n' \
  "$head" >"$TMPDIR/plain.html"
for wide in UTF-16LE:'\377\376' UTF-16BE:'\376\377' UTF-32LE:'\377\376\000\000' UTF-32BE:'\000\000\376\377'; do
  { printf "${wide#*:}"; iconv -f UTF-8 -t "${wide%%:*}" "$TMPDIR/plain.html"; } >"$TMPDIR/${wide%%:*}.html"
done
{ cat "$TMPDIR/UTF-16BE.html"; printf 'x'; } >"$TMPDIR/cut.html"
printf '\377\376<\000p\000>\000a\000\000\330b\000\n\000' >"$TMPDIR/badunit.html"  # a lone surrogate
for page in nul plain UTF-16LE UTF-16BE UTF-32LE UTF-32BE cut badunit; do
  file=$TMPDIR/$page.html
  "$tool" "$file" | sed "s|^$file|PAGE|" >"$TMPDIR/a.txt"
  case $page in
    plain | UTF-*) grep -q "^PAGE:3:10: error: The \"img\" tag" "$TMPDIR/a.txt" || fail "$page by name: $(cat "$TMPDIR/a.txt")" ;;
    nul) grep -q "^PAGE:3:5: error: Found a NUL character" "$TMPDIR/a.txt" && grep -q ': 3 errors, ' "$TMPDIR/a.txt" ||
           fail "$page by name: $(cat "$TMPDIR/a.txt")" ;;
    cut) grep -q "^PAGE: 2 errors, " "$TMPDIR/a.txt" || fail "$page by name: $(cat "$TMPDIR/a.txt")" ;;
    badunit) grep -qx "PAGE:1:5: error: Found an invalid UTF-16 unit (half of a surrogate pair without its other half), which is no character. It was read as the replacement character U+FFFD." "$TMPDIR/a.txt" ||
           fail "$page by name: $(cat "$TMPDIR/a.txt")" ;;
  esac
  "$tool" - <"$file" | sed "s|^-|PAGE|" >"$TMPDIR/b.txt"
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page as standard input: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
  cat "$file" | "$tool" - | sed "s|^-|PAGE|" >"$TMPDIR/b.txt"
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page through a pipe: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
  cat "$file" >"$fifo" &
  "$tool" "$fifo" | sed "s|^$fifo|PAGE|" >"$TMPDIR/b.txt"
  wait
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page as a named pipe: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
  "$tool" --lines "$file" | sed "s|^$file|PAGE|" >"$TMPDIR/b.txt"
  cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page with --lines: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
done

# A page large enough to be read a piece at a time as the run goes (above 3 MB, in pieces of
# 64 KB) gives the verdict of the same text handed over whole, with every value the result
# holds; so does one whose NUL byte (reported before anything else) comes only near its end,
# with the error limit and without. Every line holds an error, so every piece starts among
# them; the lines are long, as a page of prose has them, so that the size comes with a
# quarter of the messages, which cost most of the runs without a limit.
awk -v head="$head" 'BEGIN { print head; print "<html><head><title>t</title></head><body>"
             words = ""; for (j = 0; j < 30; j++) words = words " word"
             for (i = 0; i < 20000; i++) print "<p>line " i " <img src=\"a.png\"> caf\303\251" words "</p>"
             print "</body></html>" }' >"$TMPDIR/large.html"
[ "$(wc -c <"$TMPDIR/large.html")" -gt $((3 << 20)) ] || fail "the large page is not above 3 MB"
{ head -c -40 "$TMPDIR/large.html"; printf 'x\000y'; tail -c 40 "$TMPDIR/large.html"; } >"$TMPDIR/largenul.html"
for page in large largenul; do
  file=$TMPDIR/$page.html
  for limit in "" "--max-errors 0"; do
    "$tool" $limit "$file" >"$TMPDIR/a.txt"
    "$tool" $limit --lines "$file" >"$TMPDIR/b.txt"
    cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page $limit by name and handed over: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
    "$tool" $limit --dump "$file" | grep -v '^T1|File checked on \|^T1|.* seconds$' >"$TMPDIR/a.txt"
    "$tool" $limit --dump --lines "$file" | grep -v '^T1|File checked on \|^T1|.* seconds$' >"$TMPDIR/b.txt"
    cmp -s "$TMPDIR/a.txt" "$TMPDIR/b.txt" || fail "$page $limit dumped by name and handed over: $(diff "$TMPDIR/a.txt" "$TMPDIR/b.txt" | head -5)"
  done
done
grep -q "Found a NUL character" "$TMPDIR/b.txt" || fail "the late NUL byte is not reported"
rm -f "$TMPDIR/large.html" "$TMPDIR/largenul.html"

# A run that waits for another run's lock says so on standard error after a second, naming
# the process that holds it, then runs; one that does not wait says nothing. The holder lets
# go once the wait was told (or after half a minute), not after a fixed time.
lockfile=$XDG_RUNTIME_DIR/qor/QorRunJobSemaphore.lock
mkdir -p "$XDG_RUNTIME_DIR/qor" && chmod 700 "$XDG_RUNTIME_DIR/qor"
: >"$err"
cat >"$TMPDIR/hold.sh" <<EOF_HOLD
deadline=\$((\$(date +%s) + 30))
while [ ! -s "$err" ] && [ "\$(date +%s)" -lt \$deadline ]; do sleep 0.05; done
EOF_HOLD
flock "$lockfile" sh "$TMPDIR/hold.sh" &
holder=$!
while flock -n "$lockfile" true; do sleep 0.05; done  # until the holder has it
"$tool" -q "$good" >"$out" 2>"$err"
status=$?
wait $holder
[ $status -eq 0 ] && grep -q ': 0 errors, ' "$out" || fail "the run after the wait: $status $(cat "$out")"
# The notice shows the first 200 bytes of the holder's command line and "..." after a cut:
# the command holds the test's folder twice, as long as the build's folder makes it.
command="flock $lockfile sh $TMPDIR/hold.sh"
[ "$(printf '%s' "$command" | wc -c)" -le 200 ] || command="$(printf '%s' "$command" | head -c 200)..."
[ "$(cat "$err")" = "qorvalidate: waiting for another validation run to finish (one runs at a time): process $holder ($command)" ] ||
  fail "the wait for the lock: $(cat "$err")"

# A page written during its run gives no result: status 2, said so. The run is held at the
# validation lock, the page already open, until the page has grown: the change falls inside
# the run whatever the load, and a small page does.
grown=$TMPDIR/grown.html
cp "$good" "$grown"
flock "$lockfile" sh -c "while [ ! -e '$TMPDIR/grown.done' ]; do sleep 0.05; done" &
holder=$!
while flock -n "$lockfile" true; do sleep 0.05; done  # until the holder has it
"$tool" -q "$grown" >"$out" 2>"$err" &
pid=$!
while kill -0 "$pid" 2>/dev/null && ! ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$grown"; do sleep 0.01; done
echo '<p>more</p>' >>"$grown"
: >"$TMPDIR/grown.done"
wait "$pid"
status=$?
wait $holder
[ $status -eq 2 ] && grep -q "^qorvalidate: $grown changed while it was validated" "$err" ||
  fail "a page changed during the run: status $status, $(cat "$err")"
grep -q ' errors\?, ' "$out" && fail "a page changed during the run still gives its counts"
rm -f "$grown"

# The command line: --help on stdout with the options and exit codes; anything else refused by
# name with status 2.
"$tool" --help >"$out" 2>"$err"
[ $? -eq 0 ] && [ ! -s "$err" ] || fail "--help: status or stderr"
for word in --lines --max-errors --max-warnings "Exit status" "column counts the characters"; do
  grep -q -- "$word" "$out" || fail "--help does not say $word"
done
for args in "--x $good:unknown option --x" "--max-errors:option --max-errors needs a number" \
            "--max-errors -1 $good:option --max-errors needs a number" ":no file to validate"; do
  "$tool" ${args%%:*} >"$out" 2>"$err"
  [ $? -eq 2 ] && grep -q "^qorvalidate: ${args#*:}" "$err" || fail "'${args%%:*}': $(head -1 "$err")"
done

# --time: one line per file on stderr with its seconds in the process, the output unchanged.
"$tool" -q --time "$good" "$bad" >"$out" 2>"$err"
[ $? -eq 1 ] || fail "--time changes the exit status"
[ "$(wc -l <"$out")" -eq 2 ] || fail "--time changes the output: $(cat "$out")"
[ "$(grep -c '^qorvalidate: time .* [0-9]*\.[0-9]*$' "$err")" -eq 2 ] || fail "--time lines: $(cat "$err")"
grep -q "^qorvalidate: time $bad " "$err" || fail "--time does not name the file"
# Without QOR_REGISTRY the program keeps a settings store of its own in memory: it writes no
# file (not even in the temporary folder, here one that cannot hold any) and the user's store
# is not made.
: >"$TMPDIR/not-a-folder"
(unset QOR_REGISTRY; TMPDIR=$TMPDIR/not-a-folder/tmp "$tool" "$good") >"$out" 2>"$err"
[ $? -eq 0 ] && [ ! -s "$err" ] || fail "own store: status or stderr: $(cat "$err")"
[ -e "$XDG_CONFIG_HOME/qor" ] && fail "own store: the user's settings folder was made"
# A report that could not be written is a failed run, not a clean page.
if [ -w /dev/full ]; then
  (unset QOR_REGISTRY; "$tool" "$good") >/dev/full 2>"$err"
  [ $? -eq 2 ] || fail "own store: a report lost to a full disk does not give exit status 2"
fi
exit $failed
