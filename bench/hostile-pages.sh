#!/bin/sh
# Time and peak memory of the engine on pages built to be hard: nesting from 1,000 to 200,000
# levels deep, and many errors on one line (unknown entities, the error limit raised) against
# the same errors one per line. Both should grow in step with the page, not with its square.
#
#   bench/hostile-pages.sh BUILD_DIR [DEPTH...]
#
# Prints one line per page: its kind and size, the seconds and the peak resident memory of a
# whole qorvalidate run (GNU time), and the exit status. The nested pages are run with --dump,
# so that the structure outline, which grows with the depth, is built and written too.
set -eu

build=$(cd "$1" && pwd)
shift
depths=${*:-"1000 5000 10000 20000 50000 200000"}
qorvalidate="$build/bin/qorvalidate"
work=$(mktemp -d "${TMPDIR:-/tmp}/hostile-pages.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
export QOR_REGISTRY="$work/registry.db"

measure() {
    label=$1
    shift
    status=0
    /usr/bin/time -q -f "%e %M" -o "$work/time" "$qorvalidate" "$@" >/dev/null 2>&1 || status=$?
    read -r seconds kilobytes <"$work/time" || true
    printf '%-28s %8.2f s %8d MB  (exit %d)\n' "$label" "$seconds" $((kilobytes / 1024)) "$status"
}

for depth in $depths; do
    awk -v depth="$depth" 'BEGIN {
        print "<html><head><title>Nested</title></head><body>"
        for (i = 1; i <= depth; i++) print "<div>"
        print "<p>The innermost paragraph.</p>"
        for (i = 1; i <= depth; i++) print "</div>"
        print "</body></html>"
    }' >"$work/nested.htm"
    measure "nested $depth" --dump "$work/nested.htm"
done

for count in 200000 800000; do
    awk -v n="$count" 'BEGIN { printf "<html><head><title>E</title></head><body><p>"
        for (i = 0; i < n; i++) printf "&nosuch;"; print "</p></body></html>" }' >"$work/one-line.htm"
    measure "one line, $count errors" -q --max-errors $((count + 100)) "$work/one-line.htm"
    awk -v n="$count" 'BEGIN { print "<html><head><title>E</title></head><body><p>"
        for (i = 0; i < n; i++) print "&nosuch;"; print "</p></body></html>" }' >"$work/many-lines.htm"
    measure "one per line, $count errors" -q --max-errors $((count + 100)) "$work/many-lines.htm"
done
