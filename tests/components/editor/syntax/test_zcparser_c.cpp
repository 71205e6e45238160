// The C, C++ and JavaScript parsers: their edge cases, golden colour files, and line-by-line
// colouring against one pass from every start state.
#include "parser_test_util.h"

namespace {

// The state goes in and out by reference: colourLine starts from it and overwrites it with the
// line's end state. Line and colours must come from the same decoded text, since runs pairs them
// by character index, not by byte.
std::string colour(TCustomZcParser& p, const std::string& text, int32_t& state)
{
    std::u32string line = Utf8ToMemo(text);
    return runs(line, colourLine(p, line, state));
}

TEST(CTokenizers, EdgeCases)
{
    TCParser c(nullptr);
    TCPPParser cpp(nullptr);
    TJavaScriptParser js(nullptr);
    // The expected runs pin where a token stops as well as its colour. "0x" with no hex digit
    // after it is no number, so "0xg" splits into "0" in colour 7 and "xg" in 3. Of "2ull" the
    // number takes "2ul" and leaves "l" as an identifier. State 10 is a directive continued by a
    // final backslash: "#define A \" ends in 10, and "  B + C" started from 10 is coloured 8
    // throughout and returns to 0.
    struct Case {
        TCustomZcParser* p;
        int32_t start;
        const char* text;
        const char* runs;
        int32_t end;
    } cases[] = {
        {&c, 0, "0x1F 0xg", "{4}0x1F{0} {7}0{3}xg", 0},
        {&c, 0, "1UL 2ull 3u 4i64", "{4}1UL{0} {4}2ul{3}l{0} {4}3u{0} {4}4i64", 0},
        {&c, 0, "#define A \\", "{8}#define A \\", 10},
        {&c, 10, "  B + C", "{8}  B + C", 0},
        {&c, 10, "  B \\", "{8}  B \\", 10},
        {&c, 0, "#include <x.h> // remark", "{8}#include <x.h> {2}// remark", 0},
        {&c, 0, "#if A /* c */ x", "{8}#if A {2}/* c */{0} {3}x", 0},
        {&c, 0, "class int", "{3}class{0} {6}int", 0},
        {&cpp, 0, "class int", "{6}class{0} {6}int", 0},
        {&cpp, 0, "Class", "{3}Class", 0},
        {&js, 0, "# function", "{7}#{0} {6}function", 0},
        {&js, 0, "0x1F 0X1 0x", "{4}0x1F{0} {4}0{3}X1{0} {7}0{3}x", 0},
        {&c, 0, "2.5f", "{5}2.5{3}f", 0},
        {&c, 0, "\"a\\\"b\" 'c'", "{1}\"a\\\"b\"{0} {1}'c'", 0},
        {&c, 0, "x /* open", "{3}x{0} {2}/* open", 2},
        {&c, 2, "still */ y / z", "{2}still */{0} {3}y{0} {7}/{0} {3}z", 0},
        {&js, 0, "a // b", "{3}a{0} {2}// b", 0},
    };
    for (const Case& t : cases) {
        int32_t state = t.start;
        EXPECT_EQ(colour(*t.p, t.text, state), t.runs) << t.text;
        EXPECT_EQ(state, t.end) << t.text;
    }
    EXPECT_TRUE(c.GetCaseSensitive());
    // The counts change with the word tables, so a reserved word added to or taken from a parser
    // needs its number here updated.
    EXPECT_EQ(c.WordList().size(), 31u);
    EXPECT_EQ(cpp.WordList().size(), 94u);
    EXPECT_EQ(js.WordList().size(), 58u);
}

TEST(CTokenizers, GoldenColours)
{
    TCParser c(nullptr);
    TCPPParser cpp(nullptr);
    TJavaScriptParser js(nullptr);
    checkGoldenColours(c, "c", ".c");
    checkGoldenColours(cpp, "cpp", ".cpp");
    checkGoldenColours(js, "javascript", ".js");
}

TEST(CTokenizers, LineByLineEqualsOnePassFromEveryState)
{
    TCParser c(nullptr);
    TCPPParser cpp(nullptr);
    TJavaScriptParser js(nullptr);
    struct Lang {
        TCustomZcParser* p;
        const char* folder;
        const char* ext;
    } langs[] = {{&c, "c", ".c"}, {&cpp, "cpp", ".cpp"}, {&js, "javascript", ".js"}};
    for (const Lang& l : langs) {
        const std::string folder = testData(std::string("colours/") + l.folder);
        for (const std::string& name : examples(folder, l.ext)) {
            std::string doc = readFile(folder + "/" + name);
            // Starting in a state other than 0 treats the document as the rest of something left
            // open. From state 2, for example, it begins inside a comment, and both ways of
            // colouring must leave it at the same character.
            for (int32_t s = 0; s < l.p->StateCount(); ++s) expectLineByLineEqualsOnePass(*l.p, doc, s);
        }
    }
}

}  // namespace
