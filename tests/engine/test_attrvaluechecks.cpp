// Tests of the attribute value checks and the value type checkers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "checkrun_fixture.h"
#include "engine/attrvaluechecks.h"
#include "engine/checks.h"
#include "platform/uiservice.h"

using checkrun::CheckRunTest;

namespace {

// One row of the table. The type and value go to checkValueOfType, accepted is the expected return
// value, and specific is the expected output through its pointer, which is 0 for a plain verdict.
struct TypeCase {
    int type;
    const char* value;
    int accepted;
    int specific;  // the six-digit-hex checker's own verdict
};

// Every type's checker on the decoded value, with its boundaries.
const TypeCase TypeCases[] = {
    {ValueTypePositiveInteger, "1", 1, 0},
    {ValueTypePositiveInteger, "007", 1, 0},
    {ValueTypePositiveInteger, "0", 0, 0},
    {ValueTypePositiveInteger, "00", 1, 0},
    {ValueTypePositiveInteger, "", 0, 0},
    {ValueTypePositiveInteger, "+1", 0, 0},
    {ValueTypePositiveInteger, "12a", 0, 0},
    {ValueTypeNegativeInteger, "-3", 1, 0},
    {ValueTypeNegativeInteger, "-0", 0, 0},
    {ValueTypeNegativeInteger, "-", 0, 0},
    {ValueTypeNegativeInteger, "3", 0, 0},
    {ValueTypeZero, "0", 1, 0},
    {ValueTypeZero, "00", 0, 0},
    {ValueTypeString, "x", 1, 0},
    {ValueTypeString, "", 0, 0},
    {ValueTypeSixDigitHex, "#00ff7F", 1, 0},
    {ValueTypeSixDigitHex, "#00ff7", 0, 0},
    {ValueTypeSixDigitHex, "#00ff7F0", 0, 0},
    {ValueTypeSixDigitHex, "#00GG00", 0, 0},
    {ValueTypeSixDigitHex, "00ff7F", 0, HexMissingHashMessage},
    {ValueTypeSixDigitHex, "#FFOOFF", 0, HexLetterOMessage},
    {ValueTypeSixDigitHex, "#ffoo00", 0, HexLetterOMessage},
    {ValueTypeSixDigitHex, "#FFOOGF", 0, 0},
    {ValueTypeIntegerOffset, "+2", 1, 0},
    {ValueTypeIntegerOffset, "-2", 1, 0},
    {ValueTypeIntegerOffset, "2", 0, 0},
    {ValueTypeIntegerOffset, "+0", 0, 0},
    {ValueTypePercent, "5%", 1, 0},
    {ValueTypePercent, "100%", 1, 0},
    {ValueTypePercent, "0%", 1, 0},
    {ValueTypePercent, "0999%", 1, 0},
    {ValueTypePercent, "1000%", 0, 0},
    {ValueTypePercent, "%", 0, 0},
    {ValueTypePercent, "50", 0, 0},
    {ValueTypePercent, "5.5%", 0, 0},
    {ValueTypePercent, "00%", 1, 0},
    {ValueTypePercent, "0000%", 1, 0},
    {ValueTypePercent, "00001000%", 0, 0},
    {ValueTypePercent, "1%%", 0, 0},
    {ValueTypePercent, "%5", 0, 0},
    {ValueTypePercent, "5%x", 0, 0},
    {ValueTypeNullString, "", 1, 0},
    {ValueTypeNullString, " ", 0, 0},
    {ValueTypeAlphanumericString, "a-b.c_d:9", 1, 0},
    {ValueTypeAlphanumericString, "a b", 0, 0},
    {ValueTypeAlphanumericString, "", 0, 0},
    {ValueTypeAlphanumericString, "caf\xc3\xa9", 0, 0},
    {ValueTypeBasicColorName, "Navy", 1, 0},
    {ValueTypeBasicColorName, "orange", 0, 0},
    {ValueTypeX11ColorName, "LightGrey", 1, 0},
    {ValueTypeX11ColorName, "lightgray", 0, 0},
    {ValueTypeX11ColorName, "darkgray", 1, 0},
    {ValueTypeX11ColorName, "yellowgreen", 1, 0},
    {ValueTypeOneToSeven, "7", 1, 0},
    {ValueTypeOneToSeven, "0", 0, 0},
    {ValueTypeOneToSeven, "8", 0, 0},
    {ValueTypeOneToSeven, "07", 0, 0},
    {ValueTypeOffsetSixRange, "+6", 1, 0},
    {ValueTypeOffsetSixRange, "-01", 1, 0},
    {ValueTypeOffsetSixRange, "+00", 1, 0},
    {ValueTypeOffsetSixRange, "+0", 0, 0},
    {ValueTypeOffsetSixRange, "+7", 0, 0},
    {ValueTypeOffsetSixRange, "-16", 0, 0},
    {ValueTypeOffsetSixRange, "6", 0, 0},
    {ValueTypeCfSixDigitHex, "##00ff7F", 1, 0},
    {ValueTypeCfSixDigitHex, "#00ff7F", 0, 0},
    {ValueTypeColdFusionVariable, "#x#", 1, 0},
    {ValueTypeColdFusionVariable, "#form.name#", 1, 0},
    {ValueTypeColdFusionVariable, "#1#", 0, 0},
    {ValueTypeColdFusionVariable, "#a", 0, 0},
    {ValueTypeSingleCharacter, "*", 1, 0},
    {ValueTypeSingleCharacter, "", 0, 0},
    {ValueTypeSingleCharacter, "ab", 0, 0},
    {ValueTypeSingleAlphanumeric, "_", 1, 0},
    {ValueTypeSingleAlphanumeric, "*", 0, 0},
    {ValueTypeRelativeWidth, "*", 1, 0},
    {ValueTypeRelativeWidth, "3*", 1, 0},
    {ValueTypeRelativeWidth, "0*", 0, 0},
    {ValueTypeRelativeWidth, "3", 0, 0},
    {ValueTypeUIColorName, "ButtonFace", 1, 0},
    {ValueTypeUIColorName, "red", 0, 0},
};

}  // namespace

