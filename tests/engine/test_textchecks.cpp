// Tests of the text checks: entities, numeric references and code points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "checkrun_fixture.h"
#include "engine/checks.h"
#include "engine/textchecks.h"

using checkrun::CheckRunTest;
using checkrun::Kept;

TEST(BuiltinEntities, SetsAndLookup)
{
    EXPECT_EQ(builtinEntitySetSize(0), 100);
    EXPECT_EQ(builtinEntitySetSize(1), 124);
    EXPECT_EQ(builtinEntitySetSize(2), 32);
    EXPECT_EQ(builtinEntitySetSize(3), -1);
    EXPECT_STREQ(builtinEntityName(0, 0), "nbsp");
    EXPECT_STREQ(builtinEntityName(2, 31), "euro");
    EXPECT_EQ(builtinEntityName(1, 124), nullptr);

    // Every built-in name is found with its exact case, and taken as known as it stands;
    // another case, a piece or a longer name is not.
    for (int set = 0; set < BuiltinEntitySetCount; ++set)
        for (int i = 0; i < builtinEntitySetSize(set); ++i) {
            const std::string name = builtinEntityName(set, i);
            EXPECT_EQ(builtinEntityLookup(name.c_str(), nullptr), 1) << name;
            EXPECT_EQ(isKnownEntity(name.c_str()), 1) << name;
            std::string other = name;
            other[0] = static_cast<char>(other[0] ^ 0x20);
            if (builtinEntityLookup(other.c_str(), nullptr) != 1) {
                EXPECT_EQ(isKnownEntity(other.c_str()), 0) << other;
            }
            EXPECT_EQ(isKnownEntity((name + "x").c_str()), 0) << name;
            if (name.size() > 1 && builtinEntityLookup(name.substr(1).c_str(), nullptr) != 1) {
                EXPECT_EQ(isKnownEntity(name.substr(1).c_str()), 0) << name;
            }
        }

    struct {
        const char* name;
        int result;
        const char* suggestion;
    } cases[] = {
        {"amp", 1, ""},
        {"AMP", 2, "amp"},
        {"Agrave", 1, ""},
        {"AGRAVE", 2, "agrave"},  // the last of Agrave and agrave
        {"LARR", 2, "lArr"},      // the last of larr and lArr
        {"Euro", 2, "euro"},
        {"thetasym", 1, ""},
        {"apos", 0, ""},
        // An exact spelling after another one ignoring case keeps that one as suggestion.
        {"agrave", 1, "Agrave"},
        {"lArr", 1, "larr"},
        {"", 0, ""},
        {"ampersand", 0, ""},
    };
    for (const auto& c : cases) {
        StrStore suggestion;
        EXPECT_EQ(builtinEntityLookup(c.name, &suggestion), c.result) << c.name;
        EXPECT_STREQ(suggestion.getString(), c.suggestion) << c.name;
    }
}

