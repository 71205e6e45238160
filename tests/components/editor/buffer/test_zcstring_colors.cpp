// Lazy colouring through the parser, and web-address marking.
#include "memo_test_util.h"

#include <gtest/gtest.h>

namespace {
// Every line ends in a newline, but the last newline adds no line to colour: lines(5) leads to 5
// parser calls below.
std::string lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}
}  // namespace

TEST(MemoColors, ColouringStaysLazyAfterAnEdit)
{
    CountingParser p;
    auto m = makeMemo(lines(1000));
    m->SetSyntaxParser(&p);
    // Attaching a parser colours nothing by itself; the work starts with the first request for
    // colours.
    EXPECT_EQ(p.calls, 0);
    m->GetColorData(0);
    EXPECT_EQ(p.calls, 101);  // the line asked for and 100 ahead
    m->GetColorData(50);
    EXPECT_EQ(p.calls, 101);

    // Opening a block comment on line 5: the line itself at once, the rest on demand.
    p.calls = 0;
    m->JumpTo(0, 5);
    m->Insert(U"/*");
    EXPECT_EQ(p.calls, 1);
    p.colored.clear();
    EXPECT_EQ(uint8_t(m->GetColorData(5)[0]), 2);
    ASSERT_FALSE(p.colored.empty());
    EXPECT_EQ(p.colored.front(), 6);
    EXPECT_EQ(p.colored.back(), 105);
    EXPECT_EQ(uint8_t(m->GetColorData(105)[0]), 2);
    p.colored.clear();
    EXPECT_EQ(uint8_t(m->GetColorData(900)[0]), 2);
    EXPECT_EQ(p.colored.front(), 106);  // continues where it stopped
    m->SetSyntaxParser(nullptr);
}

TEST(MemoColors, AnUnchangedEndStateDoesNotMakeTheNextLineStale)
{
    CountingParser p;
    auto m = makeMemo(lines(10));
    m->SetSyntaxParser(&p);
    m->GetColorData(9);
    p.calls = 0;
    m->JumpTo(0, 3);
    m->Insert(U"x");
    m->GetColorData(9);
    EXPECT_EQ(p.calls, 1);
    m->SetSyntaxParser(nullptr);
}

TEST(MemoColors, ParseToStringNearMaxIntDoesNotOverflow)
{
    CountingParser p;
    auto m = makeMemo(lines(5));
    m->SetSyntaxParser(&p);
    // A look-ahead of 100 lines added to MaxInt - 50 would pass MaxInt, so the end has to be
    // limited to the 5 lines there are.
    m->ParseToString(MaxInt - 50, false);
    EXPECT_EQ(p.calls, 5);
    EXPECT_EQ(m->ParsedTo, 5);
    m->SetSyntaxParser(nullptr);
}

TEST(MemoColors, UrlsAreMarkedWithoutAParser)
{
    auto m = makeMemo("see http://example.com/x?a=1 or mail me@host.org now");
    m->SetHighLightUrls(true);
    const std::string c = m->GetColorData(0);
    const std::string t = line(*m, 0);
    std::string marks;
    // An address is marked with colour byte 12; any byte other than 12 or 0 becomes '?', so a
    // stray colour fails the comparison. The web address takes columns 4 to 27, 24 characters, and
    // the mail address 11 after the 9 unmarked ones between them.
    for (char b : c) marks += b == 12 ? 'U' : b == 0 ? '.' : '?';
    EXPECT_EQ(marks, "....UUUUUUUUUUUUUUUUUUUUUUUU.........UUUUUUUUUUU....");
}

