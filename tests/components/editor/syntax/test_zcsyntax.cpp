/*
 * Checks how a syntax scheme drives the colouring of text, mostly with the "css2" resource and
 * sometimes with schemes built by hand. The parser takes one line and a 32-bit start state, writes
 * one colour byte per character, reports tokens through OnGetToken and returns the end state. That
 * state is all that links one line to the next, so the tests pass it on by hand to enter a block,
 * a comment or a wrapped string. Further tests save and load schemes, look up the item at a place
 * in a memo, switch to the global editor styles and upgrade an old scheme.
 */
#include "components/editor/syntax/zcsyntax.h"

#include "components/editor/buffer/memo_test_util.h"
#include "components/editor/syntax/parser_test_util.h"
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<int32_t, std::string>>;

// Collects the tokens the parser reports.
class TokenLog : public TObject {
public:
    void OnToken(TObject*, int32_t Kind, const std::string& Text) { Got.push_back({Kind, Text}); }
    Tokens Got;
};

// Colours holds one byte per character; End is the state the following line has to start with.
struct Line {
    std::string Colours;
    int32_t End;
};

// The colour buffer is sized from the decoded text, so an index into Colours counts code points
// and not UTF-8 bytes.
Line colour(TSyntaxParser& P, const std::string& Utf8, int32_t Start = 0)
{
    const std::u32string s = Utf8ToMemo(Utf8);
    std::string c(s.size(), '\0');
    const int32_t end = P.ColorString(s, Start, c);
    return {c, end};
}

// The tokens of a line that are not blanks.
Tokens tokens(TSyntaxParser& P, const std::string& Utf8, int32_t Start = 0)
{
    TokenLog log;
    P.OnGetToken.Bind(&log, &TokenLog::OnToken);
    colour(P, Utf8, Start);
    // The handler points at the local log, so it is unbound before log goes out of scope; a later
    // colouring would otherwise call into a dead object.
    P.OnGetToken = nullptr;
    Tokens out;
    // Only skText tokens made up wholly of spaces are dropped; a blank inside a string or comment
    // stays in its token.
    for (auto& t : log.Got)
        if (t.first != skText || t.second.find_first_not_of(' ') != std::string::npos) out.push_back(t);
    return out;
}

// The top byte of a state is the number of the block path. The shift is done unsigned because a
// path of 128 or more sets the sign bit: 0x81000000 gives 129, not a negative number.
int32_t stackOf(int32_t State) { return int32_t(uint32_t(State) >> 24); }
// Bits 8 to 15 tell what is still open at the end of the line: the tests below see 1 for a comment
// and 2 for a string.
int32_t stateIndexOf(int32_t State) { return (State >> 8) & 255; }

std::unique_ptr<TSyntaxParser> cssParser()
{
    auto p = std::make_unique<TSyntaxParser>(nullptr);
    p->GetSyntaxScheme()->LoadFromResource("css2");
    return p;
}

}  // namespace

TEST(SyntaxScheme, CharacterSetTextForm)
{
    EXPECT_EQ(CharSetToString(cSyOtherIdentChars), "0-9A-Z_a-z");
    EXPECT_EQ(StringToCharSet("0-9A-Z_a-z"), cSyOtherIdentChars);
    TSyCharSet odd;
    // The set is written in character order: "-" and the backslash are escaped, a, b and c join
    // into a range, and x stands alone. Without the C++ escapes the text is \-\\a-cx.
    for (unsigned char c : std::string("-\\abcx")) odd.set(c);
    const std::string text = CharSetToString(odd);
    EXPECT_EQ(text, "\\-\\\\a-cx");
    EXPECT_EQ(StringToCharSet(text), odd);
    EXPECT_EQ(StringToCharSet("z-a"), StringToCharSet("z"));  // a falling range adds nothing
    // A lone backslash at the end has nothing to escape and adds no character.
    EXPECT_EQ(StringToCharSet("ab\\"), StringToCharSet("ab"));
}

