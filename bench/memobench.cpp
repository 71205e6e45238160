// The editor's text buffer on generated documents, with a widely used editing component
// loading and searching the same text side by side when it is installed. Run by hand:
//   build/bench/memobench            (everything)
//   build/bench/memobench longline   (only the 50 MB single line)
// Ends with one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met".
#include "bench/bench_files.h"
#include "bench/bench_pages.h"
#include "bench/bench_support.h"
#include "components/base/zcsystem_parser.h"
#include "components/editor/buffer/zcregexpr.h"
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_options.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <Qsci/qsciscintilla.h>
#endif

namespace {

double msSince(double t) { return threadCpuMs() - t; }

// The second field of statm is the resident size in pages, so the first must be read to reach it;
// 2,560 pages of 4,096 bytes give 10,485,760. If the file can't be read, the result is 0.
long residentBytes()
{
    std::ifstream f("/proc/self/statm");
    long size = 0, rss = 0;
    f >> size >> rss;
    return rss * sysconf(_SC_PAGESIZE);
}

// A small colouring parser of comments and tags, counting its calls.
class CountingHtmlParser : public TSimpleParser {
public:
    CountingHtmlParser() : TSimpleParser(nullptr) {}
    // State is 0 in plain text, 1 inside a comment and 2 inside a tag, as the line before left it.
    // C is written by index and not resized here, so the caller must pass it at least as long as
    // S.
    int32_t ColorString(const std::u32string& S, int32_t State, std::string& C) override
    {
        ++calls;
        for (size_t i = 0; i < S.size(); ++i) {
            // Must be tested before the bare '<', because a comment opener begins with that
            // character too and would otherwise be taken for a tag. Near the end of the line
            // compare() sees fewer than four characters and simply doesn't match.
            if (State == 0 && S.compare(i, 4, U"<!--") == 0)
                State = 1;
            else if (State == 0 && S[i] == U'<')
                State = 2;
            // Written after the openers are checked and before the closers, so both delimiters get
            // the colour of what they enclose: "<b>x" gives 10, 10, 10, 0.
            C[i] = char(State == 1 ? 2 : State == 2 ? 10 : 0);
            // The test i >= 2 keeps i - 2 from wrapping below zero. The closing dashes may be
            // those of the opener: in "<!-->" the comment ends at index 4.
            if (State == 1 && i >= 2 && S.compare(i - 2, 3, U"-->") == 0)
                State = 0;
            else if (State == 2 && S[i] == U'>')
                State = 0;
        }
        // An unclosed comment returns 1, which lets the next line start inside it.
        return State;
    }
    long calls = 0;
};

// One printed result. The figures are already text, met is decided from the raw numbers when the
// goal is added, and anchor is "-" where there is nothing to compare with.
struct Goal {
    std::string name, ours, anchor, target;
    bool met;
};
// Filled in the order the measures run and printed in that order by report(), which therefore has
// to come last.
std::vector<Goal> goals;

// Rounds for display only: 999.96 and 1000.04 both print as 1000.0, yet only the first meets a
// goal of < 1000.
std::string fmt(double v, const char* unit)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.1f %s", v, unit);
    return b;
}

