// Tests of the main dictionary and its compiler.
#include "foreign_links.h"
#include "platform/writetarget.h"
#include "special_files.h"
#include "spell/maindict.h"
#include "spell/spellformats.h"
#include "test_files.h"
#include "tools/admcompile/admwriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

using namespace qor::spell;

namespace {

std::string tempPath(const std::string& name)
{
    const char* t = std::getenv("TMPDIR");
    return std::string(t ? t : "/tmp") + "/" + name;
}

std::string installDir()
{
    const char* d = std::getenv("QOR_INSTALL_DIR");
    return d ? d : "";
}

std::string compile(const std::vector<std::string>& words, const std::string& name)
{
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(buildAdm(words, "Test", 1033, bytes, error)) << error;
    const std::string path = tempPath(name);
    writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

}  // namespace

TEST(MainDictionary, TheCompiledAmericanDictionaryHoldsEveryWordOfItsList)
{
    TMainDictionary d;
    const std::string path = installDir() + "/Dictionary/American.adm";
    d.WriteFilename(path);
    ASSERT_EQ(d.Filename(), path);
    EXPECT_EQ(d.Title(), "American English");
    EXPECT_EQ(d.LanguageId(), 1033u);
    EXPECT_GE(d.NodeCount(), 65535u);  // the 2-or-3-byte child indices are in use
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(readWordList(QOR_WORDLIST, words, error)) << error;
    ASSERT_GT(words.size(), 50000u);
    size_t missing = 0;
    for (const std::string& w : words)
        if (!d.WordExists(w)) ++missing;
    EXPECT_EQ(missing, 0u);
    for (const char* no : {"teh", "recieve", "helo", "qzx", "Hello", "aardvarks's"})
        EXPECT_FALSE(d.WordExists(no)) << no;
    EXPECT_TRUE(d.WordExists("the"));
    EXPECT_TRUE(d.WordExists("aardvark's"));
    EXPECT_TRUE(d.WordExists("caf\xE9"));

    TPhoneticsMap map;
    map.WriteLanguage(1033);
    TSuggestionList list;
    d.Suggest("helo", &map, list);
    EXPECT_NE(std::find(list.begin(), list.end(), "hello"), list.end());
    EXPECT_LE(list.size(), 501u);
}

TEST(MainDictionary, LookupsOnASmallDictionary)
{
    const std::string path = compile({"a", "I", "an", "and", "android", "androids", "xylophone",
                                      "b\xE9"
                                      "b\xE9"},
                                     "small.adm");
    TMainDictionary d;
    d.WriteFilename(path);
    EXPECT_LT(d.NodeCount(), 65535u);
    EXPECT_TRUE(d.WordExists("a"));  // one character: the root table alone
    EXPECT_TRUE(d.WordExists("I"));
    EXPECT_FALSE(d.WordExists("x"));
    EXPECT_TRUE(d.WordExists("android"));
    EXPECT_TRUE(d.WordExists("androids"));
    EXPECT_FALSE(d.WordExists("andro"));  // inside extra characters
    EXPECT_FALSE(d.WordExists("xylophon"));
    EXPECT_FALSE(d.WordExists("xylophones"));
    EXPECT_EQ(d.WordLength("andro"), 5);
    EXPECT_EQ(d.WordLength("xylophon"), 8);
    EXPECT_TRUE(
        d.WordExists("b\xE9"
                     "b\xE9"));
    EXPECT_FALSE(d.WordExists(""));
    EXPECT_FALSE(d.WordExists(std::string(10000, 'a')));
}

TEST(MainDictionary, SizeChecksOfTheFile)
{
    const std::string path = compile({"alpha", "beta"}, "sized.adm");
    const std::string bytes = readFile(path);
    // 1024 bytes: refused at once.
    const std::string exact = tempPath("exact.adm");
    writeFile(exact, bytes.substr(0, 1024));
    TMainDictionary a;
    a.WriteFilename(exact);
    EXPECT_EQ(a.Filename(), "");
    // One byte short of the reserved block: named, but it cannot load.
    const std::string shortOne = tempPath("short.adm");
    writeFile(shortOne, bytes.substr(0, bytes.size() - 1));
    TMainDictionary b;
    b.WriteFilename(shortOne);
    EXPECT_EQ(b.Filename(), shortOne);
    EXPECT_FALSE(b.WordExists("alpha"));
    EXPECT_FALSE(b.Loaded());
    // A missing file changes nothing.
    TMainDictionary c;
    c.WriteFilename(path);
    c.WriteFilename(tempPath("does-not-exist.adm"));
    EXPECT_EQ(c.Filename(), path);
    EXPECT_TRUE(c.WordExists("beta"));
}

// A dictionary cut short or replaced on disk while it is in use (as an update or a copy over
// it does): the words go on being found from what was read, in a child process because a
// file walked in place would fault there.
TEST(MainDictionary, AFileCutShortUnderItNeverFaults)
{
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) words.push_back("word" + std::to_string(i * 7919));
    const std::string path = compile(words, "shrunk.adm");
    TMainDictionary d;
    d.WriteFilename(path);
    ASSERT_TRUE(d.WordExists(words.back()));
    ASSERT_EQ(::truncate(path.c_str(), kAdmHeaderBlock + 100), 0);
    // Once a second the dictionary looks at its file again and then refuses one cut short: on a
    // busy machine that look may come before or among these lookups. That is no fault; a word
    // missing while the copy is still in use, or a fault, is.
    EXPECT_EXIT(
        {
            for (const std::string& w : words) {
                if (d.WordExists(w)) continue;
                std::exit(d.Loaded() || d.RefusalReason().empty() ? 1 : 0);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// What a check of the file finds after such a change: a file cut short is refused with the
// reason, a new dictionary copied over it or renamed onto its name is read.
TEST(MainDictionary, AChangedFileIsReadAgainOrRefused)
{
    const std::string path = compile({"alpha", "beta"}, "changing.adm");
    const std::string replacement = readFile(compile({"gamma", "delta"}, "replacement.adm"));
    TMainDictionary d;
    d.WriteFilename(path);
    ASSERT_TRUE(d.WordExists("alpha"));
    EXPECT_TRUE(d.CheckFile());  // unchanged
    EXPECT_EQ(d.RefusalReason(), "");

    const std::string bytes = readFile(path);
    writeFile(path, bytes.substr(0, bytes.size() - 10));
    EXPECT_FALSE(d.CheckFile());
    EXPECT_FALSE(d.Loaded());
    EXPECT_EQ(d.RefusalReason(), "the file is shorter than its header says");
    EXPECT_FALSE(d.WordExists("alpha"));

    writeFile(path, std::string(2000, 'x'));
    EXPECT_FALSE(d.CheckFile());
    EXPECT_EQ(d.RefusalReason(), "the file is not a main dictionary");

    writeFile(path, replacement);  // in place, as a copy over it
    EXPECT_TRUE(d.CheckFile());
    EXPECT_EQ(d.RefusalReason(), "");
    EXPECT_TRUE(d.WordExists("gamma"));
    EXPECT_FALSE(d.WordExists("alpha"));

    const std::string renamed = tempPath("renamed.adm");
    writeFile(renamed, bytes);
    ASSERT_EQ(::rename(renamed.c_str(), path.c_str()), 0);  // a new file under the name
    EXPECT_TRUE(d.CheckFile());
    EXPECT_TRUE(d.WordExists("alpha"));

    ASSERT_EQ(::unlink(path.c_str()), 0);  // gone: the copy stays in use
    EXPECT_TRUE(d.CheckFile());
    EXPECT_TRUE(d.WordExists("beta"));
}

// Long lists of children (every second letter after "a", every third after "ab") are looked up
// through tables made from the copy: they answer as the list does, and a file read again
// answers from its own lists, never from the tables of the copy before.
TEST(MainDictionary, LongChildListsAnswerFromTheFileInUse)
{
    std::vector<std::string> first, second;
    for (char c = 'a'; c <= 'z'; ++c) {
        first.push_back(std::string("a") + c);
        first.push_back(std::string("ab") + c + "le");
        second.push_back(std::string("a") + c + "x");
        second.push_back(std::string("ab") + c);
    }
    const std::string path = compile(first, "long-lists.adm");
    const std::string replacement = readFile(compile(second, "long-lists-replacement.adm"));
    TMainDictionary d;
    d.WriteFilename(path);
    for (const std::string& w : first) EXPECT_TRUE(d.WordExists(w)) << w;
    for (const std::string& w : second) EXPECT_FALSE(d.WordExists(w)) << w;
    EXPECT_FALSE(d.WordExists("a\xE9"));
    EXPECT_EQ(d.WordLength("abqz"), 3);

    writeFile(path, replacement);
    EXPECT_TRUE(d.CheckFile());
    for (const std::string& w : second) EXPECT_TRUE(d.WordExists(w)) << w;
    for (const std::string& w : first) {
        if (std::find(second.begin(), second.end(), w) == second.end()) {
            EXPECT_FALSE(d.WordExists(w)) << w;
        }
    }
}

// The longest start of `w` that starts some word of the sorted list: how far a lookup matches.
int32_t matchedOf(const std::vector<std::string>& sorted, const std::string& w)
{
    for (size_t n = w.size(); n > 0; --n) {
        const std::string start = w.substr(0, n);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), start);
        if (it != sorted.end() && it->compare(0, n, start) == 0) return int32_t(n);
    }
    return 0;
}

// Lookups answer from the nodes they have met before as the file's lists do: every word of the
// list and nothing else, whatever they met first, among lists long and short (every letter
// after "q"), chains of characters without a word in them, apostrophes, capitals and bytes
// above 127, with more nodes than two bytes can number.
TEST(MainDictionary, LookupsAnswerAsTheWordListDoes)
{
    std::mt19937 rng(57);
    const std::string alphabet = std::string("aeioubcdlmnrstAEBCT'\x92\xE9\xDF\xFC\xC0\xE7") + "xyzqw-.";
    std::vector<std::string> words = {"a",
                                      "I",
                                      "an",
                                      "android",
                                      "androids",
                                      "o'clock",
                                      "don't",
                                      "don\x92t",
                                      "caf\xE9",
                                      "Caf\xE9",
                                      "CAF\xC9",
                                      "na\xEFve",
                                      "stra\xDF"
                                      "e",
                                      "iPhone",
                                      "IPHONE",
                                      "Paris",
                                      "aardvark's",
                                      "x"};
    for (unsigned c = 'A'; c <= 'z'; ++c)
        if (std::isalpha(int(c))) words.push_back(std::string("q") + char(c) + "uad");
    for (int i = 0; i < 40000; ++i) {
        std::string w;
        const size_t n = 2 + rng() % 13;
        for (size_t k = 0; k < n; ++k) w += alphabet[rng() % alphabet.size()];
        words.push_back(w);
    }
    const std::string path = compile(words, "image.adm");
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    TMainDictionary d;
    d.WriteFilename(path);
    ASSERT_GE(d.NodeCount(), 65535u);

    // Every word, where it starts, a letter more, a letter changed, another case.
    std::vector<std::string> probes;
    for (const std::string& w : words) {
        probes.push_back(w);
        probes.push_back(w.substr(0, 1 + rng() % w.size()));
        probes.push_back(w + alphabet[rng() % alphabet.size()]);
        std::string changed = w;
        changed[rng() % w.size()] = alphabet[rng() % alphabet.size()];
        probes.push_back(changed);
        std::string other = w;
        for (char& c : other)
            c = char(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
        probes.push_back(other);
    }
    std::shuffle(probes.begin(), probes.end(), rng);
    // Twice: the first pass meets most nodes for the first time, the second finds them met.
    for (int pass = 0; pass < 2; ++pass) {
        size_t wrong = 0;
        for (const std::string& p : probes) {
            const bool listed = std::binary_search(words.begin(), words.end(), p);
            if (d.WordExists(p) != listed || d.WordLength(p) != matchedOf(words, p)) {
                if (++wrong < 10) ADD_FAILURE() << "pass " << pass << ": \"" << p << "\" listed " << listed;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// A file whose nodes are shared (every first character leads to the children of "a") answers
// every word it holds, also once the nodes met outnumber the file's.
TEST(MainDictionary, SharedNodesAnswerAfterTheLookupsOutgrowTheFile)
{
    std::vector<std::string> words = {"a"};
    for (char c = 'a'; c <= 'z'; ++c) words.push_back(std::string("a") + c);
    std::string bytes = readFile(compile(words, "shared.adm"));
    // The root table, before the reserved block at the end: every record made the one of 'a'.
    const size_t root = bytes.size() - kAdmReservedSize - kAdmRootTableSize;
    const std::string recordOfA = bytes.substr(root + 8 * 'a', 8);
    for (int c = 1; c < 256; ++c) bytes.replace(root + 8 * size_t(c), 8, recordOfA);
    const std::string path = tempPath("shared-patched.adm");
    writeFile(path, bytes);
    TMainDictionary d;
    d.WriteFilename(path);
    for (int first = 1; first < 256; ++first) {
        EXPECT_TRUE(d.WordExists(std::string(1, char(first)))) << first;
        for (char c = 'a'; c <= 'z'; ++c) {
            const std::string w = std::string(1, char(first)) + c;
            EXPECT_TRUE(d.WordExists(w)) << first << c;
            EXPECT_FALSE(d.WordExists(w + c)) << first << c;
        }
    }
}

// A main dictionary whose name another user swaps for a link (to one of the person's files, or
// to a dictionary) is refused in words that say what it is, not read through.
TEST(MainDictionary, AnotherUsersLinkIsRefusedByName)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string dictionary = compile({"alpha", "beta"}, "person.adm");
    for (const std::string& to : {fl.personFile(), dictionary}) {
        SCOPED_TRACE(to);
        const std::string name = fl.shared() + "/words.adm";
        ForeignLinks::put(name, readFile(dictionary));
        TMainDictionary d;
        d.WriteFilename(name);
        ASSERT_TRUE(d.WordExists("alpha"));
        ASSERT_EQ(::unlink(name.c_str()), 0);
        ASSERT_EQ(fl.plant("words.adm", to), name);
        EXPECT_FALSE(d.CheckFile());
        EXPECT_NE(d.RefusalReason().find("is a symbolic link of user " + qor::platform::userName(fl.other())),
                  std::string::npos)
            << d.RefusalReason();
        EXPECT_FALSE(d.WordExists("alpha"));
        // Named anew: not taken, and told, so that the person learns why its words are missing.
        std::vector<std::pair<std::string, std::string>> told;
        TMainDictionary::OnRefused = [&](const std::string& file, const std::string& why) {
            told.emplace_back(file, why);
        };
        TMainDictionary fresh;
        fresh.WriteFilename(name);
        TMainDictionary::OnRefused = nullptr;
        EXPECT_FALSE(fresh.WordExists("alpha"));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, name);
        EXPECT_NE(told[0].second.find("a symbolic link of user " + qor::platform::userName(fl.other()) +
                                      " to \"" + to + "\""),
                  std::string::npos)
            << told[0].second;
        ::unlink(name.c_str());
    }
}

// A folder on the way to a main dictionary in use that another user swaps for a link to the
// person's folder (which holds a dictionary of that name): told once, never read through; with
// the folder put back, the dictionary is read again.
TEST(MainDictionary, AFolderOnTheWaySwappedForAnotherUsersLinkIsToldOnce)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string folder = fl.shared() + "/dicts";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ForeignLinks::put(folder + "/words.adm", readFile(compile({"alpha", "beta"}, "shared.adm")));
    ForeignLinks::put(fl.home() + "/words.adm", readFile(compile({"gamma"}, "home.adm")));
    TMainDictionary d;
    d.WriteFilename(folder + "/words.adm");
    ASSERT_TRUE(d.WordExists("alpha"));
    ASSERT_EQ(::rename(folder.c_str(), (folder + ".aside").c_str()), 0);
    ASSERT_FALSE(fl.plant("dicts", fl.home()).empty());
    int told = 0;
    TMainDictionary::OnRefused = [&](const std::string&, const std::string&) { ++told; };
    EXPECT_FALSE(d.CheckFile());
    EXPECT_FALSE(d.CheckFile());
    TMainDictionary::OnRefused = nullptr;
    EXPECT_EQ(told, 1);
    EXPECT_NE(d.RefusalReason().find("a symbolic link of user " + qor::platform::userName(fl.other())),
              std::string::npos)
        << d.RefusalReason();
    EXPECT_FALSE(d.WordExists("gamma"));
    ASSERT_EQ(::unlink(folder.c_str()), 0);
    ASSERT_EQ(::rename((folder + ".aside").c_str(), folder.c_str()), 0);
    EXPECT_TRUE(d.CheckFile());
    EXPECT_TRUE(d.WordExists("alpha"));
}

// Each refusal reaches the program (which tells the person) once: checking the same refused
// file again tells nothing more, until it changes.
TEST(MainDictionary, EachRefusalIsToldOnceWithTheFileAndReason)
{
    const std::string path = compile({"alpha", "beta"}, "told.adm");
    const std::string good = readFile(path);
    std::vector<std::pair<std::string, std::string>> told;
    TMainDictionary::OnRefused = [&](const std::string& file, const std::string& why) {
        told.emplace_back(file, why);
    };
    struct Case {
        const char* name;
        std::string bytes;  // empty: a named pipe in its place
        std::string reason;
    };
    const Case cases[] = {
        {"shrunk", good.substr(0, good.size() - 10), "the file is shorter than its header says"},
        {"foreign", std::string(2000, 'x'), "the file is not a main dictionary"},
        {"pipe", "", "the file cannot be read (it is not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, good);
        TMainDictionary d;
        d.WriteFilename(path);
        ASSERT_TRUE(d.WordExists("alpha"));
        told.clear();
        std::unique_ptr<IdlePipe> pipe;
        if (c.bytes.empty()) {
            ASSERT_EQ(::unlink(path.c_str()), 0);
            pipe = std::make_unique<IdlePipe>(path);
            ASSERT_TRUE(pipe->made());
        } else {
            writeFile(path, c.bytes);
        }
        EXPECT_FALSE(d.CheckFile());
        EXPECT_FALSE(d.CheckFile());
        EXPECT_FALSE(d.WordExists("alpha"));
        EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{path, c.reason}}));
        if (pipe) {
            EXPECT_FALSE(pipe->waitedOn());
        }
    }
    TMainDictionary::OnRefused = nullptr;
}

TEST(MainDictionary, CorruptFilesNeverReadOutside)
{
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) words.push_back("w" + std::to_string(i * 37) + (i % 2 ? "ing" : "ed"));
    const std::string path = compile(words, "fuzzed.adm");
    const std::string bytes = readFile(path);
    std::mt19937 rng(12345);
    TPhoneticsMap map;
    map.WriteLanguage(1033);
    const std::string target = tempPath("corrupt.adm");
    for (int round = 0; round < 300; ++round) {
        std::string c = bytes;
        if (round % 3 == 0) {
            c.resize(1025 + rng() % (c.size() - 1025));
        } else {
            for (int k = 0; k < 1 + int(rng() % 8); ++k) {
                const size_t at = 1024 + rng() % (c.size() - 1024);
                c[at] = char(rng());
            }
        }
        writeFile(target, c);
        TMainDictionary d;
        d.WriteFilename(target);
        for (int i = 0; i < 20; ++i) d.WordExists(words[size_t(rng() % words.size())]);
        TSuggestionList list;
        d.Suggest("w37ing", &map, list);
        d.Suggest("w1111ed", &map, list);
        EXPECT_LE(list.size(), 1002u);
    }
}

TEST(AdmCompiler, RefusesWhatTheFormatCannotHold)
{
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_FALSE(buildAdm({std::string("a\0b", 3)}, "T", 1033, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(buildAdm({std::string(256, 'a')}, "T", 1033, out, error));
    std::vector<std::string> wide;
    for (int c = 1; c < 256; ++c) wide.push_back(std::string("x") + char(c) + "y");
    wide.push_back(std::string("x") + char(0) + "y");
    EXPECT_FALSE(buildAdm(wide, "T", 1033, out, error));
    EXPECT_FALSE(buildAdm({"ok"}, std::string(300, 't'), 1033, out, error));
    EXPECT_TRUE(buildAdm({"ok", "ok", ""}, "T", 1033, out, error)) << error;

    const std::string list = tempPath("list.txt");
    writeFile(list,
              "\xEF\xBB\xBF"
              "caf\xC3\xA9\r\nplain\n\n");
    std::vector<std::string> words;
    EXPECT_TRUE(readWordList(list, words, error));
    EXPECT_EQ(words, (std::vector<std::string>{"caf\xE9", "plain"}));
    writeFile(list, "fine\n\xE4\xB8\xAD\n");
    words.clear();
    EXPECT_FALSE(readWordList(list, words, error));
    EXPECT_NE(error.find(":2:"), std::string::npos);
}