TEST(MemoColors, TypedTextAfterAUrlTakesTheStyleBeforeIt)
{
    StoringParser p;
    auto m = makeMemo();
    m->SetSyntaxParser(&p);
    // The three characters typed now get style 5; the -1 below ends that before the address is
    // typed.
    m->InsertAttr = 5;
    m->Insert(U"ab ");
    m->InsertAttr = -1;
    m->SetHighLightUrls(true);
    m->JumpTo(3, 0);
    m->Insert(U"www.x.org");
    m->GetColorData(0);
    m->JumpTo(12, 0);
    // The address fills columns 3 to 11, so the caret stands right behind it. The style must come
    // from the text before the address, 5, and not from its mark, 12.
    EXPECT_EQ(m->GetAttr({12, 0}), 5);
    m->SetSyntaxParser(nullptr);
}

TEST(MemoColors, SwitchingUrlMarkingRecoloursEveryLine)
{
    CountingParser p;
    auto m = makeMemo(lines(20));
    m->SetSyntaxParser(&p);
    m->GetColorData(0);
    ChangeRecorder rec(m.get());
    m->SetHighLightUrls(true);
    EXPECT_TRUE(rec.has(msParserChanged));
    EXPECT_EQ(rec.calls.back().first, 0);
    EXPECT_EQ(rec.calls.back().last, MaxInt);
    p.calls = 0;
    m->GetColorData(0);
    EXPECT_EQ(p.calls, 20);
    m->SetSyntaxParser(nullptr);
}

TEST(MemoColors, LongestLineIsTracked)
{
    auto m = makeMemo("ab\nabcdef\nabc");
    m->UpdateMaxLine(true);
    EXPECT_EQ(m->MaxLineIndex, 1);
    EXPECT_EQ(m->MaxLineLength, 6);
    m->JumpTo(3, 2);
    m->Insert(U"xxxxx");
    EXPECT_EQ(m->MaxLineIndex, 2);
    m->JumpTo(0, 0);
    m->BreakLine();
    EXPECT_EQ(m->MaxLineIndex, 3);
}

// The parser reads code points while lines keep bytes: the text handed to it is made for each
// line, also when a handler asks for another line's colours in the middle of a parse.
TEST(MemoColors, EachParseSeesItsOwnLineAlsoWhenParsesNest)
{
    // Keeps a copy of each text it is given and returns the state unchanged, so no line affects
    // the next.
    struct RecordingParser : TSimpleParser {
        RecordingParser() : TSimpleParser(nullptr) {}
        int32_t ColorString(const std::u32string& S, int32_t s, std::string&) override
        {
            seen.push_back(S);
            return s;
        }
        std::vector<std::u32string> seen;
    } p;
    const std::string longLine(100000, 'y');
    auto m = makeMemo("see www.example.org now\nplain words, a little longer than the first one\n" +
                      longLine + "\nz");
    m->SetHighLightUrls(true);
    m->SetSyntaxParser(&p);
    struct Nester : TObject {
        void After(TObject*, int32_t Index, TMemoString&, std::string&)
        {
            if (Index == 0) memo->GetColorData(1);
        }
        TCustomMemoSource* memo = nullptr;
    } nester;
    nester.memo = m.get();
    m->OnAfterParse = MakeEvent(&nester, &Nester::After);
    std::string marks;
    for (char b : m->GetColorData(0)) marks += b == 12 ? 'U' : '.';
    EXPECT_EQ(marks, "....UUUUUUUUUUUUUUU....");
    // Four texts for four lines: the outer parse does not repeat what the nested one has done.
    ASSERT_EQ(p.seen.size(), 4u);
    EXPECT_EQ(MemoToUtf8(p.seen[0]), "see www.example.org now");
    EXPECT_EQ(MemoToUtf8(p.seen[1]), "plain words, a little longer than the first one");
    EXPECT_EQ(MemoToUtf8(p.seen[2]), longLine);
    EXPECT_EQ(MemoToUtf8(p.seen[3]), "z");  // after the long line, a short one
    // nester is declared after m and destroyed before it, so the buffer must not keep a handler
    // that points to it.
    m->OnAfterParse = {};
    m->SetSyntaxParser(nullptr);
}
