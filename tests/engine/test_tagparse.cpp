// Splitting tag texts into slots: names, values, quoting, equal signs, quick close, the
// attribute limit, and the places of everything the parser reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks.h"
#include "engine/tagparse.h"
#include "tagchecks_fixture.h"

namespace {

// Sends short HTML texts through validate(), or straight to parseTagText() and readWord(), and
// compares the slots, the messages and their places with expected values. Slot 0 holds the tag
// name and the attributes follow from slot 1, so parsedCount is one more than the number of
// attributes kept. The slots belong to the run and are reused from tag to tag: after validate()
// they show the last start tag, and closing tags behind it leave them alone. Option and database
// changes have to come before the validate() call that is to see them. Lines and columns count
// from 1.
class TagParseTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }

    const TagDisClass& slot(int k) const { return run->slots[k]; }
    // Takes the place of the text's first character; for a quoted value that is the character
    // behind the opening mark, not the mark itself.
    static int column(const StrStoreEx& text) { return text.getLocation(0, 0).getColumn(); }
    static int line(const StrStoreEx& text) { return text.getLocation(0, 0).getLine(); }
};

TEST_F(TagParseTest, SlotsHoldNamesValuesQuotingAndPlaces)
{
    ASSERT_EQ(validate({"<img src=\"a.gif\" alt='x y' ismap width=5>"}), 0);
    ASSERT_EQ(run->parsedCount, 5);
    // Columns are counted in the tag text: src starts at 6, its '=' is at 9 and the mark at 10, so
    // the value is at 11. quote is 0 for none, 1 for a single and 2 for a double mark. A name
    // without '=' has its value placed at the name, 28 for ismap.
    struct Expected {
        const char* name;
        const char* value;
        int quote, hasValue, nameColumn, valueColumn;
    } expected[] = {
        {"img", "", 0, 0, 2, -1},    {"src", "a.gif", 2, 1, 6, 11}, {"alt", "x y", 1, 1, 18, 23},
        {"ismap", "", 0, 0, 28, 28}, {"width", "5", 0, 1, 34, 40},
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_STREQ(slot(k).name.getString(), expected[k].name);
        EXPECT_EQ(column(slot(k).name), expected[k].nameColumn);
        // Slot 0 is the tag name and has no value to compare, so the -1 in its row is never used.
        if (k == 0) continue;
        EXPECT_STREQ(slot(k).value.getString(), expected[k].value);
        EXPECT_EQ(slot(k).quote, expected[k].quote);
        EXPECT_EQ(slot(k).hasValue, expected[k].hasValue);
        EXPECT_EQ(column(slot(k).value), expected[k].valueColumn);
    }
    // The name without "=" asks for a value.
    EXPECT_EQ(slot(3).valueMessage, 89);
}

TEST_F(TagParseTest, TagAcrossLinesKeepsEveryPlace)
{
    // The slots hold the last tag read, here the start tag p.
    ASSERT_EQ(validate({"<body><p", "   title=\"x\">y"}), 0);
    // The name p and title make two; the slots body used before are not counted.
    ASSERT_EQ(run->parsedCount, 2);
    EXPECT_EQ(line(slot(0).name), 1);
    EXPECT_EQ(column(slot(0).name), 8);
    EXPECT_EQ(line(slot(1).name), 2);
    EXPECT_EQ(column(slot(1).name), 4);
    EXPECT_EQ(line(slot(1).value), 2);
    EXPECT_EQ(column(slot(1).value), 11);
}

