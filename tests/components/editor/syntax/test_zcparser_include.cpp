// The include parser and the source tools: following includes (with lookahead across their
// ends), removing conditional regions, interface files, character sets and string ids.
#include "parser_test_util.h"

#include "platform/classes/sysutils.h"
#include "tests/foreign_links.h"

#include <sys/stat.h>

namespace {

// Joins the tokens with single blanks, so an expected string shows just their order. Comments and
// followed directives leave no trace in it, while the tokens of an included file appear at the
// place of its directive.
std::string tokens(TZcIncludeParser& p, const std::u32string& text)
{
    p.SetLinePtr(text.c_str());
    std::string out;
    std::u32string s;
    while (p.NextValidTokenStr(s) != tokEof) out += (out.empty() ? "" : " ") + MemoToUtf8(s);
    return out;
}

// A new temporary folder for each object, so files of one test are not seen by another.
struct Files {
    std::string dir = newTempFolder("incl");
    std::string put(const std::string& rel, const std::string& text)
    {
        std::string p = dir + "/" + rel;
        size_t s = p.rfind('/');
        // The result of mkdir is left alone because the folder often exists already, as it does
        // for a name without a slash, where it is dir itself. Just the last folder of the path is
        // made, so a name two folders deep needs its outer folder put there first.
        mkdir(p.substr(0, s).c_str(), 0700);
        writeFile(p, text);
        return p;
    }
};

TEST(IncludeParser, FollowsIncludesAndUnitPaths)
{
    Files f;
    std::string main = f.put("main.pas", "");
    f.put("inner.inc", "in1 {$I deeper} in2");
    f.put("deeper.pas", "deep");
    f.put("lib/shared.inc", "shared");
    f.put("main.res", "");
    TZcIncludeParser p(nullptr);
    p.ParsedFileName = main;
    // The first path is given without a final slash and the check below expects one added. The
    // second names a folder that was not created, which must not stop the search.
    p.LoadUnitPaths(f.dir + "/lib;" + f.dir + "/nowhere/");
    EXPECT_EQ(p.UnitPaths()->Get(0), f.dir + "/lib/");
    std::u32string text = U"a {$I inner.inc} b {$INCLUDE shared.inc} c {$R *.res} {$R missing.res} d";
    EXPECT_EQ(tokens(p, text), "a in1 deep in2 b shared c d");
    EXPECT_EQ(p.IncludeDepth(), 0u);
    EXPECT_GE(p.IncludedFiles()->Count(), 4);
    // A name with a folder is looked for beside the parsed file only.
    TZcIncludeParser q(nullptr);
    q.ParsedFileName = main;
    q.LoadUnitPaths(f.dir + "/lib");
    EXPECT_THROW(tokens(q, U"{$I sub/shared.inc}"), Exception);
    try {
        tokens(q, U"{$I nothere.inc}");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "File nothere.inc not found");
    }
    // The confirm event may rename the file or skip it.
    struct Confirm : TObject {
        int calls = 0;
        std::string to;
        void Ask(TObject*, std::string& name, bool& skip)
        {
            ++calls;
            if (to.empty())
                skip = true;
            else
                name = to;
        }
    } c;
    // gone.inc was never created, so the outcome rests on the event alone: with a name in "to" the
    // tokens of deeper.pas take its place, and with "to" empty the directive yields nothing. The
    // same parser is used after the exceptions above, so a failed include must not spoil the next
    // SetLinePtr.
    c.to = "deeper.pas";
    q.OnFileConfirm = MakeEvent(&c, &Confirm::Ask);
    EXPECT_EQ(tokens(q, U"x {$I gone.inc} y"), "x deep y");
    c.to.clear();
    EXPECT_EQ(tokens(q, U"x {$I gone.inc} y"), "x y");
}

TEST(IncludeParser, LookaheadAcrossTheEndOfAnInclude)
{
    Files f;
    std::string main = f.put("main.pas", "");
    f.put("one.inc", "first last");
    TZcIncludeParser p(nullptr);
    p.ParsedFileName = main;
    std::u32string text = U"{$I one.inc} after more";
    p.SetLinePtr(text.c_str());
    std::u32string s;
    p.NextValidTokenStr(s);
    EXPECT_EQ(s, U"first");
    p.NextValidTokenStr(s);
    EXPECT_EQ(s, U"last");
    std::u32string peeked;
    // "last" is the final token of one.inc, so looking ahead has to leave the include and read
    // "after" from the outer text. It must then put everything back, which is why TokenText still
    // has to be "last" and the next real step has to deliver "after" again.
    EXPECT_EQ(p.PeekTokenStr(peeked), tokIdentifier);
    EXPECT_EQ(peeked, U"after");
    EXPECT_EQ(p.TokenText(), U"last");
    EXPECT_EQ(p.NextValidTokenStr(s), tokIdentifier);
    EXPECT_EQ(s, U"after");
    // The include is left for good only by this real step, so the depth is back to 0 here.
    EXPECT_EQ(p.IncludeDepth(), 0u);
    p.NextValidTokenStr(s);
    EXPECT_EQ(s, U"more");
    EXPECT_EQ(p.NextToken(), tokEof);
}