// Some rows look odd but mark real boundaries. "0" is no positive integer while "00" is. "0999%"
// passes and "00001000%" does not, so leading zeros do not count towards the percent limit.
// "#FFOOFF" gets the letter O message, but "#FFOOGF" gets none, because its G would still be wrong
// with zeros in place of the O's.
TEST(ValueTypeCheckers, EachTypeOnItsBoundaries)
{
    for (const TypeCase& c : TypeCases) {
        // Starts at a value that no row expects, so a 0 in the table also proves that the checker
        // wrote its output.
        int specific = -1;
        EXPECT_EQ(checkValueOfType(c.type, c.value, &specific), c.accepted)
            << "type " << c.type << " value '" << c.value << "'";
        EXPECT_EQ(specific, c.specific) << "type " << c.type << " value '" << c.value << "'";
    }
    // No checker for the types that need no text, nor for types this engine does not know.
    EXPECT_EQ(checkValueOfType(ValueTypeNoValue, "", nullptr), -1);
    // -1 is distinct from the 0 of a refusal, so a caller must not treat the return value as a
    // plain yes or no.
    EXPECT_EQ(checkValueOfType(ValueTypeIgnoreValue, "", nullptr), -1);
    EXPECT_EQ(checkValueOfType(22, "x", nullptr), -1);
    // With 1 as the second argument the letters C and F take the place of the two '#' characters,
    // and the '#' form, which the table shows accepted by checkValueOfType, is refused.
    EXPECT_EQ(isColdFusionVariableValue("CxF", 1), 1);
    EXPECT_EQ(isColdFusionVariableValue("#x#", 1), 0);
}

TEST(ValueTypeCheckers, HugeValuesAreJudgedWithoutTrouble)
{
    // The same million digits are a valid positive integer, which has no length limit, but far too
    // large for a percent.
    const std::string digits(1000000, '7');
    EXPECT_EQ(isPositiveIntegerValue(digits.c_str()), 1);
    EXPECT_EQ(isPercentValue((digits + "%").c_str()), 0);
    EXPECT_EQ(isX11ColorNameValue(digits.c_str()), 0);
    // Where char is signed, '\x80' is a negative number, so this also covers character tests that
    // would go wrong on one.
    EXPECT_EQ(isAlphanumericStringValue(std::string(1000000, '\x80').c_str()), 0);
    // Lacks the '#' and is far too long. The null pointer shows that a caller may leave out the
    // specific verdict.
    EXPECT_EQ(isSixDigitHexValue(digits.c_str(), nullptr), 0);
}

