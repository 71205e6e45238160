#!/usr/bin/env bash
# Times the engine against tidy and onsgmls on the same pages, side by side:
#   page-1mb.html     a valid HTML 4.01 Strict page of about 1 MB
#   page-10mb.html    the same page grown to about 10 MB
#   page-nested.html  10,000 nested div elements
#   page-oneline.html a page of about 2 MB on a single line
#   real-1mb.html, real-10mb.html, real-50mb.html
#                     real pages: the bodies of the HTML files of one documentation package
#                     (python3.11-doc, from scripts/install-deps --bench) one after another in
#                     a stated order (again from the first when they run out) under one HTML
#                     4.01 Transitional head, so with the messages real pages give
#   small/            the first 200 of those files that hold at most 200 KB, as they are, each
#                     validated by a process of its own, as a person runs a validator on a page
#   other-1mb.html, other-10mb.html, other-50mb.html
#                     a second set of real pages made the same way from the other documentation
#                     pages this machine holds (make-real-pages.sh --others), beside the pinned
#                     ones: whether the memory and instructions measured on the pinned package
#                     hold on pages the engine was not tuned on. They depend on what is
#                     installed, so their figures are given and their goals never claimed.
#
#   bench/compare-validators.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is the build tree (default: build beside this script's folder); the engine is run
# through BUILD_DIR/bin/qorvalidate, which opens BUILD_DIR/bin/qorvalidatorliteV35.so and,
# as tidy and onsgmls are, is given the page's name and reads the page itself. Every side reads
# the whole page and prints every message, as its users see them (to /dev/null while timed):
# the engine with no error or warning limit (--max-errors 0 --max-warnings 0), onsgmls with no
# error limit (-E0; -s prints every message and no output), tidy with every error shown (it
# reads the whole page anyway). No engine run here asks for the document
# outline, the structure text the editor shows beside a page, which neither tidy -e nor
# onsgmls -s makes: each side only checks.
#
# Each page is run RUNS times (default 9) by every program, in rounds that put the engine
# between the two others, which change sides from round to round (tidy, engine, onsgmls;
# onsgmls, engine, tidy; ...): each runs right next to the engine in every round, as often
# before it as after it. A run is timed from the shell's own clock around the command alone;
# the table shows each side's best time, and a wall-time goal takes the ratio of the two times
# of each round and is met only when their lower quartile is past the target (the line gives
# their minimum, median and maximum beside it). On a machine whose load comes and goes, the two
# runs of one round meet nearly the same load, where each side's best time may come from
# another moment (a quiet one for one side, a busy one for the other) and so move the ratio
# of the best times either way. The goal line also gives the ratio of the two sides'
# processor times (user and system, the median of the rounds'): a busy machine stretches the
# wall time of a short run more than that of a long one (each waits its turn for a processor
# when it starts and whenever it is put aside); the processor time leaves those waits out
# (though it still grows when other work shares the processor's cores and caches), so that the
# two ratios side by side tell the program from the machine. Where the
# system lets it (as root) the timed runs, and only they, run at niceness -20, ahead of the
# machine's other processes, so that they do not wait for a processor behind them. Five more
# runs under GNU time give the peak memory (maximum resident set size) and the page faults
# (minor faults: pages the process touched for the first time, of the first of them). The
# peak memory moves a little from run to run with pages that are not the program's own (the
# shared libraries' and the tag database's pages that the kernel maps from its file cache), so
# the table shows each side's largest peak of the five, the one a person may meet, and a
# memory goal holds the engine's largest peak against the anchor's smallest: it is met only
# when the engine stays under the anchor in every pairing of their runs. A wall time moves with the
# machine's load, so on the pages the goals name (1 MB, one line, real 10 MB) the engine and
# onsgmls (tidy too on the generated ones) also run once under valgrind's callgrind, which
# counts the instructions the whole process executes: a count a busy machine cannot bend. The
# engine's own time in its process (from the page's bytes to the result, without the
# process's start and the tag database's load) is the best of RUNS runs with qorvalidate
# --time. The table shows the best wall time, the throughput, the peak memory, the page
# faults, the instructions and the messages each side reported; a "goal" line per goal
# follows, with the machine's load when its figures were measured. Each page's size and
# checksum (the first 16 digits of its sha256) are printed before the table and compared with
# those recorded in bench/pinned-pages.txt: a page that differs (another package version,
# another awk) or has no record is named, and the goals on it say "not claimed" instead of met
# or not met. The 200 small pages are timed as a whole (each side's 200 processes in a row,
# the best of RUNS rounds in turn) and their instructions counted on every tenth page. Last,
# the peak memory of the engine and onsgmls on the real 1 MB page's body repeated 1 to 32 times
# (five runs each, held to the goal as above): a goal line per size. The pages are written to a temporary folder, removed at the end.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
runs=${2:-9}
build=$(cd "$build" && pwd)
qorvalidate="$build/bin/qorvalidate"
dtds=/usr/share/xml/w3c-sgml-lib/schema/dtd

