// The main window's spelling and tool commands timed in the running editor (offscreen), each
// beside its yardstick in the same run:
//  - Spell Check All (Shift+F7) over 10 open documents of real English prose in markup, about
//    1 MB in all: the prose of the pinned documentation package (spell_bench.h, checked against
//    "spell-command-text" in bench/pinned-pages.txt), each paragraph a <p>, with every token
//    dropped that either checker does not know (so no dialog stops the check, and each side
//    checks the same words), from the command to its end message, beside hunspell's library on
//    the same prose without the markup (one spell call a word), both dictionaries loaded outside
//    the clock; `hunspell -l -d en_US` on that text is printed as a second line (its start and
//    load, timed on an empty text, taken off), and so is one check right after our dictionary
//    is read again (its lookup image made as it goes). The same on random words of the word
//    list (long and rare: hunspell's slow case per word) is printed as one more line, no goal;
//  - each text tool on a 10 MB page, from the command to the repainted view, beside the engine
//    running the same tool job on the same lines through its exported functions; the goals
//    compare processor time (the wall time is printed beside it).
// Ends with one line per goal.
//
// Beside each tool: the time to undo it, and the resident memory the page open adds, the tool
// adds (its new version, the old one kept for undo), what stays after the undo and what stays
// once the page is closed.
//
//   spellcmdbench [ROUNDS] [tools|spelling]   (the best of ROUNDS, default 3; "tools": the text
//                                     tools only, for a profiler: editorTool and engineAlone hold
//                                     their work; "spelling": Spell Check All and its yardstick only)
#include "bench/bench_editor.h"
#include "bench/bench_files.h"
#include "bench/bench_pages.h"
#include "bench/spell_bench.h"
#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/validate.h"
#include "editor/main/mainform.h"
#include "platform/folders.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "spell/dialogs/ortospell3.h"
#include "spell/dialogs/spelldialog.h"
#include "toolbars/BarItem.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The processor time of the process (user and system, page faults included), in seconds: on a
// loaded machine the wall time of a run says more about the others than about the run.
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const char WordList[] = "/usr/share/dict/american-english";

