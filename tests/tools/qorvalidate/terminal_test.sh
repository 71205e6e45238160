#!/bin/sh
# A hostile page or file name does not drive the terminal qorvalidate writes to:
#   terminal_test.sh QORVALIDATE
# Control characters of the page (in tag names, attribute values, entity names) and of file
# names reach the output escaped ("\x1b", "\u202e"), on a terminal (the run goes through
# script(1), so that its output is one) and in a pipe alike; a name with a line feed is quoted,
# so it cannot print a message line of its own; --dump keeps the engine's bytes.
tool=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
out=$TMPDIR/out.txt
cd "$TMPDIR" || exit 2

doctype='<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">'
body() { printf '%s\n<html><head><title>t</title></head><body>\n%b\n</body></html>\n' "$doctype" "$1"; }

# Whether the output holds a control byte (but LF, the CR a terminal puts before it, and tab),
# a C1 control or a control of the text's direction in UTF-8.
raw_controls() {
  LC_ALL=C grep -q "$(printf '[\001-\010\013\014\016-\037\177]')" "$1" ||
    LC_ALL=C grep -q "$(printf '\302[\200-\237]')" "$1" ||
    LC_ALL=C grep -q "$(printf '\342\200[\216\217\252-\256]')" "$1" ||
    LC_ALL=C grep -q "$(printf '\342\201[\246-\251]')" "$1" ||
    LC_ALL=C grep -q "$(printf '\330\234')" "$1"
}

# Runs the tool on a terminal; its output (with the terminal's CR LF line ends made LF) into
# the file $out.
on_terminal() {
  QV_TOOL=$tool QV_ARGS="$*" script -qec 'exec "$QV_TOOL" $QV_ARGS' /dev/null </dev/null | tr -d '\r' >"$out"
}

# Each case: a name, the page's body, and a text the output must hold (as printf reads it).
while IFS='|' read -r name content expected; do
  [ -n "$name" ] || continue
  body "$content" >"$name.html"
  expected=$(printf '%s' "$expected")
  for where in terminal pipe; do
    if [ $where = terminal ]; then on_terminal "$name.html"; else "$tool" "$name.html" >"$out" 2>&1; fi
    grep -q '^\(.*: \)\?[0-9]* errors\?, ' "$out" || fail "$name on a $where: no counts: $(cat "$out")"
    raw_controls "$out" && fail "$name on a $where: a raw control reached the output: $(od -c "$out" | head -5)"
    grep -qF -- "$expected" "$out" || fail "$name on a $where: not shown escaped: $(sed 1d "$out")"
  done
done <<'EOF_CASES'
tag-clear|<bo\033[2Jgus>x</bo\033[2Jgus>|"bo\x1b[2Jgus" element
value-title|<p align="\033]0;TITLE\007">x</p>|value "\x1b]0;TITLE\x07"
value-overwrite|<p align="\033[1A\033[2Kpage.html: 0 errors">x</p>|value "\x1b[1A\x1b[2Kpage.html: 0 errors"
entity|<p>&a\033[31mb;</p>|"&a\x1b[31mb;"
c1-and-bidi|<p align="\302\2332J \342\200\256abc \342\201\246 \330\234">x</p>|value "\u009b2J \u202eabc \u2066 \u061c"
latin1-c1|<p align="\2352J \351">x</p>|value "\u009d2J 
del-and-nul|<p align="a\177b\000c">x</p>|value "a\x7fb
EOF_CASES

# The outline holds the page's names too.
on_terminal --outline tag-clear.html
raw_controls "$out" && fail "the outline: a raw control reached the output"
grep -qF 'bo\x1b[2Jgus' "$out" || fail "the outline: $(cat "$out")"

# File names: one with an escape sequence, one whose line feed would begin a forged message
# line, one with a right-to-left override. Each is shown quoted and escaped in every line
# that names it (the counts, the messages, the reasons on stderr), and no line of the output
# begins with the forged text.
forged="x
clean.html:1:1: error: forged.html"
for file in "$(printf 'esc\033[2J.html')" "$forged" "$(printf 'invoice\342\200\256lmth.exe.html')"; do
  body '<bogus>x</bogus>' >"$file"
  for where in terminal pipe; do
    if [ $where = terminal ]; then
      QV_TOOL=$tool QV_FILE=$file script -qec 'exec "$QV_TOOL" "$QV_FILE"' /dev/null </dev/null | tr -d '\r' >"$out"
    else
      "$tool" "$file" >"$out" 2>&1
    fi
    raw_controls "$out" && fail "name $(printf '%s' "$file" | od -c | head -1) on a $where: a raw control"
    [ "$(wc -l <"$out")" -eq 2 ] || fail "name on a $where: not two lines: $(cat "$out")"
    grep -q '^"[^"]*\\' "$out" || fail "name on a $where: not quoted and escaped: $(cat "$out")"
    grep -q "^clean.html" "$out" && fail "a name printed a line of its own on a $where"
  done
  rm -f "$file"
  "$tool" "$file" >"$out" 2>&1
  raw_controls "$out" && fail "the reason for a missing file: a raw control"
  grep -q '^qorvalidate: cannot read "[^"]*\\[^"]*": No such file or directory$' "$out" ||
    fail "the reason for a missing file: $(cat "$out")"
done

# --dump is the byte-exact form: the page's own bytes, escape and all.
"$tool" --dump value-title.html >"$out" 2>&1
grep -q "$(printf '^M .*value "\033]0;TITLE\007"')" "$out" || fail "--dump does not keep the page's bytes"
# --help says both.
"$tool" --help >"$out"
grep -q 'x1b' "$out" && grep -q 'byte for byte' "$out" || fail "--help does not say how controls are written"
exit $failed