TEST(ValueTypeCheckers, DescriptionsOfListedTypes)
{
    // This is a plain TEST without a fixture, so it builds the message text table itself before
    // asking for descriptions.
    buildMessageTextTable();
    EXPECT_STREQ(valueTypeDescriptionText(ValueTypePositiveInteger), "a positive integer");
    EXPECT_STREQ(valueTypeDescriptionText(ValueTypeZero), "\"0\" (zero)");
    EXPECT_STREQ(valueTypeDescriptionText(ValueTypeSixDigitHex),
                 "a six digit hexadecimal number in the form #HHHHHH");
    EXPECT_STREQ(valueTypeDescriptionText(ValueTypeUIColorName), "a system/UI color");
    EXPECT_STREQ(valueTypeDescriptionText(ValueTypeRelativeWidth), "a relative width in the form i*");
    EXPECT_EQ(valueTypeDescriptionText(ValueTypeIgnoreValue), nullptr);
    EXPECT_EQ(valueTypeDescriptionText(ValueTypeCfSixDigitHex), nullptr);
    EXPECT_EQ(valueTypeDescriptionText(ValueTypeColdFusionVariable), nullptr);
    // A literal has no text by type alone; valueTypeDescription builds one from the entry's name,
    // as DescriptionsOfValueEntries shows.
    EXPECT_EQ(valueTypeDescriptionText(ValueTypeLiteral), nullptr);
}

namespace {

// Runs the value check alone, without parsing a document: slot 0 of the run stands for the tag and
// slot 1 for its attribute, both filled by hand.
class AttributeValueTest : public CheckRunTest {
protected:
    void SetUp() override
    {
        CheckRunTest::SetUp();
        start();
        // Options that change the verdicts start off; each test turns on what it needs.
        option(OptionWordValidator,
               ValidatorBits::IgnoreQuotationRequirements | ValidatorBits::TreatAllQuotesEquivalent |
                   ValidatorBits::RequireQuotedAttValues | ValidatorBits::Cfml,
               false);
        // The bit that makes letter case count for literal values; LiteralValuesAndLetterCase
        // turns it on.
        option(OptionWordValidator250, 0x2, false);
        // An ordinary tag name, so the exemption for tags such as cfinput does not apply unless a
        // test changes it.
        run->slots[0].name = "p";
    }

    // Slot 1 holds the attribute with the value as written; quote 0 none, 1 single, 2 double.
    TagDisClass& check(int attribute, const char* value, int quote = 2)
    {
        TagDisClass& slot = run->slots[1];
        slot.Reset();
        slot.name = "attr";
        if (value) {
            slot.SetAttributeText(value, 1);
            slot.hasValue = 1;
        } else {
            slot.SetAttributeText("", 1);
            slot.hasValue = 0;
            // The verdict for a missing value is set before the check and stays in place unless an
            // entry accepts the attribute.
            slot.valueMessage = 89;
        }
        slot.quote = quote;
        // The return value is 1 for refused values too; the verdict is in valueChecked and
        // valueMessage.
        EXPECT_EQ(checkAttributeValue(1, attribute), 1);
        return slot;
    }

    // Built-in value entries by name.
    int builtin(const char* name) { return db()->FindByName(CfgTableValues, 0, name); }
};

}  // namespace

TEST_F(AttributeValueTest, QuotingRulesAndTheirOptions)
{
    // An expected -1 means the quoting is accepted, any other number is the message to give. As
    // the rows show, rule 0 wants double quotes, rule 1 double or none, rule 2 none, rule 8
    // single, and rule 9 quotes of either kind.
    struct Case {
        int rule;
        int quote;
        int expected;
    } plain[] = {
        {0, 2, -1},  {0, 1, 82},  {0, 0, 82}, {1, 2, -1}, {1, 0, -1},  {1, 1, 301},
        {2, 0, -1},  {2, 2, 83},  {2, 1, 83}, {3, 1, -1}, {7, 0, -1},  {8, 1, -1},
        {8, 2, 300}, {8, 0, 300}, {9, 1, -1}, {9, 2, -1}, {9, 0, 302}, {-1, 1, -1},
    };
    for (const Case& c : plain) {
        // checkQuoting reads the quote from the slot it is given by index, so no value has to be
        // set.
        run->slots[1].quote = c.quote;
        EXPECT_EQ(checkQuoting(1, c.rule), c.expected) << "rule " << c.rule << " quote " << c.quote;
    }

    // Quotes equivalent: 0 and 8 become "single or double", 1 becomes "anything".
    option(OptionWordValidator, ValidatorBits::TreatAllQuotesEquivalent, true);
    run->slots[1].quote = 1;
    EXPECT_EQ(checkQuoting(1, 0), -1);
    EXPECT_EQ(checkQuoting(1, 1), -1);
    run->slots[1].quote = 2;
    EXPECT_EQ(checkQuoting(1, 8), -1);
    run->slots[1].quote = 0;
    // The refusal changes from 82 to 302, because either kind of quote would now do.
    EXPECT_EQ(checkQuoting(1, 0), 302);
    EXPECT_EQ(checkQuoting(1, 2), -1);

    // Quoted values required: every rule asks for quotes of either kind.
    option(OptionWordValidator, ValidatorBits::TreatAllQuotesEquivalent, false);
    option(OptionWordValidator, ValidatorBits::RequireQuotedAttValues, true);
    // Rule 2 accepted an unquoted value before; with this option the same value is refused.
    EXPECT_EQ(checkQuoting(1, 2), 302);
    run->slots[1].quote = 1;
    EXPECT_EQ(checkQuoting(1, 0), -1);

    // Ignoring the quotation requirements wins over everything.
    option(OptionWordValidator, ValidatorBits::IgnoreQuotationRequirements, true);
    run->slots[1].quote = 0;
    EXPECT_EQ(checkQuoting(1, 2), -1);
    EXPECT_EQ(checkQuoting(1, 9), -1);
}

