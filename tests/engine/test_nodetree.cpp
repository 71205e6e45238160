// Tests of the node tree and the program exchange file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/cfgstore.h"
#include "engine/nodetree.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "tests/test_files.h"

namespace {

// A FileStore holding the text, split at line feeds.
void fill(FileStore& store, const std::string& text)
{
    // Clearing first lets a test fill the same store again with a second text; otherwise the next
    // load would still find the lines of the first.
    store.clear();
    store.addLine(text.c_str(), 4);
}

// Works for text on one line and for content held as several lines. The return value is a copy,
// made before the local StrStore and its characters go away.
std::string contentOf(const TolvNodeClass* node)
{
    StrStore out;
    node->getContentText(out);
    return out.getString();
}

// Joins the written lines with a single "\n" and puts none after the last, so a whole tree can be
// compared with one literal or passed back to fill().
std::string written(const TolvNodeClass& node)
{
    FileStore out;
    node.writeTree(&out);
    std::string text;
    for (int i = 0; i < out.getNumberOfLines(); ++i) {
        if (i) text += "\n";
        text += out.getLineText(i);
    }
    return text;
}

// The element's name is kept among the attributes but is no attribute to the caller: asking for
// "a" gives null, and the count of 1 covers only x. A missing integer attribute gives -1, which a
// caller cannot tell from a stored -1.
TEST(NodeTree, EmptyElementWithAttribute)
{
    FileStore text;
    fill(text, "<a x=\"1\" />");
    TolvNodeClass node;
    EXPECT_EQ(node.LoadNodeTree(&text, 1), 0);
    EXPECT_EQ(node.getKind(), TolvNodeClass::KindElement);
    EXPECT_STREQ(node.getName(), "a");
    EXPECT_STREQ(node.getAttribute("x"), "1");
    EXPECT_EQ(node.getIntAttribute("x"), 1);
    EXPECT_EQ(node.getAttribute("a"), nullptr);  // the name entry has no value
    EXPECT_EQ(node.getIntAttribute("y"), -1);
    EXPECT_EQ(node.getAttributeCount(), 1);
    EXPECT_EQ(node.hasChildren(), 0);
    EXPECT_EQ(node.getFirstChild(), nullptr);
}

// The kind of the content child depends on the line breaks: text within one line becomes KindText,
// text running over line ends becomes KindLines.
TEST(NodeTree, ContentOnOneLineAndOverSeveralLines)
{
    FileStore text;
    fill(text, "<a>text</a>");
    TolvNodeClass one;
    ASSERT_EQ(one.LoadNodeTree(&text, 1), 0);
    ASSERT_EQ(one.getChildCount(), 1);
    EXPECT_EQ(one.getChild(0)->getKind(), TolvNodeClass::KindText);
    EXPECT_EQ(contentOf(one.getChild(0)), "text");
    EXPECT_EQ(one.getChild(0)->getParent(), &one);

    fill(text, "<a>\nfirst &lt;b&gt; &amp;\nsecond\n</a>");
    TolvNodeClass lines;
    ASSERT_EQ(lines.LoadNodeTree(&text, 1), 0);
    ASSERT_EQ(lines.getChildCount(), 1);
    const TolvNodeClass* child = lines.getChild(0);
    EXPECT_EQ(child->getKind(), TolvNodeClass::KindLines);
    // The break right after <a> makes an empty first line, so the lines are "", "first <b> &" and
    // "second". The break before </a> adds no fourth line, yet the content text still ends with
    // "\r\n".
    ASSERT_EQ(child->getContentLines()->getNumberOfLines(), 3);
    EXPECT_EQ(contentOf(child), "\r\nfirst <b> &\r\nsecond\r\n");
}

// Covers single quotes around a value, entities decoded inside it, and "/>" directly after a
// value. The token lost with "lone" is the first "two"; the second one, with its "=", is read
// normally, which leaves two attributes.
TEST(NodeTree, AttributeValuesAndSkippedTokens)
{
    FileStore text;
    // A name without "=" is dropped together with the token after it.
    fill(text, "<a one='x &quot;y&quot; &amp;' lone two two=\"2\"/>");
    TolvNodeClass node;
    ASSERT_EQ(node.LoadNodeTree(&text, 1), 0);
    EXPECT_STREQ(node.getAttribute("one"), "x \"y\" &");
    EXPECT_EQ(node.getAttribute("lone"), nullptr);
    EXPECT_STREQ(node.getAttribute("two"), "2");
    EXPECT_EQ(node.getAttributeCount(), 2);
}

// The result tells where the fault lies: -3 when the node's own closing tag is wrong, -2 when one
// of its children failed. The number and message in the node's error store tell the two -3 cases
// apart.
TEST(NodeTree, ClosingTagErrors)
{
    struct Case {
        const char* text;
        int number;
        const char* message;
    } cases[] = {
        {"<a>x</b>", 2002071602, "closing tag for \"a\" not found where expected, instead found \"b\""},
        {"<a>x</a x>", 2002071603, "'>' for closing tag not found where expected"},
    };
    // A new node and a new text for each case keep an error number left by one case from
    // satisfying the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FileStore text;
        fill(text, c.text);
        TolvNodeClass node;
        EXPECT_EQ(node.LoadNodeTree(&text, 1), -3);
        EXPECT_EQ(node.getErrorStore().getNumber(), c.number);
        EXPECT_STREQ(node.getErrorStore().getMessage()->getString(), c.message);
    }