TEST(AssignedCodePoints, RangesOfTheTable)
{
    EXPECT_GT(assignedCodePointRangeCount(), 300);
    struct {
        long long codePoint;
        int assigned;
    } cases[] = {
        {31, 0},     {32, 1},     {126, 1},    {127, 0},    {159, 0},      {160, 1},
        {544, 1},    {545, 0},    {546, 1},    {563, 1},    {564, 0},      {592, 1},
        {685, 1},    {8364, 1},   {0xD800, 0}, {0xE000, 0}, {917504, 0},   {917505, 1},
        {917506, 0}, {917536, 1}, {917631, 1}, {917632, 0}, {0x10FFFF, 0}, {-5, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(isAssignedCodePoint(c.codePoint), c.assigned) << c.codePoint;

    // Every code point counts: the ranges hold 50,212 of the first 65,536 and 95,156 in all,
    // whichever way a code point is looked up. Around the punctuation often written as
    // references the verdict changes within a block of sixteen.
    int firstPlane = 0;
    int all = 0;
    for (long long c = 0; c <= 0x10FFFF; ++c) {
        const int assigned = isAssignedCodePoint(c);
        all += assigned;
        if (c < 65536) firstPlane += assigned;
    }
    EXPECT_EQ(firstPlane, 50212);
    EXPECT_EQ(all, 95156);
    const int punctuation[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(isAssignedCodePoint(8274 + i), punctuation[i]) << 8274 + i;
}

namespace {

class TextCheckTest : public CheckRunTest {
protected:
    void SetUp() override
    {
        CheckRunTest::SetUp();
        start();
        option(OptionWordEntity, EntityBits::AllowHexadecimalEntities | EntityBits::IncludeUnicode, false);
        option(OptionWordEntity, EntityBits::ValidateEntities, true);
        option(OptionWordOutput, OutputBits::ShowComments | OutputBits::ShowWarnings, true);
        // The tokenizer's line: messages without a place of their own go there.
        run->lineLocation.set(-1, 4, 4);
    }

    int count(int number)
    {
        const std::vector<int> numbers = keptNumbers();
        return static_cast<int>(std::count(numbers.begin(), numbers.end(), number));
    }
    const Kept* find(int number)
    {
        static Kept found;
        for (const Kept& k : kept())
            if (k.number == number) {
                found = k;
                return &found;
            }
        return nullptr;
    }
};

}  // namespace

TEST_F(TextCheckTest, NumericReferences)
{
    struct {
        const char* name;
        int valid;
    } off[] = {
        {"#169", 1},   {"#150", 0}, {"#127", 0}, {"#159", 0}, {"#13", 0},
        {"#9", 1},     {"#10", 1},  {"#32", 1},  {"#255", 1}, {"#0000065", 1},
        {"#", 0},      {"#X41", 0}, {"#12a", 0}, {"amp", 0},  {"#99999999999999999999", 0},
        {"#x41", 0},    // hexadecimal references are off: hint 213
        {"#8364", 0},   // Unicode is off: hint 214
        {"#55296", 0},  // a surrogate is no character at all: no hint
    };
    for (const auto& c : off) EXPECT_EQ(isNumericReference(c.name), c.valid) << c.name;
    EXPECT_EQ(count(213), 1);
    EXPECT_EQ(count(214), 1);
    EXPECT_EQ(messages().getErrorCount(), 0);

    option(OptionWordEntity, EntityBits::AllowHexadecimalEntities | EntityBits::IncludeUnicode, true);
    struct {
        const char* name;
        int valid;
    } on[] = {
        {"#x41", 1}, {"#xa9", 1},   {"#xA9", 1}, {"#8364", 1}, {"#x20AC", 1},
        {"#x", 0},   {"#xD800", 0}, {"#x9", 1},  {"#xg", 0},   {"#x110000", 0},
    };
    for (const auto& c : on) EXPECT_EQ(isNumericReference(c.name), c.valid) << c.name;
}

TEST_F(TextCheckTest, EntityNamesAndTheirMessages)
{
    const int hidden = addCategory("hidden");
    addEntity("custom");
    addEntity("Secret", hidden);
    addEntity("Mixed");

    EXPECT_EQ(checkEntityName("amp", nullptr, 1), 1);
    EXPECT_EQ(checkEntityName("#169", nullptr, 1), 1);
    EXPECT_EQ(checkEntityName("custom", nullptr, 1), 1);
    EXPECT_EQ(checkEntityName("", nullptr, 1), 0);
    EXPECT_TRUE(kept().empty());

    EXPECT_EQ(checkEntityName("AMP", nullptr, 1), 0);
    const Kept* caseMessage = find(303);
    ASSERT_NE(caseMessage, nullptr);
    EXPECT_EQ(caseMessage->text,
              "The character entity \"&AMP;\" was found in the configuration, but its case did "
              "not match. Character entities are case sensitive. Perhaps you meant \"&amp;\"?");
    EXPECT_EQ(caseMessage->line, 4);
    EXPECT_EQ(caseMessage->severity, 0);

    run->lineLocation.set(-1, 5, 5);
    EXPECT_EQ(checkEntityName("nosuch", nullptr, 1), 0);
    const Kept* unknown = find(96);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->text,
              "The character entity \"&nosuch;\" is not a recognized entity. Did you misspell it? "
              "Did you forget to end the entity with a semicolon?");
    EXPECT_EQ(unknown->line, 5);

    // Only in an inactive category: 97; in another case only: 303 with the database spelling.
    EXPECT_EQ(checkEntityName("Secret", nullptr, 1), 0);
    EXPECT_EQ(count(97), 1);
    EXPECT_EQ(checkEntityName("mixed", nullptr, 1), 0);
    EXPECT_EQ(count(303), 2);
    bool suggestedMixed = false;
    for (const Kept& k : kept())
        if (k.number == 303 && k.text.find("Perhaps you meant \"&Mixed;\"") != std::string::npos)
            suggestedMixed = true;
    EXPECT_TRUE(suggestedMixed);

    // A numeric reference outside the characters is looked up by name and is unknown.
    EXPECT_EQ(checkEntityName("#150", nullptr, 1), 0);
    // The shown name replaces the name, cut to 20 characters and marked as cut.
    EXPECT_EQ(checkEntityName("abcdefghijklmnopqrstuvwxyz", nullptr, 1), 0);
    EXPECT_EQ(checkEntityName("zzz", "shown-instead", 1), 0);
    int unknownCount = 0;
    bool sawNumeric = false, sawCut = false, sawShown = false;
    for (const Kept& k : kept()) {
        if (k.number != 96) continue;
        ++unknownCount;
        sawNumeric |= k.text.find("\"&#150;\"") != std::string::npos;
        sawCut |= k.text.find("\"&abcdefghijklmnopqrst...;\"") != std::string::npos;
        sawShown |= k.text.find("\"&shown-instead;\"") != std::string::npos;
    }
    EXPECT_EQ(unknownCount, 4);
    EXPECT_TRUE(sawNumeric);
    EXPECT_TRUE(sawCut);
    EXPECT_TRUE(sawShown);

    EXPECT_EQ(reportEntityCase("x", nullptr), 1);
    EXPECT_EQ(reportEntityCase("x", ""), 1);
    EXPECT_EQ(count(97), 3);
}

TEST_F(TextCheckTest, DoubledHashInsideColdFusionOutput)
{
    EXPECT_EQ(checkEntityName("##169", nullptr, 1), 0);

    StructureStore* structure = run->getStructure();
    StrStoreEx* name = new StrStoreEx;
    *name = "cfoutput";
    ASSERT_GE(structure->addComponent(0, name, 0, 0, -1, 0), 0);
    EXPECT_EQ(checkEntityName("##169", nullptr, 1), 1);
    // Only in the text.
    EXPECT_EQ(checkEntityName("##169", nullptr, 0), 0);
    // The name is shown as written.
    bool shownAsWritten = false;
    for (const Kept& k : kept())
        if (k.number == 96 && k.text.find("\"&##169;\"") != std::string::npos) shownAsWritten = true;
    EXPECT_TRUE(shownAsWritten);

    StrStoreEx* closing = new StrStoreEx;
    *closing = "cfoutput";
    ASSERT_GE(structure->addComponent(4, closing, -1, 0, -1, 0), 0);
    EXPECT_EQ(checkEntityName("##169", nullptr, 1), 0);
}

TEST_F(TextCheckTest, EntitiesInALineOfText)
{
    const char* line = "a &amp; b &bogus; c &; d &e f";
    run->lineLocation.set(-1, 3, 3);
    StructureStore* structure = run->getStructure();

    // A valid entity: continue at its ';', recorded as an entity component at the '&'.
    EXPECT_EQ(checkEntityInText(line, line + 2), line + 6);
    ASSERT_EQ(structure->getComponentCount(0), 1);
    EXPECT_EQ(structure->getComponentType(0), 3);
    ASSERT_NE(structure->getComponentText(0, 0, 0), nullptr);
    EXPECT_STREQ(structure->getComponentText(0, 0, 0)->getString(), "amp");
    const SpecificLocation at = structure->getComponentLocation(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(at.getLine(), 3);
    EXPECT_EQ(at.getColumn(), 3);

    // Not valid: continue at the '&', nothing recorded.
    EXPECT_EQ(checkEntityInText(line, line + 10), line + 10);
    EXPECT_EQ(count(96), 1);
    EXPECT_EQ(checkEntityInText(line, line + 20), line + 20);
    EXPECT_EQ(structure->getComponentCount(0), 1);

    // No ';' up to the end of the line: 95 at the '&', after its hint.
    EXPECT_EQ(checkEntityInText(line, line + 25), line + 25);
    const Kept* missing = find(95);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->line, 3);
    EXPECT_EQ(missing->column, 26);
    EXPECT_NE(missing->text.find("could not find a following semicolon"), std::string::npos);
    EXPECT_EQ(count(207), 1);

    // A name that runs over the next '&' is not an entity; the next one is checked by itself.
    const char* joined = "&x &amp;";
    EXPECT_EQ(checkEntityInText(joined, joined), joined);
    EXPECT_EQ(checkEntityInText(joined, joined + 3), joined + 7);
    bool sawJoined = false;
    for (const Kept& k : kept())
        if (k.number == 96 && k.text.find("\"&x &amp;\"") != std::string::npos) sawJoined = true;
    EXPECT_TRUE(sawJoined);
}

TEST_F(TextCheckTest, KnownEntitiesInAttributeValues)
{
    addEntity("custom");
    TagDisClass& slot = run->slots[1];
    slot.Reset();
    slot.SetAttributeText("a&foo;b&amp;c&#8364;d&custom;e&#x2014;f&#x41;", 1);
    // foo is unknown, #8364 is Unicode (off) and #x2014 hexadecimal (off); #x41 is a
    // character the decoding itself knows.
    EXPECT_EQ(slot.badEntities, 3);
    EXPECT_EQ(messages().getErrorCount(), 0);
    EXPECT_EQ(count(213), 1);
    EXPECT_EQ(count(214), 1);

    EXPECT_EQ(isKnownEntity("custom"), 1);
    EXPECT_EQ(isKnownEntity("Custom"), 0);
    EXPECT_EQ(isKnownEntity("euro"), 1);
    EXPECT_EQ(isKnownEntity("x&amp"), 0);
    EXPECT_EQ(isKnownEntity(""), 0);
    EXPECT_EQ(isKnownEntity(nullptr), 0);
    EXPECT_EQ(messages().getErrorCount(), 0);
}

TEST_F(TextCheckTest, HighAsciiOneNotePerLine)
{
    addLine("plain text");
    addLine("caf\xc3\xa9 and \xff");
    addLine("");
    addLine("\x80x");
    EXPECT_EQ(checkHighAscii(), 1);
    std::vector<std::pair<int, int>> places;
    for (const Kept& k : kept())
        if (k.number == 93) {
            places.push_back({k.line, k.column});
            EXPECT_EQ(k.severity, 3);
            EXPECT_EQ(k.text,
                      "High ASCII characters were found. You may want to replace high ASCII "
                      "characters with character entities, but this is not technically necessary.");
        }
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{2, 4}, {4, 1}}));
    EXPECT_EQ(count(206), 1);
}

