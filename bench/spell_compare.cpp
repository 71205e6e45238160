// Side by side with Debian's hunspell (en_US, the same word-list family): words checked per
// second on real English prose and technical text, the words each side stops on that the other
// accepts (false alarms, distinct and in total), the time to load the main dictionary, and how
// often the intended word comes first, and among the first five, for 2,000 misspellings made by
// one random edit of words drawn from the list with a fixed seed. Ends with one line per goal.
//
// The text is no list's words: the prose of one pinned documentation package's pages (DOCS,
// default /usr/share/doc/python3.11/html, see spell_bench.h), up to BYTES (default 5 MB), their
// markup, code and addresses left out. Its checksum is compared with the one recorded in
// bench/pinned-pages.txt ("spell-compare-text"): on another text the goals are not claimed.
//
//   spell_compare [--dictionary FILE.adm] [--wordlist FILE] [--hunspell-dictionary NAME]
//                 [--docs DOCS] [--bytes BYTES]
//
// hunspell is checked through its library (its dictionary loaded before the clock, one spell
// call per word), as a program that checks spelling calls it: that is the goal's anchor. Both
// sides check the whole text three times, taking turns to go first; the best of each counts. Its
// command line (hunspell -l, through pipes, its start and load taken off) is printed as a
// second, labelled line; the false alarms and the suggestions are asked of the command line.
#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "bench/spell_bench.h"
#include "spell/codepage.h"
#include "spell/ortospell.h"
#include "tools/admcompile/admwriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qor::spell;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Runs a program with stdin and stdout redirected to files; answers the wall time, or -1.
double runProgram(const std::vector<std::string>& argv, const std::string& in, const std::string& out)
{
    const auto start = Clock::now();
    if (!runWithFiles(argv, in, out)) return -1;
    return seconds(start, Clock::now());
}

std::string misspell(const std::string& w, std::mt19937& rng)
{
    std::string s = w;
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    switch (rng() % 4) {
        case 0: s.insert(s.begin() + std::ptrdiff_t(rng() % (s.size() + 1)), letters[rng() % 26]); break;
        case 1: s.erase(rng() % s.size(), 1); break;
        case 2: s[rng() % s.size()] = letters[rng() % 26]; break;
        default: {
            const size_t p = rng() % (s.size() - 1);
            std::swap(s[p], s[p + 1]);
        }
    }
    return s;
}

// Whether a word of a document is no prose: an address, a path, a name in code.
bool isMarkupWord(const std::string& w)
{
    return w.find("://") != std::string::npos || w.rfind("www.", 0) == 0 ||
           w.find_first_of("@/\\_=<>{}$") != std::string::npos;
}

// The prose of a README or Markdown file as a reader sees it: fenced and indented code blocks,
// inline code, tags, link targets, addresses, paths and names in code left out.
std::string proseOf(const std::string& document)
{
    std::string prose;
    std::istringstream in(document);
    std::string line;
    bool fenced = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0 || line.rfind("~~~", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.rfind("    ", 0) == 0 || line.rfind("\t", 0) == 0) continue;
        std::string kept;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char close = c == '`' ? '`' : c == '<' ? '>' : 0;
            if (close) {  // inline code and tags
                const size_t end = line.find(close, i + 1);
                if (end != std::string::npos) {
                    i = end;
                    kept += ' ';
                    continue;
                }
            }
            if (c == ']' && i + 1 < line.size() && line[i + 1] == '(') {  // a link's target
                const size_t end = line.find(')', i + 2);
                if (end != std::string::npos) i = end;
                kept += ' ';
                continue;
            }
            kept += c;
        }
        std::istringstream words(kept);
        std::string w;
        bool any = false;
        while (words >> w) {
            if (isMarkupWord(w)) continue;
            prose += any ? " " : "";
            prose += w;
            any = true;
        }
        prose += '\n';
    }
    return prose;
}