TEST_F(TagParseTest, SpacesAroundTheEqualSign)
{
    validatorBits(ValidatorBits::AllowSpacesAroundEqual, false);
    ASSERT_EQ(validate({"<body><p align = \"left\" title= \"a\" align=\"right\">"}), 0);
    // The two 61 stand at the equal signs, columns 16 and 30: a space on one side, as in "title=
    // ", is enough. The repeated align is reported once, at its first appearance in column 10.
    EXPECT_EQ(placedByPlace(),
              (std::vector<Placed>{{69, 1, 2}, {69, 1, 8}, {103, 1, 10}, {61, 1, 16}, {61, 1, 30}}));
    EXPECT_EQ(text(61), "Spaces found around the character '='.");
    // The spaces only cause messages; the value behind them is still read into the slot of align.
    EXPECT_STREQ(slot(1).value.getString(), "left");
    EXPECT_EQ(comments(), (std::vector<int>{216, 202, 226}));
    ASSERT_EQ(count(69), 2);  // p and body are left open

    validatorBits(ValidatorBits::AllowSpacesAroundEqual, true);
    ASSERT_EQ(validate({"<body><p align = \"left\">x</p></body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(TagParseTest, QuotedNamesAndTextAfterAQuote)
{
    ASSERT_EQ(validate({"<body><\"p\" \"title\"=\"x\">a</p>", "<p align=\"left\"title=\"x\">b</p></body>"}),
              0);
    // Messages 55 and 59 stand at the first letter inside the marks: the mark before p is at
    // column 8, so p is at 9. Message 57 stands at column 16, where title follows the closing mark
    // of "left" without a space.
    EXPECT_EQ(placed(), (std::vector<Placed>{{55, 1, 9}, {59, 1, 13}, {57, 2, 16}}));
    EXPECT_EQ(text(55), "The \"p\" tag is in quotation marks. It cannot be in quotation marks.");
    EXPECT_EQ(text(59),
              "The expected attribute \"title\" is in quotation marks. Attributes cannot "
              "be enclosed in quotation marks.");
    // The text after the quote is still the next attribute.
    EXPECT_EQ(run->parsedCount, 3);
    EXPECT_STREQ(slot(2).name.getString(), "title");
}

TEST_F(TagParseTest, QuotationMarksInsideAWord)
{
    ASSERT_EQ(validate({"<body><p ti\"t\"le=\"x\">a</p></body>"}), 0);
    // Each mark inside the word gets its own 63, at columns 12 and 14, while the word as a whole
    // gets one 85 at its start, column 10.
    EXPECT_EQ(placed(), (std::vector<Placed>{{85, 1, 10}, {63, 1, 12}, {63, 1, 14}}));
    EXPECT_EQ(text(63), "Quotation mark found in text string where it shouldn't be.");
}

TEST_F(TagParseTest, QuoteWithoutPartnerAfterCollapsedBlocks)
{
    // In a CFML document "#x\"#" collapses to "CxF" and leaves the opening quote alone.
    ASSERT_EQ(validate({"<body><p title=\"#x\"#>a</p></body>"}, "page.cfm"), 0);
    const auto messages = placed();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].number, 56);
    EXPECT_EQ(find(56)->severity, 1);
    EXPECT_EQ(find(56)->line, 1);
    EXPECT_STREQ(slot(1).value.getString(), "CxF");
    // Without a partner the opening mark does not make the value a quoted one: it is missing from
    // the text, and quote stays 0.
    EXPECT_EQ(slot(1).quote, 0);
}

TEST_F(TagParseTest, MisplacedEqualSigns)
{
    ASSERT_EQ(validate({"<body><p title=>a</p><p title==x>b</p><= p></body>"}), 0);
    // Message 60 points at the attribute name, 77 at the equal sign that is out of place: the
    // second one of "==" at column 31, and the one standing where the tag name belongs at column
    // 40.
    EXPECT_EQ(placed(), (std::vector<Placed>{{60, 1, 10}, {77, 1, 31}, {77, 1, 40}}));
    EXPECT_EQ(text(60), "Cannot get the attribute value for the \"title\" attribute.");
    EXPECT_EQ(find(77)->text,
              "The \"p\" tag has a misplaced or invalid equal sign ('='). Cannot "
              "check the rest of the tag.");
    // The last tag, "= p", has no slots at all.
    EXPECT_EQ(run->parsedCount, 0);
}

// The decoded copy of a value and its count of '&' that are no reference, also in a slot an
// earlier tag used.
TEST_F(TagParseTest, DecodedCopiesOfValues)
{
    struct Case {
        const char* page;
        const char* copy;
        int badEntities;
    } cases[] = {
        {"<body><p title=\"plain\">", "plain", 0},
        {"<body><p title=\"a&amp;b\">", "a&b", 0},
        {"<body><p title=\"a&zz;&amp;\">", "a&zz;&", 1},
        {"<body><p title=\"a&zz;\"><p title=\"plain\">", "plain", 0},
        {"<body><p title=\"&lt;\"><p title=x>", "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(validate({c.page}), 0);
        // The tag name and one attribute of the last p. In the rows with two p tags the second one
        // reuses slot 1, so a decoded copy or a count of 1 left from the first would show here.
        ASSERT_EQ(run->parsedCount, 2);
        EXPECT_STREQ(slot(1).valueCopy.getString(), c.copy);
        EXPECT_EQ(slot(1).badEntities, c.badEntities);
    }
}

TEST_F(TagParseTest, SecondEqualSignLeavesTheAttributeOut)
{
    ASSERT_EQ(validate({"<body><p title==x>b</p></body>"}), 0);
    // Only the tag name remains: title is dropped together with the rest of the tag, although its
    // name had already been read.
    EXPECT_EQ(run->parsedCount, 1);
}

TEST_F(TagParseTest, EqualSignWithoutValueCountsAsChecked)
{
    ASSERT_EQ(validate({"<body><img src=\"a\" alt=></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{60, 1, 20}}));
    // The slot of alt is kept, but marked as checked even though it has no value; message 60 has
    // already covered it.
    EXPECT_EQ(slot(2).valueChecked, 1);
    EXPECT_EQ(slot(2).hasValue, 0);
}

TEST_F(TagParseTest, QuickCloseUnderXmlCompatibility)
{
    validatorBits(ValidatorBits::XMLCompatibility | ValidatorBits::XMLNoSpaceWarning, true);
    ASSERT_EQ(validate({"<body>a<br/>b<br />"}), 0);
    // Only the first br gets 109, at its '/' in column 11; the second has the space. The 69 is for
    // body, which is left open.
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 2}, {109, 1, 11}}));
    EXPECT_EQ(text(109),
              "You should add a space character before the '/' character. In HTML "
              "type documents, this increases backward compatibility.");
    // The '/' becomes neither part of the name nor a slot of its own, hence a parsedCount of 1.
    EXPECT_STREQ(slot(0).name.getString(), "br");
    EXPECT_EQ(slot(0).quickClose, 1);
    EXPECT_EQ(run->parsedCount, 1);
}

TEST_F(TagParseTest, QuickCloseFlagDoesNotOutliveItsTag)
{
    validatorBits(ValidatorBits::XMLCompatibility, true);
    ASSERT_EQ(validate({"<body>a<br />b<b>"}), 0);
    EXPECT_STREQ(slot(0).name.getString(), "b");
    // Slot 0 was used by the br before, which set the flag; it has to be cleared when the slot is
    // taken for b.
    EXPECT_EQ(slot(0).quickClose, 0);
}

TEST_F(TagParseTest, AttributeLimit)
{
    std::string tag = "<body><p";
    for (int k = 0; k < 60; ++k) tag += " title=\"x\"";
    ASSERT_EQ(validate({tag + ">a</p></body>"}), 0);
    // The limit of 50 includes the tag name, so 49 of the 60 attributes are kept.
    EXPECT_EQ(run->parsedCount, 50);
    ASSERT_EQ(count(64), 1);
    EXPECT_EQ(find(64)->severity, 1);
    EXPECT_EQ(find(64)->line, 1);
    // The parsed attributes are still checked: the name appears 49 times.
    EXPECT_EQ(text(103), "The \"title\" attribute appears 49 times in the \"p\" tag.");
}

TEST_F(TagParseTest, DatabaseChangesBetweenRunsAreSeen)
{
    // What the tag entries give is kept for a run only: each change of the database made
    // between two runs shows in the next one.
    const std::vector<std::string> page = {"<body><p foo=\"x\">a</p><blink>b</blink></body>"};
    // Without further entries, foo is unknown to p (85) and blink is an unknown tag (65). The
    // steps below remove one message at a time, so each run shows exactly which change it has
    // seen.
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(count(85), 1);
    EXPECT_EQ(count(65), 1);

    addToList(p, 2, {0});  // "(ignore all)"
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(count(85), 0);
    EXPECT_EQ(count(65), 1);

    const int legacy = category("legacy");
    // blink now has an entry, but in a category that is not active: the message changes from 65 to
    // 66 instead of going away.
    tag("blink", 0, {body}, {}, {}, false, false, legacy);
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(count(65), 0);
    EXPECT_EQ(count(66), 1);

    db()->ActivateCategory(legacy, CompareCategoryIdOrder);
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(count(66), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(TagParseTest, ParserAloneOnAClosingTagText)
{
    startRun({"x"});
    SpecificLocation at;
    at.setLines(3, 3);
    at.setColumn(5);
    run->tokenBeingRead().addTextWithLoc("/td class = 'x' y", &at);
    // Starts from no slots, so that the three counted below come from this text alone.
    run->slotCount = 0;
    ASSERT_EQ(parseTagText(1, 1), 1);
    ASSERT_EQ(run->slotCount, 3);
    EXPECT_STREQ(slot(0).name.getString(), "/td");
    EXPECT_STREQ(slot(1).value.getString(), "x");
    EXPECT_EQ(slot(1).quote, 1);
    // The text starts at column 5 and y is its character 16, counted from 0: 5 + 16 = 21.
    EXPECT_EQ(column(slot(2).name), 21);
    // A closing tag neither enters the structure nor is identified.
    EXPECT_EQ(result.structure->getComponentCount(0), 0);
}

TEST_F(TagParseTest, ReadWordOutputs)
{
    startRun({"x"});
    SpecificLocation at;
    at.setLines(1, 1);
    at.setColumn(1);
    StrStoreEx source;
    source.addTextWithLoc("a =  \"b c\"d", &at);
    TagWord word;
    ASSERT_EQ(readWord(word, source), 0);
    EXPECT_STREQ(word.text.getString(), "a");
    EXPECT_EQ(word.spacing, 1);  // the blank after it
    ASSERT_EQ(readWord(word, source), 0);
    EXPECT_STREQ(word.text.getString(), "=");
    // Two blanks follow the '=', yet spacing is 1: it tells that there is space, not how much.
    EXPECT_EQ(word.spacing, 1);
    ASSERT_EQ(readWord(word, source), 0);
    EXPECT_STREQ(word.text.getString(), "b c");
    EXPECT_EQ(word.quote, 2);
    EXPECT_EQ(word.text.getLocation(0, 0).getColumn(), 7);
    // The closing mark ends a word even without a blank, so d is a word of its own.
    ASSERT_EQ(readWord(word, source), 0);
    EXPECT_STREQ(word.text.getString(), "d");
    // With the source used up, the call answers -1, sets end and empties the text, so the last
    // word is not seen twice.
    EXPECT_EQ(readWord(word, source), -1);
    EXPECT_EQ(word.end, 1);
    EXPECT_EQ(word.text.getStringLength(), 0);
}

// A tag made of a megabyte of quotation marks: the errors stop at the limit and the run goes
// on without a message object per character.
TEST_F(TagParseTest, WordOfQuotationMarksStopsAtTheErrorLimit)
{
    std::string tag = "<body><p x" + std::string(1 << 20, '"') + ">a</p></body>";
    ASSERT_EQ(validate({tag}), 0);
    // The limit, and message 50 that ends the run past it.
    EXPECT_EQ(result.messages->getErrorCount(), config->Validator.MaximumErrors + 1);
    EXPECT_LT(result.messages->getDroppedCount(), 10);
}

TEST_F(TagParseTest, HugeValuesAndTagsOnOneLine)
{
    const std::string big(10 << 20, 'v');
    ASSERT_EQ(validate({"<body><p title=\"" + big + "\" align=left>x</p></body>"}), 0);
    EXPECT_EQ(slot(1).value.getStringLength(), static_cast<int>(big.size()));
    // The value starts at column 17 and ends at 16 + size; the closing mark and a blank follow,
    // which puts align at size + 19.
    EXPECT_EQ(column(slot(2).name), static_cast<int>(big.size()) + 19);
    EXPECT_TRUE(placed().empty());
}

TEST_F(TagParseTest, HundredThousandAttributes)
{
    std::string tag = "<body><p";
    for (int k = 0; k < 100000; ++k) tag += " a" + std::to_string(k) + "=1";
    // Raised before the run so that the error limit cannot cut off the 49 messages counted below.
    config->Validator.MaximumErrors = 1000;
    ASSERT_EQ(validate({tag + ">x</p></body>"}), 0);
    EXPECT_EQ(run->parsedCount, 50);
    EXPECT_EQ(count(64), 1);
    // One for each attribute that got a slot, a0 to a48; those past the limit are not checked.
    EXPECT_EQ(count(85), 49);
}

}  // namespace