TEST_F(TextCheckTest, LinesFullOfAmpersandsStayLinearAndBounded)
{
    // What the tokenizer does with a text line: every '&' is checked, the scan goes on one
    // character after the position the check answers.
    auto scan = [](const std::string& text) {
        const char* line = text.c_str();
        for (const char* p = line; *p; ++p) {
            if (*p != '&') continue;
            p = checkEntityInText(line, p);
            ASSERT_NE(p, nullptr);
        }
    };
    const int limit = config->Validator.MaximumErrors;

    scan(std::string(10 * 1024 * 1024, '&'));
    EXPECT_EQ(messages().getErrorCount(), limit);
    EXPECT_EQ(messages().isErrorLimitReached(), 1);
    // Errors past the limit are not piled up.
    EXPECT_LE(messages().getDroppedCount(), 1);
    EXPECT_EQ(count(207), 1);

    // Every name runs to the one ';' at the end.
    scan(std::string(4 * 1024 * 1024, '&') + ";");
    std::string many;
    for (int i = 0; i < 50000; ++i) many += "&amp;&x";
    scan(many);
    // Arbitrary bytes, invalid UTF-8 included.
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 2000000; ++i) {
        state = state * 1103515245u + 12345u;
        char c = static_cast<char>((state >> 16) & 0xff);
        if (c == 0) c = '&';
        if ((state >> 8) % 7 == 0) c = '&';
        if ((state >> 9) % 13 == 0) c = ';';
        bytes += c;
    }
    scan(bytes);
    EXPECT_LE(messages().getDroppedCount(), 1);
}