// Words of the list our checker accepts, lower case letters only.
std::vector<std::string> knownWords(TOrtoSpell3* spell)
{
    std::vector<std::string> words;
    std::ifstream in(WordList);
    for (std::string w; std::getline(in, w);) {
        if (w.size() < 2 || w.size() > 10) continue;
        if (!std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
        if (spell->WordExists(w)) words.push_back(w);
    }
    return words;
}

// A document of about `bytes` bytes: paragraphs of prose in markup.
std::string proseDocument(const std::vector<std::string>& words, std::mt19937& rng, size_t bytes)
{
    std::string s = "<!DOCTYPE html>\n<html>\n<head>\n<title>notes</title>\n</head>\n<body>\n";
    while (s.size() < bytes) {
        s += "<p class=\"note\">";
        size_t last = words.size();
        for (int i = 0; i < 14; ++i) {
            if (i) s += ' ';
            if (i == 5) s += "<b>";
            // Never the same word twice in a row: a repeat is a stop of its own.
            size_t w = rng() % words.size();
            if (w == last) w = (w + 1) % words.size();
            last = w;
            s += words[w];
            if (i == 6) s += "</b>";
        }
        s += ".</p>\n";
    }
    s += "</body>\n</html>\n";
    return s;
}

std::string stripMarkup(const std::string& text) { return std::regex_replace(text, std::regex("<[^>]*>"), " "); }

// The paragraphs of Prose (one a line) without the blank-separated tokens that hold a word of
// Rejected (words as hunspell's library splits them: runs of letters, apostrophes inside), nor
// those that repeat the word before them (a repeat is a stop of its own); Dropped counts the
// tokens left out.
std::vector<std::string> knownProse(const std::string& Prose, const std::set<std::string>& Rejected, size_t& Dropped)
{
    const auto letter = [](unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80; };
    const auto lower = [](std::string w) {
        for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    std::vector<std::string> paragraphs;
    Dropped = 0;
    std::string lastWord;
    for (const std::string& line : linesOf(Prose)) {
        std::istringstream tokens(line);
        std::string token, kept;
        while (tokens >> token) {
            bool known = true;
            std::string first, last;
            for (size_t i = 0; i < token.size() && known;) {
                if (!letter(static_cast<unsigned char>(token[i]))) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < token.size() &&
                       (letter(static_cast<unsigned char>(token[end])) ||
                        (token[end] == '\'' && end + 1 < token.size() &&
                         letter(static_cast<unsigned char>(token[end + 1])))))
                    ++end;
                const std::string word = token.substr(i, end - i);
                known = !Rejected.count(word);
                if (first.empty()) first = lower(word);
                last = lower(word);
                i = end;
            }
            if (!known || (!first.empty() && first == lastWord)) {
                ++Dropped;
                continue;
            }
            if (!last.empty()) lastWord = last;
            kept += (kept.empty() ? "" : " ") + token;
        }
        if (!kept.empty()) paragraphs.push_back(kept);
    }
    return paragraphs;
}

// The paragraphs as Count documents of about the same size, each paragraph a <p> of its own.
std::vector<std::string> proseDocuments(const std::vector<std::string>& Paragraphs, size_t Count)
{
    size_t total = 0;
    for (const std::string& p : Paragraphs) total += p.size() + 8;
    const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n<title>notes</title>\n</head>\n<body>\n",
                      tail = "</body>\n</html>\n";
    std::vector<std::string> documents;
    std::string doc = head;
    for (const std::string& p : Paragraphs) {
        doc += "<p>";
        for (char c : p) {
            if (c == '&')
                doc += "&amp;";
            else if (c == '<')
                doc += "&lt;";
            else if (c == '>')
                doc += "&gt;";
            else
                doc += c;
        }
        doc += "</p>\n";
        if (doc.size() >= total / Count && documents.size() + 1 < Count) {
            documents.push_back(doc + tail);
            doc = head;
        }
    }
    documents.push_back(doc + tail);
    return documents;
}

void repaintNow(TQorQEForm* form)
{
    form->ZOVedu->Repaint();
    QApplication::processEvents();
}

// The minor page faults of the process so far.
long pageFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The resident memory of the process, in bytes.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct Tool {
    const char* name;
    const char* item;
    int number;
    double ours = 1e9, engine = 1e9, undo = 1e9;  // processor time
    double oursWall = 1e9, engineWall = 1e9, undoWall = 1e9;
    double pageMemory = 0, toolMemory = 0, afterUndoMemory = 0, afterCloseMemory = 0;
    long oursFaults = 0, engineFaults = 0;  // of the best run
    size_t outputBytes = 0;
};

// The engine alone: the same lines in, the job run, the output lines read.
__attribute__((noinline)) void engineAlone(Tool& t, int config, const std::vector<std::string>& lines,
                                           const std::string& pagePath)
{
    const auto start = Clock::now();
    const double cpu = processorSeconds();
    const long faults = pageFaults();
    const int job = EngineApi.QorGetNewHandle(2);
    EngineApi.QorSetInteger(job, 5001, t.number);
    EngineApi.QorSetInteger(job, 5003, 0);
    for (const std::string& l : lines) EngineApi.QorSetString(job, 8002, l.c_str());
    EngineApi.QorSetString(job, 8000, pagePath.c_str());
    const int result = EngineApi.QorRunJob(0, config, job, 0);
    size_t bytes = 0;
    const int n = result >= 0 ? EngineApi.QorGetIntegerEZ(result, 6002) : 0;
    for (int i = 0; i < n; ++i)
        if (const char* s = EngineApi.QorGetString2(result, 12000, i)) bytes += std::strlen(s);
    if (result >= 0) EngineApi.QorFreeHandle(result, 0);
    EngineApi.QorFreeHandle(job, 0);
    if (processorSeconds() - cpu < t.engine) {
        t.engine = processorSeconds() - cpu;
        t.engineFaults = pageFaults() - faults;
    }
    t.engineWall = std::min(t.engineWall, seconds(start, Clock::now()));
    t.outputBytes = bytes;
}

// The command on the open page to its repainted view.
__attribute__((noinline)) void runToolCommand(Tool& t, TQorQEForm* form)
{
    form->Item(t.item)->Click();
    repaintNow(form);
}

// The tool's change taken back to the repainted view.
__attribute__((noinline)) void undoToolCommand(TQorQEForm* form)
{
    UndoMajorChange(form->GetCurrentDocument(), nullptr);
    form->SelectTab(form->GetCurrentTabControl(), -1, 0);
    repaintNow(form);
}

// The editor: the page opened, the tool run and timed, then its undo timed, the resident memory
// measured at each step and after the page is closed (against Empty, before the round).
void editorTool(Tool& t, TQorQEForm* form, const std::string& pagePath, double Empty)
{
    const double empty = residentBytes();
    form->AddNewFileTab(nullptr, pagePath.c_str(), 0x40 | 8);
    repaintNow(form);
    const double open = residentBytes();
    auto start = Clock::now();
    double cpu = processorSeconds();
    const long faults = pageFaults();
    runToolCommand(t, form);
    if (processorSeconds() - cpu < t.ours) {
        t.ours = processorSeconds() - cpu;
        t.oursFaults = pageFaults() - faults;
    }
    t.oursWall = std::min(t.oursWall, seconds(start, Clock::now()));
    const double tool = residentBytes();
    start = Clock::now();
    cpu = processorSeconds();
    undoToolCommand(form);
    t.undo = std::min(t.undo, processorSeconds() - cpu);
    t.undoWall = std::min(t.undoWall, seconds(start, Clock::now()));
    const double undone = residentBytes();
    t.pageMemory = open - empty;
    t.toolMemory = tool - open;
    t.afterUndoMemory = undone - empty;
    if (fileinfoclass* doc = form->GetCurrentDocument()) doc->source->SetModified(false);
    form->CloseFileTab(nullptr, -1, 2);
    QApplication::processEvents();
    t.afterCloseMemory = residentBytes() - Empty;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool spelling = !(argc > 2 && std::strcmp(argv[2], "tools") == 0);
    const bool textTools = !(argc > 2 && std::strcmp(argv[2], "spelling") == 0);
    const std::string h = makeBenchHome("spellcmdbench");
    if (h.empty()) return 1;
    int qargc = 1;
    QApplication app(qargc, argv);
    // Boxes (the end message) answer at once: the time is the check's, not a person's.
    qor::platform::ScriptedUiService boxes;
    qor::platform::setUiService(&boxes);

    const std::string libraryDir = benchProgramDir();
    int config = -1;
    TQorQEForm* form = startBenchEditor(libraryDir, config);
    if (!form) return 1;
    QApplication::processEvents();
    TOrtoSpell3* spell = form->SpellChecker;
    {
        spell->WriteConfigStorage(qor::spell::csNone);
        TStringList dirs;
        dirs.Add(libraryDir + "/Dictionary");
        spell->WriteConfigDictionaryDir(&dirs);
        TStringList mains;
        mains.Add("American.adm");
        spell->WriteDefaultMain(&mains);
        spell->ConfigDefaultActiveCustom = "user.adu";
        spell->WriteSuggestionsDictFN(h + "/learned.adl");
    }
    // A stop of the check would wait for a person: the dialog is closed, the word noted and the
    // stop counted.
    int stops = 0;
    std::set<std::string> stopWords;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* d = dynamic_cast<TSpellDialog*>(spell->SpellDialogForm()); d && d->Showing()) {
            ++stops;
            stopWords.insert(d->NotFoundEdit->GetText());
            std::fprintf(stderr, "stop at \"%s\"\n", d->NotFoundEdit->GetText().c_str());
            d->IgnoreButton->Click();
        }
    });
    closer.start();

    // ---- spelling: ten documents of 1 MB in all -------------------------------------------
    // Spell Check All over Documents opened as tabs and hunspell's library over Stripped, taking
    // turns round by round so that each starts from what the other left in the caches; the
    // tabs are closed after.
    struct SpellRun {
        double ours = 1e9, anchor = 1e9;
        size_t calls = 0, unknown = 0;
        int stops = 0;
    };
    auto spellCheckAll = [&](const std::vector<std::string>& Documents, const std::string& Stripped,
                             const std::string& Name, bool KeepOpen) {
        SpellRun run;
        for (size_t i = 0; i < Documents.size(); ++i) {
            const std::string path = h + "/" + Name + std::to_string(i) + ".html";
            writeAll(path, Documents[i]);
            form->AddNewFileTab(nullptr, path.c_str(), 0x40 | 8);
        }
        const int stopsBefore = stops;
        HunspellLibrary library;
        for (int r = 0; r < rounds; ++r) {
            auto start = Clock::now();
            form->Item("ToolsSpellCheckAll")->Click();
            run.ours = std::min(run.ours, seconds(start, Clock::now()));
            if (!library.loaded()) continue;
            start = Clock::now();
            run.unknown = library.unknownWords(Stripped, run.calls).size();
            run.anchor = std::min(run.anchor, seconds(start, Clock::now()));
        }
        run.stops = stops - stopsBefore;
        if (!KeepOpen)
            for (size_t i = 0; i < Documents.size(); ++i) {
                if (fileinfoclass* doc = form->GetCurrentDocument()) doc->source->SetModified(false);
                form->CloseFileTab(nullptr, -1, 2);
            }
        return run;
    };
    double spellOurs = 1e9, spellAnchor = 1e9, spellCommand = 1e9;
    int cleanStops = 0;
    PinnedText pinned;
    if (spelling) {
        pinned = readPinnedText(PinnedDocs, 1024 * 1024, "spell-command-text", h,
                                [](const std::string& prose) { return prose; });
        if (pinned.utf8.empty()) {
            std::fprintf(stderr,
                         "spellcmdbench: no pages under %s: install the benchmarks' packages "
                         "(scripts/install-deps --bench)\n",
                         PinnedDocs);
            return 1;
        }
        std::printf("%s\n", pinned.describe(PinnedDocs).c_str());

        // The words of the list, for the line on them (and the prose's words are looked up in
        // our dictionary through them, before any clock).
        std::mt19937 rng(35);
        std::vector<std::string> words = knownWords(spell);
        if (words.size() < 1000) {
            std::fprintf(stderr, "too few words from %s\n", WordList);
            return 1;
        }
        // Only words both checkers know: a word hunspell does not know is its slow case (it looks
        // for suggestions' roots), and the text is meant to be correct for both.
        {
            std::string list;
            for (const std::string& w : words) list += w + "\n";
            writeAll(h + "/words.txt", list);
            if (runWithFiles({"hunspell", "-l", "-d", "en_US"}, h + "/words.txt", h + "/unknown.txt")) {
                std::vector<std::string> unknown = linesOf(readAll(h + "/unknown.txt"));
                std::sort(unknown.begin(), unknown.end());
                std::erase_if(words, [&](const std::string& w) {
                    return std::binary_search(unknown.begin(), unknown.end(), w);
                });
                std::printf("words of the list known to both checkers: %zu (%zu only to ours left out)\n",
                            words.size(), unknown.size());
            }
        }

        // The real prose without the tokens either checker stops on: hunspell's unknown words
        // from its library, ours from the stops of a Spell Check All over the text, dropped
        // until a check runs through without a stop.
        std::set<std::string> rejected;
        {
            HunspellLibrary library;
            size_t calls = 0;
            if (library.loaded())
                for (const std::string& w : library.unknownWords(pinned.utf8, calls)) rejected.insert(w);
        }
        std::vector<std::string> documents;
        std::string stripped;
        size_t dropped = 0;
        for (int pass = 0; pass < 6; ++pass) {
            const std::vector<std::string> paragraphs = knownProse(pinned.utf8, rejected, dropped);
            documents = proseDocuments(paragraphs, 10);
            stripped.clear();
            for (const std::string& p : paragraphs) stripped += p + "\n";
            stopWords.clear();
            const int before = stops;
            const int saved = rounds;
            rounds = 1;
            spellCheckAll(documents, stripped, "prose-pass", false);
            rounds = saved;
            if (stops == before) break;
            for (const std::string& w : stopWords) rejected.insert(w);
        }
        stops = 0;
        std::printf("real prose: %zu bytes in %zu documents, %zu of its tokens dropped (%zu distinct words one of the "
                    "checkers does not know)\n",
                    stripped.size(), documents.size(), dropped, rejected.size());

        const SpellRun prose = spellCheckAll(documents, stripped, "prose", true);
        spellOurs = prose.ours;
        spellAnchor = prose.anchor;
        cleanStops = prose.stops;
        if (spellAnchor < 1e9)
            std::printf("hunspell's library on %zu bytes: %.3f s (%zu spell calls, %zu unknown)\n", stripped.size(),
                        spellAnchor, prose.calls, prose.unknown);
        writeAll(h + "/stripped.txt", stripped);

        // The rounds above find the lookup image our dictionary makes of the nodes its lookups
        // meet already made (the words were looked up before the clock), as hunspell's table is
        // made when it loads. A check right after the dictionary is read again makes it as it
        // goes: printed beside, once, for what the first check after a start costs.
        {
            for (const auto& d : spell->MainDictionaries()) {
                d->WriteLoaded(false);
                d->WriteLoaded(true);
            }
            const auto start = Clock::now();
            form->Item("ToolsSpellCheckAll")->Click();
            std::printf(
                "Spell Check All with the dictionary just read (its lookup image made as it goes): %.3f s\n",
                seconds(start, Clock::now()));
        }
        // Our dictionary is loaded before the clock; so is hunspell's: its start and dictionary
        // load, timed on an empty text, are taken off.
        writeAll(h + "/empty.txt", "");
        double hunspellText = 1e9, hunspellStart = 1e9;
        for (int r = 0; r < rounds; ++r) {
            auto hs = Clock::now();
            if (runWithFiles({"hunspell", "-l", "-d", "en_US"}, h + "/stripped.txt", h + "/hunspell.out"))
                hunspellText = std::min(hunspellText, seconds(hs, Clock::now()));
            hs = Clock::now();
            if (runWithFiles({"hunspell", "-l", "-d", "en_US"}, h + "/empty.txt", h + "/hunspell.out"))
                hunspellStart = std::min(hunspellStart, seconds(hs, Clock::now()));
        }
        spellCommand = hunspellText < 1e9 && hunspellStart < 1e9 ? hunspellText - hunspellStart : 1e9;
        if (spellAnchor >= 1e9) std::printf("%s\n", HunspellLibrary::missing());
        std::printf(
            "Spell Check All, 10 documents of real prose, %zu bytes of prose: %.3f s (stops %d); hunspell -l "
            "(command line) on it: %.3f s, of which %.3f s its start and dictionary load (an empty text): %.3f s "
            "checking\n",
            stripped.size(), spellOurs, cleanStops, hunspellText, hunspellStart, spellCommand);
        std::printf("load: %s", readAll("/proc/loadavg").c_str());
        // The check reads the text: one wrong word near the end of the last document stops it once.
        if (fileinfoclass* last = form->GetCurrentDocument()) {
            const int before = stops;
            const int lines = last->source->GetStrCount();
            last->source->JumpTo(0, lines > 3 ? lines - 3 : 0);
            last->source->InsertString(U"zzqxvw ");
            form->Item("ToolsSpellCheckAll")->Click();
            std::printf("a wrong word near the end is found: %s\n", stops == before + 1 ? "yes" : "no");
        }
        for (size_t i = 0; i < documents.size(); ++i) {
            if (fileinfoclass* doc = form->GetCurrentDocument()) doc->source->SetModified(false);
            form->CloseFileTab(nullptr, -1, 2);
        }

        // The same on random words of the word list: long and rare words, hunspell's slow case.
        {
            std::vector<std::string> listDocuments;
            std::string listStripped;
            for (int i = 0; i < 10; ++i) {
                listDocuments.push_back(proseDocument(words, rng, 100 * 1024));
                listStripped += stripMarkup(listDocuments.back());
            }
            const SpellRun list = spellCheckAll(listDocuments, listStripped, "list", false);
            if (list.anchor < 1e9)
                std::printf(
                    "Spell Check All on random words of %s, 10 documents, %zu bytes: %.3f s (stops %d) vs hunspell's "
                    "library %.3f s (%zu spell calls): %.2fx (no goal: the word list's long, rare words are "
                    "hunspell's slow case)\n",
                    WordList, size_t(10 * 100 * 1024), list.ours, list.stops, list.anchor, list.calls,
                    list.ours > 0 ? list.anchor / list.ours : 0.0);
        }
        stops = 0;
    }

    // ---- text tools on a 10 MB page ------------------------------------------------------
    const std::string page = textTools ? bigPage() : std::string();
    const std::string pagePath = h + "/page.html";
    writeAll(pagePath, page);
    std::vector<std::string> lines;
    for (size_t at = 0; at < page.size();) {
        size_t nl = page.find('\n', at);
        if (nl == std::string::npos) nl = page.size();
        lines.push_back(page.substr(at, nl - at));
        at = nl + 1;
    }
    std::vector<Tool> tools;
    if (textTools)
        tools = {{"lowercase", "ToolsLowercase", 1},
                 {"uppercase", "ToolsUppercase", 2},
                 {"strip", "ToolsStrip", 3},
                 {"template", "ToolsTemplate", 4}};
    for (int r = 0; r < rounds; ++r)
        for (Tool& t : tools) {
            // Neither side gives the heap's free pages back before its run (trimming before the
            // editor's side alone made its tool take every page anew while the engine alone
            // reused the pages the editor's last round had freed). The engine alone is timed
            // on its second run, reusing the pages its first freed: its fastest case; closing
            // the page on the editor's side gives them back.
            const double empty = residentBytes();
            Tool warm = t;
            engineAlone(warm, config, lines, pagePath);
            engineAlone(t, config, lines, pagePath);
            editorTool(t, form, pagePath, empty);
        }
    if (textTools)
        std::printf(
            "text tools: the editor from the command to the repainted view (the page handed to the "
        "engine, the job run, its output made the document); the engine alone: the same lines "
        "in, the job run, the output lines read, timed on its second run (reusing the heap pages its first "
        "freed). Neither side trims the heap before it. Processor time (wall time), best of %d\n",
        rounds);
    for (const Tool& t : tools)
        std::printf(
            "%s on the 10 MB page: editor %.3f s (%.3f s), engine alone %.3f s (%.3f s) (%zu bytes out); "
            "undo of the tool %.3f s (%.3f s); resident memory: the page open %.1f MB, the tool's version "
            "%.1f MB "
            "(the old one kept for undo), after undo %.1f MB, after closing %.1f MB; page faults: editor %ld, "
            "engine alone %ld\n",
            t.name, t.ours, t.oursWall, t.engine, t.engineWall, t.outputBytes, t.undo, t.undoWall,
            t.pageMemory / 1e6, t.toolMemory / 1e6, t.afterUndoMemory / 1e6, t.afterCloseMemory / 1e6,
            t.oursFaults, t.engineFaults);
    std::printf("load: %s", readAll("/proc/loadavg").c_str());

    if (spelling) {
        if (spellAnchor < 1e9)
            std::printf(
                "goal spell check all (real prose): %.3f s vs %.3f s (at least 2x as fast as hunspell's library; "
                "%.2fx) %s\n",
                spellOurs, spellAnchor, spellOurs > 0 ? spellAnchor / spellOurs : 0.0,
                pinned.verdict(cleanStops == 0 && 2 * spellOurs <= spellAnchor).c_str());
        else
            std::printf(
                "goal spell check all (real prose): %.3f s vs - (at least 2x as fast as hunspell's library) not "
                "measured\n",
                spellOurs);
    }
    for (const Tool& t : tools)
        std::printf("goal %s tool: %.3f s vs %.3f s (within 3x of the engine) %s\n", t.name, t.ours, t.engine,
                    t.ours <= 3 * t.engine ? "met" : "not met");
    // All four tools together; met only when each is within 3x of the engine alone.
    double oursAll = 0, engineAll = 0;
    bool each = true;
    for (const Tool& t : tools) {
        oursAll += t.ours;
        engineAll += t.engine;
        each = each && t.ours <= 3 * t.engine;
    }
    if (textTools)
        std::printf("goal text-tools-10MB: %.3f s vs %.3f s (3x) %s\n", oursAll, engineAll,
                    each ? "met" : "not met");

    closer.stop();
    delete form;
    EngineApi.QorFreeHandle(config, 0);
    delete prg;
    prg = nullptr;
    qor::platform::setUiService(nullptr);
    std::filesystem::remove_all(h);
    return 0;
}