TEST(SyntaxScheme, StyleSheetSchemeKnowsItsBlocks)
{
    auto p = cssParser();
    TSyntaxScheme* s = p->GetSyntaxScheme();
    EXPECT_EQ(s->Name, "Cascading Style Sheets, level 2");
    // Item 0 is the document block, the root; Style is its child through ParentID 0.
    ASSERT_EQ(s->SyntaxBlocks->Count(), 2);
    TSyntaxBlock* style = s->SyntaxBlocks->GetItem(1);
    EXPECT_EQ(style->Name, "Style");
    EXPECT_EQ(style->ID, 1);
    EXPECT_EQ(style->ParentID, 0);
    ASSERT_EQ(style->BlockDelimiters->Count(), 1);
    EXPECT_EQ(style->BlockDelimiters->GetItem(0)->LeftDelimiter, "{");
    EXPECT_EQ(style->BlockDelimiters->GetItem(0)->RightDelimiter, "}");
    EXPECT_TRUE(style->BlockDelimiters->GetItem(0)->DelimitersArePartOfBlock);

    // A rule on one line enters the Style block at "{" and leaves it after "}".
    const Line one = colour(*p, "h1 { color: red }");
    EXPECT_EQ(stackOf(one.End), 0);
    EXPECT_EQ(one.End, 0);
    // Index 5 is the "c" of "color", after "h1 { ". The colour byte is the FontID of the keyword
    // set that matched.
    EXPECT_EQ(one.Colours[5], char(style->KeywordSets->GetItem(0)->FontID));  // "color"

    // A line that ends after "{" stays in the Style block; the next line is coloured with it.
    const Line open = colour(*p, "h1 {");
    EXPECT_NE(stackOf(open.End), 0);
    // Besides the path number in the top byte, a line that ends within the block also has bit 23
    // set.
    EXPECT_NE(open.End & (1 << 23), 0);
    const Line next = colour(*p, "  margin: 0", open.End);
    EXPECT_EQ(next.Colours[2], char(style->KeywordSets->GetItem(0)->FontID));
    // The same text started from state 0 is read by the document block, where "margin" is no
    // keyword of Style, so the colour must differ.
    const Line outside = colour(*p, "  margin: 0");
    EXPECT_NE(outside.Colours[2], next.Colours[2]);
    const Line close = colour(*p, "}", open.End);
    EXPECT_EQ(close.End, 0);
}

