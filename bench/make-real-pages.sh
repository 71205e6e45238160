#!/usr/bin/env bash
# Makes a "real" page of a given size for the validators to chew on: the bodies (what lies
# between <body ...> and </body>, in any letter case) of the HTML files of one documentation
# package, in a stated order, one after the other and again from the first until the page
# holds BYTES bytes (to the line), under one HTML 4.01 Transitional head. Files without a body
# give nothing.
#
#   bench/make-real-pages.sh BYTES [DOCDIR] > page.html
#   bench/make-real-pages.sh --files N [DOCDIR]     the paths of the first N files, one a line
#   bench/make-real-pages.sh --others BYTES > page.html
#
# --others makes a second set of real pages from the other documentation pages this machine
# holds: every HTML file under /usr/share/doc except the pinned package's and those of the
# validators compared (OpenSP's and tidy's own pages stay out), in the same order. What it
# holds depends on what is installed, so its pages are named by their checksums but never
# pinned: they show whether a figure on the pinned pages holds on pages the engine was not
# tuned on.
#
# Such a page is what people write and what tools make, with all its faults: it gives every
# validator thousands of messages to find, count and report (some 4,400 errors in 10 MB),
# where the generated pages of compare-validators.sh are valid. --files gives the files
# themselves, in the same order, for runs on many small real pages. The bytes are copied as they are (the encodings
# are not converted).
#
# The files are those of one package that scripts/install-deps --bench installs, Debian's
# python3.11-doc (the 530 HTML files under /usr/share/doc/python3.11/html, about 48 MB; the
# figures in the README were measured with 3.11.2-6+deb12u9), not whatever HTML a machine
# happens to hold: what else is installed changes neither the page nor its messages. The
# order is that of the files' paths below the folder, compared byte by byte (LC_ALL=C sort).
# A page's checksum (sha256sum) names it, so two runs on two machines can tell whether they
# compared the same page. DOCDIR replaces the folder (its HTML files, in the same order).
# Exits 1 when the folder is missing or no file under it has a body.
set -eu

files=""
bytes=""
others=""
if [ "${1:-}" = --others ]; then
    others=1
    bytes=${2:?usage: make-real-pages.sh --others BYTES}
    shift 2
elif [ "${1:-}" = --files ]; then
    files=${2:?usage: make-real-pages.sh --files N [DOCDIR]}
    shift 2
else
    bytes=${1:?usage: make-real-pages.sh BYTES [DOCDIR]}
    shift
fi
docs=${1:-/usr/share/doc/python3.11/html}
[ -z "$others" ] || docs=/usr/share/doc

[ -d "$docs" ] || {
    echo "make-real-pages: $docs is missing: install the benchmarks' packages (scripts/install-deps --bench)" >&2
    exit 1
}
list=$(mktemp "${TMPDIR:-/tmp}/make-real-pages.XXXXXX")
trap 'rm -f "$list"' EXIT INT TERM
if [ -n "$others" ]; then
    (cd "$docs" && find . \( -path ./python3.11 -o -path ./opensp -o -path ./libosp5 -o -path ./tidy \
        -o -path ./libtidy5deb1 \) -prune -o -type f \( -name '*.html' -o -name '*.htm' \) -print |
        LC_ALL=C sort | sed "s|^\./|$docs/|") > "$list"
else
    (cd "$docs" && find . -type f \( -name '*.html' -o -name '*.htm' \) | LC_ALL=C sort | sed "s|^\./|$docs/|") > "$list"
fi
[ -s "$list" ] || { echo "make-real-pages: no HTML files under $docs" >&2; exit 1; }
if [ -n "$files" ]; then
    head -n "$files" "$list"
    exit 0
fi

LC_ALL=C awk -v target="$bytes" -v list="$list" 'BEGIN {
    while ((getline name < list) > 0) files[n++] = name
    print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
    print "<html><head><title>Pages of a documentation package</title></head><body>"
    size = 200
    for (pass = 0; size < target; pass++) {
        before = size
        for (i = 0; i < n && size < target; i++) {
            state = 0  # 0 before <body, 1 inside the body tag, 2 in the body
            while (state < 3 && size < target && (getline line < files[i]) > 0) {
                if (state == 0) {
                    p = index(tolower(line), "<body")
                    if (!p) continue
                    line = substr(line, p + 5)
                    state = 1
                }
                if (state == 1) {
                    p = index(line, ">")
                    if (!p) continue
                    line = substr(line, p + 1)
                    state = 2
                }
                p = index(tolower(line), "</body")
                if (p) {
                    line = substr(line, 1, p - 1)
                    state = 3
                }
                print line
                size += length(line) + 1
            }
            close(files[i])
        }
        if (size == before) {
            print "make-real-pages: no file under the folder has a body" > "/dev/stderr"
            exit 1
        }
    }
    print "</body></html>"
}'
