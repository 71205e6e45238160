// Tests of the document structure store: counters, components, texts and comparisons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structurestore.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "text_piece.h"

namespace {

// The run adds components with these values.
int addStart(StructureStore& store, const char* name, int rule, int line = 1, int column = 1)
{
    return store.addComponent(StructureStartTag, located(name, line, column), 0, rule, -1, 0);
}
int addClose(StructureStore& store, const char* name, int line = 1, int column = 1)
{
    return store.addComponent(StructureClosingTag, located(name, line, column), -1, 0, -1, 0);
}
int addEntity(StructureStore& store, const char* name, int line = 1, int column = 1)
{
    return store.addComponent(StructureEntity, located(name, line, column), 0, 0, 1, 0);
}
int addText(StructureStore& store, const char* text, int line = 1, int column = 1)
{
    return store.addComponent(StructureText, located(text, line, column), -1, 0, -1, 0);
}

// Marks a start tag closed, as the closing-tag check does.
void closeTag(StructureStore& store, int index)
{
    store.setComponentValue(index, StructureValueClosed, 1, 0, 0);
}

std::vector<std::string> linesOf(const FileStore& text)
{
    std::vector<std::string> lines;
    for (int i = 0; i < text.getNumberOfLines(); ++i) lines.push_back(text.getLineText(i));
    return lines;
}

class StructureStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(store.reset(&errors), 1); }

    // <html><body><p>a &amp; b<br></p></body></html> on line 2, with the three containers
    // closed and br without end tag.
    void buildSample()
    {
        int html = addStart(store, "html", 0, 2, 1);
        int body = addStart(store, "body", 0, 2, 7);
        int p = addStart(store, "p", 0, 2, 13);
        addText(store, "a ", 2, 16);
        addEntity(store, "amp", 2, 18);
        addText(store, " b", 2, 23);
        addStart(store, "br", 2, 2, 25);
        closeTag(store, p);
        addClose(store, "p", 2, 30);
        closeTag(store, body);
        addClose(store, "body", 2, 34);
        closeTag(store, html);
        addClose(store, "html", 2, 41);
    }

    ErrorStore errors;
    StructureStore store{&errors};
};

TEST(StructureStoreCounters, ExistOnlyAfterResetOrUse)
{
    StructureStore store(nullptr);
    EXPECT_EQ(store.getTypeCounter(0), -1);
    EXPECT_EQ(store.addComponent(StructureText, located("x", 1, 1), -1, 0, -1, 0), 0);
    EXPECT_EQ(store.getTypeCounter(StructureText), 1);
    EXPECT_EQ(store.getTypeCounter(0), 0);  // made on the way to type 5
    EXPECT_EQ(store.getTypeCounter(6), -1);
    EXPECT_EQ(store.incrementTypeCounter(-1), -1);
}

TEST_F(StructureStoreTest, ResetGivesEightZeroCountersAndEmptiesComponents)
{
    for (int type = 0; type < StructureTypeCount; ++type) EXPECT_EQ(store.getTypeCounter(type), 0) << type;
    EXPECT_EQ(store.getTypeCounter(8), -1);
    EXPECT_EQ(store.getLastComponent(), -1);

    addStart(store, "p", 0);
    addText(store, "t");
    ErrorStore other;
    EXPECT_EQ(store.reset(&other), 1);
    EXPECT_EQ(store.getComponentCount(0), 0);
    EXPECT_EQ(store.getTypeCounter(0), 0);
    EXPECT_EQ(store.getTypeCounter(5), 0);
    EXPECT_EQ(store.getLastComponent(), -1);
    EXPECT_EQ(store.getErrorStore(), &other);
    EXPECT_EQ(other.getNumber(), 0);
    // The tag ranges survive a reset.
    EXPECT_EQ(store.getTagRangeCount(), 1);
}

TEST_F(StructureStoreTest, ComponentsKeepTypeTextValuesAndPlace)
{
    EXPECT_EQ(addStart(store, "img", 2, 4, 9), 0);
    EXPECT_EQ(addEntity(store, "nbsp", 5, 3), 1);
    EXPECT_EQ(addText(store, "hello", 6, 1), 2);
    EXPECT_EQ(store.getComponentCount(0), 3);
    EXPECT_EQ(store.getLastComponent(), 2);

    EXPECT_EQ(store.getComponentType(0), StructureStartTag);
    EXPECT_EQ(store.getComponentType(1), StructureEntity);
    EXPECT_STREQ(store.getComponentText(0, 0, 0)->getString(), "img");
    EXPECT_EQ(store.getComponentText(0, 0, 1), nullptr);  // no second text
    EXPECT_EQ(store.getComponentValue(0, StructureValueEndTagRule, 0), 2);
    EXPECT_EQ(store.getComponentValue(0, StructureValueClosed, 0), -1);  // never set
    EXPECT_EQ(store.getComponentValue(2, 0, 0), -1);                     // added without values
    EXPECT_EQ(store.getComponentIndexAt(1), 1);

    EXPECT_EQ(store.getComponentLine(0, 0), 4);
    SpecificLocation at = store.getComponentLocation(0, 2, 0, 0, 0, 0);
    EXPECT_EQ(at.getLine(), 4);
    EXPECT_EQ(at.getColumn(), 11);

    EXPECT_EQ(store.setComponentValue(0, StructureValueQuickClose, 1, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(0, StructureValueQuickClose, 0), 1);
    EXPECT_EQ(store.getComponentValue(0, 3, 0), -1);  // the gap is filled with -1

    EXPECT_EQ(store.getTypeCounter(StructureStartTag), 1);
    EXPECT_EQ(store.getTypeCounter(StructureEntity), 1);
    EXPECT_EQ(store.getTypeCounter(StructureText), 1);
}

TEST_F(StructureStoreTest, QueriesForMissingComponentsOrRows)
{
    addStart(store, "p", 0);
    EXPECT_EQ(store.getComponentType(5), StructureStore::Failed);
    EXPECT_EQ(store.getComponentType(-1), StructureStore::Failed);
    EXPECT_EQ(store.getComponentValue(5, 0, 0), StructureStore::Failed);
    EXPECT_EQ(store.getComponentValue(0, 0, 1), StructureStore::Failed);  // no row 1
    EXPECT_EQ(store.setComponentValue(5, 0, 1, 0, 0), StructureStore::Failed);
    EXPECT_EQ(store.setComponentValue(0, 0, 1, 0, 1), StructureStore::Failed);  // list 1
    EXPECT_EQ(store.setComponentValue(0, 0, 1, 1, 0), StructureStore::Failed);  // row 1
    EXPECT_EQ(store.getComponentCount(1), StructureStore::Failed);
    EXPECT_EQ(store.getComponent(0, 1), nullptr);
    EXPECT_EQ(store.getComponentText(5, 0, 0), nullptr);
    EXPECT_EQ(store.getComponentText(0, 0, 2), nullptr);
    EXPECT_EQ(store.getComponentLine(5, 0), -1);
    EXPECT_EQ(store.getComponentLocation(5, 0, 0, 0, 0, 0).getLine(), -1);
    EXPECT_EQ(store.getComponentIndexAt(1), StructureStore::NotFound);
    EXPECT_EQ(store.compareComponentTexts(0, 5, 0, 0), StructureStore::Failed);
    EXPECT_EQ(store.findEnclosingOpenTag(5, 0), StructureStore::Failed);
    EXPECT_EQ(store.mapComponentIndex(17), 17);
}

TEST_F(StructureStoreTest, TextWithoutPositionsReportsNoError)
{
    ErrorStore sink;
    ErrorStore* previous = getGlobalErrorStore();
    setGlobalErrorStore(&sink);
    store.addComponent(StructureStartTag, new StrStoreEx(StrStore("b")), 0, 0, -1, 0);
    store.addComponent(StructureText, nullptr, -1, 0, -1, 0);
    EXPECT_EQ(store.getComponentLine(0, 0), -1);
    EXPECT_EQ(store.getComponentLocation(1, 0, 0, 0, 0, 0).getLine(), -1);
    FileStore text;
    EXPECT_EQ(store.writeStructureText(&text, 0), 1);
    EXPECT_EQ(sink.getNumber(), 0);
    setGlobalErrorStore(previous);
    // Without positions the outline line maps to line 1, no column.
    EXPECT_EQ(store.getLineLocation(1, StructureLineDocumentLine), 1);
    EXPECT_EQ(store.getLineLocation(1, StructureLineColumn), -1);
}

TEST_F(StructureStoreTest, CompareTexts)
{
    addStart(store, "Table", 0);
    addStart(store, "TABLE", 0);
    addStart(store, "td", 0);
    EXPECT_EQ(store.compareComponentTexts(0, 1, 0, 0), 0);
    EXPECT_EQ(store.compareComponentTexts(0, 1, 1, 0), 1);  // 'a' after 'A'
    EXPECT_EQ(store.compareComponentTexts(1, 0, 1, 0), -1);
    EXPECT_EQ(store.compareComponentTexts(0, 2, 0, 0), -1);
    EXPECT_EQ(store.compareComponentTexts(0, 1, 0, 1), StructureStore::Failed);  // no text 1
}

TEST_F(StructureStoreTest, ForbiddenEndTagIsCountedButNotPushed)
{
    addStart(store, "br", 2);
    EXPECT_EQ(store.getTypeCounter(StructureStartTag), 1);
    const StructureStoreTagRangeDataClass* br = store.findTagRange("BR");
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(br->getOccurrences(), 1);
    EXPECT_EQ(br->getOpenedCount(), 0);
    EXPECT_EQ(br->getStack().getCount(), 0);
    EXPECT_EQ(store.findOpenTag("br", 1), -2);
    EXPECT_EQ(store.findOpenTagIndex("br", 1), StructureStore::NotFound);
    EXPECT_EQ(store.isTagOpen("br", 1), 0);
}

TEST_F(StructureStoreTest, ClosingTagPopsTheTopOfItsNameOnly)
{
    // Two open p tags (components 3 and 7) and one closing p tag.
    addStart(store, "html", 0);
    addStart(store, "body", 0);
    addText(store, "x");
    EXPECT_EQ(addStart(store, "p", 1), 3);
    addText(store, "x");
    addStart(store, "b", 0);
    addClose(store, "b");
    EXPECT_EQ(addStart(store, "P", 1), 7);
    addClose(store, "p");

    const StructureStoreTagRangeDataClass* p = store.findTagRange("p");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->getStack().getCount(), 1);
    EXPECT_EQ(p->getStack().getValue(0), 3);
    EXPECT_EQ(p->getOpenedCount(), 2);
    EXPECT_EQ(p->getClosedCount(), 1);
    EXPECT_EQ(p->getOccurrences(), 2);
    EXPECT_EQ(store.findOpenTag("p", 1), 3);
    EXPECT_EQ(store.findOpenTag("body", 0), 1);

    // A closing tag of a name never opened makes no entry and counts nothing.
    addClose(store, "span");
    EXPECT_EQ(store.findTagRange("span"), nullptr);
    EXPECT_EQ(store.getTypeCounter(StructureClosingTag), 3);

    // A closing tag on an empty stack still counts.
    addClose(store, "b");
    EXPECT_EQ(store.findTagRange("b")->getClosedCount(), 2);
}

