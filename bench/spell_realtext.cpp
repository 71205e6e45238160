// False alarms on real English technical text, side by side with Debian's hunspell (en_US):
// the prose of one pinned documentation package's pages (text nobody here wrote; DOCS, default
// /usr/share/doc/python3.11/html, see spell_bench.h), checked whole by both. Its checksum is
// compared with the one recorded in bench/pinned-pages.txt ("spell-realtext-text"): on another
// text the goal is not claimed. A false alarm is a distinct word one checker stops on that the
// other accepts, each side asked about the other's words directly so that a different word
// splitting does not count; a token hunspell stops on that ours does not check as a word (one
// with digits) is no false alarm of either. Also the check speed on this text. Ends with one
// line per goal.
//
//   spell_realtext [--dictionary FILE.adm] [--docs FOLDER] [--bytes N] [--list]
//
// hunspell runs as a separate program through pipes; nothing of it is linked here.
#include "bench/bench_files.h"
#include "bench/spell_bench.h"
#include "spell/codepage.h"
#include "spell/ortospell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qor::spell;
using Clock = std::chrono::steady_clock;

namespace {

class Collector : public TObject {
public:
    std::set<std::string> words;
    TOrtoSpell3Base* spell = nullptr;
    void Prompt(TObject*, const std::string& word, bool repeated)
    {
        if (!repeated) words.insert(word);
        spell->Check_Ignore();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string dictionary, docs = PinnedDocs;
    size_t limit = 2u * 1024 * 1024;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--list") {
            list = true;
        } else if (i + 1 < argc) {
            if (a == "--dictionary")
                dictionary = argv[++i];
            else if (a == "--docs")
                docs = argv[++i];
            else if (a == "--bytes")
                limit = std::strtoul(argv[++i], nullptr, 10);
        }
    }
    if (dictionary.empty()) dictionary = builtDictionary();

    char tmpl[] = "/tmp/spell_realtext.XXXXXX";
    const std::string work = mkdtemp(tmpl) ? tmpl : "/tmp";
    const PinnedText pinned = readPinnedText(docs, limit, "spell-realtext-text", work,
                                             [](const std::string& prose) { return prose; });
    const std::string& utf8 = pinned.utf8;
    if (utf8.empty()) {
        std::fprintf(stderr,
                     "spell_realtext: no pages under %s: install the benchmarks' packages "
                     "(scripts/install-deps --bench)\n",
                     docs.c_str());
        return 1;
    }
    std::string text = fromUtf8(utf8, CodePage::Cp1252);

    setenv("XDG_DATA_HOME", work.c_str(), 1);
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);

    TOrtoSpell3Base spell(nullptr);
    if (!openMainDictionary(spell, dictionary)) {
        std::fprintf(stderr, "spell_realtext: cannot open %s\n", dictionary.c_str());
        return 1;
    }
    const int32_t wordCount = spell.GetWordCountString(text);
    auto t0 = Clock::now();
    const int32_t ourStops = spell.GetErrorCountString(text);
    const double ourTime = std::chrono::duration<double>(Clock::now() - t0).count();

    // Our distinct stops.
    Collector collector;
    collector.spell = &spell;
    spell.OnPromptWord = TOrtoSpell3Base::TWordPromptEvent(&collector, &Collector::Prompt);
    {
        std::string copy = text;
        spell.CheckString(copy);
    }
    spell.OnPromptWord = nullptr;

    // hunspell's distinct stops on the same text.
    writeAll(work + "/text.txt", utf8);
    if (!runWithFiles({"hunspell", "-d", "en_US", "-l"}, work + "/text.txt", work + "/hun.txt")) {
        std::fprintf(stderr, "spell_realtext: hunspell did not run\n");
        return 1;
    }
    const std::vector<std::string> hunAll = linesOf(readAll(work + "/hun.txt"));
    const std::set<std::string> hunWords(hunAll.begin(), hunAll.end());

    // Each checker asked about the other's words.
    std::string ours;
    for (const std::string& w : collector.words) ours += toUtf8(w, CodePage::Cp1252) + "\n";
    writeAll(work + "/ours.txt", ours);
    runWithFiles({"hunspell", "-d", "en_US", "-l"}, work + "/ours.txt", work + "/ours-hun.txt");
    const std::vector<std::string> hunRejects = linesOf(readAll(work + "/ours-hun.txt"));
    const std::set<std::string> hunRejected(hunRejects.begin(), hunRejects.end());
    // Like for like: a token of a form ours does not check (one with digits, say) is no false
    // alarm of hunspell's; it is left out of the count and said.
    std::vector<std::string> ourFalse, hunFalse;
    size_t notWords = 0;
    for (const std::string& w : collector.words)
        if (!hunRejected.count(toUtf8(w, CodePage::Cp1252))) ourFalse.push_back(w);
    for (const std::string& w : hunWords) {
        std::string single = fromUtf8(w, CodePage::Cp1252);
        if (!checksLike(spell, single))
            ++notWords;
        else if (spell.GetErrorCountString(single) == 0)
            hunFalse.push_back(w);
    }

    std::printf("%s; %d words\n", pinned.describe(docs).c_str(), wordCount);
    std::printf("stops:      ours %d (%zu distinct)   hunspell %zu lines (%zu distinct)\n", ourStops,
                collector.words.size(), hunAll.size(), hunWords.size());
    std::printf(
        "false alarms (distinct words the other accepts): ours %zu   hunspell %zu (and %zu of its stops "
        "left out: tokens of a form ours does not check, such as with digits)\n",
        ourFalse.size(), hunFalse.size(), notWords);
    std::printf("check:      ours %.3f s (%.0f words/s)\n", ourTime, wordCount / ourTime);
    if (list) {
        std::printf("-- ours only:");
        for (const std::string& w : ourFalse) std::printf(" %s", toUtf8(w, CodePage::Cp1252).c_str());
        std::printf("\n-- hunspell only:");
        for (const std::string& w : hunFalse) std::printf(" %s", w.c_str());
        std::printf("\n");
    }
    const double ratio =
        hunFalse.empty() ? double(ourFalse.size()) : double(ourFalse.size()) / hunFalse.size();
    std::printf("goal false-alarms: %zu vs %zu (at most 1.5x) %s (%.2fx)\n", ourFalse.size(), hunFalse.size(),
                pinned.verdict(ratio <= 1.5).c_str(), ratio);
    for (const char* f : {"text.txt", "hun.txt", "ours.txt", "ours-hun.txt"})
        ::unlink((work + "/" + f).c_str());
    ::rmdir(work.c_str());
    return 0;
}
