// The module parser: conditional directives, defines, includes and decoded strings.
#include "parser_test_util.h"

#include "platform/classes/sysutils.h"

namespace {

// Stands in for the parser's include step: each name is stored with a prefix that tells a source
// include from a resource directive, so a test can check names and order with no file on disk.
class TRecordingModuleParser : public TModuleParser {
public:
    TRecordingModuleParser() : TModuleParser(nullptr) {}
    std::vector<std::string> includes;
    void ParseIncludeFile(const std::string& FileName, bool IsSource) override
    {
        includes.push_back(std::string(IsSource ? "src:" : "res:") + FileName);
    }
};

// The tokens a module parser reads from a text, comments left out.
std::string tokens(TModuleParser& p, const std::string& text)
{
    // SetLinePtr gets a bare pointer into buf, so buf has to live until the last token is read.
    std::u32string buf = Utf8ToMemo(text);
    p.SetLinePtr(buf.c_str());
    std::string out;
    std::u32string s;
    while (p.NextValidTokenStr(s) != tokEof) out += (out.empty() ? "" : " ") + MemoToUtf8(s);
    return out;
}

TEST(ModuleParser, Conditionals)
{
    // In the fourth case NOPE is undefined, so the inner WIN32 test and its ELSE are skipped too,
    // and only the outer ELSE lets a token through: "d".
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"{$IFDEF WIN32} one {$ELSE} two {$ENDIF} three", "one three"},
        {"{$IFNDEF WIN32} one {$ELSE} two {$ENDIF} three", "two three"},
        {"{$ifdef win32} a {$endif}", "a"},
        {"{$IFDEF NOPE} {$IFDEF WIN32} a {$ELSE} b {$ENDIF} c {$ELSE} d {$ENDIF}", "d"},
        {"{$IFDEF NOPE} {$DEFINE NEW} {$ENDIF} {$IFDEF NEW} x {$ENDIF} y", "y"},
        {"{$DEFINE NEW} {$IFDEF NEW} x {$ENDIF} {$UNDEF NEW} {$IFDEF NEW} z {$ENDIF}", "x"},
        {"{$IF DEFINED(LINUX) AND DEFINED(VER140)} a {$IFEND} b", "b"},
        {"{$IF NOT (DEFINED(LINUX) AND DEFINED(VER140))} a {$IFEND} b", "a b"},
        {"{$IFOPT R+} a {$ENDIF}", "a"},
        {"{$IFDEF MSWINDOWS}\nline1\n{$ELSE}\nline2\n{$ENDIF}\n", "line1"},
        {"{ plain } (* other *) // rest\nword", "word"},
    };
    // A fresh parser for each text keeps a define such as NEW from reaching the next case.
    for (const Case& c : cases) {
        TModuleParser p(nullptr);
        EXPECT_EQ(tokens(p, c.text), c.tokens) << c.text;
    }
    TModuleParser linux(nullptr);
    linux.PlatformKind = pkLinux;
    EXPECT_EQ(tokens(linux, "{$IFDEF LINUX} l {$ENDIF} {$IFDEF MSWINDOWS} w {$ENDIF}"),
              "l w");  // WIN32/MSWINDOWS stay defined
    TModuleParser ignoring(nullptr);
    TStringList ign;
    ign.Add("DEBUG");
    ignoring.SetIgnoreDefines(&ign);
    // The ignore list wins over the DEFINE in the text: DEBUG still counts as undefined, so "d" is
    // dropped.
    EXPECT_EQ(tokens(ignoring, "{$DEFINE DEBUG} {$IFDEF DEBUG} d {$ENDIF} e"), "e");
    std::string line;
    ignoring.IgnoreDefinesAsLine(line);
    EXPECT_EQ(line, "DEBUG");
}

TEST(ModuleParser, DirectiveErrors)
{
    TModuleParser p(nullptr);
    try {
        tokens(p, "a {$ENDIF}");
        ADD_FAILURE();
    } catch (const Exception& e) {
        // rfind with start 0 can match only at the front, so this checks the prefix and leaves the
        // rest of the message open.
        EXPECT_EQ(e.Message.rfind("Invalid compiler directive: \"$ENDIF\" at Line:1", 0), 0u) << e.Message;
    }
    std::string deep;
    // WIN32 is defined, so every level is really entered, and the 33rd goes one past the limit.
    for (int i = 0; i < 33; ++i) deep += "{$IFDEF WIN32}";
    TModuleParser q(nullptr);
    try {
        tokens(q, deep);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message.rfind("Only 32 nested levels of compiler directives are allowed", 0), 0u)
            << e.Message;
    }
    // Directives written inside directives are read as comments past a few levels.
    std::string nested;
    for (int i = 0; i < 10000; ++i) nested += "{$IFDEF ";
    TModuleParser r(nullptr);
    EXPECT_NO_FATAL_FAILURE(tokens(r, nested + "x"));
}

TEST(ModuleParser, Includes)
{
    // {$I+} is a switch and records nothing; the include under NOPE is skipped with its branch.
    TRecordingModuleParser p;
    EXPECT_EQ(tokens(p,
                     "{$I+} {$I 'my file.inc' extra} {$R *.res} {$INCLUDE other.inc} {$IFDEF NOPE}{$I "
                     "no.inc}{$ENDIF} x"),
              "x");
    // A quoted name is cut at its first blank.
    EXPECT_EQ(p.includes, (std::vector<std::string>{"src:my", "res:*.res", "src:other.inc"}));
}

TEST(ModuleParser, DecodedStrings)
{
    // The explicit length 16 keeps the NUL in the expected text; a plain literal would end there,
    // after 12 characters.
    TModuleParser p(nullptr);
    // "#" with no decimal digits gives the character 0.
    EXPECT_EQ(tokens(p, "'a'#98'c' 'it''s' #65#66 #$41"), std::string("abc it's AB \0$41", 16));
}

}  // namespace