// Every word our checker stops on, with how often.
class Collector : public TObject {
public:
    std::map<std::string, int> words;
    TOrtoSpell3Base* spell = nullptr;
    void Prompt(TObject*, const std::string& word, bool)
    {
        ++words[word];
        spell->Check_Ignore();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string dictionary, wordlist = "/usr/share/dict/american-english", hunspellDict = "en_US";
    std::string docs = PinnedDocs;
    size_t limit = 5u * 1024 * 1024;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dictionary")
            dictionary = argv[i + 1];
        else if (a == "--wordlist")
            wordlist = argv[i + 1];
        else if (a == "--hunspell-dictionary")
            hunspellDict = argv[i + 1];
        else if (a == "--docs")
            docs = argv[i + 1];
        else if (a == "--bytes")
            limit = std::strtoul(argv[i + 1], nullptr, 10);
    }
    if (dictionary.empty()) dictionary = builtDictionary();
    std::vector<std::string> words;
    std::string error;
    if (!readWordList(wordlist, words, error)) {
        std::fprintf(stderr, "spell_compare: %s\n", error.c_str());
        return 1;
    }
    const std::set<std::string> known(words.begin(), words.end());
    std::vector<std::string> plain;  // letters only, for the sentences and the misspellings
    for (auto& w : words)
        if (w.size() >= 3 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            plain.push_back(w);

    char tmpl[] = "/tmp/spell_compare.XXXXXX";
    const std::string work = mkdtemp(tmpl) ? tmpl : "/tmp";

    // ---- real English prose and technical text: the pinned documentation package
    const PinnedText pinned = readPinnedText(docs, limit, "spell-compare-text", work, proseOf);
    if (pinned.utf8.empty()) {
        std::fprintf(stderr,
                     "spell_compare: no pages under %s: install the benchmarks' packages "
                     "(scripts/install-deps --bench)\n",
                     docs.c_str());
        return 1;
    }
    // Both sides read the same characters: the text as our checker's code page holds it.
    const std::string text = fromUtf8(pinned.utf8, CodePage::Cp1252);
    const std::string textUtf8 = toUtf8(text, CodePage::Cp1252);
    writeAll(work + "/text.txt", textUtf8);
    writeAll(work + "/empty.txt", "");

    // ---- ours: load, then every word of the text
    setenv("XDG_DATA_HOME", work.c_str(), 1);
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);
    auto loadStart = Clock::now();
    TOrtoSpell3Base spell(nullptr);
    const bool opened = openMainDictionary(spell, dictionary);
    const double ourLoad = seconds(loadStart, Clock::now());
    if (!opened) {
        std::fprintf(stderr, "spell_compare: cannot open %s\n", dictionary.c_str());
        return 1;
    }
    const int32_t wordCount = spell.GetWordCountString(text);

    // ---- the check: ours and hunspell's library (its dictionary loaded before the clock),
    // three turns each, taking turns to go first; the best of each, and the ratio of each turn's
    // two times, which the goal judges
    double libLoad = -1, libTime = -1, ourTime = -1;
    SideBySide turns;
    size_t libWords = 0, libUnknown = 0;
    int32_t ourErrors = 0;
    const auto libStart = Clock::now();
    HunspellLibrary library(hunspellDict);
    if (library.loaded()) libLoad = seconds(libStart, Clock::now());
    for (int turn = 0; turn < 3; ++turn) {
        const auto ours = [&] {
            const auto start = Clock::now();
            ourErrors = spell.GetErrorCountString(text);
            const double took = seconds(start, Clock::now());
            turns.ours.push_back(took);
            if (ourTime < 0 || took < ourTime) ourTime = took;
        };
        const auto theirs = [&] {
            if (!library.loaded()) return;
            const auto start = Clock::now();
            libUnknown = library.unknownWords(textUtf8, libWords).size();
            const double took = seconds(start, Clock::now());
            turns.anchor.push_back(took);
            if (libTime < 0 || took < libTime) libTime = took;
        };
        if (turn % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
    }
    Collector collector;
    collector.spell = &spell;
    spell.OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&collector, &Collector::Prompt);
    {
        std::string copy = text;
        spell.CheckString(copy);
    }
    spell.OnPromptWord = nullptr;

    // ---- hunspell: load (an empty text), then the text, the best of three each in turn; its
    // load is taken off as ours is timed after its own
    double hunLoad = 1e9, hunTotal = 1e9;
    for (int turn = 0; turn < 3; ++turn) {
        hunLoad = std::min(hunLoad, runProgram({"hunspell", "-d", hunspellDict, "-l"}, work + "/empty.txt",
                                               work + "/out0.txt"));
        hunTotal = std::min(hunTotal, runProgram({"hunspell", "-d", hunspellDict, "-l"}, work + "/text.txt",
                                                 work + "/out1.txt"));
    }
    std::map<std::string, int> hunWords;
    for (const std::string& w : linesOf(readAll(work + "/out1.txt"))) ++hunWords[w];
    size_t hunErrors = 0;
    for (const auto& [w, n] : hunWords) hunErrors += size_t(n);
    const double hunTime = hunTotal - hunLoad;

