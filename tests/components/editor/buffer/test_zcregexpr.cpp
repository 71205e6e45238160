// The regular-expression dialect: matches, error texts and positions, the step budget.
#include "components/editor/buffer/zcregexpr.h"
#include "components/editor/buffer/zcstring.h"

#include <gtest/gtest.h>

namespace {
// from and pos share one in-out argument of Find. A search from the start passes 0, a backward one
// here passes the text length, and a match is reported counting from 1. A failed search leaves 0
// and 0, but so does ^ on an empty text, so found has to be checked and not the position.
struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool forward;
    int from;
    bool found;
    int pos, len;
};
}  // namespace

// The rows fix the dialect: braces group, as in {ab}+ matching four characters of zababc, while
// round brackets are plain text. Inside a class a backslash escapes a closing bracket, but before
// d it stands for itself. Positions and lengths count characters and not UTF-8 bytes.
TEST(RegExpr, MatchTable)
{
    const Case cases[] = {
        {"b", "abc", true, true, 0, true, 2, 1},
        {"b", "abc", true, false, 3, true, 2, 1},
        {"a.", "xa", true, true, 0, true, 2, 1},
        {"a..", "xa", true, true, 0, false, 0, 0},
        {"x*", "abc", true, true, 0, true, 1, 0},
        {"{ab}+", "zababc", true, true, 0, true, 2, 4},
        {"{ab}*c", "ababc", true, true, 0, true, 1, 5},
        {"ab", "AB", false, true, 0, true, 1, 2},
        {"ab", "AB", true, true, 0, false, 0, 0},
        {"[a-z]+", "Hello", false, true, 0, true, 1, 5},
        {"[a-z]+", "Hello", true, true, 0, true, 2, 4},
        {"[\\]]", "x]", true, true, 0, true, 2, 1},
        {"[\\d]", "\\", true, true, 0, true, 1, 1},
        {"[\\d]", "d", true, true, 0, true, 1, 1},
        {"$", "abc", true, true, 0, true, 4, 0},
        {"^", "", true, true, 0, true, 0, 0},
        {"a", "", true, true, 0, false, 0, 0},
        {"(a)", "x(a)", true, true, 0, true, 2, 3},
        {"^ab", "xab", true, true, 0, false, 0, 0},
        {"ab$", "abab", true, true, 0, true, 3, 2},
        {"[^a]", "aab", true, true, 0, true, 3, 1},
        {"a[^x]", "ya", true, true, 0, true, 2, 1},
        {"\\*", "a*b", true, true, 0, true, 2, 1},
        {"c.*e", "abcdXe!", true, true, 0, true, 3, 4},
        {"\u00e9t\u00e9", "\u00c9T\u00c9", false, true, 0, true, 1, 3},
        {"[\u0430-\u044f]+", "x\u043f\u0440\u0438", true, true, 0, true, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        TRegExpr r(Utf8ToMemo(c.pattern), c.caseSensitive);
        // The length starts at -1, so Find has to write it even when nothing matches.
        int32_t pos = c.from, len = -1;
        EXPECT_EQ(r.Find(Utf8ToMemo(c.text), pos, c.forward, len), c.found);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(len, c.len);
    }
}

// Compiling happens in the constructor, which throws on a bad pattern. The position counts from 1:
// a** fails at its second star, 3, while an unclosed [abc is reported one past its end, at 5.
TEST(RegExpr, BadPatternsReportTheirPosition)
{
    const std::pair<const char*, int> cases[] = {
        {"*a", 1}, {"^*", 2}, {"a**", 3},   {"[abc", 5}, {"[]", 2},
        {"{a", 3}, {"a}", 3}, {"abc\\", 4}, {"$+", 2},   {"\\a+*", 4},
    };
    for (auto [pattern, pos] : cases) {
        try {
            TRegExpr r(Utf8ToMemo(pattern), true);
            ADD_FAILURE() << pattern << " compiled";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, std::string(pattern) + " is invalid mask at (" + std::to_string(pos) + ")");
        }
    }
}

// Patterns made of anchors alone count as matching an empty line; one further character is enough
// to end that.
TEST(RegExpr, EmptyLinePatterns)
{
    EXPECT_TRUE(EmptyLineStr(U"^"));
    EXPECT_TRUE(EmptyLineStr(U"$"));
    EXPECT_TRUE(EmptyLineStr(U"^$"));
    EXPECT_FALSE(EmptyLineStr(U"^a"));
}

// From each start .* can run to the end of the line and back without finding a z, so the work
// grows with the square of the length: some 20 billion steps for 200000 characters, against a
// budget of 2 million. The search has to stop with an exception and not hang.
TEST(RegExpr, AHeavySearchEndsWithinItsBudget)
{
    const std::u32string line(200000, U'a');
    TRegExpr r(U".*z", true);
    r.StepBudget = 2'000'000;
    int32_t pos = 0, len = 0;
    EXPECT_THROW(r.Find(line, pos, true, len), ERegExprBudget);
    // The same expression on a short line still answers.
    pos = 0;
    // The budget applies to one search and is not used up for good, so the same object works again
    // after the exception. The position is reset first because Find reads it as its starting
    // point.
    EXPECT_TRUE(r.Find(U"aaz", pos, true, len));
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(len, 3);
}