namespace {

// Whole documents through the tokenizer and the loop.
class EntityDocumentTest : public CheckRunTest {
protected:
    void SetUp() override
    {
        CheckRunTest::SetUp();
        addTag("p", 0, {});
        configOption(OptionWordEntity, EntityBits::ValidateEntities | EntityBits::IncludeUnicode, true);
        configOption(OptionWordEntity, EntityBits::AllowHexadecimalEntities, false);
        configOption(OptionWordOutput, OutputBits::ShowComments | OutputBits::ShowWarnings, true);
        configOption(OptionWordValidator, ValidatorBits::CheckHighASCII, false);
    }
    // Errors and warnings in the order they were emitted: number, line, column.
    std::vector<std::tuple<int, int, int>> placed()
    {
        std::vector<Kept> all = kept();
        std::stable_sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) {
            return a.severity / 3 != b.severity / 3 ? a.severity < b.severity
                                                    : a.runningNumber < b.runningNumber;
        });
        std::vector<std::tuple<int, int, int>> out;
        for (const Kept& k : all)
            if (k.severity != 5 && k.number != 226) out.push_back({k.number, k.line, k.column});
        return out;
    }
    int count(int number)
    {
        const std::vector<int> numbers = keptNumbers();
        return static_cast<int>(std::count(numbers.begin(), numbers.end(), number));
    }
    // The entities the structure recorded: name, line and column of their '&'.
    std::vector<std::tuple<std::string, int, int>> entities()
    {
        StructureStore* structure = run->getStructure();
        std::vector<std::tuple<std::string, int, int>> out;
        for (int i = 0; i < structure->getComponentCount(0); ++i) {
            if (structure->getComponentType(i) != 3) continue;
            const SpecificLocation at = structure->getComponentLocation(i, 0, 0, 0, 0, 0);
            out.push_back({structure->getComponentText(i, 0, 0)->getString(), at.getLine(), at.getColumn()});
        }
        return out;
    }
};

}  // namespace

