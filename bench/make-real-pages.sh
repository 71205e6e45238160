#!/usr/bin/env bash
# Makes a "real" page of a given size for the validators to chew on: the bodies (what lies
# between <body ...> and </body>, in any letter case) of the HTML files under a documentation
# folder (default /usr/share/doc), in the order of their names, one after the other and again
# from the first until the page holds BYTES bytes (to the line), under one HTML 4.01
# Transitional head. Files without a body give nothing.
#
#   bench/make-real-pages.sh BYTES [DOCDIR] > page.html
#
# Such a page is what people write and what tools make, with all its faults: it gives every
# validator tens of thousands of messages to find, count and report, where the generated
# pages of compare-validators.sh are valid. The bytes are copied as they are: the files'
# encodings are not converted, and the page depends on the documentation installed on the
# machine, so its figures compare programs run on the same page, not machines. Exits 1 when
# no file under the folder has a body.
set -eu

bytes=${1:?usage: make-real-pages.sh BYTES [DOCDIR]}
docs=${2:-/usr/share/doc}

list=$(mktemp "${TMPDIR:-/tmp}/make-real-pages.XXXXXX")
trap 'rm -f "$list"' EXIT INT TERM
find "$docs" -type f \( -name '*.html' -o -name '*.htm' \) | LC_ALL=C sort > "$list"
[ -s "$list" ] || { echo "make-real-pages: no HTML files under $docs" >&2; exit 1; }

LC_ALL=C awk -v target="$bytes" -v list="$list" 'BEGIN {
    while ((getline name < list) > 0) files[n++] = name
    print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
    print "<html><head><title>Pages of the installed documentation</title></head><body>"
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
