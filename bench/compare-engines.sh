#!/bin/sh
# Compares what two builds of the engine library make of the same pages: every counter, both
# result texts, every message and the tag counts (qorvalidate --dump), for the corpus pages and
# for generated pages, valid and broken, long, deeply nested and on one line, and for real pages
# of 1, 10 and 50 MB (make-real-pages.sh). Every message is kept: both run with no error or
# warning limit (--max-errors 0 --max-warnings 0). Used to show that a change made for speed or
# memory leaves every visible result as it was.
#
#   bench/compare-engines.sh OLD_LIBRARY BUILD_DIR [PAGE...]
#
# OLD_LIBRARY is a copy of qorvalidatorliteV35.so from before the change (the tag database
# beside it is used for both runs); BUILD_DIR holds the new library in bin/ and the program
# bin/qorvalidate. Each page is validated both ways a document reaches the engine: read by
# the engine from its file, and handed over as text (qorvalidate --lines); each way twice: with
# the document's outline asked for, as the editor asks, and without it, as a validator run from
# a shell (qorvalidate --dump --no-outline), since the engine may keep less of the document when
# nobody wants the outline. The times and dates a report shows are left out of the comparison.
# Exit status 0 when everything is the same, 1 when a page differs (the first lines of each
# difference are shown).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
old=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
shift 2
qorvalidate="$build/bin/qorvalidate"
new="$build/bin/qorvalidatorliteV35.so"
database="$build/bin/varuvidiroz35.cfg"
# A program from before --no-outline would fail every run without the outline alike on both
# sides, which would compare as the same.
"$qorvalidate" 2>&1 | grep -q -e --no-outline ||
    { echo "compare-engines: $qorvalidate has no --no-outline; build the target qorvalidate" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-engines.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -m 700 "$work/runtime" "$work/pages"
export XDG_RUNTIME_DIR="$work/runtime"
export QOR_REGISTRY="$work/registry.db"

eval "$(sed -n '/^make_page()/,/^}/p;/^make_nested()/,/^}/p' "$here/compare-validators.sh")"

if [ $# -eq 0 ]; then
    cp "$here"/../tests/data/corpus/*.html "$work/pages/"
    make_page 1048576 > "$work/pages/gen-1mb.html"
    make_nested 3000 > "$work/pages/gen-nested.html"
    make_page 300000 | tr '\n' ' ' > "$work/pages/gen-oneline.html"
    # Faults spread over long pages, a kind per page:
    # unclosed and misnested elements, bad entities, unknown attributes and elements, bad
    # values, missing required attributes, stray closing tags, cells out of place.
    make_page 100000 > "$work/base.html"
    n=0
    # PATTERN REPLACEMENT EVERY: every EVERY-th match of the pattern is replaced.
    while read -r pattern replacement every; do
        n=$((n + 1))
        # "_" stands for a blank; a replacement of "_" alone deletes the match.
        pattern=$(printf '%s' "$pattern" | tr '_' ' ')
        [ "$replacement" = _ ] && replacement=
        replacement=$(printf '%s' "$replacement" | tr '_' ' ')
        perl -pe "s{$pattern}{++\$k % $every ? \$& : '$replacement'}ge" "$work/base.html" \
            > "$work/pages/gen-broken-$n.html"
    done <<'FAULTS'
</p> _ 40
&eacute; &eacut; 40
<em> <em_foo="1"> 40
</strong> </em></strong> 40
<li> <lix> 60
scope="col" scope="diagonal" 40
_alt="[^"]*" _ 40
</ul> </ul></div> 40
&amp; &#; 40
<td> <td><td> 60
<h2> <h2_id="x"_id="y"> 40
width="120" width=120px 40
<li> <li><p> 50
</div> </span></div> 40
FAULTS
    rm "$work/base.html"
    make_page 200000 | sed -e 's#<ul>#<ul><span>#' > "$work/pages/gen-misplaced.html"
    # Text and tags spread over lines: empty lines and tabs inside text, blanks in runs, tags
    # and attribute values cut by line ends, comments over several lines, CR LF line ends.
    make_page 200000 | perl -pe '$k++;
        s/ with / with\n\n\t  /g if $k % 3 == 0;
        s/<a href/<a\n\thref/ if $k % 5 == 0;
        s/ title="Link to/ title="Link\n  to/ if $k % 401 == 0;
        s/<\/ul>/<!-- a\n\n comment -->\n\n<\/ul>/ if $k % 11 == 0;
        s/(<td>)/$1\t\t/g if $k % 4 == 0' > "$work/pages/gen-lines.html"
    perl -pe 's/\n/\r\n/' "$work/pages/gen-lines.html" > "$work/pages/gen-crlf.html"
    head -c 200000 /dev/urandom > "$work/pages/gen-binary.html"
    for mb in 1 10 50; do
        "$here/make-real-pages.sh" $((mb * 1048576)) > "$work/pages/real-${mb}mb.html"
    done
    set -- "$work"/pages/*.html
fi

status=0
for page in "$@"; do
    name=$(basename "$page")
    for way in --name --lines --name\ --no-outline --lines\ --no-outline; do
        for side in old new; do
            library=$old
            [ "$side" = new ] && library=$new
            options=
            case $way in *--lines*) options=--lines ;; esac
            case $way in *--no-outline) options="$options --no-outline" ;; esac
            "$qorvalidate" --dump $options --max-errors 0 --max-warnings 0 --lib "$library" --cfg "$database" \
                "$page" 2>/dev/null |
                sed -e 's/^T1|File checked on .*/T1|File checked on (time)/' \
                    -e 's/^\(T1|.*\) in [0-9.]* seconds$/\1 in (seconds)/' > "$work/$side.txt" || true
        done
        if ! cmp -s "$work/old.txt" "$work/new.txt"; then
            echo "DIFFERS: $name ($way)"
            diff "$work/old.txt" "$work/new.txt" | head -20
            status=1
        fi
    done
done
[ $status -eq 0 ] &&
    echo "compare-engines: all $# pages give the same results, read and handed over, with and without the outline"
exit $status