    // A wrong closing tag inside a child makes the parent fail with the child's error.
    FileStore text;
    fill(text, "<r><a>x</b></r>");
    TolvNodeClass root;
    EXPECT_EQ(root.LoadNodeTree(&text, 1), -2);
    // The child's number has to reach the root's own store, because the -2 says only that some
    // child failed, not why.
    EXPECT_EQ(root.getErrorStore().getNumber(), 2002071602);
}

// The texts end inside content, a start tag, an attribute and a closing tag. The loop asks only
// for a negative result, since the code differs with the place of the break; the nested case after
// it pins down both code and number.
TEST(NodeTree, TruncatedTextFailsInsteadOfLooping)
{
    const char* texts[] = {"<a><b>text", "<a>", "<a x=\"1\"", "<a x=", "<", "<a>text</a", "<a>text</"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        FileStore text;
        fill(text, t);
        TolvNodeClass node;
        int result = node.LoadNodeTree(&text, 1);
        EXPECT_LT(result, 0);
    }
    FileStore text;
    fill(text, "<a><b>text");
    TolvNodeClass node;
    EXPECT_EQ(node.LoadNodeTree(&text, 1), -2);
    EXPECT_EQ(node.getErrorStore().getNumber(), 2002071604);

    // A null store and a store without lines give the same -1, separate from the codes for faulty
    // text. The same node can be used for a second attempt after a failed one.
    TolvNodeClass none;
    EXPECT_EQ(none.LoadNodeTree(nullptr, 1), -1);
    FileStore empty;
    EXPECT_EQ(none.LoadNodeTree(&empty, 1), -1);
}

// Each of the 5000 start tags would be a child of the one before it. The load has to come back
// with -2, the result for a failed child, instead of exhausting the stack on the way down.
TEST(NodeTree, DeepNestingIsRefused)
{
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    FileStore text;
    fill(text, deep);
    TolvNodeClass node;
    EXPECT_EQ(node.LoadNodeTree(&text, 1), -2);
}