TEST(SourceTools, RemoveIfDefs)
{
    std::string r;
    // NOPE is not among the defined names, so its region goes together with both directive lines.
    // Line ends come out as CR LF and the empty lines before "end." are dropped, but the blanks in
    // front of and inside "  shown  here;" are kept.
    ZcRemoveIfDefs("unit A;\n{$IFDEF NOPE}\nhidden;\n{$ENDIF}\n  shown  here;\n\n\nend.", "X;Y", "", r, false,
                   "");
    EXPECT_EQ(r, "unit A;\r\n  shown  here;\r\nend.");
    // The blank after ";" in the list of names is allowed. The result is " a " from the kept
    // region plus the blank that stood between the two regions, hence two blanks at the end.
    ZcRemoveIfDefs("{$IFDEF X} a {$ENDIF} {$IFDEF Z} b {$ENDIF}", "X; Y", "", r, false, "");
    EXPECT_EQ(r, " a  ");
    Files f;
    std::string file = f.put("u.pas", "x {$I part.inc} y\n");
    f.put("part.inc", "p");
    // Here the text comes from a file, so part.inc is looked for beside it and its text replaces
    // the directive. The line break at the end of the file is not in the result.
    LoadAndParseIfDefs(file, "", "", r, "");
    EXPECT_EQ(r, "x p y");
}

TEST(SourceTools, InterfaceFile)
{
    Files f;
    std::string file =
        f.put("shapes.pas",
              "unit Shapes;\ninterface\nprocedure P;\nimplementation\nprocedure P; begin end;\nend.\n");
    CreateIntFile(file);
    // The copy ends right after the word "implementation", with no line break behind it, and its
    // line ends stay LF.
    EXPECT_EQ(readFile(f.dir + "/shapes.INT"), "unit Shapes;\ninterface\nprocedure P;\nimplementation");
    // Without "implementation" nothing is written and an existing file stays as it was.
    std::string other = f.put("other.pas", "unit Other; interface end.");
    writeFile(f.dir + "/other.INT", "kept");
    CreateIntFile(other);
    EXPECT_EQ(readFile(f.dir + "/other.INT"), "kept");
}

TEST(SourceTools, CharSetDefinitions)
{
    std::bitset<256> set;
    // A range counts both its ends: 'a'..'c' gives three characters and '_' the fourth.
    ParseCharSetDef("'a'..'c', '_'", set);
    EXPECT_EQ(set.count(), 4u);
    EXPECT_TRUE(set['a'] && set['b'] && set['c'] && set['_']);
    ParseCharSetDef("#9, 'x'", set);
    EXPECT_TRUE(set[9] && set['x']);
    // A count of 2 shows that each call starts from an empty set; the four characters of the first
    // call are gone.
    EXPECT_EQ(set.count(), 2u);
    // The three refusals are a character without quotes, a range without its upper end, and two
    // items without a comma between them.
    EXPECT_THROW(ParseCharSetDef("abc", set), Exception);
    EXPECT_THROW(ParseCharSetDef("'a'..", set), Exception);
    EXPECT_THROW(ParseCharSetDef("'a'..'c' 'd'", set), Exception);
}

TEST(SourceTools, StringIds)
{
    TZcIDStringConvert c;
    // Id 0 is taken from the start and stands for a string of one NUL character, which keeps it
    // apart from the empty string returned for an unknown id such as 99.
    EXPECT_EQ(c.IDToString(0), std::string(1, '\0'));
    int32_t a = c.StringToID("alpha");
    EXPECT_EQ(c.StringToID("alpha"), a);
    EXPECT_NE(c.StringToID("beta"), a);
    EXPECT_EQ(c.IDToString(a), "alpha");
    EXPECT_EQ(c.IDToString(99), "");
}

}  // namespace