TEST(SyntaxScheme, StyleSheetTokens)
{
    auto p = cssParser();
    // Each case below starts from this state, as if it followed a line that had opened a rule.
    const int32_t inStyle = colour(*p, "p {").End;
    // clang-format off
    const struct {
        const char* Line;
        // The cases show that a unit belongs to its number (10px is one integer, 1.5em one float),
        // that keywords match in either case (COLOR), and that they match whole words only (colour
        // stays an identifier).
        Tokens Want;
    } cases[] = {
        {"color: #ff0000; margin: 10px 1.5em", {{skKeyword, "color"}, {skSymbol, ":"}, {skHexNumber, "#ff0000"},
                                               {skSymbol, ";"}, {skKeyword, "margin"}, {skSymbol, ":"},
                                               {skInteger, "10px"}, {skFloat, "1.5em"}}},
        {"COLOR: Red; colour: 50%", {{skKeyword, "COLOR"}, {skSymbol, ":"}, {skIdentifier, "Red"}, {skSymbol, ";"},
                                     {skIdentifier, "colour"}, {skSymbol, ":"}, {skInteger, "50%"}}},
        {"font-family: \"Times New Roman\", 'x'", {{skKeyword, "font-family"}, {skSymbol, ":"},
                                                   {skSingleLineString, "\"Times New Roman\""}, {skSymbol, ","},
                                                   {skSingleLineString, "'x'"}}},
        {"width: 3em !important /* note */", {{skKeyword, "width"}, {skSymbol, ":"}, {skInteger, "3em"},
                                               {skKeyword, "!important"}, {skMultiLineComment, "/* note */"}}},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(tokens(*p, c.Line, inStyle), c.Want) << c.Line;

    // Selectors: at-rules and pseudo-classes are keywords of the document block.
    EXPECT_EQ(tokens(*p, "@media print"), (Tokens{{skKeyword, "@media"}, {skIdentifier, "print"}}));
    // In a selector the colon is part of the pseudo-class keyword, while in a declaration it is a
    // symbol of its own.
    EXPECT_EQ(tokens(*p, "a:hover, p:lang(de) {"), (Tokens{{skIdentifier, "a"},
                                                           {skKeyword, ":hover"},
                                                           {skSymbol, ","},
                                                           {skIdentifier, "p"},
                                                           {skKeyword, ":lang"},
                                                           {skSymbol, "("},
                                                           {skIdentifier, "de"},
                                                           {skSymbol, ")"},
                                                           {skSymbol, "{"}}));
}

TEST(SyntaxScheme, CommentsAcrossLinesAndEmptyLines)
{
    auto p = cssParser();
    const Line open = colour(*p, "a /* open");
    EXPECT_EQ(stateIndexOf(open.End), 1);
    EXPECT_EQ(open.End & 255, 0);
    // The token covers just the part of the comment on this line; its beginning is known only
    // through the start state.
    EXPECT_EQ(tokens(*p, "still */ b", open.End),
              (Tokens{{skMultiLineComment, "still */"}, {skIdentifier, "b"}}));
    // An empty line keeps its start state, inside a comment or a block too.
    for (int32_t state : {0, open.End, colour(*p, "x {").End}) EXPECT_EQ(colour(*p, "", state).End, state);
}

TEST(SyntaxScheme, MetaSymbolContinuesStrings)
{
    TSyntaxParser p(nullptr);
    TSyntaxScheme s;
    TSyntaxBlock* b = s.SyntaxBlocks->GetItem(0);
    // The only block of a new scheme gets strings, identifiers and a meta symbol, so nothing else
    // can claim the characters tested below.
    b->UseStrings = b->UseSingleLineStrings = true;
    b->SingleLineStringDelimiters->Add("\"", "\"", 1);
    b->UseIdentifiers = true;
    b->UseMetaSymbol = true;
    b->MetaSymbol = '\\';
    p.SetSyntaxScheme(&s);

    // The line ends in a single backslash. It keeps the string open past the line end, and the
    // next line begins inside it.
    const Line wrapped = colour(p, "x = \"abc\\");
    EXPECT_EQ(stateIndexOf(wrapped.End), 2);
    EXPECT_EQ(tokens(p, "def\" y", wrapped.End),
              (Tokens{{skSingleLineString, "def\""}, {skIdentifier, "y"}}));
    EXPECT_EQ(colour(p, "x = \"abc").End, 0);  // without the meta symbol it ends with the line

    // Here the first backslash escapes the second, so the quote after them closes the string. In
    // the next check the backslash escapes the quote itself, and the string runs on to the
    // following one.
    EXPECT_EQ(tokens(p, "\"a\\\\\" z"), (Tokens{{skSingleLineString, "\"a\\\\\""}, {skIdentifier, "z"}}));
    EXPECT_EQ(tokens(p, "\"a\\\" z\" w"), (Tokens{{skSingleLineString, "\"a\\\" z\""}, {skIdentifier, "w"}}));
}

TEST(SyntaxScheme, DeepNestingStaysWithinTheLineState)
{
    // A block nested in itself: every "(" opens a new path until the list is full, and every
    // state stays one the parser can read back.
    TSyntaxParser p(nullptr);
    TSyntaxScheme s;
    s.SyntaxVersion = 3;  // the ids below are meant as they stand
    // The FIText values are the ids of the FontTable entries added below, one for each block.
    s.SyntaxBlocks->GetItem(0)->FIText = 0;
    TSyntaxBlock* paren = s.SyntaxBlocks->AddItem();
    paren->Name = "Paren";
    paren->ID = 0;  // a child of the root and of itself
    paren->ParentID = 0;
    paren->FIText = 1;
    paren->BlockDelimiters->Add("(", ")", true);
    s.FontTable->Add(0, "Whitespace", 0);
    s.FontTable->Add(1, "String", 0x80);
    p.SetSyntaxScheme(&s);

    // 400 openings are more than the 256 paths the top byte of a state can number, so the parser
    // has to stop adding paths before the number overflows.
    std::string deep(400, '(');
    const Line l = colour(p, deep);
    EXPECT_LT(size_t(stackOf(l.End)), TSyntaxScheme::MaxBlockPaths);
    EXPECT_LE(p.GetSyntaxScheme()->BlockPathCount(), TSyntaxScheme::MaxBlockPaths);
    // Colouring again from any stored state gives the same result.
    const Line again1 = colour(p, "((x))", l.End);
    const Line again2 = colour(p, "((x))", l.End);
    EXPECT_EQ(again1.Colours, again2.Colours);
    EXPECT_EQ(again1.End, again2.End);
}

TEST(SyntaxScheme, TextFormRoundTripAndErrors)
{
    auto p = cssParser();
    TSyntaxScheme* css = p->GetSyntaxScheme();
    const std::string dir = newTempFolder("schemes");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/css.scheme";
    css->SaveToFile(file);
    EXPECT_EQ(readFile(file).rfind("object ", 0), 0u);

    TSyntaxScheme copy;
    TFileStream f(file, DefaultOpenMode);
    copy.LoadFromStream(&f);  // not binary: read as text
    EXPECT_EQ(copy.Name, css->Name);
    EXPECT_EQ(copy.SyntaxBlocks->Count(), css->SyntaxBlocks->Count());
    EXPECT_EQ(copy.FontTable->Count(), css->FontTable->Count());
    EXPECT_EQ(copy.SyntaxBlocks->GetItem(1)->OtherIdentChars, css->SyntaxBlocks->GetItem(1)->OtherIdentChars);

    TMemoryStream binary;
    css->SaveToStream(&binary);
    // Saving leaves the position at the end of the stream, so it is rewound before loading.
    binary.SetPosition(0);
    TSyntaxParser q(nullptr);
    q.GetSyntaxScheme()->LoadFromStream(&binary);
    // Comparing colours shows that the loaded scheme also works, not just that its fields came
    // back.
    EXPECT_EQ(colour(q, "p { color: #fff }").Colours, colour(*p, "p { color: #fff }").Colours);

    // A property this program does not know is skipped.
    writeFile(dir + "/newer.scheme",
              "object TPersHolder\n  P.Name = 'newer'\n  P.Bogus = 5\n  P.SyntaxVersion = 3\nend\n");
    TSyntaxScheme newer;
    newer.LoadFromFile(dir + "/newer.scheme");
    EXPECT_EQ(newer.Name, "newer");

    // The quote after x is never closed, so the text can't be read. The error must name the file,
    // and copy must keep what it held before the failed load.
    writeFile(dir + "/bad.scheme", "object TPersHolder\n  P.Name = 'x\n");
    try {
        copy.LoadFromFile(dir + "/bad.scheme");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can't read syntax scheme from file \"" + dir + "/bad.scheme\".");
    }
    EXPECT_EQ(copy.Name, css->Name);  // unchanged
    TStringStream junk("neither form");
    EXPECT_THROW(copy.LoadFromStream(&junk), std::exception);
    EXPECT_EQ(copy.Name, css->Name);
    EXPECT_THROW(copy.LoadFromResource("no such scheme"), std::exception);
}

TEST(SyntaxScheme, AttributesAndGoldenColours)
{
    auto p = cssParser();
    TSyntaxScheme* s = p->GetSyntaxScheme();
    // Every colour byte the scheme writes names an attribute with a font.
    TColor back = 0;
    EXPECT_TRUE(p->GetBackColor(255, back));
    EXPECT_EQ(p->AttrOf(255), s->SubstituteAttr.get());
    EXPECT_EQ(p->AttrOf(12), s->UrlAttr.get());
    const TSyntaxBlock* style = s->SyntaxBlocks->GetItem(1);
    TAttrItem* keyword = p->AttrOf(style->KeywordSets->GetItem(0)->FontID);
    // The substitute would mean that the keyword's FontID led to no attribute of its own, and the
    // font check below would then say nothing about the keyword.
    ASSERT_NE(keyword, s->SubstituteAttr.get());
    EXPECT_EQ(keyword->EffectiveFont.GetName(), "Courier New");
    checkGoldenColours(*p, "css", ".css");

    // Any line coloured again from its stored start state gets the same colours.
    const auto lines = splitLines(Utf8ToMemo(readFile(testData("colours/css/site.css"))));
    std::vector<int32_t> starts;
    std::vector<std::string> first;
    int32_t state = 0;
    for (const auto& l : lines) {
        // The state is stored before colourLine moves it on to the end of the line, so starts[i]
        // is what line i began with.
        starts.push_back(state);
        first.push_back(colourLine(*p, l, state));
    }
    // Going backwards, each line is coloured after the one that follows it in the text, so
    // anything the parser kept from an earlier call, outside the state, would show as a
    // difference. The test before the decrement ends the loop after index 0 and skips an empty
    // list.
    for (size_t i = lines.size(); i-- > 0;) {
        int32_t st = starts[i];
        EXPECT_EQ(colourLine(*p, lines[i], st), first[i]) << i;
    }
}

TEST(SyntaxScheme, ItemInfoAtAPlace)
{
    auto p = cssParser();
    TSyntaxScheme* s = p->GetSyntaxScheme();
    auto memo = makeMemo("p {\n  color: red; /* note\n  still */ }\n");
    memo->SetSyntaxParser(p.get());
    TSyntaxBlock* style = s->SyntaxBlocks->GetItem(1);

    TSyntaxItemInfo info;
    // A place is column, then line, both from 0, and the item found is the one that ends at or
    // spans it: "  color" is 7 characters long, so column 7 still gives the keyword.
    GetItemInfoAt(memo.get(), TMemoPoint{7, 1}, info);  // just after "color"
    EXPECT_EQ(info.Block, style);
    EXPECT_EQ(info.TokenKind, skKeyword);
    EXPECT_EQ(info.TokenItem, style->KeywordSets->GetItem(0));
    EXPECT_EQ(info.Attr, s->FontTable->GetItemByID(style->KeywordSets->GetItem(0)->FontID));

    GetItemInfoAt(memo.get(), TMemoPoint{5, 2}, info);  // inside the comment begun on line 1
    EXPECT_EQ(info.TokenKind, skMultiLineComment);
    EXPECT_EQ(info.TokenItem, style->MultiLineCommentDelimiters->GetItem(0));

    GetItemInfoAt(memo.get(), TMemoPoint{0, 1}, info);  // a line's start: only its block
    EXPECT_EQ(info.Block, style);
    EXPECT_EQ(info.TokenKind, 0);
    EXPECT_EQ(info.Attr, nullptr);

    // Column 1 lies just after "p" and before the brace, so the document block still applies.
    GetItemInfoAt(memo.get(), TMemoPoint{1, 0}, info);
    EXPECT_EQ(info.Block, s->SyntaxBlocks->GetItem(0));
    EXPECT_EQ(info.TokenKind, skIdentifier);

    // The same info was filled by the lookup before, so this also shows that a failed lookup
    // clears the old block.
    GetItemInfoAt(memo.get(), TMemoPoint{1, 99}, info);  // no such line
    EXPECT_EQ(info.Block, nullptr);
    memo->SetSyntaxParser(nullptr);
}

TEST(SyntaxScheme, GlobalEditorStylesColourTheAttributes)
{
    auto p = cssParser();
    TSyntaxScheme* s = p->GetSyntaxScheme();
    const TSyntaxBlock* style = s->SyntaxBlocks->GetItem(1);
    TAttrItem* keyword = p->AttrOf(style->KeywordSets->GetItem(0)->FontID);
    // The attribute's own colour is kept to show later that global styles replace only the
    // effective font.
    const TColor own = keyword->GetFont()->GetColor();
    EXPECT_EQ(keyword->EffectiveFont.GetColor(), own);

    TMemoEnvOptions* g = GlobalMemoOptions();
    TTextStyles* styles = g->GetTextStyles();
    const int reserved = styles->IndexOfName("Reserved words");
    // GetItem is called with this index next, so the test stops here if the name isn't found.
    ASSERT_GE(reserved, 0);
    styles->GetItem(reserved)->GetFont()->SetColor(0x123456);
    p->SetUseGlobalOptions(true);
    // The colour comes from the global "Reserved words" style, while the font name comes from the
    // global editor font.
    EXPECT_EQ(keyword->EffectiveFont.GetColor(), 0x123456);
    EXPECT_EQ(keyword->EffectiveFont.GetName(), g->GetFont()->GetName());
    // An edit in place of the global styles reaches the parser (cmUpdateOptions).
    styles->GetItem(reserved)->GetFont()->SetColor(0x654321);
    EXPECT_EQ(keyword->EffectiveFont.GetColor(), 0x654321);
    p->SetUseGlobalOptions(false);
    EXPECT_EQ(keyword->EffectiveFont.GetColor(), own);
}

TEST(SyntaxScheme, OldSchemesGetBlockIds)
{
    // A scheme written before blocks had ids: ids are handed out, every block but the first
    // becomes its child, and attributes learn the block that uses them.
    TSyntaxScheme s;
    // A new scheme starts at version 1, which is what makes InitScheme run the conversion checked
    // below.
    ASSERT_EQ(s.SyntaxVersion, 1);
    TSyntaxBlock* first = s.SyntaxBlocks->GetItem(0);
    first->ID = -1;
    first->FIText = 0;
    TSyntaxBlock* second = s.SyntaxBlocks->AddItem();
    second->FIText = 1;
    second->UseKeywords = true;
    second->KeywordSets->Add("words", "a,b", 2);
    // A leftover parent that fits no block; the conversion must replace it with 0, the id given to
    // the first block.
    second->ParentID = 7;
    s.FontTable->Add(0, "Whitespace", 0);
    s.FontTable->Add(1, "String", 0);
    s.FontTable->Add(2, "Reserved words", 0);
    s.InitScheme();
    EXPECT_EQ(s.SyntaxVersion, 3);
    EXPECT_EQ(first->ID, 0);
    EXPECT_EQ(second->ID, 1);
    EXPECT_EQ(first->ParentID, -1);
    EXPECT_EQ(second->ParentID, 0);
    // Attribute 0 is used by the first block's FIText; 1 and 2 are used by the second block's
    // FIText and keyword set, so they get block 1.
    EXPECT_EQ(s.FontTable->GetItemByID(0)->BlockID, 0);
    EXPECT_EQ(s.FontTable->GetItemByID(1)->BlockID, 1);
    EXPECT_EQ(s.FontTable->GetItemByID(2)->BlockID, 1);
    // The next free ids follow the highest in use: attributes 0 to 2 give 3, blocks 0 and 1 give
    // 2.
    EXPECT_EQ(s.FontTable->GetUniqueID(), 3);
    EXPECT_EQ(s.GetUniqueBlockID(), 2);
}
