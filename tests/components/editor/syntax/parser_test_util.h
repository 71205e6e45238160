// Helpers of the tokenizer tests: colour runs as "{n}text", line-by-line and one-pass
// colouring, and golden colour files.
//
// Golden files live beside their example documents under tests/data/colours/<language>/; a
// document "x.html" has "x.html.colours". To write them anew on purpose:
//   QOR_UPDATE_GOLDEN=1 ctest --test-dir build -R Colours && git diff tests/data/colours
#pragma once

#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

// The lines of a text split at LF (a CR before it stays with the line's text out of the way).
inline std::vector<std::u32string> splitLines(const std::u32string& text)
{
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

// Colours one line as a text buffer does: zeros first, then the parser.
inline std::string colourLine(TSimpleParser& p, const std::u32string& line, int32_t& state, int32_t index = 0)
{
    std::string c;
    p.PrepareColorData(index, line, c);
    p.UpdateLinePos(index);
    state = p.ColorString(line, state, c);
    return c;
}

// Every run of equal colour as "{n}text".
inline std::string runs(const std::u32string& line, const std::string& colours)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = i;
        while (j < line.size() && colours[j] == colours[i]) ++j;
        out += "{" + std::to_string(int(uint8_t(colours[i]))) + "}" + MemoToUtf8(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole document as runs, line by line from state 0.
inline std::string colourRuns(TSimpleParser& p, const std::string& utf8)
{
    std::string out;
    int32_t state = 0, index = 0;
    for (const std::u32string& line : splitLines(Utf8ToMemo(utf8))) {
        std::string c = colourLine(p, line, state, index++);
        out += runs(line, c) + "\n";
    }
    return out;
}

// Colours the lines one by one from StartState and the whole text in one call from
// StartState; both must give the same colours (line breaks left out) and the same end state.
inline void expectLineByLineEqualsOnePass(TCustomZcParser& p, const std::string& utf8, int32_t StartState)
{
    std::vector<std::u32string> lines = splitLines(Utf8ToMemo(utf8));
    std::string byLine;
    int32_t state = StartState;
    for (size_t i = 0; i < lines.size(); ++i) byLine += colourLine(p, lines[i], state, int32_t(i));
    std::u32string whole;
    for (size_t i = 0; i < lines.size(); ++i) whole += lines[i] + (i + 1 < lines.size() ? U"\n" : U"");
    std::string all(whole.size(), '\0');
    int32_t end = p.ColorString(whole, StartState, all);
    std::string onePass;
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i] != U'\n') onePass += all[i];
    EXPECT_EQ(byLine, onePass) << "start state " << StartState;
    EXPECT_EQ(state, end) << "start state " << StartState;
}

inline std::string testData(const std::string& rel)
{
    const char* d = std::getenv("QOR_TEST_DATA");
    return std::string(d ? d : "tests/data") + "/" + rel;
}

// The example documents of a language folder (names ending in Ext), sorted.
inline std::vector<std::string> examples(const std::string& folder, const std::string& ext)
{
    std::vector<std::string> r;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                r.push_back(n);
        }
        closedir(d);
    }
    std::sort(r.begin(), r.end());
    return r;
}

// Compares the runs of every example with its golden file (or writes them when asked).
inline void checkGoldenColours(TSimpleParser& p, const std::string& language, const std::string& ext)
{
    const std::string folder = testData("colours/" + language);
    const std::vector<std::string> docs = examples(folder, ext);
    ASSERT_FALSE(docs.empty()) << folder;
    const bool update = std::getenv("QOR_UPDATE_GOLDEN") != nullptr;
    for (const std::string& name : docs) {
        std::string got = colourRuns(p, readFile(folder + "/" + name));
        std::string golden = folder + "/" + name + ".colours";
        if (update) {
            writeFile(golden, got);
            continue;
        }
        ASSERT_TRUE(fileExists(golden)) << golden;
        EXPECT_EQ(got, readFile(golden)) << name;
    }
}