TEST_F(AttributeValueTest, SixDigitHexVerdicts)
{
    const int color = addAttribute("color", {builtin("(six digit HEX)")});
    EXPECT_EQ(check(color, "#FFAA00").valueChecked, 1);

    // The hex checker's specific verdict takes the place of the general 86 that the value with the
    // X gets further down.
    TagDisClass& noHash = check(color, "FFAA00");
    EXPECT_EQ(noHash.valueChecked, 0);
    EXPECT_EQ(noHash.valueMessage, 319);

    TagDisClass& letterO = check(color, "#FFOO00");
    EXPECT_EQ(letterO.valueChecked, 0);
    EXPECT_EQ(letterO.valueMessage, 320);

    TagDisClass& bad = check(color, "#FFXA00");
    EXPECT_EQ(bad.valueChecked, 0);
    EXPECT_EQ(bad.valueMessage, 86);

    // Built-in rule 1: single quotes are refused.
    TagDisClass& single = check(color, "#FFAA00", 1);
    EXPECT_EQ(single.valueChecked, 0);
    EXPECT_EQ(single.valueMessage, 301);
    // The same rule accepts a value without quotes.
    EXPECT_EQ(check(color, "#FFAA00", 0).valueChecked, 1);
}

TEST_F(AttributeValueTest, IntegersZeroAndPercent)
{
    const int size = addAttribute("size", {builtin("(pos integer)")});
    EXPECT_EQ(check(size, "007").valueChecked, 1);
    // Refused here, yet the next attribute accepts the same text because it lists a zero entry as
    // well.
    EXPECT_EQ(check(size, "0").valueChecked, 0);
    const int border = addAttribute("border", {builtin("(pos integer)"), builtin("(zero)")});
    TagDisClass& zero = check(border, "0");
    EXPECT_EQ(zero.valueChecked, 1);
    // Entries are listed as they are tried, including the one that accepts: first the positive
    // integer, which refuses "0", then the zero.
    EXPECT_EQ(zero.valueIds.getCount(), 2);

    const int width = addAttribute("width", {builtin("(percent)")});
    EXPECT_EQ(check(width, "50%").valueChecked, 1);
    EXPECT_EQ(check(width, "1000%").valueChecked, 0);
    EXPECT_EQ(check(width, "%").valueChecked, 0);

    const int offset = addAttribute("size6", {builtin("(int offset -6 to +6)")});
    EXPECT_EQ(check(offset, "+6").valueChecked, 1);
    EXPECT_EQ(check(offset, "-01").valueChecked, 1);
    EXPECT_EQ(check(offset, "+0").valueChecked, 0);
    EXPECT_EQ(check(offset, "+7").valueChecked, 0);
    // Its rule 0 asks for double quotes.
    TagDisClass& bare = check(offset, "+6", 0);
    EXPECT_EQ(bare.valueChecked, 0);
    EXPECT_EQ(bare.valueMessage, 82);
}