TEST_F(EntityDocumentTest, EntitiesOfTheText)
{
    ASSERT_EQ(validate({"<p>Fish &amp; chips &copy; &bogus; &#150; &#8364;</p>", "R&D", "&#x41; &AMP;"}), 0);
    // Every message stands at the reference's '&', so that the editor's caret lands on it:
    // an unknown name, a numeric reference not allowed, one missing its ';', another case.
    const std::vector<std::tuple<int, int, int>> expected = {
        {96, 1, 28}, {96, 1, 36}, {95, 2, 2}, {96, 3, 1}, {303, 3, 8}};
    EXPECT_EQ(placed(), expected);
    EXPECT_EQ(count(207), 1);
    EXPECT_EQ(count(213), 1);

    // Valid entities are recorded where their '&' stands.
    EXPECT_EQ(entities(), (std::vector<std::tuple<std::string, int, int>>{
                              {"amp", 1, 9}, {"copy", 1, 21}, {"#8364", 1, 43}}));
    EXPECT_EQ(run->getStructure()->getTypeCounter(3), 3);
}

// Where a reference ends decides what it is: the first ';' of the line behind the '&', a name
// that runs over another '&' first, or no ';' at all.
TEST_F(EntityDocumentTest, WhereAReferenceEnds)
{
    ASSERT_EQ(validate({"<p>&lt;&gt;&amp &x &amp; &a&b; &#65;&; &eacute;;</p>", "&amp;&&copy; &nbsp"}), 0);
    // A name running over the next '&' is reported at its own '&', the next one at its.
    const std::vector<std::tuple<int, int, int>> expected = {{96, 1, 12}, {96, 1, 17}, {96, 1, 26},
                                                             {96, 1, 28}, {96, 2, 6}, {95, 2, 14}};
    EXPECT_EQ(placed(), expected);
    EXPECT_EQ(entities(), (std::vector<std::tuple<std::string, int, int>>{{"lt", 1, 4},
                                                                          {"gt", 1, 8},
                                                                          {"amp", 1, 20},
                                                                          {"#65", 1, 32},
                                                                          {"eacute", 1, 40},
                                                                          {"amp", 2, 1},
                                                                          {"copy", 2, 7}}));
}

