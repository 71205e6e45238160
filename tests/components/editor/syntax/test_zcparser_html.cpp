// The HTML parser: its edge cases, the golden colour files of the example documents, and
// line-by-line colouring against one pass from every start state.
#include "parser_test_util.h"

namespace {

// Overwrites the state with the end state of the line, so passing one variable to successive calls
// colours a text of several lines.
std::string colour(TCustomZcParser& p, const std::string& text, int32_t& state)
{
    std::u32string line = Utf8ToMemo(text);
    return runs(line, colourLine(p, line, state));
}

TEST(HtmlTokenizer, EdgeCases)
{
    THTMLParser p(nullptr);
    // A tag left open carries its state over the line end: "<input value=" ends in 3, and "word>"
    // started from 3 gets colour 11 as the value, then 10 for ">", and ends in 0. Blanks inside a
    // comment are not coloured evenly: in "<!-- a - b -->x" the blank before "-" is part of a run
    // of colour 2, while the one after it has colour 0.
    struct Case {
        int32_t start;
        const char* text;
        const char* runs;
        int32_t end;
    } cases[] = {
        {0, "<!-->", "{2}<!-->", 0},
        {0, "<h1>", "{10}<h1>", 0},  // two tag tokens: "<h1" and ">"
        {0, "<input value=", "{10}<input{0} {11}value{0}=", 3},
        {3, "word>", "{11}word{10}>", 0},
        {0, "< p>", "{10}<{0} {11}p{10}>", 0},
        {0, "<!DOCTYPE html>", "{10}<{0}!{11}DOCTYPE{0} {11}html{10}>", 0},
        {0, "</table>", "{10}</table>", 0},
        {0, "a &amp; b", "{3}a{0} {7}&{3}amp{7};{0} {3}b", 0},
        {0, "say \"hi there\" now", "{3}say{0} {1}\"hi there\"{0} {3}now", 0},
        {0, "<a x='one two'>", "{10}<a{0} {11}x{0}='{11}one{0} {11}two{0}'{10}>", 0},
        {0, "<b data-id=\"1\">", "{10}<b{0} {11}data{0}-{11}id{0}={1}\"1\"{10}>", 0},
        {0, "<!-- a - b -->x", "{2}<!--{0} {2}a -{0} {2}b -->{3}x", 0},
        {0, "<!-- open", "{2}<!--{0} {2}open", 2},
        {2, "  still -> in", "{0}  {2}still -> in", 2},
        {2, "-->", "{2}-->", 0},
        {0, "12 3.25 7e2", "{4}12{0} {5}3.25{0} {5}7e2", 0},
        {0, "<td width=50>", "{10}<td{0} {11}width{0}={4}50{10}>", 0},
        {0, "中文<b>", "{3}中文{10}<b>", 0},
    };
    for (const Case& c : cases) {
        int32_t state = c.start;
        EXPECT_EQ(colour(p, c.text, state), c.runs) << c.text;
        EXPECT_EQ(state, c.end) << c.text;
    }
}

TEST(HtmlTokenizer, CommentOverThreeLines)
{
    THTMLParser p(nullptr);
    // One variable runs through the three calls without being reset. It stays 2 over the middle
    // line, which has no comment mark of its own, and only the "-->" of the third line brings it
    // back to 0, so that "<p>" is coloured as a tag.
    int32_t state = 0;
    EXPECT_EQ(colour(p, "<!-- one", state), "{2}<!--{0} {2}one");
    EXPECT_EQ(state, 2);
    EXPECT_EQ(colour(p, "two", state), "{2}two");
    EXPECT_EQ(state, 2);
    EXPECT_EQ(colour(p, "three --> <p>", state), "{2}three -->{0} {10}<p>");
    EXPECT_EQ(state, 0);
}

TEST(HtmlTokenizer, GoldenColours)
{
    THTMLParser p(nullptr);
    checkGoldenColours(p, "html", ".html");
}

TEST(HtmlTokenizer, LineByLineEqualsOnePassFromEveryState)
{
    THTMLParser p(nullptr);
    const std::string folder = testData("colours/html");
    for (const std::string& name : examples(folder, ".html")) {
        std::string doc = readFile(folder + "/" + name);
        // States such as 2 and 3 make the document start inside a comment or a tag, so its first
        // lines are coloured differently than from 0, yet both ways must still agree.
        for (int32_t s = 0; s < p.StateCount(); ++s) expectLineByLineEqualsOnePass(p, doc, s);
    }
}

}  // namespace