TEST_F(AttributeValueTest, StringQuotingFollowsTheOptions)
{
    const int title = addAttribute("title", {builtin("(string)")});
    TagDisClass& single = check(title, "Hello", 1);
    EXPECT_EQ(single.valueChecked, 0);
    EXPECT_EQ(single.valueMessage, 82);

    option(OptionWordValidator, ValidatorBits::TreatAllQuotesEquivalent, true);
    EXPECT_EQ(check(title, "Hello", 1).valueChecked, 1);
    // The quoting is fine here; the value is refused because a string needs at least one
    // character.
    EXPECT_EQ(check(title, "", 2).valueChecked, 0);
}

TEST_F(AttributeValueTest, NoValueAndIgnoreValue)
{
    const int nowrap = addAttribute("nowrap", {builtin("(no value)")});
    TagDisClass& bare = check(nowrap, nullptr);
    EXPECT_EQ(bare.valueChecked, 1);
    // The value repeats the attribute's name, but an attribute that takes no value refuses any
    // written one.
    TagDisClass& valued = check(nowrap, "nowrap");
    EXPECT_EQ(valued.valueChecked, 0);
    EXPECT_EQ(valued.valueMessage, 86);

    // Any other type leaves a missing value to the "needs a value" report.
    const int anything = addAttribute("anything", {builtin("(ignore value)")});
    EXPECT_EQ(check(anything, "whatever!", 0).valueChecked, 1);
    // Ignoring the value still requires one to be there, so the 89 that check sets beforehand
    // remains.
    TagDisClass& missing = check(anything, nullptr);
    EXPECT_EQ(missing.valueChecked, 0);
    EXPECT_EQ(missing.valueMessage, 89);
}

TEST_F(AttributeValueTest, LiteralValuesAndLetterCase)
{
    // After the type come the quoting rule and the case rule. Quoting rule 1 accepts the double
    // quotes that check uses by default, so only spelling and letter case decide below.
    const int left = addValue("left", ValueTypeLiteral, 1, 6);
    const int center = addValue("center", ValueTypeLiteral, 1, 6);
    const int align = addAttribute("align", {left, center});

    TagDisClass& upper = check(align, "CENTER");
    EXPECT_EQ(upper.valueChecked, 1);
    // Both candidates were listed before the match.
    EXPECT_EQ(upper.valueIds.getCount(), 2);
    TagDisClass& wrong = check(align, "middle");
    EXPECT_EQ(wrong.valueChecked, 0);
    EXPECT_EQ(wrong.valueMessage, 86);

    // After an XHTML DOCTYPE the database's spelling is expected.
    option(OptionWordValidator250, 0x2, true);
    TagDisClass& xhtml = check(align, "Left");
    EXPECT_EQ(xhtml.valueChecked, 0);
    EXPECT_EQ(xhtml.valueMessage, 444);
    // The slot also receives the spelling from the database, which message 444 suggests to the
    // user.
    EXPECT_STREQ(xhtml.expected.getString(), "left");
    EXPECT_EQ(check(align, "left").valueChecked, 1);

    // ColdFusion tags of a CFML document are exempt from that.
    option(OptionWordValidator, ValidatorBits::Cfml, true);
    run->slots[0].name = "cfinput";
    EXPECT_EQ(check(align, "Left").valueChecked, 1);
    // Going back to "p" with the Cfml bit still on brings 444 back, so the tag's name decides the
    // exemption.
    run->slots[0].name = "p";
    EXPECT_EQ(check(align, "Left").valueMessage, 444);

    // Case rule 5: the case must match in any document.
    option(OptionWordValidator250, 0x2, false);
    // The XHTML bit has just been turned off, so the 84 below comes from the entry's own case
    // rule.
    const int exact = addValue("Exact", ValueTypeLiteral, 1, ValueCaseSensitive);
    const int mode = addAttribute("mode", {exact});
    TagDisClass& cased = check(mode, "exact");
    EXPECT_EQ(cased.valueChecked, 0);
    EXPECT_EQ(cased.valueMessage, 84);
    EXPECT_EQ(check(mode, "Exact").valueChecked, 1);

    // The literal's own quoting rule.
    const int bareOnly = addValue("bare", ValueTypeLiteral, 2, 6);
    const int plain = addAttribute("plain", {bareOnly});
    EXPECT_EQ(check(plain, "bare", 0).valueChecked, 1);
    EXPECT_EQ(check(plain, "bare", 2).valueMessage, 83);
}