TEST_F(EntityDocumentTest, ReferenceEndsAroundTheFirstEightCharacters)
{
    // A ';' or '&' at each place of the first eight characters after the '&', just past them,
    // and lines that end within them.
    ASSERT_EQ(validate({"&thetasym;&epsilon;&alefsym;x&#8212;&amp&lt;&lt&abcdefg&gt;", "&#12345678;&copy",
                        "&euro;", "&a;bcdefghi&;"}),
              0);
    const std::vector<std::tuple<int, int, int>> expected = {{96, 1, 37}, {96, 1, 45}, {96, 1, 48},
                                                             {96, 2, 1}, {95, 2, 12}, {96, 4, 1}};
    EXPECT_EQ(placed(), expected);
    EXPECT_EQ(entities(), (std::vector<std::tuple<std::string, int, int>>{{"thetasym", 1, 1},
                                                                          {"epsilon", 1, 11},
                                                                          {"alefsym", 1, 20},
                                                                          {"#8212", 1, 30},
                                                                          {"lt", 1, 41},
                                                                          {"gt", 1, 56},
                                                                          {"euro", 3, 1}}));
}

TEST_F(EntityDocumentTest, HighAsciiAtTheEndOfTheRun)
{
    configOption(OptionWordValidator, ValidatorBits::CheckHighASCII, true);
    ASSERT_EQ(validate({"<p>caf\xc3\xa9</p>", "plain", "\xa0\xa0"}), 0);
    EXPECT_EQ(placed(), (std::vector<std::tuple<int, int, int>>{{93, 1, 7}, {93, 3, 1}}));
    EXPECT_EQ(count(206), 1);
}

TEST_F(EntityDocumentTest, TenMegabyteLineOfAmpersands)
{
    ASSERT_EQ(validate({"<p>" + std::string(10 * 1024 * 1024, '&') + "</p>"}), 0);
    // The limit's own message 50 comes on top of the kept errors.
    EXPECT_EQ(messages().getErrorCount(), config->Validator.MaximumErrors + 1);
    EXPECT_EQ(std::get<0>(placed().back()), 50);
    EXPECT_LE(messages().getDroppedCount(), 2);
}

TEST_F(EntityDocumentTest, HintPastTheErrorLimitIsKeptOnceAndEntitiesStillCount)
{
    // The limit is reached on the first line; the second line's '&'s send their hint only
    // past it, and the third line's entity is still recorded in the same text token.
    std::string bogus;
    for (int i = 0; i < config->Validator.MaximumErrors + 5; ++i) bogus += "&bogus; ";
    ASSERT_EQ(validate({"<p>" + bogus, std::string(1000, '&'), "&amp;</p>"}), 0);
    EXPECT_EQ(messages().isErrorLimitReached(), 1);
    EXPECT_EQ(count(95), 0);
    EXPECT_EQ(count(207), 1);
    StructureStore* structure = run->getStructure();
    int onThirdLine = 0;
    for (int i = 0; i < structure->getComponentCount(0); ++i)
        if (structure->getComponentType(i) == 3 && structure->getComponentLine(i, 0) == 3) ++onThirdLine;
    EXPECT_EQ(onThirdLine, 1);

    // Without comments shown the hint is never kept, however often it is sent.
    configOption(OptionWordOutput, OutputBits::ShowComments, false);
    ASSERT_EQ(validate({"<p>" + bogus, std::string(1000, '&'), "&amp;</p>"}), 0);
    EXPECT_EQ(count(207), 0);
}