TEST(NodeTree, BuildWriteAndReadBack)
{
    // A last argument of 1 makes the entry the element's name, 0 makes it an ordinary attribute. A
    // value given with the name is not written: the 7 passed with "empty" does not show up in the
    // output below.
    TolvNodeClass root;
    root.addAttribute("root", nullptr, 1);
    root.addIntAttribute("n", 42, 0);
    TolvNodeClass* empty = new TolvNodeClass;
    empty->addIntAttribute("empty", 7, 1);
    empty->addAttribute("q", "say \"a<b\" & go", 0);
    // The children are created with new and not deleted in this test, which relies on the parent
    // taking them over in addChild.
    root.addChild(empty);
    TolvNodeClass* withText = new TolvNodeClass;
    withText->addAttribute("p", nullptr, 1);
    TolvNodeClass* content = new TolvNodeClass;
    EXPECT_EQ(content->setContentText("if a < b & c\r\nthen\nend", 2), 0);
    // A second content text reports 0 like the first but changes nothing; the output below still
    // holds the first text.
    EXPECT_EQ(content->setContentText("ignored", 1), 0);
    withText->addChild(content);
    root.addChild(withText);
    EXPECT_EQ(root.getChildCount(), 2);
    EXPECT_EQ(root.getAttributeCount(), 1);

    // Escaping depends on the place. In an attribute value the quotes and "&" are replaced while
    // "<" stays; in content both "<" and "&" are replaced. An element without children is closed
    // with " />".
    std::string out = written(root);
    EXPECT_EQ(out,
              "<root n=\"42\"><empty q=\"say &quot;a<b&quot; &amp; go\" /><p>if a &lt; b &amp; c\n"
              "then\n"
              "end</p></root>");

    FileStore text;
    fill(text, out);
    TolvNodeClass back;
    ASSERT_EQ(back.LoadNodeTree(&text, 1), 0);
    EXPECT_EQ(back.getIntAttribute("n"), 42);
    ASSERT_EQ(back.getChildCount(), 2);
    EXPECT_STREQ(back.getChild(0)->getName(), "empty");
    EXPECT_STREQ(back.getChild(0)->getAttribute("q"), "say \"a<b\" & go");
    // One line end of the content was given as "\r\n" and the other as "\n". After writing and
    // reading, both are "\r\n", so comparing content with the original text byte by byte would
    // fail here.
    EXPECT_EQ(contentOf(back.getChild(1)->getFirstChild()), "if a < b & c\r\nthen\r\nend");
    // Writing the tree that was read back gives the same text again, so repeated saving does not
    // escape a value twice.
    EXPECT_EQ(written(back), out);

    EXPECT_EQ(root.writeTree(nullptr), -1);
}

// --- The exchange file of the tag-name programs ------------------------------------------------

class ProgramExchange : public ::testing::Test {
protected:
    // Both stores receive the address of errors, so errors has to stay declared before them:
    // members are built in order of declaration.
    ProgramExchange()
        : errors(0), db(CompareAttributeIdOrder, &errors), other(CompareAttributeIdOrder, &errors)
    {
        SetCurrentCfgStore(&db);
        db.AddBuiltInEntries();
        // With -1 as its id an entry gets one from the store, and AddEntry returns it. The second
        // store is filled further down with these returned ids, which is what lets the import
        // match entries by id.
        category = db.AddEntry(CfgTableCategories, {"HTML & co", -1, 0, -1, {-1, -1, -1, -1, -1}});
        p = db.AddEntry(CfgTableTagNames, {"p", -1, 0, category, {1, -1, -1, -1, -1}});
        div = db.AddEntry(CfgTableTagNames, {"div", -1, 0, category, {0, -1, -1, -1, -1}});
        href = db.AddEntry(CfgTableAttributes, {"href", -1, 0, category, {-1, -1, -1, -1, -1}});
        // A tag name has its start program in text 1, with property 4 as the switch, and its
        // closing program in text 2, set here together with property 6. An attribute has its
        // program in text 2, with property 4 as the switch.
        db.SetProperty(CfgTableTagNames, CfgById, p, 4, 1);
        db.SetTagStringStore(CfgTableTagNames, CfgById, p, 1, "if x < 3 & y\nthen go");
        db.SetProperty(CfgTableTagNames, CfgById, div, 6, 1);
        db.SetTagStringStore(CfgTableTagNames, CfgById, div, 2, "close\n");
        db.SetProperty(CfgTableAttributes, CfgById, href, 4, 1);
        db.SetTagStringStore(CfgTableAttributes, CfgById, href, 2, "check");
        // Header text 2 is exported as ENDVALIDATION and header text 3 as STARTVALIDATION, in that
        // order.
        db.SetHeaderText(2, "the end");
        db.SetHeaderText(3, "the start");
        // ctest runs these tests side by side in one TMPDIR: each process has a file of its own.
        path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/programs-test-" +
               std::to_string(getpid()) + ".xml";
        // The same entries, without programs.
        other.AddBuiltInEntries();
        other.AddEntry(CfgTableCategories, {"HTML & co", category, 0, -1, {-1, -1, -1, -1, -1}});
        other.AddEntry(CfgTableTagNames, {"p", p, 0, category, {1, 1, -1, -1, -1}});
        other.AddEntry(CfgTableTagNames, {"div", div, 0, category, {0, -1, -1, -1, -1}});
        other.AddEntry(CfgTableAttributes, {"href", href, 0, category, {-1, -1, -1, -1, -1}});
    }
    // The body runs before the members are destroyed, so the current store is unset while db still
    // exists. Removing the file simply fails in tests that wrote none.
    ~ProgramExchange() override
    {
        SetCurrentCfgStore(nullptr);
        std::remove(path.c_str());
    }