TEST_F(AttributeValueTest, LaterEntriesCanStillAccept)
{
    // A literal refused for its quotes does not end the search: "(string 3)" (rule 9)
    // accepts the single-quoted value.
    const int only = addValue("only", ValueTypeLiteral, 0, 6);
    const int attribute = addAttribute("mixed", {only, builtin("(string 3)")});
    // The literal's rule 0 refuses single quotes, then rule 9 of the second entry accepts them.
    // Stopping at the first match by name would wrongly reject the value.
    TagDisClass& slot = check(attribute, "only", 1);
    EXPECT_EQ(slot.valueChecked, 1);

    // Refused by both: the last specific verdict stays.
    TagDisClass& bare = check(attribute, "only", 0);
    EXPECT_EQ(bare.valueChecked, 0);
    // The literal first sets 82 for the missing quotes, then the string entry overwrites it with
    // 302.
    EXPECT_EQ(bare.valueMessage, 302);
}

TEST_F(AttributeValueTest, EmptyAlphanumericOrAnyText)
{
    // The list of most text attributes: every entry tried before the one that accepts is
    // listed for the message, and a refusal for the quotes keeps its own verdict.
    const int label =
        addAttribute("label", {builtin("(null string)"), builtin("(alphanum string)"), builtin("(string)")});
    // Columns are the value, its quote, then the expected valueChecked, valueMessage and number of
    // listed entries. For "" without quotes, the null string entry refuses the quoting with 82,
    // and the two entries after it refuse the text without overwriting that number, so all three
    // are listed. In accepted rows the message still reads 86, so it means something only when
    // valueChecked is 0.
    struct Case {
        const char* value;
        int quote;
        int checked;
        int message;
        int listed;
    } cases[] = {
        {"", 2, 1, 86, 1},          {"", 0, 0, 82, 3},          {"main-2.b_c:d", 2, 1, 86, 2},
        {"two words", 2, 1, 86, 3}, {"two words", 1, 0, 82, 3}, {"x", 0, 1, 86, 2},
        {nullptr, 2, 0, 89, 3},
    };
    for (const Case& c : cases) {
        TagDisClass& slot = check(label, c.value, c.quote);
        EXPECT_EQ(slot.valueChecked, c.checked) << (c.value ? c.value : "(none)") << c.quote;
        EXPECT_EQ(slot.valueMessage, c.message) << (c.value ? c.value : "(none)") << c.quote;
        EXPECT_EQ(slot.valueIds.getCount(), c.listed) << (c.value ? c.value : "(none)") << c.quote;
    }
}

TEST_F(AttributeValueTest, InactiveEntriesAreNotCandidates)
{
    const int hidden = addCategory("hidden");
    // The last argument puts the value in the category, which is not active yet.
    const int secret = addValue("secret", ValueTypeLiteral, 1, 6, hidden);
    const int open = addValue("open", ValueTypeLiteral, 1, 6);
    const int attribute = addAttribute("door", {secret, open});

    TagDisClass& slot = check(attribute, "secret");
    EXPECT_EQ(slot.valueChecked, 0);
    ASSERT_EQ(slot.valueIds.getCount(), 1);
    // The inactive value is neither matched nor listed, so a message built from this list would
    // not name it to the user.
    EXPECT_EQ(slot.valueIds.getValue(0), open);

    db()->ActivateCategory(hidden, CompareCategoryIdOrder);
    EXPECT_EQ(check(attribute, "secret").valueChecked, 1);
}

TEST_F(AttributeValueTest, DecodedValueIsChecked)
{
    const int size = addAttribute("size", {builtin("(pos integer)")});
    // "&#49;" is the character 1, so the checker sees "12"; the raw text would fail at its '&'.
    EXPECT_EQ(check(size, "&#49;2").valueChecked, 1);
}

TEST_F(AttributeValueTest, UnknownTypeShowsTheBoxOnceAndRefuses)
{
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    // Type 40 has no checker, as if the database came from a newer program.
    const int future = addValue("(future type)", 40, 1, 6);
    const int attribute = addAttribute("future", {future});
    EXPECT_EQ(check(attribute, "x").valueChecked, 0);
    EXPECT_EQ(check(attribute, "y").valueChecked, 0);
    // Restored before the ASSERT below, which returns from the test when it fails and would leave
    // the global pointer on the local ui.
    qor::platform::setUiService(previous);

    // Once per process: an earlier test of this process may already have shown it.
    ASSERT_LE(ui.callCount(), 1u);
    // When the box was shown earlier there is nothing to compare, and only the two refusals above
    // are tested.
    if (ui.callCount() == 1) {
        const auto call = ui.calls()[0];
        EXPECT_EQ(call.caption, "ZEVE Rezevazev: Need To Update Executable");
        EXPECT_NE(call.text.find("newer version"), std::string::npos);
        EXPECT_EQ(call.flags & qor::platform::MB_ICONMASK, unsigned(qor::platform::MB_ICONERROR));
    }
}