[ -x "$qorvalidate" ] || { echo "compare-validators: build the target qorvalidate first ($qorvalidate)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "compare-validators: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-validators.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The engine serialises runs across processes with a lock in the runtime folder: it gets a
# folder of its own, so that an editor or another validation running meanwhile does not delay
# these runs. Its settings are its own already: qorvalidate keeps them in memory unless
# QOR_REGISTRY names a store file, which a person running it does not set.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QOR_REGISTRY
# onsgmls reads the pages as UTF-8, as they are written (the real pages are UTF-8): without
# these it decodes them in its own default character set and reports thousands of characters
# that are not in the pages. No other side reads them.
export SP_CHARSET_FIXED=1 SP_ENCODING=UTF-8

# --- The pages ------------------------------------------------------------------------------

# A valid HTML 4.01 Strict page of at least $1 bytes: sections with headings, paragraphs with
# entities and links, lists, tables, images, and a form in every tenth section.
make_page() {
    awk -v target="$1" 'BEGIN {
        print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
        print "<html lang=\"en\">"
        print "<head>"
        print "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
        print "<title>A long page</title>"
        print "<style type=\"text/css\">"
        print "  .section { margin: 1em 0 }"
        print "</style>"
        print "<script type=\"text/javascript\">"
        print "  function show(id) { return id > 0; }"
        print "</script>"
        print "</head>"
        print "<body>"
        print "<h1>A long page</h1>"
        size = 400
        for (n = 1; size < target; n++) {
            s = "<div class=\"section\" id=\"s" n "\">\n"
            s = s "<h2>Section " n ": <a href=\"#s" n "\" title=\"Link to section " n "\">permalink</a></h2>\n"
            s = s "<p>Paragraph text of section " n " with <em>emphasis</em>, <strong>strong words</strong>, a <a href=\"page.html?id=" n "&amp;ref=list\">link</a> and entities: caf&eacute;&nbsp;&mdash; &copy; &lt;tag&gt; &#8364;.</p>\n"
            s = s "<ul>\n<li>First point of section " n "</li>\n<li>Second point with <code>call(" n ")</code></li>\n<li>Third point</li>\n</ul>\n"
            s = s "<table summary=\"Figures of section " n "\">\n<tr><th scope=\"col\">Item</th><th scope=\"col\">Value</th></tr>\n<tr><td>Alpha</td><td>" n "</td></tr>\n<tr><td>Beta</td><td>" (n * 2) "</td></tr>\n</table>\n"
            s = s "<p><img src=\"img/" n ".png\" alt=\"Figure " n "\" width=\"120\" height=\"80\"> Caption of figure " n ".</p>\n"
            if (n % 10 == 0) {
                s = s "<form action=\"/comment\" method=\"post\"><fieldset><legend>Comment on section " n "</legend>\n"
                s = s "<p><label for=\"c" n "\">Comment</label>\n<textarea id=\"c" n "\" name=\"text\" rows=\"3\" cols=\"40\"></textarea>\n"
                s = s "<select name=\"rating\"><option value=\"1\">1</option><option value=\"2\" selected>2</option></select>\n"
                s = s "<input type=\"submit\" value=\"Send\"></p>\n</fieldset></form>\n"
            }
            s = s "</div>"
            print s
            size += length(s) + 1
        }
        print "<p>The end.</p>"
        print "</body>"
        print "</html>"
    }'
}

# A valid HTML 4.01 Strict page whose body holds $1 div elements, each inside the previous one.
make_nested() {
    awk -v depth="$1" 'BEGIN {
        print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
        print "<html><head><title>Nested</title></head><body>"
        for (i = 1; i <= depth; i++) print "<div class=\"level\">"
        print "<p>The innermost paragraph.</p>"
        for (i = 1; i <= depth; i++) print "</div>"
        print "</body></html>"
    }'
}

# A page of $1 bytes (to the line) from real pages, with all their faults: the bodies of the
# HTML files of one documentation package under one HTML 4.01 Transitional head
# (make-real-pages.sh, which says which package and in what order).
make_real_page() {
    "$here/make-real-pages.sh" "$1"
}

# checksum FILE...: the first 16 hexadecimal digits of the files' sha256, taken together.
checksum() { cat "$@" | sha256sum | cut -c1-16; }

echo "Generating the pages in $work ..."
make_page 1048576 > "$work/page-1mb.html"
make_page 10485760 > "$work/page-10mb.html"
make_nested 10000 > "$work/page-nested.html"
# The 2 MB page on one line: its line ends become blanks (nothing in it depends on them).
make_page 2097152 | tr '\n' ' ' > "$work/page-oneline.html"
for mb in 1 10 50; do
    make_real_page $((mb * 1048576)) > "$work/real-${mb}mb.html"
done
# The second set of real pages, when the machine holds other documentation pages.
others=""
for mb in 1 10 50; do
    if "$here/make-real-pages.sh" --others $((mb * 1048576)) > "$work/other-${mb}mb.html" 2> /dev/null; then
        others="$others other-${mb}mb"
    else
        rm -f "$work/other-${mb}mb.html"
    fi