    ErrorStore errors;
    CfgStore db;
    CfgStore other;
    int category = -1, p = -1, div = -1, href = -1;
    std::string path;
};

// The order of the programs in the file matters to the import tests, which stop partway: TAGNAME,
// TAGATT, TAGNAMECLOSE, then the end and start programs. The last two carry neither name nor id.
// Line ends inside a program are written as "\r\n" although the texts were set with "\n".
TEST_F(ProgramExchange, ExportedFileLayout)
{
    EXPECT_EQ(db.ExportProgramsTo(path.c_str()), 0);
    std::string id = std::to_string(p), divId = std::to_string(div), hrefId = std::to_string(href);
    EXPECT_EQ(readFile(path),
              "<qorprograms><program type=\"TAGNAME\" name=\"p\" id=\"" + id +
                  "\" category=\"HTML &amp; co\">if x &lt; 3 &amp; y\r\n"
                  "then go</program><program type=\"TAGATT\" name=\"href\" id=\"" +
                  hrefId +
                  "\" category=\"HTML &amp; co\">check</program><program type=\"TAGNAMECLOSE\" "
                  "name=\"div\" id=\"" +
                  divId +
                  "\" category=\"HTML &amp; co\">close\r\n"
                  "</program><program type=\"ENDVALIDATION\">the end</program>"
                  "<program type=\"STARTVALIDATION\">the start</program></qorprograms>\r\n");
}

TEST_F(ProgramExchange, RoundTripMatchedById)
{
    ASSERT_EQ(db.ExportProgramsTo(path.c_str()), 0);
    // Marked as saved beforehand, so that the 0 from IsSaved() at the end can only come from the
    // import.
    other.SetSaved(1);
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    EXPECT_STREQ(other.GetText(CfgTableTagNames, CfgById, p, 1), "if x < 3 & y\r\nthen go");
    EXPECT_STREQ(other.GetText(CfgTableTagNames, CfgById, div, 2), "close\r\n");
    EXPECT_STREQ(other.GetText(CfgTableAttributes, CfgById, href, 2), "check");
    EXPECT_STREQ(other.GetHeaderText(2), "the end");
    EXPECT_STREQ(other.GetHeaderText(3), "the start");
    // A non-empty program does not switch the program on.
    EXPECT_EQ(other.GetProperty(CfgTableAttributes, CfgById, href, 4), -1);
    EXPECT_EQ(other.GetProperty(CfgTableTagNames, CfgById, p, 4), -1);
    EXPECT_EQ(other.IsSaved(), 0);
}