TEST_F(StructureStoreTest, FindOpenTagPassesOverTheTagBeingChecked)
{
    addStart(store, "div", 0);  // 0
    addStart(store, "div", 0);  // 1, the last start tag added
    EXPECT_EQ(store.getLastStartTag(), 1);
    EXPECT_EQ(store.findOpenTag("DIV", 0), 0);
    EXPECT_EQ(store.findOpenTag("DIV", 1), 1);
    addStart(store, "span", 0);                   // 2
    EXPECT_EQ(store.findOpenTag("span", 0), -2);  // only the tag being checked is open
    EXPECT_EQ(store.findOpenTag("span", 1), 2);
    EXPECT_EQ(store.findOpenTag("div", 0), 1);  // the top is no longer the last start tag

    const StructureStoreTagRangeDataClass* div = store.findTagRange("div");
    EXPECT_EQ(store.findOpenTag(div, 0x8), 1);
    EXPECT_EQ(store.findOpenTag(static_cast<const StructureStoreTagRangeDataClass*>(nullptr), 0x8), -2);
}

TEST_F(StructureStoreTest, BodyIsTakenAsOpenOnlyWithBothFlags)
{
    struct Case {
        int flags;
        int expected;
    } cases[] = {{0x6, -1}, {0x7, -1}, {0x2, -2}, {0x4, -2}, {0x0, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(store.findOpenTag("BODY", c.flags), c.expected) << c.flags;
        EXPECT_EQ(store.isTagOpen("BODY", c.flags), c.expected == -1 ? 1 : 0) << c.flags;
    }
    EXPECT_EQ(store.findOpenTagIndex("body", 0x6), -1);
    EXPECT_EQ(store.findOpenTag("bodyx", 0x6), -2);

    // Once a body entry exists its stack decides, even when it is empty.
    addStart(store, "body", 0);
    addClose(store, "body");
    EXPECT_EQ(store.findOpenTag("body", 0x6), -2);
}

TEST_F(StructureStoreTest, ImpliedTagIsOpenWithoutComponent)
{
    EXPECT_EQ(store.pushImpliedTag("body"), 1);
    const StructureStoreTagRangeDataClass* body = store.findTagRange("body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getOpenedCount(), 0);
    EXPECT_EQ(body->getOccurrences(), 0);
    EXPECT_EQ(store.findOpenTag("body", 1), -1);
    EXPECT_EQ(store.isTagOpen("body", 1), 1);

    // A real body goes above the implied one; closing it uncovers the implied one.
    addStart(store, "body", 0);
    EXPECT_EQ(store.findOpenTag("body", 1), 0);
    addClose(store, "body");
    EXPECT_EQ(store.findOpenTag("body", 1), -1);
}

TEST_F(StructureStoreTest, TagRangesAreSortedIgnoringCase)
{
    for (const char* name : {"P", "table", "a", "Body", "p", "TABLE", "b"}) addStart(store, name, 0);
    ASSERT_EQ(store.getTagRangeCount(), 5);
    const char* expected[] = {"a", "b", "Body", "P", "table"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(store.getTagRange(i)->getName().getString(), expected[i]) << i;
    EXPECT_EQ(store.getTagRange(5), nullptr);
    EXPECT_EQ(store.getTagRange(-1), nullptr);
    EXPECT_EQ(store.findTagRange("TaBlE")->getOccurrences(), 2);

    // Names added after the list was read by place join it in order, and every entry keeps
    // its counts wherever it moves.
    for (const char* name : {"zz", "A1", "c", "B", "aa", "Z"}) addStart(store, name, 0);
    const char* after[] = {"a", "A1", "aa", "b", "Body", "c", "P", "table", "Z", "zz"};
    ASSERT_EQ(store.getTagRangeCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(store.getTagRange(i)->getName().getString(), after[i]) << i;
    EXPECT_EQ(store.getTagRange(1), store.findTagRange("a1"));
    EXPECT_EQ(store.findTagRange("b")->getOccurrences(), 2);
    EXPECT_EQ(store.findTagRange("table")->getOccurrences(), 2);
}

TEST_F(StructureStoreTest, EnclosingOpenTag)
{
    int div = addStart(store, "div", 0);  // 0
    int ul = addStart(store, "ul", 0);    // 1
    int li = addStart(store, "li", 1);    // 2: end tag optional, skipped
    addText(store, "x");                  // 3
    int em = addStart(store, "em", 0);    // 4
    closeTag(store, em);
    addClose(store, "em");     // 5
    addStart(store, "br", 2);  // 6

    EXPECT_EQ(store.findEnclosingOpenTag(div, 0), ul);
    EXPECT_EQ(store.findEnclosingOpenTag(ul, 0), StructureStore::NotFound);
    EXPECT_EQ(store.findEnclosingOpenTag(li, 0), StructureStore::NotFound);
    store.setComponentValue(ul, StructureValueNestingReported, 1, 0, 0);
    EXPECT_EQ(store.findEnclosingOpenTag(div, 0), ul);
    EXPECT_EQ(store.findEnclosingOpenTag(div, 1), StructureStore::NotFound);
}

TEST_F(StructureStoreTest, OutlineOfTheSampleDocument)
{
    buildSample();
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextEntities), 1);
    std::vector<std::string> expected = {
        "",          "<html> ",    "| <body> ", "| | <p> ", "| | | &amp; <br> ",
        "| | </p> ", "| </body> ", "</html> ",  "",
    };
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(text.getSetting(FileStore::SettingLastOpen), 0);

    struct Row {
        int line, depth, column;
    } rows[] = {{1, 0, 1}, {2, 1, 7}, {3, 2, 13}, {4, 3, 18}, {5, 2, 30}, {6, 1, 34}, {7, 0, 41}};
    for (const Row& r : rows) {
        EXPECT_EQ(store.getLineLocation(r.line, StructureLineDepth), r.depth) << r.line;
        EXPECT_EQ(store.getLineLocation(r.line, StructureLineColumn), r.column) << r.line;
        EXPECT_EQ(store.getLineLocation(r.line, StructureLineDocumentLine), 2) << r.line;
    }
    EXPECT_EQ(store.getLineLocation(0, StructureLineDocumentLine), -1);  // the leading line
    EXPECT_EQ(store.getLineLocation(8, StructureLineDocumentLine), -1);  // the closing line
    EXPECT_EQ(store.getLineLocation(1, 0), -1);
    EXPECT_EQ(store.getLineLocation(1, 0x10), -1);
    EXPECT_EQ(store.getLineLocation(-1, 1), -1);
}

// The outline copied out of a report (after the report's own lines) must give the same lines
// and line places as the outline made straight into a text of its own.
TEST_F(StructureStoreTest, LinePlacesMovedUpMatchAnOutlineMadeDirectly)
{
    buildSample();
    const int flags = StructureTextEntities | StructureTextLineNumbers;
    FileStore direct;
    ASSERT_EQ(store.writeStructureText(&direct, flags | StructureTextNoLeadingLine), 1);
    const int lines = direct.getNumberOfLines();
    std::vector<int> places;
    for (int line = -1; line <= lines; ++line)
        for (int selector : {StructureLineDocumentLine, StructureLineColumn, StructureLineDepth})
            places.push_back(store.getLineLocation(line, selector));

    FileStore report;
    report.addLine("first", 0);
    report.addLine("second", 0);
    ASSERT_EQ(store.writeStructureText(&report, flags), 1);
    const int first = 3;  // after the two lines and the leading empty line
    FileStore copy;
    for (int i = first; i < report.getNumberOfLines(); ++i)
        ASSERT_EQ(copy.addLine(report.getLineText(i), 0), 0);
    // In two steps: first within the report's own lines, then beyond them.
    store.moveLineLocationsUp(1);
    store.moveLineLocationsUp(first - 1);

    EXPECT_EQ(linesOf(copy), linesOf(direct));
    std::vector<int> moved;
    for (int line = -1; line <= lines; ++line)
        for (int selector : {StructureLineDocumentLine, StructureLineColumn, StructureLineDepth})
            moved.push_back(store.getLineLocation(line, selector));
    EXPECT_EQ(moved, places);

    store.moveLineLocationsUp(1000);
    EXPECT_EQ(store.getLineLocation(0, StructureLineDepth), -1);
}

TEST_F(StructureStoreTest, OutlineWithoutEntitiesWithLineNumbersAndNoLeadingLine)
{
    buildSample();
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextLineNumbers | StructureTextNoLeadingLine), 1);
    std::vector<std::string> expected = {
        "<html> (2) ",   "| <body> (2) ",  "| | <p> (2) ", "| | | <br> (2) ",
        "| | </p> (2) ", "| </body> (2) ", "</html> (2) ", "",
    };
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(store.getLineLocation(0, StructureLineDepth), 0);
    EXPECT_EQ(store.getLineLocation(3, StructureLineColumn), 25);
    EXPECT_EQ(store.getLineLocation(3, StructureLineDepth), 3);
}