// A minified page of 50 MB on one line: loading it, and keystrokes at its start, middle and end
// (typing, Backspace, Enter and the Backspace that joins again), each followed by the colours of
// the line as the next paint asks for them, without and with a colouring parser.
void longLine()
{
    std::string page = minifiedPage();
    page.pop_back();  // no final '>' on the piece repeated
    std::string bytes;
    // The loop below stops at the first size of 50,000,000 or more, overshooting by less than one
    // page, so this reserve spares it any reallocation. The page must not be empty here, or the
    // loop would never end.
    bytes.reserve(50'000'000 + page.size());
    while (bytes.size() < 50'000'000) bytes += page;
    std::printf("a %zu-byte single line:\n", bytes.size());
    TCustomMemoSource memo(nullptr);
    double t = threadCpuMs();
    memo.LoadFromBytes(bytes);
    const double loadMs = msSince(t);
    std::printf("  load %.1f ms\n", loadMs);
    goals.push_back({"load a 50 MB line", fmt(loadMs, "ms"), "-", "< 1000 ms", loadMs < 1000});
    CountingHtmlParser parser;
    // The plain pass has to come first, since the parser stays attached once it is set.
    for (bool colouring : {false, true}) {
        if (colouring) {
            t = threadCpuMs();
            memo.SetSyntaxParser(&parser);
            memo.ColorDataView(0);
            std::printf("  parser attached, first colours %.1f ms\n", msSince(t));
        }
        double worst = 0;
        // Taken once per pass: the steps below undo one another (z typed and deleted, line split
        // and joined, undo and redo), so the length still holds at the next position.
        const int32_t len = memo.LineLength(0);
        for (int32_t at : {len, len / 2, 0}) {
            // Times one edit together with the colours of every line after it. The line count is
            // read afresh each time, because Enter leaves two lines until the next Backspace joins
            // them.
            auto key = [&](const char* name, auto f) {
                const double s = threadCpuMs();
                f();
                for (int32_t i = 0; i < memo.GetStrCount(); ++i) memo.ColorDataView(i);
                const double ms = msSince(s);
                worst = std::max(worst, ms);
                std::printf("  %s at column %d: %.1f ms\n", name, at, ms);
            };
            memo.JumpTo(at, 0);
            key("type", [&] { memo.Insert(U"z"); });
            // Puts the cursor just behind the typed z, so that Backspace deletes that character
            // and leaves the cursor at the column where Enter then splits the line.
            memo.JumpTo(at + 1, 0);
            key("Backspace", [&] { memo.DeleteCharLeft(); });
            key("Enter", [&] { memo.PressEnter(); });
            key("Backspace joining", [&] { memo.DeleteCharLeft(); });
            key("undo", [&] { memo.Undo(); });
            key("redo", [&] { memo.Redo(); });
        }
        const std::string name =
            colouring ? "keystroke on a 50 MB line, coloured" : "keystroke on a 50 MB line";
        // The slowest of 18 timings, six steps at each of three positions, decides the goal.
        goals.push_back({name, fmt(worst, "ms"), "-", "< 1000 ms", worst < 1000});
    }
    // The parser is declared after memo and so is destroyed before it; detaching keeps memo from
    // outliving a parser it still uses.
    memo.SetSyntaxParser(nullptr);
}