// Export and import without a path have to agree on the same file, here across two stores. The
// fixture's destructor removes only its own path, so this file is removed in the test.
TEST_F(ProgramExchange, DefaultPathInTheUserDataFolder)
{
    StrStore expected = ProgramExportPath();
    EXPECT_NE(std::string(expected.getString()).find("/qor/programexport.xml"), std::string::npos);
    EXPECT_EQ(db.ExportPrograms(), 0);
    EXPECT_EQ(other.ImportPrograms(), 0);
    EXPECT_STREQ(other.GetText(CfgTableAttributes, CfgById, href, 2), "check");
    std::remove(expected.getString());
}

TEST_F(ProgramExchange, EmptyProgramsStopTheImport)
{
    // An empty program is a start tag directly followed by its closing tag: it has no content
    // child, so the import stops there.
    db.SetHeaderText(2, "");
    ASSERT_EQ(db.ExportProgramsTo(path.c_str()), 0);
    EXPECT_NE(readFile(path).find("<program type=\"ENDVALIDATION\"></program>"), std::string::npos);
    // The result is 0 although the import stopped early. The attribute program comes before the
    // empty one in the file and is taken; the start program comes after it and is not.
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    EXPECT_STREQ(other.GetText(CfgTableAttributes, CfgById, href, 2), "check");
    EXPECT_STREQ(other.GetHeaderText(3), "");  // after the empty end-of-validation program
}

// The type is accepted in lower case, and the id alone finds the entry, without name or category.
// The line ends are stored as they are, and property 4 becomes 0, where a program with real text
// leaves it at -1.
TEST_F(ProgramExchange, ProgramOfOnlyLineEndsSwitchesTheProgramOff)
{
    writeFile(path, "<qorprograms><program type=\"tagname\" id=\"" + std::to_string(p) +
                        "\">\r\n\r\n</program></qorprograms>\r\n");
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    EXPECT_STREQ(other.GetText(CfgTableTagNames, CfgById, p, 1), "\r\n\r\n");
    EXPECT_EQ(other.GetProperty(CfgTableTagNames, CfgById, p, 4), 0);
}

TEST_F(ProgramExchange, BadFilesImportWhatWasRead)
{
    // Missing file: nothing.
    EXPECT_EQ(other.ImportProgramsFrom((path + ".missing").c_str()), 0);
    EXPECT_STREQ(other.GetText(CfgTableAttributes, CfgById, href, 2), "");

    // Truncated inside the third program: the first two are imported, and the call ends.
    ASSERT_EQ(db.ExportProgramsTo(path.c_str()), 0);
    std::string bytes = readFile(path);
    // Twenty characters from the start of TAGNAMECLOSE end right after the opening quote of its
    // name attribute, so the file breaks off inside the third program's start tag.
    writeFile(path, bytes.substr(0, bytes.find("TAGNAMECLOSE") + 20));
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    EXPECT_STREQ(other.GetText(CfgTableTagNames, CfgById, p, 1), "if x < 3 & y\r\nthen go");
    EXPECT_STREQ(other.GetText(CfgTableAttributes, CfgById, href, 2), "check");
    EXPECT_STREQ(other.GetText(CfgTableTagNames, CfgById, div, 2), "");

    // An unknown type or a missing id ends the import.
    writeFile(path,
              "<qorprograms><program type=\"OTHER\" id=\"1\">x</program>"
              "<program type=\"STARTVALIDATION\">s</program></qorprograms>");
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    // The STARTVALIDATION program behind the bad one is valid. Its absence shows that the import
    // ends at the bad program and does not skip to the next.
    EXPECT_STREQ(other.GetHeaderText(3), "");
    writeFile(path,
              "<qorprograms><program type=\"TAGATT\">x</program>"
              "<program type=\"STARTVALIDATION\">s</program></qorprograms>");
    EXPECT_EQ(other.ImportProgramsFrom(path.c_str()), 0);
    EXPECT_STREQ(other.GetHeaderText(3), "");
}

}  // namespace