TEST_F(StructureStoreTest, CompactOutlineKeepsClosingTagsOnTheLine)
{
    int body = addStart(store, "body", 0, 1, 1);
    int p = addStart(store, "p", 0, 2, 1);
    addText(store, "x", 2, 4);
    closeTag(store, p);
    addClose(store, "p", 2, 5);
    closeTag(store, body);
    addClose(store, "body", 3, 1);

    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextCompact), 1);
    std::vector<std::string> expected = {"", "<body> ", "| <p> </p> </body> ", ""};
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDepth), 1);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDocumentLine), 2);
}

TEST_F(StructureStoreTest, LineBeginningWithAnEntityMapsToTheEntity)
{
    int div = addStart(store, "div", 0, 1, 1);
    int p = addStart(store, "p", 0, 1, 6);
    addEntity(store, "copy", 4, 7);
    addStart(store, "img", 2, 4, 14);
    closeTag(store, p);
    addClose(store, "p", 5, 1);
    closeTag(store, div);
    addClose(store, "div", 6, 1);

    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextEntities), 1);
    ASSERT_GE(text.getNumberOfLines(), 4);
    EXPECT_STREQ(text.getLineText(3), "| | &copy; <img> ");
    EXPECT_EQ(store.getLineLocation(3, StructureLineDocumentLine), 4);
    EXPECT_EQ(store.getLineLocation(3, StructureLineColumn), 7);
    EXPECT_EQ(store.getLineLocation(3, StructureLineDepth), 2);
}

TEST_F(StructureStoreTest, QuickCloseAndDeepNesting)
{
    std::vector<int> opened;
    for (int i = 0; i < 7; ++i) opened.push_back(addStart(store, "div", 0, i + 1, 1));
    int hr = addStart(store, "hr", 2, 8, 1);
    store.setComponentValue(hr, StructureValueQuickClose, 1, 0, 0);
    for (int i = 6; i >= 0; --i) {
        closeTag(store, opened[i]);
        addClose(store, "div", 9, 1);
    }
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextNoLeadingLine), 1);
    std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[5], "| | | | | <div> ");
    EXPECT_EQ(lines[6], "| | | | | | <div> ");
    EXPECT_EQ(lines[7], "| | | | | | | <hr/> ");
    EXPECT_EQ(lines[8], "| | | | | | </div> ");
    EXPECT_EQ(lines[14], "</div> ");
    EXPECT_EQ(store.getLineLocation(6, StructureLineDepth), 6);
    EXPECT_EQ(store.getLineLocation(7, StructureLineDepth), 7);
}

TEST_F(StructureStoreTest, UnbalancedClosingTagsStayAtTheLeftEdge)
{
    addClose(store, "p", 1, 1);
    addClose(store, "div", 2, 1);
    int b = addStart(store, "b", 0, 3, 1);
    closeTag(store, b);
    addClose(store, "b", 3, 5);
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, 0), 1);
    std::vector<std::string> expected = {"", "</p> ", "</div> ", "<b> ", "</b> ", ""};
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDepth), -2);
}

TEST_F(StructureStoreTest, LineLocationsDescribeTheLastText)
{
    EXPECT_EQ(store.getLineLocation(1, StructureLineDocumentLine), -1);  // nothing written yet
    buildSample();

    FileStore report;
    report.addLine("Report head", 0);
    report.addLine("more", 0);
    ASSERT_EQ(store.writeStructureText(&report, 0), 1);
    EXPECT_STREQ(report.getLineText(3), "<html> ");
    EXPECT_EQ(store.getLineLocation(3, StructureLineColumn), 1);

    FileStore second;
    ASSERT_EQ(store.writeStructureText(&second, StructureTextNoLeadingLine), 1);
    EXPECT_EQ(store.getLineLocation(0, StructureLineColumn), 1);
    EXPECT_EQ(store.getLineLocation(1, StructureLineColumn), 7);
    EXPECT_EQ(store.getLineLocation(3, StructureLineColumn), 25);  // "| | | <br>"
    EXPECT_EQ(store.getLineLocation(4, StructureLineColumn), 30);  // "| | </p>"

    EXPECT_EQ(store.writeStructureText(nullptr, 0), 0);
}