TEST_F(AttributeValueTest, DescriptionsOfValueEntries)
{
    const int left = addValue("left", ValueTypeLiteral, 1, 6);
    // A literal is described by its own name in quotes. The temporary StrStore lives until the
    // comparison has ended, so its text can be used directly.
    EXPECT_STREQ(valueTypeDescription(left).getString(), "\"left\"");
    EXPECT_STREQ(valueTypeDescription(builtin("(percent)")).getString(), "a percent");
    EXPECT_STREQ(valueTypeDescription(builtin("(string 4)")).getString(), "a string");
    EXPECT_STREQ(valueTypeDescription(builtin("(ignore value)")).getString(), "");
    // An unknown id gives an empty text, as does a type without a description, where
    // valueTypeDescriptionText returns null.
    EXPECT_STREQ(valueTypeDescription(9999).getString(), "");
}

TEST_F(AttributeValueTest, ServerSideValues)
{
    option(OptionWordValidator, ValidatorBits::CollapseASP | ValidatorBits::IgnoreTextInPercents, true);
    // Recognition is asked for after the options are set, and the test is skipped where it is not
    // available, since the verdicts below would then differ.
    if (isServerSideName("ASPx", 2) != 1)
        GTEST_SKIP() << "server-side words are not recognised in this build";

    const int size = addAttribute("size", {builtin("(pos integer)")});
    TagDisClass& collapsed = check(size, "ASP");
    EXPECT_EQ(collapsed.valueChecked, 1);
    // The whole value is a collapsed server-side block, so its real text is unknown and the
    // positive integer check does not refuse it.
    EXPECT_EQ(collapsed.serverSide, 1);
    // A digit followed by a collapsed block is still a positive integer.
    TagDisClass& mixed = check(size, "1ASP");
    EXPECT_EQ(mixed.valueChecked, 1);
    // A mixed value is not marked as server-side: its type still judges it, which is why "xASP"
    // fails.
    EXPECT_EQ(mixed.serverSide, 0);
    EXPECT_EQ(check(size, "xASP").valueChecked, 0);
}

namespace {

// Whole documents through the validation loop, with a small tag database.
class ValueDocumentTest : public CheckRunTest {
protected:
    void SetUp() override
    {
        // Unlike AttributeValueTest, this sets the options in the configuration, from which the
        // runs of validate take them.
        CheckRunTest::SetUp();
        const int left = addValue("left", ValueTypeLiteral, 1, 6);
        const int center = addValue("center", ValueTypeLiteral, 1, 6);
        const int align = addAttribute("align", {left, center});
        // The null string entry makes title="" valid, which the string entry alone would refuse.
        const int title = addAttribute("title", {builtin("(string)"), builtin("(null string)")});
        const int color = addAttribute("color", {builtin("(six digit HEX)"), builtin("(16 color names)")});
        const int size = addAttribute("size", {builtin("(integers 1 to 7)")});
        addTag("p", 0, {align, title});
        addTag("font", 0, {color, size});
        configOption(OptionWordValidator,
                     ValidatorBits::TreatAllQuotesEquivalent | ValidatorBits::IgnoreQuotationRequirements |
                         ValidatorBits::RequireQuotedAttValues | ValidatorBits::CheckHighASCII,
                     false);
        // Comments are shown so that the tests can look for them among the kept messages; placed
        // leaves them out by their severity.
        configOption(OptionWordOutput,
                     OutputBits::ShowExtendedInfo | OutputBits::ShowComments | OutputBits::ShowWarnings,
                     true);
    }
    int builtin(const char* name) { return db()->FindByName(CfgTableValues, 0, name); }

    // Errors and warnings: number, line, column.
    std::vector<std::tuple<int, int, int>> placed()
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const checkrun::Kept& k : kept())
            if (k.severity != 5 && k.number != 226) out.push_back({k.number, k.line, k.column});
        return out;
    }
    std::string text(int number, int line)
    {
        // Returns the first match on the line. A missing message gives "(none)", so a failed
        // comparison shows that it was absent.
        for (const checkrun::Kept& k : kept())
            if (k.number == number && k.line == line) return k.text;
        return "(none)";
    }
};

}  // namespace

