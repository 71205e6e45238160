// The Object Pascal, form-text, VBScript, Python, Perl and SQL parsers: their edge cases,
// golden colour files, and line-by-line colouring against one pass from every start state.
#include "parser_test_util.h"

#include <memory>

namespace {

// Leaves the line's end state in the argument, ready to be the start state of the next line.
std::string colour(TCustomZcParser& p, const std::string& text, int32_t& state)
{
    std::u32string line = Utf8ToMemo(text);
    return runs(line, colourLine(p, line, state));
}

struct Case {
    int32_t start;
    const char* text;
    const char* runs;
    int32_t end;
};

// Each case gets its own copy of the start state, but the parser object is shared, so settings
// such as case sensitivity hold for the cases that follow.
void expectCases(TCustomZcParser& p, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        int32_t state = c.start;
        EXPECT_EQ(colour(p, c.text, state), c.runs) << c.text;
        EXPECT_EQ(state, c.end) << c.text;
    }
}

TEST(LanguageTokenizers, ObjectPascal)
{
    TDelphiParser p(nullptr);
    // "asm" turns on colour 9 until a whole word "end"; "legend", "endx", "$end" and "@end" do not
    // close it. An open block ends the line in state 4. A brace comment inside it uses state 5, so
    // that its "}" leads back to 4, while the same comment in normal text uses state 1 and leads
    // back to 0.
    expectCases(p, {
                       {0, "asm mov eax, ebx end;", "{6}asm{0} {9}mov{0} {9}eax,{0} {9}ebx{0} {6}end{7};", 0},
                       {0, "asm mov eax, 1", "{6}asm{0} {9}mov{0} {9}eax,{0} {9}1", 4},
                       {4, "  add eax, 2 end", "{0}  {9}add{0} {9}eax,{0} {9}2{0} {6}end", 0},
                       {4, "legend endx $end @end", "{9}legend{0} {9}endx{0} {9}$end{0} {9}@end", 4},
                       {4, "nop { open", "{9}nop{0} {2}{ open", 5},
                       {5, "still } nop", "{2}still }{0} {9}nop", 4},
                       {4, "nop // note", "{9}nop{0} {2}// note", 4},
                       {4, "nop (* c *) x / y", "{9}nop{0} {2}(* c *){0} {9}x{0} {9}/{0} {9}y", 4},
                       {0, "x { open", "{3}x{0} {2}{ open", 1},
                       {1, "word } after", "{2}word }{0} {3}after", 0},
                       {0, "s := 'a'#13#10'b'; t := #$41;",
                        "{3}s{0} {7}:={0} {1}'a'#13#10'b'{7};{0} {3}t{0} {7}:={0} {1}#$41{7};", 0},
                       {0, "BEGIN Begin begin", "{6}BEGIN{0} {6}Begin{0} {6}begin", 0},
                       {0, "x := $FF + 1.5e+2;", "{3}x{0} {7}:={0} {4}$FF{0} {7}+{0} {5}1.5e+2{7};", 0},
                   });
    // From here on only the stored spelling matches, so "BEGIN", reserved in the cases above,
    // becomes an identifier.
    p.SetCaseSensitive(true);
    expectCases(p, {{0, "BEGIN begin", "{3}BEGIN{0} {6}begin", 0}});
    EXPECT_EQ(p.WordList().size(), 105u);
    // The list is sorted, so this position shifts when a word sorting before "implementation" is
    // added or removed.
    EXPECT_EQ(p.WordList()[41], "implementation");
}

TEST(LanguageTokenizers, FormText)
{
    TDFMParser p(nullptr);
    // Unlike the Pascal parser, this one reads "$" as a delimiter with an identifier behind it,
    // and "asm" as a plain identifier that changes no state.
    expectCases(p, {
                       {0, "object item end Object", "{6}object{0} {6}item{0} {6}end{0} {6}Object", 0},
                       {0, "Color = $FF00", "{3}Color{0} {7}={0} {7}${3}FF00", 0},
                       {0, "asm x", "{3}asm{0} {3}x", 0},
                   });
}

TEST(LanguageTokenizers, VBScript)
{
    TVBScriptParser p(nullptr);
    // "rem" opens a comment only as a whole word, hence "Remark" in colour 3. "&" starts a number
    // when "H" or "h" and hex digits follow, and is an operator otherwise.
    expectCases(p,
                {
                    {0, "rem all of this", "{2}rem all of this", 0},
                    {0, "REM x", "{2}REM x", 0},
                    {0, "Remark = &HFF & &h1f & x",
                     "{3}Remark{0} {7}={0} {4}&HFF{0} {7}&{0} {4}&h1f{0} {7}&{0} {3}x", 0},
                    {0, "a = \"b \"\"c\"\"\" ' note", "{3}a{0} {7}={0} {1}\"b \"\"c\"\"\"{0} {2}' note", 0},
                    {0, "If x Then", "{6}If{0} {3}x{0} {6}Then", 0},
                });
}