TEST_F(StructureStoreTest, RunWithOnlyTextGivesLeadingAndClosingLines)
{
    addText(store, "just text");
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, 0), 1);
    std::vector<std::string> expected = {"", "", ""};
    EXPECT_EQ(linesOf(text), expected);
}

TEST_F(StructureStoreTest, CopiedTextsAreKeptAndOwnedByTheStore)
{
    StrStoreEx token;
    SpecificLocation at;
    at.set(3, 5, 5);
    token.addTextWithLoc("  table", &at);
    EXPECT_EQ(store.addComponentCopy(StructureStartTag, token, 2, 0, 0, -1, 0), 0);
    token.setString("changed", 1);  // the store holds a copy of its own
    EXPECT_STREQ(store.getComponentText(0, 0, 0)->getString(), "table");
    EXPECT_EQ(store.getComponentLocation(0, 0, 0, 0, 0, 0).getColumn(), 5);
    EXPECT_EQ(store.getComponentLine(0, 0), 5);
    EXPECT_EQ(store.findOpenTag("TABLE", 1), 0);
    EXPECT_EQ(store.addComponentCopy(StructureClosingTag, token, 0, -1, 0, -1, 0), 1);
    EXPECT_EQ(store.findTagRange("changed"), nullptr);  // a closing tag of no open name
    // Heap texts and copied texts side by side, freed with the store or by a reset.
    addText(store, "x");
    EXPECT_EQ(store.getComponentCount(0), 3);
    EXPECT_EQ(store.reset(&errors), 1);
    EXPECT_EQ(store.getComponentCount(0), 0);
    EXPECT_EQ(store.addComponentCopy(StructureText, token, 0, -1, 0, -1, 0), 0);
    EXPECT_STREQ(store.getComponentText(0, 0, 0)->getString(), "changed");
}

// Components are kept in blocks that double in size: indexes across block edges, types the
// run never makes, values beyond the inline ones and rows after the first must all hold.
TEST_F(StructureStoreTest, ManyComponentsAcrossBlocks)
{
    const int count = 64 + 128 + 256 + 10;
    for (int i = 0; i < count; ++i) {
        const int type = i % 3 == 0 ? StructureStartTag : (i % 3 == 1 ? 1000 + i : 127);
        StrStoreEx text;
        text.setString(("t" + std::to_string(i)).c_str(), 1);
        ASSERT_EQ(i % 2 ? store.addComponentCopy(type, text, 0, 0, 1, -1, 0)
                        : store.addComponent(type, new StrStoreEx(text), 0, 1, -1, 0),
                  i);
    }
    ASSERT_EQ(store.getComponentCount(0), count);
    for (int i : {0, 63, 64, 191, 192, 447, 448, count - 1}) {
        const int type = i % 3 == 0 ? StructureStartTag : (i % 3 == 1 ? 1000 + i : 127);
        EXPECT_EQ(store.getComponentType(i), type) << i;
        EXPECT_EQ(store.getComponent(i, 0)->getType(), type) << i;
        EXPECT_EQ(store.getComponentIndexAt(i), i) << i;
        EXPECT_EQ(store.getComponentText(i, 0, 0)->getString(), "t" + std::to_string(i)) << i;
    }
    EXPECT_EQ(store.getComponentType(count), StructureStore::Failed);
    EXPECT_EQ(store.getTypeCounter(StructureStartTag), (count + 2) / 3);

    // A value far beyond the inline ones moves the row's values to a list of their own.
    EXPECT_EQ(store.setComponentValue(64, 4, 9, 0, 0), 1);
    EXPECT_EQ(store.setComponentValue(64, 40, 7, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(64, 40, 0), 7);
    EXPECT_EQ(store.getComponentValue(64, 4, 0), 9);
    EXPECT_EQ(store.getComponentValue(64, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(64, 39, 0), -1);

    // Further rows with second texts.
    StructureComponent* component = store.getComponent(67, 0);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(component->setRow(5, 2, new StrStoreEx(StrStore("a")), new StrStoreEx(StrStore("b")), 9,
                                    row, -1, 0),
                  row);
    EXPECT_EQ(component->getRowCount(), 4);
    EXPECT_EQ(component->getType(), 1067);
    EXPECT_EQ(component->getValue(9, 2), 2);
    EXPECT_EQ(component->getValue(9, 0), -1);
    EXPECT_STREQ(component->getText(1, 3)->getString(), "b");
    EXPECT_EQ(component->getText(1, 0), nullptr);
    EXPECT_EQ(component->getValue(0, 4), StructureStore::Failed);

    store.releaseComponents();
    EXPECT_EQ(store.getComponentCount(0), 0);
    EXPECT_EQ(store.getComponent(0, 0), nullptr);
    EXPECT_EQ(store.findTagRange("t0")->getOccurrences(), 1);  // the tag ranges stay
}

TEST(StructureComponentAlone, SecondTextAndValuesOfTheFirstRow)
{
    StructureComponent component(4);
    EXPECT_EQ(component.getType(), -1);
    EXPECT_EQ(component.getValue(0, 0), StructureStore::Failed);
    EXPECT_EQ(
        component.setRow(0, 2, new StrStoreEx(StrStore("p")), new StrStoreEx(StrStore("q")), 12, 3, 1, 1), 0);
    EXPECT_STREQ(component.getText(1, 0)->getString(), "q");
    EXPECT_EQ(component.getValue(12, 0), 3);
    EXPECT_EQ(component.getValue(1, 0), 1);
    EXPECT_EQ(component.getValue(0, 0), -1);
    EXPECT_EQ(component.getOwnIndex(), 4);
}

// A component keeps no index of its own in the store: the one handed out, or given another
// index, answers it from its tail, and the store's look-ups follow; one made alone keeps its
// index through its rows.
TEST_F(StructureStoreTest, OwnIndexesOfComponentsHandedOutOrAlone)
{
    const int a = addStart(store, "div", 0, 3, 4);
    addText(store, "words", 3, 9);
    const int b = addStart(store, "p", 0, 4, 1);
    const int c = addStart(store, "em", 0, 4, 5);
    EXPECT_EQ(store.findEnclosingOpenTag(a, 0), c);

    StructureComponent* handed = store.getComponent(c, 0);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->getOwnIndex(), c);
    EXPECT_EQ(handed->getType(), StructureStartTag);
    EXPECT_STREQ(handed->getText(0, 0)->getString(), "em");
    EXPECT_EQ(handed->getLocation(0, 0, 0, 0).getColumn(), 5);
    handed->setOwnIndex(70000);
    EXPECT_EQ(handed->getOwnIndex(), 70000);
    EXPECT_EQ(store.getComponentIndexAt(c), 70000);
    EXPECT_EQ(store.findEnclosingOpenTag(a, 0), 70000);
    EXPECT_EQ(store.getComponentIndexAt(b), b);
    // Handed out again, it keeps the index it was given; closing it still works.
    EXPECT_EQ(store.getComponent(c, 0)->getOwnIndex(), 70000);
    EXPECT_EQ(store.closeStartTag(c, 99999), 0);
    EXPECT_EQ(store.getComponentValue(c, StructureValueCloseB, 0), 99999);
    EXPECT_EQ(store.findEnclosingOpenTag(a, 0), b);
    EXPECT_EQ(store.findUnclosedStartTag(0), a);
    EXPECT_EQ(store.findUnclosedStartTag(b + 1), StructureStore::NotFound);

    StructureComponent alone(-7);
    EXPECT_EQ(alone.getOwnIndex(), -7);
    alone.setOwnIndex(12);
    EXPECT_EQ(alone.getRowCount(), 0);
    EXPECT_EQ(alone.addRow(), 0);
    EXPECT_EQ(alone.getOwnIndex(), 12);
    EXPECT_EQ(alone.setValue(StructureValueCloseB, 123456, 0), 1);
    EXPECT_EQ(alone.getValue(StructureValueCloseB, 0), 123456);
    EXPECT_EQ(alone.getValue(StructureValueClosed, 0), -1);
    alone.setOwnIndex(13);
    EXPECT_EQ(alone.getOwnIndex(), 13);
    EXPECT_EQ(alone.getType(), -1);
}

// A value that does not fit a code is kept as its distance from the component when it is
// near enough, else the row moves to a tail: either way every value reads back as set, by
// the store and by a component handed out.
TEST_F(StructureStoreTest, IndexValuesNearAndFarFromTheirComponent)
{
    const int count = 70000;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(addStart(store, i % 2 ? "td" : "tr", 0, 1 + i / 100, 1 + i % 100), i);
    struct Case {
        int component;
        int valueIndex;
        int value;
    };
    const std::vector<Case> cases = {
        {0, StructureValueCloseB, 69999},      // far beyond
        {1, StructureValueCloseB, 2},          // a code
        {3, StructureValueCloseB, 32770},      // just in reach
        {4, StructureValueCloseB, 32772},      // just beyond
        {60000, StructureValueCloseA, 10},     // far before
        {60001, StructureValueCloseA, 59000},  // before, in reach
        {60002, StructureValueCloseA, 27234},  // just in reach before
        {60003, StructureValueCloseA, 27234},  // just beyond before
        {65000, StructureValueEndTagRule, 65001},
        {65001, StructureValueClosed, -7},
    };
    for (const Case& c : cases)
        ASSERT_EQ(store.setComponentValue(c.component, c.valueIndex, c.value, 0, 0), 1) << c.component;
    // Closed by closing tags near and far, in one step.
    EXPECT_EQ(store.closeStartTag(10, 40000), 0);
    EXPECT_EQ(store.closeStartTag(11, 50000), 0);
    EXPECT_EQ(store.closeStartTag(65000, 66000), 65001);
    EXPECT_EQ(store.closeStartTag(12, -5), 0);
    for (const Case& c : cases)
        EXPECT_EQ(store.getComponentValue(c.component, c.valueIndex, 0), c.value) << c.component;
    for (int open : {10, 11, 65000, 12}) {
        EXPECT_EQ(store.getComponentValue(open, StructureValueClosed, 0), 1) << open;
        EXPECT_EQ(store.getComponentValue(open, StructureValueCloseB, 0), open == 10   ? 40000
                                                                          : open == 11 ? 50000
                                                                          : open == 12 ? -5
                                                                                       : 66000);
    }
    // A second value beyond a code moves the row to a tail; the first stays.
    EXPECT_EQ(store.setComponentValue(3, StructureValueCloseA, 30000, 0, 0), 1);
    EXPECT_EQ(store.getComponentValue(3, StructureValueCloseA, 0), 30000);
    EXPECT_EQ(store.getComponentValue(3, StructureValueCloseB, 0), 32770);
    // The walks read the values of every form.
    EXPECT_EQ(store.findUnclosedStartTag(0), 0);
    EXPECT_EQ(store.findUnclosedStartTag(10), 13);
    EXPECT_EQ(store.findEnclosingOpenTag(count - 3, 0), count - 1);
    for (const Case& c : cases) {
        StructureComponent* handed = store.getComponent(c.component, 0);
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(handed->getValue(c.valueIndex, 0), c.value) << c.component;
        EXPECT_EQ(handed->getOwnIndex(), c.component);
        EXPECT_STREQ(handed->getText(0, 0)->getString(), c.component % 2 ? "td" : "tr");
    }
    EXPECT_EQ(store.getComponent(11, 0)->getValue(StructureValueCloseB, 0), 50000);
    EXPECT_EQ(store.getComponentValue(11, StructureValueCloseB, 0), 50000);
}

// The outline continues a target whose last line is open, and a name holding a line end
// still maps the line the piece ends on.
TEST_F(StructureStoreTest, OutlineAfterAnOpenLineAndNameWithLineEnd)
{
    int b = addStart(store, "b", 0, 1, 1);
    closeTag(store, b);
    addStart(store, "x\ny", 2, 2, 1);
    addClose(store, "b", 3, 1);

    FileStore text;
    ASSERT_EQ(text.addLine("head ", 1), 0);
    ASSERT_EQ(store.writeStructureText(&text, StructureTextNoLeadingLine), 1);
    std::vector<std::string> expected = {"head <b> ", "| <x", "y> ", "</b> ", ""};
    EXPECT_EQ(linesOf(text), expected);
    EXPECT_EQ(store.getLineLocation(0, StructureLineDocumentLine), 1);
    // The piece is recorded on the line it ends on.
    EXPECT_EQ(store.getLineLocation(1, StructureLineDocumentLine), -1);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDocumentLine), 2);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDepth), 1);
    EXPECT_EQ(store.getLineLocation(3, StructureLineDocumentLine), 3);
}

