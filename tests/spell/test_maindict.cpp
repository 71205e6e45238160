// Tests of the main dictionary and its compiler.
#include "special_files.h"
#include "spell/maindict.h"
#include "spell/spellformats.h"
#include "test_files.h"
#include "tools/admcompile/admwriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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