TEST(LanguageTokenizers, Python)
{
    TPythonParser p(nullptr);
    // The two kinds of triple quotes have separate states, 9 for double and 8 for single, so that
    // an open string is closed by its own kind. Two quotes in a row, as in the second case, do not
    // close it.
    expectCases(p, {
                       {0, "s = \"\"\"open", "{3}s{0} {7}={0} {1}\"\"\"open", 9},
                       {9, "more \"\" text\"\"\" + x", "{1}more \"\" text\"\"\"{0} {7}+{0} {3}x", 0},
                       {0, "t = '''a''' # c", "{3}t{0} {7}={0} {1}'''a'''{0} {2}# c", 0},
                       {0, "u = '''x", "{3}u{0} {7}={0} {1}'''x", 8},
                       {0, "\"a\\\"b\" 'c''d'", "{1}\"a\\\"b\"{0} {1}'c''d'", 0},
                       {0, "def f(): pass", "{6}def{0} {3}f{7}():{0} {6}pass", 0},
                   });
}

TEST(LanguageTokenizers, Perl)
{
    TPerlParser p(nullptr);
    expectCases(p, {
                       {0, "print <<EOT; more", "{3}print{0} {1}<<EOT; more", 11 | (1 << 8)},
                       {0, "a < b << c", "{3}a{0} {7}<{0} {3}b{0} {7}<<{0} {3}c", 0},
                       {0, "\"a \\\"b\\\" c\" x", "{1}\"a \\\"b\\\" c\"{0} {3}x", 0},
                       {0, "$#list # note", "{7}${3}#list{0} {2}# note", 0},
                       {0, "$' @\" x", "{7}$'{0} {7}@\"{0} {3}x", 0},
                       {0, "my $x = main'name;", "{6}my{0} {7}${3}x{0} {7}={0} {3}main'name{7};", 0},
                   });
    // The terminator is part of the line state: a line inside a here-document colours the
    // same whatever the parser coloured last.
    int32_t s1 = 0, s2 = 0;
    colour(p, "print <<ONE;", s1);
    colour(p, "print <<\"TWO-2\";", s2);
    EXPECT_NE(s1, s2);
    // Copies, because colour overwrites its argument and s1 is needed again below. The two lines
    // each contain both terminators, so a mix-up would end the string at the wrong word.
    int32_t a = s1, b = s2;
    EXPECT_EQ(colour(p, "text TWO-2 and ONE end", a), "{1}text TWO-2 and ONE{0} {3}end");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(colour(p, "text ONE and TWO-2 end", b), "{1}text ONE and TWO-2{0} {3}end");
    EXPECT_EQ(b, 0);
    a = s1;
    EXPECT_EQ(colour(p, "no end here", a), "{1}no end here");
    // The whole value has to come back, terminator number included, or the next line could not
    // tell which word closes the text.
    EXPECT_EQ(a, s1);
    // A here-document state that names no terminator this parser knows counts as text.
    int32_t unknown = 11 | (999 << 8);
    EXPECT_EQ(colour(p, "x", unknown), "{3}x");
}

TEST(LanguageTokenizers, Sql)
{
    TSqlParser p(nullptr);
    // A comment needs two hyphens; a single one is a delimiter. A quote is doubled inside a string
    // to stand for itself, so 'it''s' is one run.
    expectCases(p, {
                       {0, "select -- note", "{6}select{0} {2}-- note", 0},
                       {0, "a - b", "{3}a{0} {7}-{0} {3}b", 0},
                       {0, "SELECT Select", "{6}SELECT{0} {6}Select", 0},
                       {0, "x /* open", "{3}x{0} {2}/* open", 2},
                       {0, "'it''s' \"id\"", "{1}'it''s'{0} {1}\"id\"", 0},
                   });
}

struct Lang {
    const char* folder;
    const char* ext;
    // A plain function pointer, as a constructor has no address to put in the table.
    std::unique_ptr<TCustomZcParser> (*make)();
};
// The returned pointer converts to one of the base class, so the parser is later deleted through
// TCustomZcParser.
template <class P>
std::unique_ptr<TCustomZcParser> make()
{
    return std::make_unique<P>(nullptr);
}
// Both tests below walk this table, so a language added here needs its folder of examples and
// golden files.
const Lang kLangs[] = {
    {"pascal", ".pas", &make<TDelphiParser>},     {"dfm", ".dfm", &make<TDFMParser>},
    {"vbscript", ".vbs", &make<TVBScriptParser>}, {"python", ".py", &make<TPythonParser>},
    {"perl", ".pl", &make<TPerlParser>},          {"sql", ".sql", &make<TSqlParser>},
};

TEST(LanguageTokenizers, GoldenColours)
{
    for (const Lang& l : kLangs) {
        // A new parser for each language, which the pointer frees at the end of the round.
        auto p = l.make();
        checkGoldenColours(*p, l.folder, l.ext);
    }
}

TEST(LanguageTokenizers, LineByLineEqualsOnePassFromEveryState)
{
    for (const Lang& l : kLangs) {
        auto p = l.make();
        const std::string folder = testData(std::string("colours/") + l.folder);
        for (const std::string& name : examples(folder, l.ext)) {
            std::string doc = readFile(folder + "/" + name);
            // The document is coloured afresh from each state number, including those that put its
            // first line inside an open comment, and the two ways must agree on colours and end
            // state.
            for (int32_t s = 0; s < p->StateCount(); ++s) expectLineByLineEqualsOnePass(*p, doc, s);
        }
    }
}

}  // namespace