// Names full of line ends make far more outline lines than there are components; the lines
// after them are still mapped.
TEST_F(StructureStoreTest, NamesWithManyLineEndsMapTheLinesAfterThem)
{
    const std::string name = "a" + std::string(100, '\n') + "z";
    addStart(store, name.c_str(), 2, 1, 1);
    addStart(store, "br", 2, 5, 7);
    const int p = addStart(store, "p", 0, 6, 3);
    closeTag(store, p);
    addClose(store, "p", 7, 4);
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextNoLeadingLine), 1);
    std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 104u);
    EXPECT_EQ(lines[100], "z> <br> ");
    EXPECT_EQ(lines[101], "<p> ");
    EXPECT_EQ(lines[102], "</p> ");
    EXPECT_EQ(store.getLineLocation(50, StructureLineDocumentLine), -1);
    EXPECT_EQ(store.getLineLocation(100, StructureLineDocumentLine), 1);  // the first piece's end
    EXPECT_EQ(store.getLineLocation(101, StructureLineDocumentLine), 6);
    EXPECT_EQ(store.getLineLocation(102, StructureLineColumn), 4);
    EXPECT_EQ(store.getLineLocation(103, StructureLineDocumentLine), -1);
}

// A tag nested in itself far deeper than the bars copied whole: every level keeps its stack
// entry and its "| " in the outline.
TEST_F(StructureStoreTest, DeepSelfNesting)
{
    constexpr int Depth = 300;
    std::vector<int> opened;
    for (int i = 0; i < Depth; ++i) {
        opened.push_back(addStart(store, "div", 0, i + 1, 1));
        closeTag(store, opened.back());
    }
    ASSERT_EQ(store.findTagRange("div")->getStack().getCount(), Depth);
    EXPECT_EQ(store.findOpenTag("div", 1), opened.back());
    for (int i = Depth - 1; i >= 0; --i) {
        EXPECT_EQ(store.findOpenTag("div", 1), opened[i]);
        addClose(store, "div", 2 * Depth - i, 1);
    }
    EXPECT_EQ(store.findOpenTag("div", 1), -2);

    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, StructureTextNoLeadingLine), 1);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 2u * Depth + 1);
    for (int level : {0, 1, 63, 64, 65, 130, Depth - 1}) {
        std::string bars;
        for (int i = 0; i < level; ++i) bars += "| ";
        EXPECT_EQ(lines[level], bars + "<div> ") << level;
        EXPECT_EQ(lines[2 * Depth - 1 - level], bars + "</div> ") << level;
        EXPECT_EQ(store.getLineLocation(level, StructureLineDepth), level);
    }
}