TEST_F(ValueDocumentTest, ValidValuesGiveNoMessages)
{
    // Covers a letter case other than the database's, an empty title, an entity in a value, and
    // both ends of the 1 to 7 range.
    ASSERT_EQ(validate({"<p align=\"left\" title=\"Hi &amp; bye\">x</p>",
                        "<p align=\"CENTER\" title=\"\"><font color=\"#00ff00\" size=\"7\">y</font></p>",
                        "<font color=\"Navy\" size=\"1\">z</font>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{}));
}

TEST_F(ValueDocumentTest, RejectedValuesAtTheirValues)
{
    ASSERT_EQ(
        validate({"<p align=\"CENTER\" title='Hi'>Fish</p>", "<font color=\"FFAA00\" size=\"8\">x</font>",
                  "<font color=\"#FFOO00\">y</font>", "<font color=\"#FFXA00\">z</font>"}),
        0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{
                            {82, 1, 26}, {319, 2, 14}, {86, 2, 28}, {320, 3, 14}, {86, 4, 14}}));
    // rfind with position 0 tests for a prefix, since extended info may follow the sentence.
    EXPECT_EQ(text(82, 1).rfind("The attribute value \"Hi\" for the \"title\" attribute was not "
                                "enclosed in double quotation marks when it must be.",
                                0),
              0u);
    EXPECT_EQ(text(319, 2),
              "The hexadecimal color value for the \"color\" attribute is missing the '#' character.");
    EXPECT_EQ(text(86, 2).rfind("The \"size\" attribute has an invalid attribute value \"8\".", 0), 0u);
    EXPECT_EQ(text(320, 3),
              "The letter 'O' has been used instead of the number zero in the hexadecimal color "
              "value for the \"color\" attribute.");
    // The candidates that message 86 lists with extended info, as the value check left them.
    TagDisClass& slot = run->slots[1];
    EXPECT_STREQ(slot.name.getString(), "color");
    ASSERT_EQ(slot.valueIds.getCount(), 2);
    StrStore list;
    listNames(CfgTableValues, slot.valueIds, list, 1, 0);
    EXPECT_STREQ(list.getString(),
                 "a six digit hexadecimal number in the form #HHHHHH or one of the 16 basic color "
                 "names");
    const std::vector<int> numbers = keptNumbers();
    // Found only among all kept numbers: placed does not return it, so it is kept as a comment and
    // not as an error or warning.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 218), numbers.end());
}

TEST_F(ValueDocumentTest, LetterCaseAfterAnXhtmlDoctype)
{
    // Here the DOCTYPE of the document turns the case rule on, where LiteralValuesAndLetterCase
    // sets the bit by hand.
    ASSERT_EQ(validate({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\">",
                        "<p align=\"Center\" title=\"t\">x</p>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{{444, 2, 11}}));
    EXPECT_EQ(text(444, 2),
              "In XHTML, enumerated attribute values are case sensitive and must be lowercase. "
              "Instead of \"Center\", use \"center\". This is in contrast to HTML, where values are "
              "normally case-insensitive.");
}

TEST_F(ValueDocumentTest, HugeAttributeValue)
{
    const std::string huge(4 * 1024 * 1024, 'x');
    // The final '&' draws message 112 in addition to the invalid value.
    ASSERT_EQ(validate({"<font color=\"" + huge + "\" size=\"" + huge + "&\">z</font>"}), 0);
    // The first value starts at column 14 and is 4194304 characters long, and the closing quote,
    // the space, size= and the opening quote add 8, giving 4194326.
    const int second = 14 + 4 * 1024 * 1024 + 8;
    // Two messages at one place, in the order they were found.
    EXPECT_EQ(placed(),
              (std::vector<std::tuple<int, int, int>>{{86, 1, 14}, {86, 1, second}, {112, 1, second}}));
}

TEST_F(ValueDocumentTest, EachRunTakesTheValueEntriesAfresh)
{
    // The value entries are kept for a run only: a quoting rule changed between two runs, with
    // every table as large as before, is seen by the second.
    const std::vector<std::string> page = {"<p align=left>x</p>"};
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{}));
    // Property 0 is the quoting rule. The entry began with rule 1, which allows the unquoted left;
    // rule 0 does not, so only the second run reports 82. Its column is 10 because no quote comes
    // before the value.
    db()->SetProperty(CfgTableValues, CfgById, builtin("left"), 0, 0);  // double quotes
    ASSERT_EQ(validate(page), 0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{{82, 1, 10}}));
}
