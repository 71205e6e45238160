// Tests of the line parser.
#include "spell/ignore.h"
#include "spell/lineparser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qor::spell;

namespace {

// A cursor over a list of lines; a replacement edits the list.
class Lines : public TLineParser {
public:
    explicit Lines(int32_t first) : TLineParser(first) {}
    std::vector<std::string> text;
    int32_t selected = 0;

    void Initialize(void*) override { ResetCursor(); }
    void SelectWord(int32_t length) override
    {
        column_ -= length;
        selected = length;
    }
    void ReplaceWord(const std::string& word, int32_t) override
    {
        ShiftEndMark(int32_t(word.size()) - selected);
        text[size_t(line_)].replace(size_t(column_ - FirstColumn()), size_t(selected), word);
        column_ += int32_t(word.size());
        TextChanged();
    }
    void IgnoreWord(int32_t) override { column_ += selected; }
    void CenterSelection() override {}
    void GetCursorPosition(int32_t& x, int32_t& y) override { GetPosition(x, y); }
    void GetSelectionPosition(int32_t& sx, int32_t& sy, int32_t& ex, int32_t& ey) override
    {
        GetPosition(sx, sy);
        GetPosition(ex, ey);
    }
    void GetControlScreenPosition(TRect& r) override { r = NoScreenRect(); }
    void GetSelectionScreenPosition(TRect& r) override { r = NoScreenRect(); }
    void UndoLast(int32_t, int32_t, int32_t&) override {}

protected:
    bool ReadLine(int32_t line, std::string& out) override
    {
        if (line >= int32_t(text.size())) return false;
        out = text[size_t(line)];
        return true;
    }
};

std::string readAll(TControlParser& p)
{
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
        const char c = p.GetChar();
        if (c) out += c;
        if (!p.MoveNext()) break;
    }
    return out;
}

}  // namespace

TEST(LineParser, ReadsEveryLineWithItsEndFromEitherFirstColumn)
{
    for (int32_t first : {0, 1}) {
        SCOPED_TRACE(first);
        Lines p(first);
        p.text = {"ab", "", "c"};
        p.Initialize(nullptr);
        EXPECT_EQ(readAll(p), "ab\r\n\r\nc\r\n");
        EXPECT_EQ(p.GetChar(), 0);
        // Back over a line end from the start of a line, and no further than the start.
        p.SetPosition(0, 2, ptCurrent);
        EXPECT_TRUE(p.MovePrevious());
        int32_t x, y;
        p.GetPosition(x, y);
        EXPECT_EQ(y, 1);
        p.SetPosition(0, 0, ptCurrent);
        EXPECT_FALSE(p.MovePrevious());
        p.GetPosition(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // Lines taken away meanwhile are never read.
        p.SetPosition(first, 2, ptCurrent);
        p.text.pop_back();
        EXPECT_EQ(p.GetChar(), 0);
        EXPECT_EQ(p.GetLine(), "");
    }
}

TEST(LineParser, EndMarkStopsOnItsLineAndOnEveryLineAfter)
{
    Lines p(0);
    p.text = {"one two", "three", "x"};
    p.Initialize(nullptr);
    p.SetPosition(3, 0, ptEnd);
    EXPECT_EQ(readAll(p), "one ");
    // A column short of the mark's on a later line is past the end as well.
    p.SetPosition(0, 1, ptCurrent);
    p.SetPosition(6, 0, ptEnd);
    EXPECT_FALSE(p.MoveNext());
}

TEST(LineParser, LongerReplacementKeepsTheRestOfTheLine)
{
    // The replaced line is read again before the cursor judges whether it left the line.
    Lines p(1);
    p.text = {"a teh b", "next"};
    p.Initialize(nullptr);
    p.SetPosition(3, 0, ptCurrent);  // on "t"
    for (int i = 0; i < 3; ++i) p.MoveNext();
    p.SelectWord(3);
    p.ReplaceWord("theeeeeee", rsChange);
    EXPECT_EQ(p.text[0], "a theeeeeee b");
    std::string rest;
    for (char c = p.GetChar(); c != '\r'; c = p.GetChar()) {
        rest += c;
        ASSERT_TRUE(p.MoveNext());
    }
    EXPECT_EQ(rest, " b");
}

namespace {

// The same lines read a character at a time, as the tokenizer reads a cursor that cannot show
// its text.
class LinesByCharacter : public Lines {
public:
    using Lines::Lines;
    std::string_view Ahead() override { return {}; }
};

}  // namespace

// Reading the held line in place finds the words that a character-at-a-time reading finds,
// each with the cursor in the same place: across line ends, from any place to any end mark, with
// the markup rule asked, from either first column, keeping a word the end mark cuts or not.
TEST(LineParser, ReadingInPlaceFindsWhatReadingByCharacterFinds)
{
    static const char* const kPieces[] = {
        "word", "Ab", "\xE9t\xE9", "don't",     "'",      ".", "e.g.", " ",    "  ",    "<p>", "<b\nclass=x>",
        "</b>", "<",  ">",         "<!--\n-->", "<%\n%>", "-", "\n",   "\n\n", "&amp;", "x.",  "\xFF"};
    std::mt19937 rng(57);
    for (int round = 0; round < 300; ++round) {
        std::string joined;
        for (size_t i = 0, n = 1 + rng() % 40; i < n; ++i) joined += kPieces[rng() % std::size(kPieces)];
        std::vector<std::string> lines(1);
        for (char c : joined) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back().push_back(c);
        }
        const int32_t first = int32_t(round % 2);
        const int32_t fromY = int32_t(rng() % lines.size()), toY = int32_t(rng() % (lines.size() + 1));
        const int32_t fromX = int32_t(rng() % 12), toX = int32_t(rng() % 12);
        const bool whole = round % 3 == 0;
        using Found = std::vector<std::tuple<std::string, int32_t, int32_t>>;
        const auto run = [&](Lines& p) {
            p.text = lines;
            p.Initialize(nullptr);
            TMainParsingEngine engine;
            engine.AllowIncompleteLastWord = round % 4 < 2;
            THTMLIgnore html;
            engine.OnInlineIgnore = [&](char c, TControlParser* parser, bool& ignore) {
                ignore = html.ExecuteIgnore(c, parser);
            };
            for (int c = 0; c < 256; ++c) engine.InlineIgnoreAt[size_t(c)] = html.SkipsFrom(char(c));
            if (!whole) {
                p.SetPosition(fromX, fromY, ptCurrent);
                p.SetPosition(toX, toY, ptEnd);
            }
            engine.Initialize(&p, whole ? ctAll : ctCurrent);
            Found found;
            for (std::string w = engine.NextWord(); !w.empty() && found.size() < 1000;
                 w = engine.NextWord()) {
                int32_t x, y;
                p.GetPosition(x, y);
                found.emplace_back(w, x, y);
            }
            return found;
        };
        Lines inPlace(first);
        LinesByCharacter byCharacter(first);
        EXPECT_EQ(run(inPlace), run(byCharacter)) << "\"" << joined << "\" from " << fromX << "," << fromY
                                                  << " to " << toX << "," << toY << " first " << first;
    }
}