TEST_F(StructureStoreTest, TextsMadeInTheStoreForTheNextComponent)
{
    SpecificLocation at;
    at.set(4, 2, 2);
    StrStoreEx* text = store.makeComponentText();
    ASSERT_NE(text, nullptr);
    text->addTextWithLoc("td", &at);
    EXPECT_EQ(store.addComponent(StructureStartTag, text, 0, 0, -1, 0), 0);
    EXPECT_STREQ(store.getComponentText(0, 0, 0)->getString(), "td");
    EXPECT_EQ(store.findOpenTag("td", 1), 0);
    EXPECT_EQ(store.getComponentLocation(0, 1, 0, 0, 0, 0).getColumn(), 5);

    // One made but never added is given up by the next add, by another made text or by a reset;
    // the sanitizer build shows none of them leaks.
    store.makeComponentText()->setString("a text long enough to need room of its own", 1);
    EXPECT_EQ(addText(store, "x"), 1);
    store.makeComponentText()->setString("another text long enough to need room of its own", 1);
    StrStoreEx* third = store.makeComponentText();
    third->addTextWithLoc("  p", &at);
    EXPECT_EQ(store.addComponentCopy(StructureClosingTag, *third, 2, -1, 0, -1, 0), 2);
    EXPECT_STREQ(store.getComponentText(2, 0, 0)->getString(), "p");
    EXPECT_EQ(store.getComponentLocation(2, 0, 0, 0, 0, 0).getColumn(), 6);
    // A text without places cannot be cut: it is kept whole, as a copy of it is.
    StrStoreEx plain(StrStore("  q"));
    EXPECT_EQ(store.addComponentCopy(StructureText, plain, 2, -1, 0, -1, 0), 3);
    EXPECT_STREQ(store.getComponentText(3, 0, 0)->getString(), "  q");
    store.makeComponentText()->setString("left over at the reset, long enough for its own room", 1);
    EXPECT_EQ(store.reset(&errors), 1);
    store.makeComponentText()->setString("left over at the end, long enough for its own room", 1);
}

// Component texts are kept in a compact form only when it answers as the text itself would:
// every character's place, the run lengths, the flags, the texts with a terminator inside.
TEST_F(StructureStoreTest, CompactTextsAnswerAsTheTextsTheyCopy)
{
    SpecificLocation first;
    first.set(3, 4, 4);
    first.setLength(9);
    first.setExtraValue(7, 1);
    SpecificLocation jumped;  // the same line, further on
    jumped.set(20, 4, 4);
    SpecificLocation below;
    below.set(1, 5, 5);

    std::vector<StrStoreEx> texts(7);
    texts[0].addTextWithLoc("table", &first);  // one place
    texts[1].addTextWithLoc("ab", &first);     // places jump within the line
    texts[1].addTextWithLoc("cd", &jumped);
    texts[2].addTextWithLoc("ab", &first);  // on to the next line
    texts[2].addTextWithLoc("cd", &below);
    texts[3] = "plain";  // no places
    texts[4].addTextWithLoc("flagged", &first);
    texts[4].getFlags().setValue(1, 5, 1, 0);
    texts[5].addTextWithLoc("x", &first);
    texts[5].setLocation(&jumped, 1);        // a place at the end
    texts[6].addTextWithLoc("em", &jumped);  // no length or extra value
    for (const StrStoreEx& text : texts)
        ASSERT_GE(store.addComponentCopy(StructureStartTag, text, 0, 0, 2, -1, 0), 0);
    StrStoreEx* made = store.makeComponentText();
    made->addTextWithLoc("span", &first);
    ASSERT_EQ(store.addComponent(StructureClosingTag, made, -1, 0, -1, 0), 7);
    texts.push_back(StrStoreEx());
    texts.back().addTextWithLoc("span", &first);

    EXPECT_EQ(store.compareComponentTexts(7, 0, 1, 0), -1);  // "span" < "table"
    EXPECT_EQ(store.compareComponentTexts(3, 7, 0, 0), -1);  // "plain" < "span"
    EXPECT_EQ(store.getComponentName(8, 0), nullptr);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i)
        EXPECT_STREQ(store.getComponentName(i, 0), texts[i].getString()) << i;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        const StrStoreEx* kept = store.getComponentText(i, 0, 0);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(store.getComponentText(i, 0, 0), kept) << i;  // made once
        EXPECT_STREQ(kept->getString(), texts[i].getString()) << i;
        EXPECT_EQ(kept->hasValidLocations(), texts[i].hasValidLocations()) << i;
        EXPECT_EQ(kept->getFlags().getCount(), texts[i].getFlags().getCount()) << i;
        if (!texts[i].hasValidLocations()) continue;
        for (int at = 0; at <= texts[i].getStringLength(); ++at) {
            for (int mode = 0; mode < 4; ++mode) {
                SpecificLocation want = texts[i].getLocation(at, mode);
                SpecificLocation got = kept->getLocation(at, mode);
                EXPECT_EQ(got.getLine(), want.getLine()) << i << " " << at << " " << mode;
                EXPECT_EQ(got.getColumn(), want.getColumn()) << i << " " << at << " " << mode;
                EXPECT_EQ(got.getLength(), want.getLength()) << i << " " << at << " " << mode;
                EXPECT_EQ(got.getSecondLine(), want.getSecondLine()) << i << " " << at;
                EXPECT_EQ(got.getExtraValue(1), want.getExtraValue(1)) << i << " " << at;
            }
        }
    }
    EXPECT_EQ(store.getComponentText(4, 0, 0)->getFlags().getValue(1), 5);
    EXPECT_EQ(store.compareComponentTexts(7, 0, 1, 0), -1);
    EXPECT_EQ(store.getComponentLine(0, 0), 4);

    // The outline reads the texts as they are kept.
    FileStore outline;
    ASSERT_EQ(store.writeStructureText(&outline, StructureTextNoLeadingLine | StructureTextLineNumbers), 1);
    std::vector<std::string> expected = {
        "<table> (4) <abcd> (4) <abcd> (4) <plain> <flagged> (4) <x> (4) <em> (4) ", "</span> (4) ", ""};
    EXPECT_EQ(linesOf(outline), expected);
}

// Pieces of text are kept compact too when a copy of them holds one place and a few small
// flags; the text made of one answers for its cursor and flags as the copy would, and texts
// a copy keeps more of stay copies.
TEST_F(StructureStoreTest, CompactPiecesOfTextKeepTheirFlags)
{
    SpecificLocation at;
    at.set(2, 7, 7);
    std::vector<StrStoreEx> texts(8);
    for (StrStoreEx& text : texts)
        text.addTextWithLoc("Paragraph text of a section, long enough for eight-byte steps", &at);
    // One flag of 0 or 1 in a room of three, as the tokenizer flags its texts, and one in
    // another room.
    for (int i : {5, 6}) {
        ASSERT_TRUE(texts[static_cast<size_t>(i)].getFlags().reserve(3, 1));
        texts[static_cast<size_t>(i)].getFlags().setValue(0, i - 5, 1, 0);
    }
    texts[7].getFlags().setValue(0, 1, 1, 0);
    texts[0].getFlags().setValue(0, -3, 1, 0);  // small flags kept in extras
    texts[0].getFlags().setValue(1, 1, 1, 0);
    texts[1].getCursorBlock();                   // extras without flags
    texts[2].setCursor(4);                       // a cursor: copied
    texts[3].getFlags().setValue(0, 300, 1, 0);  // a flag beyond a byte: copied
    texts[4] = StrStoreEx();
    texts[4].addTextWithLoc(std::string(200, 'w').c_str(), &at);  // long, one place
    // Flagged as the tokenizer flags them, at places the component cannot hold itself.
    for (int line : {600000, 3}) {
        SpecificLocation far;
        far.set(line, 9000, 9000);
        StrStoreEx piece;
        piece.addTextWithLoc("far text", &far);
        ASSERT_TRUE(piece.getFlags().reserve(3, 1));
        piece.getFlags().setValue(0, 1, 1, 0);
        texts.push_back(piece);
    }
    // Copies of the flagged texts, which keep their flags in the text itself.
    for (int i : {5, 6}) {
        const StrStoreEx copy(texts[static_cast<size_t>(i)]);
        texts.push_back(copy);
    }
    for (const StrStoreEx& text : texts)
        ASSERT_GE(store.addComponentCopy(StructureText, text, 0, -1, 0, -1, 0), 0);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        StrStoreEx copy(texts[i]);
        const StrStoreEx* kept = store.getComponentText(i, 0, 0);
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_STREQ(kept->getString(), copy.getString()) << i;
        EXPECT_EQ(kept->getCursor(), copy.getCursor()) << i;
        EXPECT_EQ(kept->getFlags().getCount(), copy.getFlags().getCount()) << i;
        EXPECT_EQ(kept->getFlags().getCapacity(), copy.getFlags().getCapacity()) << i;
        for (int f = 0; f < copy.getFlags().getCount(); ++f)
            EXPECT_EQ(kept->getFlags().getValue(f), copy.getFlags().getValue(f)) << i << " " << f;
        for (int index : {0, 5, copy.getStringLength()}) {
            EXPECT_EQ(kept->getLocation(index, 0).getColumn(), copy.getLocation(index, 0).getColumn()) << i;
            EXPECT_EQ(kept->getLocation(index, 2).getLength(), copy.getLocation(index, 2).getLength()) << i;
        }
    }
}