void report()
{
    for (const Goal& g : goals)
        std::printf("goal %s: %s vs %s (%s) %s\n", g.name.c_str(), g.ours.c_str(), g.anchor.c_str(),
                    g.target.c_str(), g.met ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "longline") == 0) {
        longLine();
        report();
        return 0;
    }
    // Qt needs an application object before any widget, and a QsciScintilla may be created further
    // down. The longline run above creates none and returns first.
    AnchorApplication app(argc, argv);
    const std::string page = bigPage();
    const std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    // A name of this run's own: two runs at once must not write or remove each other's page.
    const std::string file = dir + "/memobench-page-" + std::to_string(getpid()) + ".html";
    // The temporary stream is closed at the end of this statement, so the whole page is written
    // out before LoadFromFile reads it.
    std::ofstream(file, std::ios::binary) << page;
    std::printf("fixture: %zu bytes\n", page.size());
    std::printf(
        "load: ours reads the file itself (LoadFromFile); the anchor reads it with one read() and "
        "takes the bytes (SCI_SETTEXT)\n");

    // ---- load and memory
    const long rss0 = residentBytes();
    auto t = threadCpuMs();
    auto memo = std::make_unique<TCustomMemoSource>(nullptr);
    memo->LoadFromFile(file);
    const double loadMs = msSince(t);
    const long rss1 = residentBytes();
    long chars = 0;
    for (int i = 0; i < memo->GetStrCount(); ++i) chars += long(memo->GetStoredLine(i).size());
    // The page string was made before rss0 was read, so it isn't part of the growth. A growth of
    // 12,000,000 bytes over 3,000,000 characters would give 4.00.
    const double perChar = double(rss1 - rss0) / double(chars);
    std::printf("load: %.1f ms, %d lines, %ld characters, %.2f bytes per character resident\n", loadMs,
                memo->GetStrCount(), chars, perChar);
    goals.push_back({"memory after load", fmt(perChar, "B/char"), "-", "<= 6 B/char", perChar <= 6.0});

    // ---- lazy colouring
    CountingHtmlParser parser;
    memo->SetSyntaxParser(&parser);
    const int visible = 50;
    for (int i = 0; i < visible; ++i) memo->GetColorData(i);
    const long first = parser.calls;
    // Reset before each step, so that each figure holds that step's calls alone.
    parser.calls = 0;
    memo->JumpTo(0, 1);
    // An unclosed comment opener changes the starting state of the lines after it up to the next
    // "-->", which tempts a buffer to recolour far beyond the screen. The goal allows 150 calls
    // for the 50 lines asked for.
    memo->Insert(U"<!--");
    for (int i = 0; i < visible; ++i) memo->GetColorData(i);
    const long afterTyping = parser.calls;
    parser.calls = 0;
    memo->JumpToFileEnd();
    for (int i = memo->GetStrCount() - visible; i < memo->GetStrCount(); ++i) memo->GetColorData(i);
    const long atEnd = parser.calls;
    std::printf(
        "colouring calls: first screen %ld, after typing \"<!--\" on line 1 %ld, after a jump to the end "
        "%ld\n",
        first, afterTyping, atEnd);
    goals.push_back({"colouring first screen", std::to_string(first) + " calls", "-",
                     "<= " + std::to_string(visible + 100), first <= visible + 100});
    goals.push_back({"colouring after typing", std::to_string(afterTyping) + " calls", "-",
                     "<= " + std::to_string(visible + 100), afterTyping <= visible + 100});
    // The state at the end depends on the lines before it, so up to one call per line is accepted
    // here.
    goals.push_back({"colouring after jump to end", std::to_string(atEnd) + " calls", "-",
                     "<= " + std::to_string(memo->GetStrCount()), atEnd <= memo->GetStrCount()});
    memo->SetSyntaxParser(nullptr);
    // Takes back the typed "<!--", so the searches below run over the page as it was loaded.
    memo->Undo();

    // ---- search for an absent word
    TSearchOptions* O = GetSearchOptions();
    O->InitValues();
    // A word that does occur would end the search early and make the rate look higher than it is.
    O->TextToFind = "zqxjkwv";
    O->ShowNotFound = false;
    // Sets the cursor and FirstSearch again on each call, so the second search starts where the
    // first did. The rate is in units of 1,048,576 bytes: 10 of them in 50 ms give 200 MB/s.
    auto searchRate = [&](bool caseSens) {
        O->CaseSensitive = caseSens;
        memo->JumpTo(0, 0);
        auto s = threadCpuMs();
        int32_t len;
        O->FirstSearch = true;
        O->ShowNotFound = false;
        memo->InternalFind(len);
        return double(page.size()) / (1 << 20) / (msSince(s) / 1000.0);
    };
    const double literal = searchRate(true);
    const double nocase = searchRate(false);
    std::printf("search for an absent word: %.0f MB/s literal, %.0f MB/s ignoring case\n", literal, nocase);
    goals.push_back({"literal search", fmt(literal, "MB/s"), "-", ">= 200 MB/s", literal >= 200});
    goals.push_back({"case-insensitive search", fmt(nocase, "MB/s"), "-", ">= 200 MB/s", nocase >= 200});

    // ---- a tab-heavy file: lines are expanded for searching
    {
        const std::string tabs = tabHeavyPage();
        TCustomMemoSource m(nullptr);
        t = threadCpuMs();
        m.LoadFromBytes(tabs);
        const double tl = msSince(t);
        // The last searchRate() call left this false. The word to find is still the absent one set
        // above.
        O->CaseSensitive = true;
        O->FirstSearch = true;
        t = threadCpuMs();
        int32_t len;
        m.InternalFind(len);
        // Counts the bytes of the file, not the longer text that expanding the tabs yields.
        const double rate = double(tabs.size()) / (1 << 20) / (msSince(t) / 1000.0);
        std::printf("tab-heavy file (%zu bytes): load %.1f ms, literal search %.0f MB/s of file\n",
                    tabs.size(), tl, rate);
        goals.push_back({"literal search, tab-heavy", fmt(rate, "MB/s"), "-", ">= 200 MB/s", rate >= 200});
    }

    // ---- .*z over the single-line page
    const std::u32string single = Utf8ToMemo(minifiedPage());
    TRegExpr re(U".*z", true);
    t = threadCpuMs();
    bool budget = false;
    try {
        int32_t pos = 0, len = 0;
        re.Find(single, pos, true, len);
    } catch (const ERegExprBudget&) {
        // Running out of steps is an accepted end, not a failure; the time is read after the
        // catch, so it covers both outcomes.
        budget = true;
    }
    const double reMs = msSince(t);
    std::printf("regex .*z over a %zu-character line: %s after %.0f ms\n", single.size(),
                budget ? "stopped by its step budget" : "finished", reMs);
    goals.push_back({"regex .*z ends", fmt(reMs, "ms"), "-", "within its budget", reMs < 10000});

    // ---- replace-all of 10,000 matches and its undo
    {
        std::string doc;
        for (int i = 0; i < 10000; ++i) doc += "item " + std::to_string(i) + " oldword end\n";
        TCustomMemoSource r(nullptr);
        r.SetTextUtf8(doc);
        struct Counter : TObject {
            void Changed(TObject*, int32_t, int32_t) { ++n; }
            int n = 0;
        } counter;
        // Registered only after the text is set, so that setting it can't add to the count.
        r.RegisterNotifier(MakeEvent(&counter, &Counter::Changed), false);
        O->InitValues();
        O->TextToFind = "oldword";
        O->ReplaceWith = "newer word";
        O->ReplaceAll = true;
        t = threadCpuMs();
        r.Replace();
        const double repMs = msSince(t);
        // Copied before Undo, whose own notifications would go to the same counter.
        const int notes = counter.n;
        t = threadCpuMs();
        r.Undo();
        const double undoMs = msSince(t);
        std::printf("replace-all: %d replacements in %.0f ms with %d change notification(s); undo %.0f ms\n",
                    r.ReplaceCount, repMs, notes, undoMs);
        goals.push_back({"replace-all notifications", std::to_string(notes), "-", "1", notes == 1});
        // The counter is destroyed before r, so it must be unregistered while both still exist.
        r.UnregisterNotifier(MakeEvent(&counter, &Counter::Changed));
        O->InitValues();
    }

    // ---- side by side with the anchor
