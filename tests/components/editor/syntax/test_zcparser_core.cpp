// The table-driven tokenizer with a small language of the tests' own built from the shared
// handlers: colouring across lines, strings, numbers, reserved words, the token reader and
// its saved states, and the colour event.
#include "parser_test_util.h"

#include "platform/classes/sysutils.h"

namespace {

// Brace comments (state 1), "(* *)" comments (state 2), Pascal and C strings, character
// codes, numbers, "$" hexadecimal numbers, "//" comments and identifiers with reserved words.
class TTestLangParser : public TStringsParser {
public:
    TTestLangParser() : TStringsParser(nullptr)
    {
        InitCommon();
        RegisterNormalProc(TZcCharSet::Of("{"), &TCustomZcParser::ParseBraceComment);
        RegisterProc({1}, &TCustomZcParser::ParseBraceComment, TZcCharSet::Range(33, 255));
        RegisterNormalProc(TZcCharSet::Of("("), &TCustomZcParser::ParseComplexComment);
        RegisterProc({2}, &TCustomZcParser::ParseComplexCommentEnd, TZcCharSet::Range(33, 255));
        RegisterNormalProc(TZcCharSet::Of("'"), &TCustomZcParser::ParseStrConst);
        RegisterNormalProc(TZcCharSet::Of("#"), &TCustomZcParser::ParseCharConst);
        RegisterNormalProc(TZcCharSet::Of("\""), &TCustomZcParser::ParseCStrConst);
        RegisterNormalProc(TZcCharSet::Digits(), &TCustomZcParser::ParseNumConst);
        RegisterNormalProc(TZcCharSet::Of("$"), &TCustomZcParser::ParseHexConst);
        RegisterNormalProc(TZcCharSet::Of("/"), &TCustomZcParser::ParseCComment);
        RegisterNormalProc(TZcCharSet::Letters() | TZcCharSet::Of("_"), &TCustomZcParser::ParseIdentifier);
        InitEolState(1);
        InitEolState(2);
        TStringList w;
        w.SetText("begin\nend\n  program  \n\n   \nbegin\nIF\n");
        SetResWords(&w);
    }
};

std::string colour(TCustomZcParser& p, const std::string& text, int32_t& state)
{
    std::u32string line = Utf8ToMemo(text);
    return runs(line, colourLine(p, line, state));
}

TEST(Tokenizer, ColoursOfOneLine)
{
    TTestLangParser p;
    struct Case {
        const char* text;
        const char* runs;
        int32_t end;
    } cases[] = {
        {"a := 'it''s';", "{3}a{0} {7}:={0} {1}'it''s'{7};", 0},
        {"s := 'open", "{3}s{0} {7}:={0} {1}'open", 0},
        {"x := #13#$0A'a'#9;", "{3}x{0} {7}:={0} {1}#13#$0A'a'#9{7};", 0},
        {"\"a\\\"b\" \"c\\\\\"d", "{1}\"a\\\"b\"{0} {1}\"c\\\\\"{3}d", 0},
        {"1.5e-3 2.x 3e 4 $ff", "{5}1.5e-3{0} {4}2{7}.{3}x{0} {5}3e{0} {4}4{0} {4}$ff", 0},
        {"begin Begin BEGIN ends program", "{6}begin{0} {6}Begin{0} {6}BEGIN{0} {3}ends{0} {6}program", 0},
        {"x // rest (* not *)", "{3}x{0} {2}// rest (* not *)", 0},
        {"{ open", "{2}{ open", 1},
        {"(* open *) x (* again", "{2}(* open *){0} {3}x{0} {2}(* again", 2},
        {"café 中文 _x1", "{3}caf{7}é{0} {3}中文{0} {3}_x1", 0},
        {"a\tb", "{3}a{0}\t{3}b", 0},
    };
    for (const Case& c : cases) {
        int32_t state = 0;
        EXPECT_EQ(colour(p, c.text, state), c.runs) << c.text;
        EXPECT_EQ(state, c.end) << c.text;
    }
    int32_t state = 0;
    colour(p, "s := 'open", state);
    EXPECT_TRUE(p.Unterminated());
    colour(p, "s := 'closed'", state);
    EXPECT_FALSE(p.Unterminated());
}

TEST(Tokenizer, StatesCarryAcrossLines)
{
    TTestLangParser p;
    int32_t state = 0;
    EXPECT_EQ(colour(p, "x { comment", state), "{3}x{0} {2}{ comment");
    EXPECT_EQ(state, 1);
    // An empty line passes the state on untouched.
    EXPECT_EQ(colour(p, "", state), "");
    EXPECT_EQ(state, 1);
    EXPECT_EQ(colour(p, "word } after", state), "{2}word }{0} {3}after");
    EXPECT_EQ(state, 0);
    // A start state without a table counts as normal text.
    state = 99;
    EXPECT_EQ(colour(p, "begin", state), "{6}begin");
    EXPECT_EQ(state, 0);
    state = -5;
    EXPECT_EQ(colour(p, "x", state), "{3}x");
    // The same text coloured line by line and in one pass agree, from every start state.
    const std::string doc = "a { b\nc } (* d\ne *) 'f\n\n\"g\\\"\" { h\ni\n";
    for (int32_t s = 0; s < p.StateCount() + 1; ++s) expectLineByLineEqualsOnePass(p, doc, s);
}

TEST(Tokenizer, ReservedWords)
{
    TTestLangParser p;
    // Trimmed, blanks-only entries dropped, duplicates once, sorted without regard to case.
    EXPECT_EQ(p.WordList(), (std::vector<std::string>{"begin", "end", "IF", "program"}));
    EXPECT_EQ(TCustomZcParser::WordBucket("end"), 196);
    EXPECT_EQ(TCustomZcParser::WordBucket(""), 255);
    EXPECT_EQ(TCustomZcParser::WordBucket("END"), TCustomZcParser::WordBucket("end"));
    EXPECT_TRUE(p.FindResWord("If"));
    EXPECT_EQ(p.ResWordId(), 2);
    p.SetCaseSensitive(true);
    EXPECT_FALSE(p.FindResWord("If"));
    EXPECT_TRUE(p.FindResWord("IF"));
    EXPECT_FALSE(p.FindResWord("BEGIN"));
    int32_t state = 0;
    EXPECT_EQ(colour(p, "begin Begin", state), "{6}begin{0} {3}Begin");
    // Changing the words tells the buffers that use the parser.
    struct Listener : TObject {
        int calls = 0;
        void Changed(TObject*, int32_t, int32_t) { ++calls; }
    } l;
    p.RegisterNotifier(MakeEvent(&l, &Listener::Changed));
    TStringList w;
    w.Add("while");
    p.SetResWords(&w);
    EXPECT_GE(l.calls, 1);
    EXPECT_EQ(p.WordList(), (std::vector<std::string>{"while"}));
    p.UnRegisterNotifier(MakeEvent(&l, &Listener::Changed));
    // Words are told apart by their characters, not their bytes, at any length: beside words
    // one character shorter or longer.
    const std::string longWord(70, 'w');
    w.SetText("中文字\n" + longWord + "\n");
    p.SetResWords(&w);
    EXPECT_EQ(colour(p, "中文字 中文 中文字x while " + longWord + " " + longWord + "w", state),
              "{6}中文字{0} {3}中文{0} {3}中文字x{0} {3}while{0} {6}" + longWord + "{0} {3}" + longWord + "w");
}

TEST(Tokenizer, ColourEventCutsAndPads)
{
    TTestLangParser p;
    struct Hook : TObject {
        void Colour(TObject*, int32_t token, const std::u32string& text, std::string& c)
        {
            if (token == tokIdentifier && text == U"long") c = std::string(10, char(20));
            if (token == tokIdentifier && text == U"short") c = std::string(2, char(21));
        }
    } h;
    p.OnGetColorData = MakeEvent(&h, &Hook::Colour);
    int32_t state = 0;
    EXPECT_EQ(colour(p, "long short x", state), "{20}long{0} {21}sh{3}ort{0} {3}x");
}

TEST(Tokenizer, TokenReaderOverLines)
{
    TTestLangParser p;
    TStringList lines;
    lines.SetText("begin x := 1;\n{ a comment\nover lines }\n\nend.\n");
    EXPECT_THROW(p.NextToken(), Exception);  // no lines yet: "Strings are not specified"
    p.SetStrings(&lines);
    std::vector<std::string> seen;
    std::u32string s;
    while (p.NextValidTokenStr(s) != tokEof)
        seen.push_back(std::to_string(p.TokenKind()) + ":" + MemoToUtf8(s));
    EXPECT_EQ(seen, (std::vector<std::string>{"6:begin", "3:x", "7::", "7:=", "4:1", "7:;", "6:end", "7:."}));
    // Lookahead leaves everything as it was.
    p.ResetParser();
    p.NextToken();
    p.NextToken();
    int32_t kind = p.TokenKind(), pos = p.GetCharPos(), tpos = p.GetTokenCharPos(), line = p.LinePos;
    std::u32string peeked;
    EXPECT_EQ(p.PeekTokenStr(peeked), tokDelimiter);
    EXPECT_EQ(peeked, U":");
    EXPECT_TRUE(p.IsPeekTokenChar(U':'));
    EXPECT_EQ(p.TokenKind(), kind);
    EXPECT_EQ(p.GetCharPos(), pos);
    EXPECT_EQ(p.GetTokenCharPos(), tpos);
    EXPECT_EQ(p.LinePos, line);
    EXPECT_EQ(p.TokenText(), U"x");
    // Saved states.
    int32_t first = p.PushState();
    p.SkipTokens(3);
    p.SoftPushState();
    p.NextToken();
    EXPECT_TRUE(p.SoftPopState());
    EXPECT_EQ(p.TokenText(), U"1");
    EXPECT_EQ(p.GetInternalState(), first);
    EXPECT_THROW(p.SetInternalState(p.GetInternalState() + 1), Exception);
    p.SetInternalState(p.GetInternalState());
    EXPECT_EQ(p.TokenText(), U"x");
    EXPECT_EQ(p.GetInternalState(), -1);
    try {
        p.PopState();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message.rfind("Token list is empty at Line:1, Char:", 0), 0u) << e.Message;
    }
    // Checks and skips.
    EXPECT_TRUE(p.SkipToChar(U';'));
    EXPECT_NO_THROW(p.CheckChar(U';'));
    EXPECT_THROW(p.CheckNextChar(U';'), Exception);
    EXPECT_TRUE(p.IsTokenResWord(1));
    EXPECT_THROW(p.CheckResWord(0), Exception);
    EXPECT_FALSE(p.SkipToResWord(0));
    EXPECT_TRUE(p.ParserEOF());
    // Positions beyond the line stop at its end.
    p.SetLinePos(0);
    p.SetCharPos(1000);
    EXPECT_EQ(p.GetCharPos(), 13);
}

TEST(Tokenizer, EndOfLineTokens)
{
    TTestLangParser p;
    p.EolFlag = true;
    TStringList lines;
    lines.SetText("a\n{ b\nc }\nd\n");
    p.SetStrings(&lines);
    std::vector<int32_t> kinds;
    for (int32_t k; (k = p.NextToken()) != tokEof;) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<int32_t>{3, 12, 2, 2, 12, 3, 12}));
}

}  // namespace