// A large document fills blocks of several megabytes.
TEST_F(StructureStoreTest, LargeBlocksHoldTheirComponents)
{
    StrStoreEx text;
    text.setString("li", 1);
    const int count = 66000;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(store.addComponentCopy(i % 2 ? StructureText : StructureClosingTag, text, 0, 1, i, -1, 0),
                  i);
    for (int i : {65471, 65472, count - 1}) {
        EXPECT_EQ(store.getComponentType(i), i % 2 ? StructureText : StructureClosingTag) << i;
        EXPECT_EQ(store.getComponentValue(i, 1, 0), i) << i;
        EXPECT_STREQ(store.getComponentText(i, 0, 0)->getString(), "li") << i;
    }
    EXPECT_EQ(store.getTypeCounter(StructureText), count / 2);
    store.releaseComponents();
    EXPECT_EQ(store.getComponentCount(0), 0);
}

// Values are kept compactly while they fit (small values, one large one); whatever the values
// set, each reads back as set, -1 when never set, also after more rows are added.
TEST_F(StructureStoreTest, ValuesReadBackAsSetWhateverTheirSize)
{
    StrStoreEx name;
    name.setString("td", 1);
    const int components = 40;
    for (int i = 0; i < components; ++i)
        ASSERT_EQ(i % 2 ? store.addComponentCopy(StructureStartTag, name, 0, 0, 1, 4, 0)
                        : store.addComponent(StructureStartTag, new StrStoreEx(name), 0, 1, 4, 0),
                  i);
    const int samples[] = {0, 1, -1, 127, -127, 128, -128, 255, 70000, -70000, 2147483647, -2147483647 - 1};
    std::vector<std::vector<int>> model(components, std::vector<int>(12, -1));
    for (int i = 0; i < components; ++i) {
        model[i][0] = 1;
        model[i][4] = 0;
    }
    unsigned seed = 7;
    for (int step = 0; step < 2000; ++step) {
        seed = seed * 1103515245u + 12345u;
        const int component = static_cast<int>((seed >> 8) % components);
        const int index = static_cast<int>((seed >> 16) % (component % 4 == 0 ? 12 : 8));
        const int value = samples[(seed >> 20) % 12];
        ASSERT_EQ(store.setComponentValue(component, index, value, 0, 0), 1);
        model[component][index] = value;
        for (int k = 0; k < 12; ++k)
            ASSERT_EQ(store.getComponentValue(component, k, 0), model[component][k])
                << "component " << component << " value " << k << " step " << step;
    }
    for (int i = 0; i < components; ++i) {
        StructureComponent* c = store.getComponent(i, 0);
        ASSERT_EQ(c->setRow(5, 2, nullptr, nullptr, 2, 300, 9, -300), 1);
        EXPECT_EQ(c->getValue(2, 1), 300);
        EXPECT_EQ(c->getValue(9, 1), -300);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(c->getValue(k, 0), model[i][k]) << i << " " << k;
        EXPECT_STREQ(c->getText(0, 0)->getString(), "td");
        EXPECT_EQ(c->getType(), StructureStartTag);
        EXPECT_EQ(c->getOwnIndex(), i);
    }
    EXPECT_EQ(store.getComponentValue(0, -1, 0), -1);
    EXPECT_EQ(store.setComponentValue(0, -1, 5, 0, 0), StructureStore::Failed);
}

// A closing tag's name looked up once finds the open start tag of its name as findOpenTag
// does, and is added as addComponentCut adds it.
TEST_F(StructureStoreTest, ClosingNameFindsItsOpenTagAndIsAddedAsACut)
{
    auto token = [](const char* text, int column) {
        StrStoreEx made;
        SpecificLocation at;
        at.set(column, 3, 3);
        made.addTextWithLoc(text, &at);
        return made;
    };
    StrStoreEx td = token("td", 2);
    ASSERT_EQ(store.addComponentCopy(StructureStartTag, td, 0, 0, 0, 4, 0), 0);
    ASSERT_EQ(store.addComponentCopy(StructureStartTag, td, 0, 0, 0, 4, 0), 1);

    struct Case {
        const char* token;
        int open;    // what findOpenTagOfClosing gives
        int byName;  // what findOpenTag(name, 0x1) gives
    };
    const Case cases[] = {
        {"/td", 1, 1},    // the name as a start tag wrote it: read from its range
        {"/TD", -3, 0},   // written otherwise: asked by the name
        {"/td", -2, -2},  // nothing of the name open any more
        {"/p", -3, -2},   // a name without a range
    };
    int next = 2;
    for (const Case& c : cases) {
        StrStoreEx closing = token(c.token, 10);
        StructureStore::ClosingName name;
        EXPECT_EQ(store.findOpenTagOfClosing(closing, 1, &name), c.open) << c.token;
        EXPECT_EQ(store.findOpenTag(c.token + 1, 0x1), c.byName) << c.token;
        ASSERT_EQ(store.addClosingTag(closing, 1, name), next) << c.token;
        EXPECT_EQ(store.getComponentType(next), StructureClosingTag);
        EXPECT_STREQ(store.getComponentName(next, 0), c.token + 1);
        const SpecificLocation place = store.getComponentLocation(next, 0, 0, 0, 0, 0);
        EXPECT_EQ(place.getLine(), 3) << c.token;
        EXPECT_EQ(place.getColumn(), 11) << c.token;
        ++next;
    }
    EXPECT_EQ(store.findTagRange("td")->getClosedCount(), 3);
    EXPECT_EQ(store.getTypeCounter(StructureClosingTag), 4);

    // The token's flags stay behind: one with flags too large for a copy to keep is read from
    // the range all the same.
    ASSERT_EQ(store.addComponentCopy(StructureStartTag, td, 0, 0, 0, 4, 0), next);
    const int openIndex = next++;
    StrStoreEx flagged = token("/td", 10);
    flagged.getFlags().addValue(500, nullptr);
    StructureStore::ClosingName flaggedName;
    EXPECT_EQ(store.findOpenTagOfClosing(flagged, 1, &flaggedName), openIndex);
    ASSERT_EQ(store.addClosingTag(flagged, 1, flaggedName), next);
    EXPECT_STREQ(store.getComponentName(next, 0), "td");
    EXPECT_EQ(store.getComponentLocation(next, 0, 0, 0, 0, 0).getColumn(), 11);
    EXPECT_EQ(store.findTagRange("td")->getClosedCount(), 4);
    ++next;

    // A token whose places are not one plain record is cut the long way.
    StrStoreEx pieces = token("/t", 10);
    SpecificLocation later;
    later.set(20, 3, 3);
    pieces.addTextWithLoc("d", &later);
    StructureStore::ClosingName name;
    EXPECT_EQ(store.findOpenTagOfClosing(pieces, 1, &name), -3);
    ASSERT_EQ(store.addClosingTag(pieces, 1, name), next);
    EXPECT_STREQ(store.getComponentName(next, 0), "td");
    EXPECT_EQ(store.getComponentLocation(next, 1, 0, 0, 0, 0).getColumn(), 20);
}