    // ---- false alarms: the words one side stops on that the other accepts, each side asked
    // about the other's words directly (so that splitting words another way does not count)
    std::string ourList;
    for (const auto& [w, n] : collector.words) ourList += toUtf8(w, CodePage::Cp1252) + "\n";
    writeAll(work + "/ours.txt", ourList);
    runProgram({"hunspell", "-d", hunspellDict, "-l"}, work + "/ours.txt", work + "/ours-hun.txt");
    const std::vector<std::string> rejected = linesOf(readAll(work + "/ours-hun.txt"));
    const std::set<std::string> hunRejected(rejected.begin(), rejected.end());
    // Like for like: a token of a form ours does not check (one with digits, say) is no false
    // alarm of hunspell's; it is left out of the count and said.
    size_t ourFalse = 0, ourFalseTotal = 0, hunFalse = 0, hunFalseTotal = 0, notWords = 0;
    for (const auto& [w, n] : collector.words)
        if (!hunRejected.count(toUtf8(w, CodePage::Cp1252))) {
            ++ourFalse;
            ourFalseTotal += size_t(n);
        }
    for (const auto& [w, n] : hunWords) {
        std::string single = fromUtf8(w, CodePage::Cp1252);
        if (!checksLike(spell, single)) {
            ++notWords;
        } else if (spell.GetErrorCountString(single) == 0) {
            ++hunFalse;
            hunFalseTotal += size_t(n);
        }
    }

    // ---- suggestions for 2,000 one-edit misspellings of words both dictionaries hold (a word
    // hunspell's list lacks could never be its suggestion)
    std::mt19937 rng2(4242);
    std::vector<std::pair<std::string, std::string>> drawn;
    while (drawn.size() < 3000) {
        const std::string& w = plain[rng2() % plain.size()];
        const std::string m = misspell(w, rng2);
        if (m == w || known.count(m) || m.size() < 2) continue;
        drawn.emplace_back(w, m);
    }
    std::string intended;
    for (auto& c : drawn) intended += "^" + c.first + "\n";
    writeAll(work + "/intended.txt", intended);
    runProgram({"hunspell", "-d", hunspellDict, "-a"}, work + "/intended.txt", work + "/out3.txt");
    std::vector<std::pair<std::string, std::string>> cases;
    {
        std::istringstream out(readAll(work + "/out3.txt"));
        std::string line;
        std::getline(out, line);  // the version line
        size_t index = 0;
        while (std::getline(out, line) && cases.size() < 2000) {
            if (line.empty()) {
                ++index;
                continue;
            }
            if (index < drawn.size() && (line[0] == '*' || line[0] == '+' || line[0] == '-'))
                cases.push_back(drawn[index]);
        }
    }
    int ourFirst = 0, ourFive = 0;
    const auto t0 = Clock::now();
    for (auto& [w, m] : cases) {
        TSuggestionList list;
        spell.Suggest(m, list);
        if (!list.empty() && list[0] == w) ++ourFirst;
        for (size_t i = 0; i < list.size() && i < 5; ++i)
            if (list[i] == w) {
                ++ourFive;
                break;
            }
    }
    const double ourSuggestTime = seconds(t0, Clock::now());
    std::string pipeIn;
    for (auto& c : cases) pipeIn += "^" + c.second + "\n";
    writeAll(work + "/typos.txt", pipeIn);
    const double hunSuggestTotal =
        runProgram({"hunspell", "-d", hunspellDict, "-a"}, work + "/typos.txt", work + "/out2.txt");
    int hunFirst = 0, hunFive = 0;
    {
        std::istringstream out(readAll(work + "/out2.txt"));
        std::string line;
        size_t index = 0;
        bool first = true;
        while (std::getline(out, line)) {
            if (first) {  // the version line
                first = false;
                continue;
            }
            if (line.empty()) {
                ++index;
                continue;
            }
            if (index >= cases.size() || line[0] != '&') continue;
            const size_t colon = line.find(": ");
            if (colon == std::string::npos) continue;
            std::vector<std::string> sugg;
            std::string rest = line.substr(colon + 2), item;
            std::istringstream items(rest);
            while (std::getline(items, item, ',')) {
                if (!item.empty() && item[0] == ' ') item.erase(0, 1);
                sugg.push_back(item);
            }
            const std::string& w = cases[index].first;
            if (!sugg.empty() && sugg[0] == w) ++hunFirst;
            for (size_t i = 0; i < sugg.size() && i < 5; ++i)
                if (sugg[i] == w) {
                    ++hunFive;
                    break;
                }
        }
    }

