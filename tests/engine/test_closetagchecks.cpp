// Closing tags: extra text, letter case, the quick-close form, matching with the open start
// tag, tags that cannot have an end tag, nesting errors, and the end tags of elements whose
// start tags HTML lets a page leave out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks.h"
#include "engine/structurestore.h"
#include "engine/tagidentify.h"
#include "tagchecks_fixture.h"

namespace {

class CloseTagTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }
};

TEST_F(CloseTagTest, BlankAfterSlashIsJoinedAndStillMatches)
{
    ASSERT_EQ(validate({"<body><b>x</ b></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{73, 1, 12}}));
    EXPECT_EQ(text(73), "The '/' in the closing tag </b> is followed by one or more spaces.");
}

TEST_F(CloseTagTest, ExtraTextIsReportedAndTheTagStillMatches)
{
    ASSERT_EQ(validate({"<body><b>x</b class=\"y\"></body>", "<b>x</ b c></body>"}), 0);
    // Line 2: the joined name with more text after it gives 73 and 72; the body closes once.
    EXPECT_EQ(placedByPlace(), (std::vector<Placed>{{72, 1, 12}, {72, 2, 6}, {73, 2, 6}, {75, 2, 13}}));
    EXPECT_EQ(text(72),
              "The closing tag </b> has extra text. Closing tags may only contain a "
              "slash followed by a tag.");
}

TEST_F(CloseTagTest, ClosingTagWithoutOpenTag)
{
    ASSERT_EQ(validate({"<body>a<br>b</br></p></body>"}), 0);
    // br has no end tag and was never pushed; no p is open.
    EXPECT_EQ(placed(), (std::vector<Placed>{{75, 1, 14}, {75, 1, 19}}));
    EXPECT_EQ(text(75),
              "The closing tag for \"br\" was found, but the tag was never opened, has "
              "been closed too many times, or cannot have an end tag.");
    // Both closing tags are still recorded in the structure.
    EXPECT_EQ(result.structure->getTypeCounter(StructureClosingTag), 3);
}

TEST_F(CloseTagTest, NestingErrorNamesTheInnerTagOnce)
{
    ASSERT_EQ(validate({"<body><b><b>", "<i>x</b>y</b></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 2, 2}, {74, 2, 6}}));
    EXPECT_EQ(text(74),
              "The \"i\" tag (opened in line 2) should be closed before the \"b\" tag "
              "is closed (nesting error).");
    // The first-tag assumption for body (216), the nesting hint, the summary.
    EXPECT_EQ(comments(), (std::vector<int>{216, 200, 226}));
}

TEST_F(CloseTagTest, WithoutNestingChecksTheInnerTagIsOnlyReportedAtTheEnd)
{
    validatorBits(ValidatorBits::CheckNesting, false);
    ASSERT_EQ(validate({"<body><b><i>x</b></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 11}}));
    EXPECT_EQ(text(69), "The \"i\" tag must be closed but the closing tag was not found.");
}

TEST_F(CloseTagTest, TagsWithOptionalEndTagsDoNotCauseNestingErrors)
{
    ASSERT_EQ(validate({"<body><ul><li>a<li><b>b</b></ul></body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(CloseTagTest, UpperCaseClosingTag)
{
    validatorBits(ValidatorBits::RequireLowercaseTags, true);
    ASSERT_EQ(validate({"<body><b>x</B></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{315, 1, 12}}));
    EXPECT_EQ(text(315),
              "\"/B\" contains uppercase characters. All open tags, end tags, and tag "
              "attributes must be in lowercase.");
}

TEST_F(CloseTagTest, ColdFusionClosingTagsKeepTheirCaseInCfmlDocuments)
{
    validatorBits(ValidatorBits::RequireLowercaseTags, true);
    tag("cfoutput", 0, {Everywhere});
    ASSERT_EQ(validate({"<body><cfoutput>x</CFOUTPUT></body>"}, "page.cfm"), 0);
    EXPECT_TRUE(placed().empty());
    ASSERT_EQ(validate({"<body><cfoutput>x</CFOUTPUT></body>"}, "page.htm"), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{315, 1, 19}}));
}

TEST_F(CloseTagTest, QuickCloseFormAndEmptyClosingTag)
{
    validatorBits(ValidatorBits::XMLCompatibility, true);
    ASSERT_EQ(validate({"<body><b>x</b/></></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{313, 1, 12}, {88, 1, 17}}));
    EXPECT_EQ(text(313), "Cannot use the format </b/> for an end tag. You should simply use </b>.");
    EXPECT_EQ(text(88), "Missing closing tag.");
}

TEST_F(CloseTagTest, SlashAloneIsAMissingClosingTag)
{
    ASSERT_EQ(validate({"<body></ ></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{88, 1, 8}}));
}

TEST_F(CloseTagTest, MessagesSpanTheTokenOnItsLine)
{
    ASSERT_EQ(validate({"<body>", "</br >", "</body>"}), 0);
    ASSERT_EQ(count(75), 1);
    const SingleMsgStore* message = nullptr;
    for (int k = 0; k < result.messages->getKeptCount(); ++k)
        if (result.messages->getKeptMessage(k)->messageNumber == 75)
            message = result.messages->getKeptMessage(k);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->location.getColumn(), 2);
    EXPECT_EQ(message->location.getLength(), 3);  // "/br", the blank left out
}

TEST_F(CloseTagTest, ServerSideWordsDoNotCountAsUpperCase)
{
    validatorBits(ValidatorBits::RequireLowercaseTags | ValidatorBits::IgnoreTextInPercents |
                      ValidatorBits::CollapseASP,
                  true);
    // The start tag stands for "b" without its block; a closing tag keeps its block and so
    // names another tag, but its "ASP" is no upper-case text.
    ASSERT_EQ(validate({"<body><b<%=x%>>y</b><i>z</i<%=x%>></i></body>"}), 0);
    EXPECT_EQ(count(315), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{75, 1, 26}}));
}

TEST(ServerSideWords, EnabledWordsOnly)
{
    // Without a run no word is enabled.
    EXPECT_EQ(isServerSideName("ASPx", 2), 0);
    EXPECT_EQ(hasUpperCaseOutsideServerWords("aSP"), 1);
    EXPECT_EQ(hasUpperCaseOutsideServerWords("asp"), 0);
}

TEST_F(CloseTagTest, ServerSideWordTests)
{
    validatorBits(ValidatorBits::CollapseASP | ValidatorBits::Cfml, true);
    startRun({"<p>"});
    EXPECT_EQ(isServerSideName("xASPy", 1), 1);
    EXPECT_EQ(isServerSideName("xASPy", 2), 0);
    EXPECT_EQ(isServerSideName("ASPy", 2), 1);
    EXPECT_EQ(isServerSideName("yCxF", 4), 1);
    EXPECT_EQ(isServerSideName("yasp", 7), 0);  // letter case must match
    EXPECT_EQ(isServerSideName("PHP", 7), 0);   // not enabled
    StrStore name("aASPbCxFc");
    removeServerSideWords(&name);
    EXPECT_STREQ(name.getString(), "abc");
    EXPECT_EQ(hasUpperCaseOutsideServerWords("ASPxCxF"), 0);
    EXPECT_EQ(hasUpperCaseOutsideServerWords("ASPxCxFD"), 1);
}

// Thousands of nested elements closed in reverse order, then as many left open: every
// closing tag matches its own start tag and only the unclosed ones are reported.
TEST_F(CloseTagTest, DeepNestingClosesEveryLevel)
{
    const int depth = 10000;
    std::string open;
    std::string close;
    for (int k = 0; k < depth; ++k) {
        open += "<b>";
        close += "</b>";
    }
    config->Validator.MaximumErrors = 1000000;
    ASSERT_EQ(validate({"<body>", open, close, open}), 0);
    EXPECT_EQ(count(74), 0);
    EXPECT_EQ(count(69), depth + 1);
    EXPECT_EQ(count(75), 0);
}

TEST_F(CloseTagTest, ClosingAnOuterTagPastManyClosedInnerOnes)
{
    std::string inner;
    for (int k = 0; k < 5000; ++k) inner += "<i>x</i>";
    ASSERT_EQ(validate({"<body><b>" + inner + "<i></b></i></body>"}), 0);
    EXPECT_EQ(count(74), 1);
    EXPECT_EQ(count(69), 0);
}

// Tags closed out of order: each tag still open inside the one closed is reported once, and a
// tag closed later, or one whose end tag may be left out, gives no more.
TEST_F(CloseTagTest, NestingAfterTagsClosedOutOfOrder)
{
    ASSERT_EQ(validate({"<body><b><i><a>x</i>y</a></b>", "<ul><li><b>z</li></b></ul>",
                        "<b><i>q</b><i>r</i></i></body>"}),
              0);
    EXPECT_EQ(placedByPlace(), (std::vector<Placed>{{74, 1, 18}, {74, 2, 14}, {74, 3, 9}}));
}

// HTML lets a page leave out the start tags of html, head, body and tbody. The database marks
// them, and what may stand inside them may also stand where they stand (title straight in
// html, tr straight in table), as the generated database has it.
class OmittedStartTagTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        html = omissible(tag("html", 1, {FirstTag}));
        head = omissible(tag("head", 1, {html}));
        body = omissible(tag("body", 1, {html}));
        titleTag = tag("title", 0, {html, head}, {body});
        meta = tag("meta", 2, {html, head}, {body});
        td = tag("td", 1, {});
        p = tag("p", 1, {html, body, td});
        div = tag("div", 0, {html, body, td});
        table = tag("table", 0, {html, body, td});
        caption = tag("caption", 0, {table});
        tbody = omissible(tag("tbody", 1, {table}));
        tr = tag("tr", 1, {table, tbody});
        addToList(td, 0, {tr});
        frameset = tag("frameset", 0, {html});
        frame = tag("frame", 2, {frameset});
    }
    int omissible(int id)
    {
        db()->SetProperty(CfgTableTagNames, CfgById, id, TagPropertyOmissibleStart, 1);
        return id;
    }

    int meta = -1, td = -1, div = -1, table = -1, caption = -1, tbody = -1, tr = -1, frameset = -1,
        frame = -1;
};

TEST_F(OmittedStartTagTest, EndTagsOfImpliedElementsCloseThem)
{
    const std::vector<std::string> documents[] = {
        // The first tag makes html open by assumption; title and meta imply head, the rows
        // tbody.
        {"<title>t</title><meta>", "</head>", "<body><table>", "<tr><td>x</td></tr><tr><td>y</tbody>",
         "</table></body></html>"},
        // html written out, head and body left out.
        {"<html><title>t</title></head><p>x</p><div>y</div></body></html>"},
        // A caption before the rows; a table inside a cell holds a caption of its own.
        {"<title>t</title><table><caption>c</caption><tr><td><table><caption>d</caption>",
         "<tr><td>y</td></tr></table></td></tr></tbody></table>"},
        // A head written out and closed, then a body left out and closed.
        {"<html><head><title>t</title></head><p>x</body></html>"},
    };
    for (const auto& document : documents) {
        ASSERT_EQ(validate(document), 0);
        EXPECT_TRUE(placed().empty()) << document[0];
    }
}

TEST_F(OmittedStartTagTest, EndTagsOfElementsThatCannotBeOpenStillGive75)
{
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        // No table is open.
        {{"<title>t</title><p>x</tbody>"}, {{75, 1, 22}}},
        // A table without rows has no body to close.
        {{"<title>t</title><table></tbody></table>"}, {{75, 1, 25}}},
        // Closed twice.
        {{"<title>t</title><table><tr><td>x</tbody></tbody></table>"}, {{75, 1, 42}}},
        {{"<title>t</title></html></html>"}, {{75, 1, 25}}},
        // The paragraph ended the head; a head written out and closed is closed.
        {{"<title>t</title><p>x</head>"}, {{75, 1, 22}}},
        {{"<html><head><title>t</title></head></head>"}, {{75, 1, 37}}},
        // Nothing that belongs in a body was seen.
        {{"<title>t</title></body>"}, {{75, 1, 18}}},
        // A page of frames has no body: what follows its frameset does not begin one (and
        // may not stand there).
        {{"<title>t</title><frameset><frame></frameset><p>x</body>"}, {{67, 1, 46}, {75, 1, 50}}},
        {{"<html><head><title>t</title></head><frameset><frame></frameset>", "<p>x</p></body></html>"},
         {{67, 2, 2}, {75, 2, 10}}},
        // XHTML leaves out no start tag: rows may stand in the table itself.
        {{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
          "<html><head><title>t</title></head><body><table><tr><td>x</td></tr></tbody>",
          "</table></body></html>"},
         {{75, 2, 69}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(validate(c.document), 0);
        EXPECT_EQ(placed(), c.expected) << c.document.back();
    }

    // A database that does not mark tbody knows nothing of its omitted start tag.
    db()->SetProperty(CfgTableTagNames, CfgById, tbody, TagPropertyOmissibleStart, 0);
    ASSERT_EQ(validate({"<title>t</title><table><tr><td>x</tbody></table>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{75, 1, 34}}));
}

// Thousands of rows, then as many end tags of the implied tbody: the first closes it, every
// later one is stray, each found so without going through the rows again.
TEST_F(OmittedStartTagTest, ManyStrayEndTagsAfterManyRows)
{
    std::string rows;
    for (int k = 0; k < 20000; ++k) rows += "<tr><td>x</td></tr>";
    std::string strays;
    for (int k = 0; k < 3000; ++k) strays += "</tbody>";
    config->Validator.MaximumErrors = 1000000;
    ASSERT_EQ(validate({"<title>t</title><table>", rows, strays, "</table>"}), 0);
    EXPECT_EQ(count(75), 2999);
    EXPECT_EQ(placed().front(), (Placed{75, 3, 10}));
}

// An element whose end tag may be left out ends at a tag it may not hold but its container
// may: a closing tag of its name after that is stray, as one for an element never opened.
TEST_F(OmittedStartTagTest, ClosingTagsOfElementsALaterTagEndedAreStray)
{
    tag("b", 0, {p, body, td, div});
    // A list may not stand in a paragraph.
    tag("ul", 0, {body, div}, {p});
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        // A block in a paragraph ends it.
        {{"<html><body><p>a<div>b</div></p>"}, {{75, 1, 30}}},
        {{"<html><body><p>a<table><tr><td>x</td></tr></table></p>"}, {{75, 1, 52}}},
        // A paragraph ends the one before; the third closing tag has nothing to close at all.
        {{"<html><body><p>a<p>b</p></p></p>"}, {{75, 1, 26}, {75, 1, 30}}},
        // A body whose start tag was left out, and the element ended on a later line.
        {{"<title>t</title><p>a", "<div>b</div>", "</p>"}, {{75, 3, 2}}},
        // What the paragraph may hold, or a block inside an element closed inside it, ends
        // nothing.
        {{"<html><body><p>a<b>x</b></p>"}, {}},
        {{"<html><body><p>a<b>x</b>y</p><p>z</p></body></html>"}, {}},
        // A tag that may stand neither in the paragraph nor where the paragraph stands is
        // misplaced, and ends nothing.
        {{"<html><body><p>a<caption>c</caption></p>"}, {{67, 1, 18}}},
        // Nor does one the paragraph keeps out: it is misplaced inside it.
        {{"<html><body><p>a<ul></ul></p>"}, {{67, 1, 18}}},
        // XHTML leaves out no end tag: the paragraph is still open.
        {{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
          "<html><body><p>a<div>b</div></p></body></html>"},
         {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(validate(c.document), 0);
        EXPECT_EQ(placed(), c.expected) << c.document.back();
    }
}

// A closing tag closes the element of its name that is open now. An element whose end tag may
// be left out ends with the element around it: a later closing tag of its name belongs to an
// outer element of that name, or, with none open, is stray.
TEST_F(OmittedStartTagTest, ElementsEndWithTheElementAroundThem)
{
    // A list stands in a block, and ends a paragraph; an item holds lists, blocks, paragraphs.
    const int ul = tag("ul", 0, {body, div, td});
    const int li = tag("li", 1, {ul});
    for (const int inItem : {ul, div, p}) addToList(inItem, 0, {li});
    const std::string page = "<html><body>";
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        // An inner item ended by the next, its list closed: the outer item's end tag is its own.
        {{page + "<ul><li>a<ul><li>x<li>y</li></ul></li></ul>"}, {}},
        {{page + "<ul><li>a<div><ul><li>x<li>y</ul></div></li></ul>"}, {}},
        {{page + "<table><tr><td><table><tr><td>x<td>y</td></tr></table></td></tr></table>"}, {}},
        {{page + "<table><tr><td><table><tr><td>x</td><tr><td>y</td></tr></table></td></tr></table>"}, {}},
        // Written twice, the outer item's end tag is stray the second time.
        {{page + "<ul><li>a<ul><li>x<li>y</ul></li></li></ul>"}, {{75, 1, 47}}},
        // A paragraph ended with its container: its end tag after that is stray.
        {{page + "<div><p>x</div></p>"}, {{75, 1, 29}}},
        {{page + "<table><tr><td><p>x</td></tr></table></p>"}, {{75, 1, 51}}},
        {{page + "<ul><li><p>x</ul></p>"}, {{75, 1, 31}}},
        {{page + "<p>a", "<ul><li><p>x</ul></p>"}, {{75, 2, 19}}},
        // ... and written before the container's end, its own.
        {{page + "<div><p>x</p></div><p>y</p>"}, {}},
        // XHTML leaves out no end tag: the paragraph is still open, and the nesting check
        // names it when its container ends.
        {{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
          page + "<div><p>x</div></p></body></html>"},
         {{74, 2, 23}}},
    };
    // With the structure kept whole, and with only the open elements and what they hold.
    for (const bool outline : {false, true}) {
        outputBits(OutputBits::ShowDocumentStructure, outline);
        for (const Case& c : cases) {
            ASSERT_EQ(validate(c.document), 0);
            EXPECT_EQ(placed(), c.expected) << c.document.back() << (outline ? " (outline)" : "");
        }
    }
}

// The answers of "may this tag stand in that element" are kept for names of up to seven
// characters by their characters: names either side of that bound, and names that differ
// only past it or in case, each get their own answer; a page of more pairs of names than
// the answers have slots still gets every answer right; and a new run with another tag
// database answers anew.
TEST_F(OmittedStartTagTest, WhatEndsAnElementHoldsForEveryNameAndRun)
{
    // A paragraph-like element of eight characters.
    const int para = tag("paragrap", 1, {html, body});
    tag("b", 0, {p, para, body, td, div});
    // Blocks named either side of seven characters, alike up to it: of each pair one may
    // stand in a paragraph and the other may not, and ends it.
    tag("blocksa", 0, {body, div});
    tag("blocksab", 0, {p, body, div});
    tag("blocksb", 0, {p, body, div});
    const int blocksbb = tag("blocksbb", 0, {body, div});
    tag("blockz", 0, {body});
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        {{"<html><body><p>a<blocksa>b</blocksa></p>"}, {{75, 1, 38}}},
        {{"<html><body><p>a<blocksab>b</blocksab></p>"}, {}},
        {{"<html><body><p>a<blocksbb>b</blocksbb></p>"}, {{75, 1, 40}}},
        // All in one page, one written in capitals.
        {{"<html><body><p>a<blocksa>b</blocksa></p><p>a<blocksab>b</blocksab></p>",
          "<p>a<blocksb>b</blocksb></p><p>a<blocksbb>b</blocksbb></p><p>a<BLOCKSB>b</BLOCKSB></p>"},
         {{75, 1, 38}, {75, 2, 56}}},
        // An element of a long name, ended by a tag of a short one, and not by one it may hold.
        {{"<html><body><paragrap>a<blockz>b</blockz></paragrap>"}, {{75, 1, 43}}},
        {{"<html><body><paragrap>a<b>b</b></paragrap>"}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(validate(c.document), 0);
        EXPECT_EQ(placed(), c.expected) << c.document.front();
    }

    // More pairs of names than there are slots: 300 tags a paragraph may hold, one each in a
    // paragraph of its own and none reported; then a block that ends one.
    std::string page = "<html><body>";
    for (int k = 0; k < 300; ++k) {
        const std::string name = "t" + std::to_string(k);
        tag(name.c_str(), 2, {p, body});
        page += "<p>a<" + name + "></p>";
    }
    ASSERT_EQ(validate({page, "<p>a<blocksbb>b</blocksbb></p>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{75, 2, 28}}));

    // Another run with another tag database: a block the paragraph may now hold ends nothing.
    addToList(blocksbb, 0, {p});
    ASSERT_EQ(validate({"<html><body><p>a<blocksbb>b</blocksbb></p>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{}));
}

// A page holds one head and one body: once the body is closed, only the end of html, white
// space and comments may follow.
TEST_F(OmittedStartTagTest, OneHeadAndOneBodyAndNothingAfter)
{
    const std::string page = "<html><head><title>t</title></head><body><p>x</p></body>";
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        {{page + "<p>y</p>"}, {{67, 1, 58}}},
        // A second body (content inside it then stands in a body), and a second head.
        {{page + "<body><p>y</p></body><head>"}, {{67, 1, 58}, {67, 1, 79}}},
        // The body's start tag left out, its end tag written.
        {{"<title>t</title><p>x</body><div>y</div>"}, {{67, 1, 29}}},
        // A second head before the body, a second body inside the first.
        {{"<html><head><title>t</title></head><head><title>u</title></head><body><p>x</p>"}, {{67, 1, 37}}},
        {{"<html><head><title>t</title></head><body><p>x<body><p>y</p></body>"}, {{67, 1, 47}}},
        {{page + "</html>", "<!-- served by the shop -->", "  "}, {}},
        {{"<title>t</title><p>x</body>", "<!-- c -->", "</html>"}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(validate(c.document), 0);
        EXPECT_EQ(placed(), c.expected) << c.document.front();
    }

    // The explanation does not offer html, where the tag stands, as its container, and says
    // why it may not stand there.
    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({page + "<p>y</p>"}), 0);
    EXPECT_EQ(text(67), "The \"p\" tag was found, but it is not valid due to where it is used. This element may "
                        "be contained in \"body\" and \"td\". The tag comes after the end of the page's body or "
                        "frameset, where no other element may follow.");
    ASSERT_EQ(validate({"<html><head><title>t</title></head><head>"}), 0);
    EXPECT_EQ(text(67), "The \"head\" tag was found, but it is not valid due to where it is used. The page has "
                        "one already, and may have only one.");
}

// Content in html begins the head, or the body, without their start tags; a page has one of
// each, so a start tag of either written after such content is misplaced. A page of frames
// holds one body in each noframes element, and nothing after its end.
TEST_F(OmittedStartTagTest, HeadAndBodyBegunWithoutTheirStartTagsComeOnce)
{
    const int noframes = tag("noframes", 0, {frameset});
    addToList(body, 0, {noframes});
    addToList(p, 0, {noframes});
    const std::string frames = "<html><head><title>t</title></head><frameset><frame><noframes>";
    const std::string xhtml = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">";
    struct Case {
        std::vector<std::string> document;
        std::vector<Placed> expected;
    };
    const Case cases[] = {
        // A paragraph began the body: in html left out, after a head written out and closed, in
        // a head left open.
        {{"<title>t</title><p>x<body><p>y"}, {{67, 1, 22}}},
        {{"<html><head><title>t</title></head><p>x</p><body>"}, {{67, 1, 45}}},
        {{"<html><head><title>t</title><p>x<body>"}, {{67, 1, 34}}},
        // The title began the head.
        {{"<html><title>t</title><head></head><body>"}, {{67, 1, 24}}},
        {{"<title>t</title><meta>", "<head>"}, {{67, 2, 2}}},
        // What may stand in the head is the head's until it ends; what follows a page stays clean.
        {{"<title>t</title><meta><body><p>x</p></body>"}, {}},
        {{"<html><title>t</title><body><p>x</body></html>", "<!-- c -->", "  "}, {}},
        {{"<html><head><title>t</title></head><body><p>x</p></body></html>"}, {}},
        // noframes: after its body ended, a second body in it, a body after content that
        // began one.
        {{frames + "<body><p>x</p></body><p>y</p></noframes></frameset></html>"}, {{67, 1, 85}}},
        {{frames + "<body><p>x</p></body><body></noframes></frameset>"}, {{67, 1, 85}}},
        {{frames + "<body><p>x</p><body></noframes></frameset>"}, {{67, 1, 78}}},
        {{frames + "<p>x</p><body></noframes></frameset>"}, {{67, 1, 72}}},
        {{frames + "<p>x</p><p>y</p></noframes></frameset></html>"}, {}},
        {{frames + "<body><p>x</p></body><!-- c --></noframes>", "</frameset></html>"}, {}},
        // A second noframes element holds a body of its own.
        {{frames + "<body></body></noframes><noframes><body><p>x</p></body></noframes></frameset>"}, {}},
        // XHTML leaves out no start tag, but content in html still comes before the body.
        {{xhtml, "<html><head><title>t</title></head><div>x</div><body></body></html>"}, {{67, 2, 49}}},
        {{xhtml, "<html><title>t</title><head></head><body></body></html>"}, {{67, 2, 24}}},
    };
    // With the structure kept whole, and with only the open elements and what they hold.
    for (const bool outline : {false, true}) {
        outputBits(OutputBits::ShowDocumentStructure, outline);
        for (const Case& c : cases) {
            ASSERT_EQ(validate(c.document), 0);
            EXPECT_EQ(placed(), c.expected) << c.document.back() << (outline ? " (outline)" : "");
        }
    }

    // The explanation says why the body, which html may hold, is misplaced there, and names
    // the one container a body has in a page of its kind: html, or noframes in a page of
    // frames (the database lets a body stand in both).
    outputBits(OutputBits::ShowExtendedInfo, true);
    const std::string why = "The \"body\" tag was found, but it is not valid due to where it is used. This "
                            "element may be contained in ";
    ASSERT_EQ(validate({"<title>t</title><p>x<body>"}), 0);
    EXPECT_EQ(text(67), why + "\"html\". The content before it began the page's head or body without a start "
                              "tag, and a page has only one of each.");
    ASSERT_EQ(validate({"<html><head><title>t</title></head><body><p>x</p></body><body>"}), 0);
    EXPECT_EQ(text(67), why + "\"html\". The tag comes after the end of the page's body or frameset, where "
                              "no other element may follow.");
    ASSERT_EQ(validate({frames + "<body><p>x</p><body></noframes></frameset>"}), 0);
    EXPECT_EQ(text(67), why + "\"noframes\". The page has one already, and may have only one.");
}

TEST_F(OmittedStartTagTest, ClosingAnImpliedElementChecksTheNesting)
{
    ASSERT_EQ(validate({"<title>t</title><table><tr><td><div>x</tbody></table>", "</html>"}), 0);
    // The div is named where the implied tbody ends (and not again when the table ends), and
    // left open at the end.
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 33}, {74, 1, 39}}));

    ASSERT_EQ(validate({"<title>t</title><div>x", "</html>"}), 0);
    // html, open by the first-tag assumption, is closed with the div still open in it.
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 18}, {74, 2, 2}}));
}

}  // namespace