// Closing tags added the short way across many component blocks, and after a text made for a
// component that was never added, stand as the long way leaves them.
TEST_F(StructureStoreTest, ClosingTagsAcrossBlocksAndAfterAPendingText)
{
    StrStoreEx td;
    SpecificLocation at;
    at.set(2, 1, 1);
    td.addTextWithLoc("td", &at);
    StrStoreEx closing;
    SpecificLocation closeAt;
    closeAt.set(6, 1, 1);
    closing.addTextWithLoc("/td", &closeAt);
    const int pairs = 5000;
    for (int i = 0; i < pairs; ++i) {
        ASSERT_EQ(store.addComponentCopy(StructureStartTag, td, 0, 0, 0, 4, 0), 2 * i);
        if (i % 1000 == 999) {
            ASSERT_NE(store.makeComponentText(), nullptr);  // given up by the add
        }
        StructureStore::ClosingName name;
        ASSERT_EQ(store.findOpenTagOfClosing(closing, 1, &name), 2 * i) << i;
        ASSERT_EQ(store.addClosingTag(closing, 1, name), 2 * i + 1) << i;
    }
    ASSERT_EQ(store.getComponentCount(0), 2 * pairs);
    for (int i = 0; i < 2 * pairs; i += 997) {
        EXPECT_EQ(store.getComponentType(i), i % 2 ? StructureClosingTag : StructureStartTag) << i;
        EXPECT_STREQ(store.getComponentName(i, 0), "td") << i;
        EXPECT_EQ(store.getComponentLocation(i, 0, 0, 0, 0, 0).getColumn(), i % 2 ? 7 : 2) << i;
    }
    EXPECT_EQ(store.findTagRange("td")->getClosedCount(), pairs);
    EXPECT_EQ(store.findOpenTag("td", 0x1), -2);
    EXPECT_EQ(store.getTypeCounter(StructureClosingTag), pairs);
    EXPECT_EQ(store.getTypeCounter(StructureStartTag), pairs);
}

// Names of every length up to twenty, with a line end at each place or none, are kept as
// written and break the outline where their line ends are.
TEST_F(StructureStoreTest, NamesOfEveryLengthWithLineEndsAnywhere)
{
    std::string expected;
    int index = 0;
    for (int length = 1; length <= 20; ++length) {
        for (int at = -1; at < length; ++at) {
            std::string name(static_cast<size_t>(length), 'a' + static_cast<char>(length % 26));
            if (at >= 0) name[static_cast<size_t>(at)] = '\n';
            StrStoreEx text;
            SpecificLocation place;
            place.set(1, index + 1, index + 1);
            text.addTextWithLoc(name.c_str(), &place);
            ASSERT_EQ(
                store.addComponentCopy(at % 2 ? StructureStartTag : StructureEntity, text, 0, 0, 0, -1, 0),
                index);
            EXPECT_EQ(store.getComponentName(index, 0), name) << length << " " << at;
            expected += (at % 2 ? "<" : "&") + name + (at % 2 ? "> " : "; ");
            ++index;
        }
    }
    FileStore outline;
    ASSERT_EQ(store.writeStructureText(&outline, StructureTextNoLeadingLine | StructureTextEntities), 1);
    std::string written;
    for (int i = 0; i < outline.getNumberOfLines(); ++i)
        written += std::string(outline.getLineText(i)) + "\n";
    EXPECT_EQ(written, expected + "\n\n");
}

}  // namespace

// A start tag's name looked up ahead is added as addComponentCopy adds it, for as long as the
// store holds it; a text it does not fit (another length, places in pieces) takes the usual
// way, and a name given up with the components is looked up again.
TEST_F(StructureStoreTest, StartNameLookedUpAheadIsAddedAsACopy)
{
    auto token = [](const char* text, int line, int column) {
        StrStoreEx made;
        SpecificLocation at;
        at.set(column, line, line);
        made.addTextWithLoc(text, &at);
        return made;
    };
    StructureStore::StartName name;
    EXPECT_FALSE(store.holdsStartName(name));
    EXPECT_EQ(store.prepareStartName("td", 0, &name), 0);
    EXPECT_EQ(store.prepareStartName(std::string(300, 'a').c_str(), 300, &name), 0);
    ASSERT_EQ(store.prepareStartName("td", 2, &name), 1);
    EXPECT_TRUE(store.holdsStartName(name));

    StrStoreEx plain = token("td", 4, 7);
    StrStoreEx longer = token("tdx", 5, 1);
    StrStoreEx pieces = token("t", 6, 1);
    SpecificLocation later;
    later.set(9, 6, 6);
    pieces.addTextWithLoc("d", &later);
    ASSERT_EQ(store.addStartTagNamed(plain, &name, 0, 0), 0);
    ASSERT_EQ(store.addStartTagNamed(longer, &name, 1, 1), 1);
    ASSERT_EQ(store.addStartTagNamed(pieces, &name, 2, 0), 2);
    const struct {
        const char* name;
        int line, column, rule, quick;
    } expected[] = {{"td", 4, 7, 0, 0}, {"tdx", 5, 1, 1, 1}, {"td", 6, 1, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(store.getComponentName(i, 0), expected[i].name) << i;
        EXPECT_EQ(store.getComponentType(i), StructureStartTag);
        const SpecificLocation place = store.getComponentLocation(i, 0, 0, 0, 0, 0);
        EXPECT_EQ(place.getLine(), expected[i].line) << i;
        EXPECT_EQ(place.getColumn(), expected[i].column) << i;
        EXPECT_EQ(store.getComponentValue(i, StructureValueEndTagRule, 0), expected[i].rule) << i;
        EXPECT_EQ(store.getComponentValue(i, StructureValueQuickClose, 0), expected[i].quick) << i;
    }
    EXPECT_EQ(store.findTagRange("td")->getStack().getCount(), 1);  // rule 2 is not pushed
    EXPECT_EQ(store.findOpenTag("td", 0x1), 0);
    EXPECT_EQ(store.getComponentText(2, 0, 0)->getLocation(1, 0).getColumn(), 9);

    // Given up with the components: the tag is added the usual way.
    ASSERT_EQ(store.reset(&errors), 1);
    EXPECT_FALSE(store.holdsStartName(name));
    ASSERT_EQ(store.addStartTagNamed(plain, &name, 0, 0), 0);
    EXPECT_TRUE(store.holdsStartName(name));  // looked up again from the text
    EXPECT_STREQ(store.getComponentName(0, 0), "td");
    EXPECT_EQ(store.findOpenTag("td", 0x1), 0);
    StructureStore other(&errors);
    ASSERT_EQ(other.reset(&errors), 1);
    StructureStore::StartName fresh;
    ASSERT_EQ(store.prepareStartName("td", 2, &fresh), 1);
    EXPECT_FALSE(other.holdsStartName(fresh));
}

// A nesting far deeper than any written page keeps its outline lines short: bars up to 500
// levels, the depth as a number below that, so the outline grows with the page only.
TEST_F(StructureStoreTest, DeepNestingShowsItsDepthAsANumber)
{
    const int depth = 3000;
    std::vector<int> opened;
    for (int i = 0; i < depth; ++i) opened.push_back(addStart(store, "div", 0, i + 1, 1));
    for (int i = depth - 1; i >= 0; --i) {
        closeTag(store, opened[static_cast<size_t>(i)]);
        addClose(store, "div", 2 * depth - i, 1);
    }
    FileStore text;
    ASSERT_EQ(store.writeStructureText(&text, 0), 1);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), static_cast<size_t>(2 * depth));
    std::string bars;
    for (int i = 0; i < 500; ++i) bars += "| ";
    // Line 0 is the leading empty line; line k + 1 opens the div at depth k.
    EXPECT_EQ(lines[1], "<div> ");
    EXPECT_EQ(lines[501], bars + "<div> ");
    EXPECT_EQ(lines[502], "|501| <div> ");
    EXPECT_EQ(lines[depth], "|2999| <div> ");
    EXPECT_EQ(lines[depth + 1], "|2999| </div> ");
    size_t total = 0;
    for (const std::string& line : lines) total += line.size();
    EXPECT_LT(total, static_cast<size_t>(depth) * 2 * 520);
    EXPECT_EQ(store.getLineLocation(depth, StructureLineDepth), depth - 1);
}