namespace {

TEST(SourceTools, InterfaceFilesOfAFolder)
{
    Files f;
    f.put("a.pas", "unit A; interface implementation end.");
    f.put("b.pas", "unit B; interface implementation end.");
    // Holds both words an interface file needs, so its extension alone must keep it from getting
    // one.
    f.put("c.txt", "interface implementation");
    CreateINTsForDir(f.dir);
    EXPECT_TRUE(fileExists(f.dir + "/a.INT"));
    EXPECT_TRUE(fileExists(f.dir + "/b.INT"));
    EXPECT_FALSE(fileExists(f.dir + "/c.INT"));
}

TEST(SourceTools, StringsThatAreNotResourced)
{
    Files f;
    f.put("m.pas",
          "unit M;\n"
          "const A = 'Hello world';\n"
          "B = 'x'; C = '12345';\n"
          "D = 'Skip me'; // don't resource\n"
          "//BeginSkipConst\n"
          "E = 'Inside skip';\n"
          "//EndSkipConst\n"
          "F = '{Braced}'; G = 'One' + 'Two';\n");
    f.put("sub/n.pas", "const X = 'In a subfolder';\n");
    f.put("bad.pas", "const Y = 'Not looked at';\n");
    f.put("bad.txt", "bad.pas\n");
    std::string out = f.dir + "/report.txt";
    // The last argument decides about subfolders: with false, sub/n.pas stays unread, and with
    // true in the second call its string is reported. The third argument names a list of files to
    // leave out, which the report then shows under its own heading.
    EXPECT_TRUE(SearchNotResourcedStrings(f.dir, out, f.dir + "/bad.txt", false));
    std::string r = readFile(out);
    EXPECT_NE(r.find("Directory :  " + f.dir + "/\n"), std::string::npos);
    EXPECT_NE(r.find("Not processed files:\n" + std::string(20, ' ') + "bad.pas\n"), std::string::npos);
    EXPECT_NE(r.find(f.dir + "/m.pas  Line 2 'Hello world'\n"), std::string::npos);
    EXPECT_NE(r.find(f.dir + "/m.pas  Line 8 'One'\n"), std::string::npos);
    for (const char* absent :
         {"'x'", "12345", "Skip me", "Inside skip", "Braced", "'Two'", "subfolder", "Not looked"})
        EXPECT_EQ(r.find(absent), std::string::npos) << absent;
    EXPECT_TRUE(SearchNotResourcedStrings(f.dir, out, "", true));
    EXPECT_NE(readFile(out).find("In a subfolder"), std::string::npos);
}

}  // namespace

namespace {

// Sources in a shared folder where another user put links into the person's home: a folder
// link and a ".pas" link are passed by (the person's strings are neither read nor reported, no
// interface file is made beside them), the person's own link is followed, and a report named
// through another user's link is refused with words, nothing written where it leads.
TEST(SourceTools, AnotherUsersLinksAreNeitherReadNorWrittenThrough)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string src = fl.shared() + "/src";
    ASSERT_EQ(::mkdir(src.c_str(), 0755), 0);
    ForeignLinks::put(src + "/m.pas", "unit M; const A = 'Shared text'; interface implementation end.");
    ForeignLinks::put(fl.home() + "/secret.pas", "unit S; const B = 'Person text'; interface implementation end.");
    ASSERT_EQ(::mkdir((fl.home() + "/own").c_str(), 0755), 0);
    ForeignLinks::put(fl.home() + "/own/o.pas", "const C = 'Own linked text';");
    // Without a third argument the link belongs to another user; with false it is the person's
    // own. "theirs" and "theirs.pas" must be passed by, "mine" must be followed, and "loop" leads
    // back to src itself, so m.pas can be reached twice.
    ASSERT_FALSE(fl.plant("src/theirs", fl.home()).empty());
    ASSERT_FALSE(fl.plant("src/theirs.pas", fl.home() + "/secret.pas").empty());
    ASSERT_FALSE(fl.plant("src/mine", fl.home() + "/own", false).empty());
    ASSERT_FALSE(fl.plant("src/loop", src, false).empty());

    const std::string out = src + "/report.txt";
    EXPECT_TRUE(SearchNotResourcedStrings(src, out, "", true));
    const std::string report = readFile(out);
    EXPECT_NE(report.find("Shared text"), std::string::npos) << report;
    EXPECT_NE(report.find(src + "/mine/o.pas  Line 1 'Own linked text'"), std::string::npos) << report;
    EXPECT_EQ(report.find("Person text"), std::string::npos) << report;
    // Searches again from one character behind the first hit, which the check above has shown to
    // exist, so any further hit means m.pas was read twice.
    EXPECT_EQ(report.find("Shared text", report.find("Shared text") + 1), std::string::npos)
        << "the folder reached again through a link is read once\n" << report;

    CreateINTsForDir(src);
    EXPECT_TRUE(fileExists(src + "/m.INT"));
    // secret.pas contains both "interface" and "implementation", so following either foreign link
    // would produce a file. Both places are checked: beside the link and beside its target.
    EXPECT_FALSE(fileExists(src + "/theirs.INT"));
    EXPECT_FALSE(fileExists(fl.home() + "/secret.INT"));

    // Written as try and catch because the message is examined too: it has to name the owner of
    // the link, not merely report a failure.
    try {
        SearchNotResourcedStrings(src, src + "/theirs/report.txt", "", false);
        ADD_FAILURE() << "a report written through another user's link";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find("of user nobody"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fileExists(fl.home() + "/report.txt"));
    EXPECT_TRUE(fl.personFileKept());
}

}  // namespace