    const double ourRate = wordCount / ourTime, hunRate = hunTime > 0 ? wordCount / hunTime : 0;
    const double libRate = libTime > 0 ? wordCount / libTime : 0;
    std::printf("%s; %d words\n", pinned.describe(docs).c_str(), wordCount);
    std::printf("stops:      ours %d (%zu distinct)   hunspell %zu (%zu distinct)\n", ourErrors,
                collector.words.size(), hunErrors, hunWords.size());
    std::printf(
        "false alarms (stops the other side accepts): ours %zu distinct, %zu in total   "
        "hunspell %zu distinct, %zu in total (and %zu distinct stops left out: tokens of a form "
        "ours does not check, such as with digits)\n",
        ourFalse, ourFalseTotal, hunFalse, hunFalseTotal, notWords);
    if (libTime > 0)
        std::printf(
            "check:      ours %.3f s (%.0f words/s)   hunspell's library %.3f s (%.0f words/s; %zu spell "
            "calls, %zu unknown)\n",
            ourTime, ourRate, libTime, libRate, libWords, libUnknown);
    else
        std::printf("%s\n", HunspellLibrary::missing());
    std::printf("check (command line): hunspell -l %.3f s after its load (%.0f words/s)\n", hunTime, hunRate);
    std::printf(
        "load:       ours %.2f ms   hunspell's library %.2f ms   hunspell -l %.2f ms (a whole run on an "
        "empty text)\n",
        ourLoad * 1000, libLoad * 1000, hunLoad * 1000);
    std::printf("both read the same text; each side's dictionary load is outside its check time; load %s",
                readAll("/proc/loadavg").c_str());
    std::printf(
        "suggest:    ours %.2f s   hunspell %.2f s (whole run, %.2f s after its load) for %zu misspellings\n",
        ourSuggestTime, hunSuggestTotal, hunSuggestTotal - hunLoad, cases.size());
    std::printf("first:      ours %d (%.1f%%)   hunspell %d (%.1f%%)\n", ourFirst,
                100.0 * ourFirst / cases.size(), hunFirst, 100.0 * hunFirst / cases.size());
    std::printf("top five:   ours %d (%.1f%%)   hunspell %d (%.1f%%)\n", ourFive,
                100.0 * ourFive / cases.size(), hunFive, 100.0 * hunFive / cases.size());
    // The rate is measured on the pinned text; the suggestions on the word list's misspellings.
    auto goal = [&](const char* name, double ours, double anchor, const char* unit) {
        std::printf("goal %s: %.1f%s vs %.1f%s (at least hunspell's) %s\n", name, ours, unit, anchor, unit,
                    ours >= anchor ? "met" : "not met");
    };
    if (libTime > 0)
        // At least hunspell's rate in three turns in four: the lower quartile of its time over ours.
        std::printf(
            "goal words-per-second: %.1f vs %.1f (at least hunspell's, in three turns in four: its time "
            "over ours %s) %s\n",
            ourRate, libRate, turns.spread().c_str(), pinned.verdict(turns.lowerQuartile() >= 1).c_str());
    else
        std::printf("goal words-per-second: %.1f vs - (at least hunspell's library) not measured\n", ourRate);
    goal("first-suggestion-share", 100.0 * ourFirst / cases.size(), 100.0 * hunFirst / cases.size(), "%");
    goal("top-five-share", 100.0 * ourFive / cases.size(), 100.0 * hunFive / cases.size(), "%");
    for (const char* f : {"text.txt", "empty.txt", "out0.txt", "out1.txt", "out2.txt", "out3.txt",
                          "typos.txt", "intended.txt", "ours.txt", "ours-hun.txt"})
        ::unlink((work + "/" + f).c_str());
    ::rmdir(work.c_str());
    return 0;
}