#ifdef QOR_HAVE_QSCINTILLA
    {
        QsciScintilla sci;
        sci.setUtf8(true);
        // The clock covers the file read as well, because loadMs includes the read made by
        // LoadFromFile.
        t = threadCpuMs();
        {
            // Read with one read() as ours reads its file, then handed over through the anchor's byte
            // interface, as ours loads bytes.
            const std::string bytes = readAtOnce(file);
            sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.c_str());
        }
        const double sciLoad = msSince(t);
        t = threadCpuMs();
        sci.setCursorPosition(0, 0);
        // A plain, case-sensitive, forward search from the start without wrapping, which makes the
        // literal rate its fair counterpart.
        const bool found = sci.findFirst("zqxjkwv", false, true, false, false, true, 0, 0, false);
        const double sciSearchMs = msSince(t);
        const double sciRate = double(page.size()) / (1 << 20) / (sciSearchMs / 1000.0);
        std::printf("anchor: load %.1f ms, search %.0f MB/s (found: %d)\n", sciLoad, sciRate, found);
        goals.push_back(
            {"load vs anchor", fmt(loadMs, "ms"), fmt(sciLoad, "ms"), "at least as fast", loadMs <= sciLoad});
        goals.push_back({"search vs anchor", fmt(literal, "MB/s"), fmt(sciRate, "MB/s"), "at least as fast",
                         literal >= sciRate});
    }
#else
    std::printf("anchor: not built (Debian libqscintilla2-qt6-dev missing)\n");
#endif
    // Frees the big page's buffer before the 50 MB line is built. The file is removed only now
    // because the anchor reads it too.
    memo.reset();
    unlink(file.c_str());
    longLine();
    report();
    // Missed goals don't change the exit code; they show only in the printed lines.
    return 0;
}