done
[ -n "$others" ] || echo "compare-validators: no other documentation pages under /usr/share/doc: the second set is left out" >&2
# The small pages: the first 200 files of the package's list that hold at most 200 KB.
small_pages=200
small_limit=204800
mkdir "$work/small"
i=0
"$here/make-real-pages.sh" --files 1000000 > "$work/real-list.txt"
while read -r source && [ "$i" -lt "$small_pages" ]; do
    [ "$(wc -c < "$source")" -le "$small_limit" ] || continue
    i=$((i + 1))
    cp "$source" "$work/small/$(printf '%03d' "$i").html"
done < "$work/real-list.txt"
[ "$i" -eq "$small_pages" ] || echo "compare-validators: only $i files of at most 200 KB for the small pages" >&2
small_name="$i small real pages (each <= 200 KB)"

# The checksums each page had where the goals were set (bench/README.md): a page that differs
# is not the page the goals were set on.
pinned="$here/pinned-pages.txt"
differs=""
echo "The pages (size, first 16 digits of the sha256, against $pinned):"
for page in page-1mb page-10mb page-nested page-oneline real-1mb real-10mb real-50mb small $others; do
    if [ "$page" = small ]; then
        bytes=$(cat "$work"/small/*.html | wc -c)
        sum=$(checksum "$work"/small/*.html)
    else
        bytes=$(wc -c < "$work/$page.html")
        sum=$(checksum "$work/$page.html")
    fi
    expected=$(awk -v p="$page" '$1 == p { print $2; exit }' "$pinned" 2>/dev/null)
    if [ "${page#other-}" != "$page" ]; then
        note="other pages of this machine: figures only, never pinned"
        differs="$differs $page"
    elif [ -z "$expected" ]; then
        note="none recorded: its goals are not claimed"
        differs="$differs $page"
    elif [ "$sum" = "$expected" ]; then
        note="as recorded"
    else
        note="DIFFERS from the recorded $expected: its goals are not claimed"
        differs="$differs $page"
    fi
    printf '  %-13s %9s bytes  %s %s\n' "$page" "$bytes" "$sum" "$note"
done
echo "  (small: $small_name, one process each)"

# --- Timing ---------------------------------------------------------------------------------

programs="qorvalidate tidy onsgmls"

# command_of PROGRAM FILE: sets cmd to the program's command for the page.
command_of() {
    case $1 in
        qorvalidate) cmd=("$qorvalidate" --max-errors 0 --max-warnings 0 "$2") ;;
        tidy)        cmd=(tidy -e -q --show-errors 1000000 "$2") ;;
        onsgmls)     cmd=(onsgmls -s -E0 -c "$dtds/sgml.soc" "$2") ;;
        true)        cmd=(/bin/true "$2") ;;
    esac
}

# messages PROGRAM: the errors and warnings the last run (its output in $work/out.txt) reported.
messages() {
    case $1 in
        qorvalidate) sed -n '1s/^.*: \([0-9]*\) errors\?, \([0-9]*\) warnings\?,.*$/\1 \2/p' "$work/out.txt" |
                         awk '{ print $1 + $2 }' ;;
        tidy)        grep -c ' - \(Error\|Warning\): ' "$work/out.txt" || true ;;
        onsgmls)     grep -c '^onsgmls:' "$work/out.txt" || true ;;
    esac
}

# instructions: the instructions the whole process of cmd executes under callgrind, or "-".
instructions() {
    set +e
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "${cmd[@]}" > /dev/null 2> "$work/callgrind.txt"
    set -e
    awk '/Collected :/ { n = $NF } END { print (n == "" ? "-" : n) }' "$work/callgrind.txt"
}

# inprocess FILE: the engine's best time of $runs runs inside its process (qorvalidate --time).
inprocess() {
    best=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        i=$((i + 1))
        "$qorvalidate" --max-errors 0 --max-warnings 0 --time "$1" > /dev/null 2> "$work/time-in.txt" || true
        seconds=$(awk '$2 == "time" { print $NF }' "$work/time-in.txt")
        [ -n "$seconds" ] || continue
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
    done
    echo "${best:--}"
}

# side_by_side ROUND ENGINE ANCHOR...: sets order for a round of the real pages: the engine
# between the two others, which change sides from round to round (anchor 1, engine, anchor 2;
# then anchor 2, engine, anchor 1), so that each of them runs right before or right after the
# engine in every round and as often before as after it. With one other side, the two
# alternate.
side_by_side() {
    local round=$1 engine=$2
    shift 2
    if [ $# -ge 2 ]; then
        if [ $((round % 2)) -eq 0 ]; then order="$1 $engine $2"; else order="$2 $engine $1"; fi
    elif [ $# -eq 1 ]; then
        if [ $((round % 2)) -eq 0 ]; then order="$engine $1"; else order="$1 $engine"; fi
    else
        order=$engine
    fi
}

# set_nice N: sets this shell's niceness (and so that of the runs it starts) to N; 1 when the
# system does not let it. A renice whose -n is an increment is met with a second call.
set_nice() {
    local now
    now=$(nice)
    [ "$now" = "$1" ] && return 0
    renice -n "$1" -p $$ > /dev/null 2>&1 || return 1
    now=$(nice)
    [ "$now" = "$1" ] && return 0
    renice -n $(($1 - now)) -p $$ > /dev/null 2>&1 || return 1
    [ "$(nice)" = "$1" ]
}

# The timed runs go ahead of the machine's other processes where the system lets this script
# raise their priority (as root): on a machine busy with other work a run otherwise also waits
# for a processor whenever the other processes get their turn, a wait that is none of the
# program's and that stretches a short run's time more than a long one's. Both sides run at
# the same priority; the rest of the script (the pages, the memory and instruction counts)
# runs at the shell's own.
own_nice=$(nice)
timing_nice=""
if set_nice -20; then
    timing_nice=-20
    set_nice "$own_nice" || true
fi
timed_runs() {
    if [ -n "$timing_nice" ]; then
        if [ "$1" = start ]; then set_nice "$timing_nice" || true; else set_nice "$own_nice" || true; fi
    fi
}

# children_cpu: sets cpu_ms to the processor time (user and system, in milliseconds) of the
# shell's finished children so far. Read by the shell itself (times), so that a difference
# taken around a run is that run's time on a processor, which a busy machine does not stretch
# as it stretches the wall time (a run waiting for a processor uses none).
children_cpu() {
    times > "$work/times.txt"
    local shell user system
    { read -r shell; read -r user system; } < "$work/times.txt"
    cpu_ms=$(($(milliseconds "$user") + $(milliseconds "$system")))
}

# milliseconds 1m2.345s: 62345.
milliseconds() {
    local t=$1 minutes seconds fraction
    minutes=${t%%m*}
    t=${t#*m}
    t=${t%s}
    seconds=${t%.*}
    fraction=${t#*.}
    echo $((10#$minutes * 60000 + 10#$seconds * 1000 + 10#${fraction:0:3}))
}

# ratio_spread "THEIRS..." "OURS...": the spread over the rounds of the anchor's time over the
# engine's in the same round, as MIN,LOWER-QUARTILE,MEDIAN,MAX (quartiles interpolated between
# the sorted ratios). Under a load that comes and goes, the two runs of one round see nearly
# the same load; the best time of each side may come from different moments, a quiet one for
# one side and a busy one for the other, which moves their ratio either way. A wall-time goal
# is met only when the lower quartile is past its target: three rounds in four at least, not a
# lucky half.
ratio_spread() {
    awk -v a="$1" -v o="$2" 'BEGIN {
        n = split(a, theirs, " "); m = split(o, ours, " ")
        if (m < n) n = m
        k = 0
        for (i = 1; i <= n; i++) if (ours[i] > 0) r[++k] = theirs[i] / ours[i]
        if (k == 0) { print "-"; exit }
        for (i = 2; i <= k; i++) { x = r[i]; for (j = i - 1; j >= 1 && r[j] > x; j--) r[j + 1] = r[j]; r[j + 1] = x }
        printf "%.4f,%.4f,%.4f,%.4f", r[1], quantile(r, k, 0.25), quantile(r, k, 0.5), r[k]
    }
    function quantile(v, k, q,    at, lo) {
        at = 1 + (k - 1) * q
        lo = int(at)
        return lo >= k ? v[k] : v[lo] + (at - lo) * (v[lo + 1] - v[lo])
    }'
}

# spread_part SPREAD N: the Nth figure of a ratio_spread (1 min, 2 lower quartile, 3 median,
# 4 max), or "-".
spread_part() {
    if [ "$1" = - ] || [ -z "$1" ]; then echo -; else echo "$1" | cut -d, -f"$2"; fi
}

# above "TIMES..." "BARE...": each round's time less the bare run's of the same round.
above() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        n = split(a, x, " "); m = split(b, y, " ")
        if (m < n) n = m
        for (i = 1; i <= n; i++) printf "%s%.4f", (i > 1 ? " " : ""), x[i] - y[i]
    }'
}

results="$work/results.txt"
: > "$results"
# The pages whose instructions are counted: those the goals name.
counted="page-1mb page-oneline real-1mb real-10mb real-50mb $others"
command -v valgrind > /dev/null 2>&1 || counted=""

present=""
for program in $programs; do
    if [ "$program" = qorvalidate ] || command -v "$program" > /dev/null 2>&1; then
        present="$present $program"
    else
        echo "($program is not installed: left out)"
    fi
done

echo "Each side reads the whole page and reports every message:"
for program in $present; do
    command_of "$program" PAGE
    echo "  ${cmd[*]}"
done
if [ -n "$timing_nice" ]; then
    echo "The timed runs (not the others) run at niceness $timing_nice, ahead of the machine's other processes."
else
    echo "The timed runs run at the shell's niceness ($own_nice): this user may not raise it, so on a busy"
    echo "machine their wall times include waits for a processor."
fi
# peaks FIRST N: runs the command (cmd) N more times under GNU time; largest_kb and least_kb
# become the largest and the smallest peak memory (KB) of those runs and FIRST (a peak already
# measured, or empty).
peaks() {
    local i kb
    largest_kb=$1
    least_kb=$1
    for ((i = 0; i < $2; i++)); do
        set +e
        /usr/bin/time -f '%M' -o "$work/time.txt" "${cmd[@]}" > /dev/null 2>&1
        set -e
        kb=$(tail -1 "$work/time.txt")
        if [ -z "$largest_kb" ] || [ "$kb" -gt "$largest_kb" ]; then largest_kb=$kb; fi
        if [ -z "$least_kb" ] || [ "$kb" -lt "$least_kb" ]; then least_kb=$kb; fi
    done
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-13s %-11s %9s %8s %8s %8s %8s %9s %10s %8s %6s  %s\n' "page" "program" "bytes" "seconds" "MB/s" "peak MB" \
    "minflt" "Minstr" "in-process" "messages" "exit" "load"
for page in page-1mb page-10mb page-nested page-oneline real-1mb real-10mb real-50mb $others; do
    file="$work/$page.html"
    bytes=$(wc -c < "$file")
    declare -A best=() rounds=() cpus=()
    timed_runs start
    # The wall times: $runs rounds, the engine between the other two (side_by_side); only the
    # command is inside the timed span, on the shell's own clock (EPOCHREALTIME, microseconds).
    # rounds[PROGRAM] keeps every round's time, in order, for the ratios of each round.
    round=0
    while [ "$round" -lt "$runs" ]; do
        side_by_side "$round" $present
        round=$((round + 1))
        for program in $order; do
            command_of "$program" "$file"
            set +e
            children_cpu
            before=$cpu_ms
            start=${EPOCHREALTIME//[^0-9]/}
            "${cmd[@]}" > /dev/null 2>&1
            end=${EPOCHREALTIME//[^0-9]/}
            children_cpu
            set -e
            seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e6 }')
            rounds[$program]="${rounds[$program]:-} $seconds"
            cpus[$program]="${cpus[$program]:-} $((cpu_ms - before))"
            if [ -z "${best[$program]:-}" ] || awk -v a="$seconds" -v b="${best[$program]}" 'BEGIN { exit !(a < b) }'; then
                best[$program]=$seconds
            fi
        done
    done
    timed_runs end
    # The load while this page's figures were measured (at the end of its timed rounds).
    load=$(cut -d' ' -f1 /proc/loadavg)
    for program in $present; do
        command_of "$program" "$file"
        set +e
        /usr/bin/time -f '%M %R %x' -o "$work/time.txt" "${cmd[@]}" > "$work/out.txt" 2>&1
        set -e
        read -r kb minflt status < <(tail -1 "$work/time.txt")
        # Four more runs for the peak memory (five in all, so that one run's luck in the page
        # cache decides nothing): kb becomes the largest peak, least_kb the smallest.
        peaks "$kb" 4
        kb=$largest_kb
        reported=$(messages "$program")
        count="-"
        case " $counted " in *" $page "*) count=$(instructions) ;; esac
        inside="-"
        [ "$program" = qorvalidate ] && inside=$(inprocess "$file")
        seconds=${best[$program]}
        mbs=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { if (s > 0) printf "%.2f", b / 1048576 / s; else print "-" }')
        printf '%-13s %-11s %9s %8s %8s %8.1f %8s %9s %10s %8s %6s  %s\n' "$page" "$program" "$bytes" "$seconds" \
            "$mbs" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$minflt" \
            "$(awk -v n="$count" 'BEGIN { if (n == "-") print "-"; else printf "%.1f", n / 1e6 }')" "$inside" \
            "${reported:--}" "$status" "$load"
        paired="-"
        cpu="-"
        if [ "$program" != qorvalidate ]; then
            paired=$(ratio_spread "${rounds[$program]}" "${rounds[qorvalidate]}")
            cpu=$(spread_part "$(ratio_spread "${cpus[$program]}" "${cpus[qorvalidate]}")" 3)
        fi
        echo "$page $program $seconds $kb $count $inside $minflt $bytes $load $paired $cpu - $least_kb" >> "$results"
    done
    unset best rounds cpus
done

# The small pages: each side's 200 processes in a row make one timed run ($runs rounds, the
# engine between the two others as on the pages); the instructions are those of every tenth
# page's process, summed; the messages those of every page, summed, from one more pass. A bare
# /bin/true run as often, in the same rounds, is what starting 200 processes costs the shell
# and the kernel alone: the goal compares what each side adds above it, round by round (the
# lower quartile of the rounds' ratios, with their spread), the whole wait beside it, and the
# table shows each side's best time.
tidy_small=""
case " $present " in *" tidy "*) tidy_small=tidy ;; esac
declare -A best=() rounds=() cpus=()
timed_runs start
round=0
while [ "$round" -lt "$runs" ]; do
    side_by_side "$round" qorvalidate $tidy_small true
    round=$((round + 1))
    for program in $order; do
        children_cpu
        before=$cpu_ms
        start=${EPOCHREALTIME//[^0-9]/}
        for file in "$work"/small/*.html; do
            command_of "$program" "$file"
            "${cmd[@]}" > /dev/null 2>&1 || true
        done
        end=${EPOCHREALTIME//[^0-9]/}
        children_cpu
        seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e6 }')
        rounds[$program]="${rounds[$program]:-} $seconds"
        cpus[$program]="${cpus[$program]:-} $((cpu_ms - before))"
        if [ -z "${best[$program]:-}" ] || awk -v a="$seconds" -v b="${best[$program]}" 'BEGIN { exit !(a < b) }'; then
            best[$program]=$seconds
        fi
    done
done
timed_runs end
# The spread over the rounds of what tidy adds above /bin/true over what the engine adds, and
# of the whole wait (the processes' start included), which is what a person waits for.
small_paired=-
small_cpu=-
small_whole=-
if [ -n "$tidy_small" ]; then
    small_paired=$(ratio_spread "$(above "${rounds[tidy]}" "${rounds[true]}")" \
        "$(above "${rounds[qorvalidate]}" "${rounds[true]}")")
    small_cpu=$(spread_part "$(ratio_spread "$(above "${cpus[tidy]}" "${cpus[true]}")" \
        "$(above "${cpus[qorvalidate]}" "${cpus[true]}")")" 3)
    small_whole=$(ratio_spread "${rounds[tidy]}" "${rounds[qorvalidate]}")
fi
small_bytes=$(cat "$work"/small/*.html | wc -c)
load=$(cut -d' ' -f1 /proc/loadavg)
for program in qorvalidate $tidy_small; do
    total=0
    count=0
    i=0
    for file in "$work"/small/*.html; do
        command_of "$program" "$file"
        "${cmd[@]}" > "$work/out.txt" 2>&1 || true
        n=$(messages "$program")
        total=$((total + ${n:-0}))
        if [ -n "$counted" ] && [ $((i % 10)) -eq 0 ]; then
            n=$(instructions)
            [ "$n" = "-" ] || count=$((count + n))
        fi
        i=$((i + 1))
    done
    [ -n "$counted" ] || count="-"
    seconds=${best[$program]}
    printf '%-13s %-11s %9s %8s %8s %8s %8s %9s %10s %8s %6s  %s\n' small "$program" "$small_bytes" "$seconds" \
        "$(awk -v b="$small_bytes" -v s="$seconds" 'BEGIN { printf "%.2f", b / 1048576 / s }')" - - \
        "$(awk -v n="$count" 'BEGIN { if (n == "-") print "-"; else printf "%.1f", n / 1e6 }')" - "$total" - "$load"
    paired=-
    cpu=-
    whole=-
    [ "$program" = qorvalidate ] || { paired=$small_paired; cpu=$small_cpu; whole=$small_whole; }
    echo "small $program $seconds - $count - - $small_bytes $load $paired $cpu $whole" >> "$results"
done
echo "small true ${best[true]} - - - - 0 $load" >> "$results"
printf '%-13s %-11s %9s %8s\n' small /bin/true - "${best[true]}"
unset best rounds cpus
echo "(small: the $small_name one process each, the seconds of all of them; Minstr of every tenth page's process)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- Memory across page sizes ---------------------------------------------------------------

# The real 1 MB page's body repeated 1, 2, 4, ... 32 times under its head: the same content at
# every size, so that what grows with the size is the validator's, not the page's mix. Each
# side's peak memory is the largest of five runs under GNU time (maximum resident set size),
# held to the goal against the anchor's smallest (peaks, above).
series_sizes="1 2 4 8 16 32"
series_programs=qorvalidate
case " $present " in *" onsgmls "*) series_programs="qorvalidate onsgmls" ;; esac
echo
echo "Peak memory across sizes (the real 1 MB page's body repeated; the largest of 5 runs, MB):"
printf '%-10s %10s %12s %10s\n' "repeats" "bytes" "qorvalidate" "onsgmls"
last=$(wc -l < "$work/real-1mb.html")
for times in $series_sizes; do
    file="$work/repeated-$times.html"
    {
        head -n 2 "$work/real-1mb.html"
        for ((i = 0; i < times; i++)); do sed -n "3,$((last - 1))p" "$work/real-1mb.html"; done
        tail -n 1 "$work/real-1mb.html"
    } > "$file"
    bytes=$(wc -c < "$file")
    declare -A peak=()
    for program in $series_programs; do
        command_of "$program" "$file"
        peaks "" 5
        peak[$program]=$largest_kb
        echo "repeated-$times $program - $largest_kb - - - $bytes $(cut -d' ' -f1 /proc/loadavg) - - - $least_kb" >> "$results"
    done
    printf '%-10s %10s %12.1f %10s\n' "x$times" "$bytes" "$(awk -v k="${peak[qorvalidate]}" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="${peak[onsgmls]:-}" 'BEGIN { if (k == "") print "-"; else printf "%.1f", k / 1024 }')"
    unset peak
    rm -f "$file"
done

# --- The goals ------------------------------------------------------------------------------

# value PAGE PROGRAM FIELD: a figure of the results (3 seconds, 4 the largest peak KB,
# 5 instructions, 6 in-process seconds, 7 minor faults, 8 bytes, 9 the load when the page was
# measured, 10 on an anchor's line the spread of the rounds' ratios of its time to the
# engine's (ratio_spread), 11 the median of the same of their processor times, 12 on the small
# pages' line the spread of the whole waits' ratios, 13 the smallest peak KB).
value() { awk -v p="$1" -v g="$2" -v f="$3" '$1 == p && $2 == g { print $f }' "$results"; }

# verdict PAGE...: "met" or "not met" from awk's result ($1: 1 when met), or "not claimed" when
# one of the pages is not the one the goals were set on.
verdict() {
    local met=$1 page
    shift
    for page in "$@"; do
        case " $differs " in *" $page "*) echo "not claimed (a page that differs or has no record)"; return ;; esac
    done
    if [ "$met" = 1 ]; then echo met; else echo "not met"; fi
}

# speed_goal NAME PAGE ANCHOR FIELD FACTOR UNIT: met when the anchor's figure is at least
# FACTOR times the engine's. For a wall time (unit s) on a page whose rounds put the two side
# by side, the ratio is the lower quartile of the rounds' ratios, printed with their minimum,
# median and maximum (and the ratio of the best times beside them).
speed_goal() {
    ours=$(value "$2" qorvalidate "$4")
    theirs=$(value "$2" "$3" "$4")
    paired=-
    cpu=-
    if [ "$6" = s ]; then
        paired=$(value "$2" "$3" 10)
        cpu=$(value "$2" "$3" 11)
    fi
    figures=$(awk -v name="$1" -v a="$theirs" -v o="$ours" -v f="$5" -v unit="$6" -v anchor="$3" \
        -v paired="${paired:--}" -v cpu="${cpu:--}" -v runs="$runs" -v busy="$(value "$2" qorvalidate 9)" 'BEGIN {
        scale = unit == "M instructions" ? 1e6 : 1
        if (o == "" || a == "" || o == "-" || a == "-" || o <= 0) {
            printf "goal %s: - vs - (%s >= %gx the engine) not measured\n", name, anchor, f
            exit
        }
        r = a / o
        how = ""
        if (paired != "-") {
            split(paired, q, ",")
            how = sprintf("the lower quartile of %d rounds side by side; per round min %.2fx, median %.2fx, max %.2fx; %.2fx of the best times, ",
                runs, q[1], q[3], q[4], r)
            if (cpu != "-") how = how sprintf("%.2fx in processor time (median), ", cpu)
            r = q[2]
        }
        printf "%d goal %s: %.4g %s vs %s %.4g %s (%s >= %gx the engine; %.2fx, %sload %s)\n", (r >= f), name,
            o / scale, unit, anchor, a / scale, unit, anchor, f, r, how, busy
    }')
    claim "$figures" "$2"
}

# claim LINE PAGE...: prints a goal line that awk made as "1 goal ..." (met) or "0 goal ...",
# with its verdict on those pages; a line that is already whole ("not measured") as it is.
claim() {
    local line=$1
    shift
    case $line in
        goal*) echo "$line" ;;
        *) echo "${line#* } $(verdict "${line%% *}" "$@")" ;;
    esac
}

# memory_goal NAME PAGE FACTOR [MADE-FROM]: met when the engine's largest peak is at most
# FACTOR times onsgmls' smallest; claimed only when the page (or the pinned page it was made
# from) is as recorded. The line gives both sides' smallest and largest peaks.
memory_goal() {
    ours=$(value "$2" qorvalidate 4)
    theirs=$(value "$2" onsgmls 13)
    claim "$(awk -v name="$1" -v o="$ours" -v a="$theirs" -v f="$3" -v busy="$(value "$2" qorvalidate 9)" \
        -v ol="$(value "$2" qorvalidate 13)" -v al="$(value "$2" onsgmls 4)" 'BEGIN {
        if (o == "" || a == "" || a <= 0) { printf "goal %s: - vs - (at most %gx onsgmls) not measured\n", name, f; exit }
        printf "%d goal %s: %.1f MB vs onsgmls %.1f MB (at most %gx onsgmls, our largest peak of 5 runs against its smallest; %.2fx; peaks %.1f-%.1f MB vs %.1f-%.1f MB, load %s)\n",
            (o <= f * a), name, o / 1024, a / 1024, f, o / a, ol / 1024, o / 1024, a / 1024, al / 1024, busy
    }')" "${4:-$2}"
}

echo
echo "Goals (engine = qorvalidate; instructions of the whole process; wall time: the best of $runs runs, the"
echo "ratio the lower quartile of $runs rounds that ran both sides one after the other, met only when it is"
echo "past the target):"
for page in page-1mb page-oneline; do
    label=${page#page-}
    [ "$label" = oneline ] && label="2 MB one-line"
    [ "$label" = 1mb ] && label="1 MB"
    speed_goal "$label page instructions vs onsgmls" "$page" onsgmls 5 2 "M instructions"
    speed_goal "$label page wall time vs onsgmls" "$page" onsgmls 3 2 s
    speed_goal "$label page instructions vs tidy" "$page" tidy 5 5 "M instructions"
    speed_goal "$label page wall time vs tidy" "$page" tidy 3 5 s
done
memory_goal "2 MB one-line page peak memory" page-oneline 1
claim "$(awk -v k="$(value page-1mb qorvalidate 4)" -v busy="$(value page-1mb qorvalidate 9)" 'BEGIN {
    printf "%d goal 1 MB page peak memory: %.1f MB vs none (< 64 MB; load %s)\n", (k > 0 && k < 65536), k / 1024, busy }')" \
    page-1mb
q1=$(value page-1mb qorvalidate 3)
q10=$(value page-10mb qorvalidate 3)
claim "$(awk -v a="$q1" -v b="$q10" -v busy="$(value page-1mb qorvalidate 9), $(value page-10mb qorvalidate 9)" 'BEGIN {
    if (a <= 0 || b == "") { print "goal 10 MB time / 1 MB time: - vs none (<= 12) not measured"; exit }
    printf "%d goal 10 MB time / 1 MB time: %.2f vs none (<= 12; load %s)\n", (b / a <= 12), b / a, busy }')" \
    page-1mb page-10mb
# On real pages, with every message printed.
for mb in 1 10 50; do
    memory_goal "real $mb MB page peak memory" "real-${mb}mb" 1
done
# The second set: the same goals' figures, never claimed.
for page in $others; do
    mb=${page#other-}
    memory_goal "other ${mb%mb} MB page peak memory" "$page" 1
    speed_goal "other ${mb%mb} MB page instructions vs onsgmls" "$page" onsgmls 5 3 "M instructions"
done
# The series: one line a size, each held to the same goal.
for times in $series_sizes; do
    memory_goal "real 1 MB page repeated x$times peak memory" "repeated-$times" 1 real-1mb
done
claim "$(awk -v k10="$(value real-10mb qorvalidate 4)" -v k50="$(value real-50mb qorvalidate 4)" \
    -v b10="$(value real-10mb qorvalidate 8)" -v b50="$(value real-50mb qorvalidate 8)" \
    -v o10="$(value real-10mb onsgmls 4)" -v o50="$(value real-50mb onsgmls 4)" \
    -v busy="$(value real-10mb qorvalidate 9), $(value real-50mb qorvalidate 9)" 'BEGIN {
    if (k10 == "" || k50 == "" || b50 <= b10) { print "goal real page memory growth 10 -> 50 MB: - vs - (< 0.5 bytes per byte of page) not measured"; exit }
    g = (k50 - k10) * 1024 / (b50 - b10)
    a = (o10 == "" || o50 == "") ? "-" : sprintf("%.2f", (o50 - o10) * 1024 / (b50 - b10))
    printf "%d goal real page memory growth 10 -> 50 MB: %.2f vs onsgmls %s bytes per byte of page (< 0.5; load %s)\n",
        (g < 0.5), g, a, busy }')" real-10mb real-50mb
for mb in 1 10 50; do
    speed_goal "real $mb MB page instructions vs onsgmls" "real-${mb}mb" onsgmls 5 3 "M instructions"
    speed_goal "real $mb MB page wall time vs onsgmls" "real-${mb}mb" onsgmls 3 3 s
    speed_goal "real $mb MB page instructions vs tidy" "real-${mb}mb" tidy 5 7 "M instructions"
    speed_goal "real $mb MB page wall time vs tidy" "real-${mb}mb" tidy 3 5 s
done
speed_goal "$small_name instructions vs tidy" small tidy 5 2 "M instructions"
# Each side's 200 processes less 200 bare /bin/true processes: what the side itself costs.
ours=$(value small qorvalidate 3)
theirs=$(value small tidy 3)
bare=$(value small true 3)
claim "$(awk -v name="$small_name wall time above /bin/true vs tidy" -v o="$ours" -v a="$theirs" -v t="$bare" \
    -v paired="$(value small tidy 10)" -v cpu="$(value small tidy 11)" -v whole="$(value small tidy 12)" \
    -v runs="$runs" -v busy="$(value small qorvalidate 9)" 'BEGIN {
    if (o == "" || a == "" || t == "" || o - t <= 0) { printf "goal %s: - vs - (tidy >= 2x the engine) not measured\n", name; exit }
    b = (a - t) / (o - t)
    how = "of the best times"
    r = b
    if (paired != "" && paired != "-") {
        split(paired, q, ",")
        how = sprintf("the lower quartile of %d rounds side by side; per round min %.2fx, median %.2fx, max %.2fx; %.2fx of the best times", runs, q[1], q[3], q[4], b)
        r = q[2]
    }
    c = (cpu == "" || cpu == "-") ? "" : sprintf(", %.2fx in processor time (median)", cpu)
    w = ""
    if (whole != "" && whole != "-") {
        split(whole, v, ",")
        w = sprintf("; the whole wait, /bin/true not taken off: %.4g s vs tidy %.4g s, per round min %.2fx, lower quartile %.2fx, median %.2fx, max %.2fx", o, a, v[1], v[2], v[3], v[4])
    }
    printf "%d goal %s: %.4g s vs tidy %.4g s (tidy >= 2x the engine, each less /bin/true %.4g s; %.2fx, %s%s%s; load %s)\n",
        (r >= 2), name, o - t, a - t, t, r, how, c, w, busy }')" small
echo "engine in its process (best of $runs): 1 MB $(value page-1mb qorvalidate 6) s, 10 MB $(value page-10mb qorvalidate 6) s," \
    "nested $(value page-nested qorvalidate 6) s, one-line $(value page-oneline qorvalidate 6) s," \
    "real 10 MB $(value real-10mb qorvalidate 6) s, real 50 MB $(value real-50mb qorvalidate 6) s"
