// Start tags: attributes matched against the database, required and recommended attributes,
// rejected values, unknown attributes, letter case, entities in values, missing values,
// repeated attributes, and the texts the database attaches to attributes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/checks.h"
#include "tagchecks_fixture.h"

namespace {

class StartTagTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }

    int keptOfSeverity(int severity) const
    {
        int n = 0;
        for (const auto& m : messages()) n += m.severity == severity ? 1 : 0;
        return n;
    }
};

TEST_F(StartTagTest, MissingRequiredAttribute)
{
    ASSERT_EQ(validate({"<body><img src=\"a.gif\">"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 2}, {79, 1, 8}}));
    EXPECT_EQ(text(79), "The \"img\" tag is missing the required attribute \"alt\".");
    // The appended slot is checked and known: it is neither unknown nor repeated.
    EXPECT_EQ(run->parsedCount, 2);
    EXPECT_EQ(run->slotCount, 3);
    EXPECT_STREQ(run->slots[2].name.getString(), "alt");
    EXPECT_EQ(run->slots[2].insertedForRequired, 1);

    ASSERT_EQ(validate({"<body><img></body>"}), 0);
    EXPECT_EQ(count(79), 2);
    EXPECT_EQ(placed().size(), 2u);
}

TEST_F(StartTagTest, RejectedValue)
{
    ASSERT_EQ(validate({"<body><p align=\"middle\">x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{86, 1, 17}}));
    EXPECT_EQ(text(86), "The \"align\" attribute has an invalid attribute value \"middle\".");

    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<body><p align=\"middle\">x</p></body>"}), 0);
    EXPECT_EQ(text(86),
              "The \"align\" attribute has an invalid attribute value \"middle\". Try "
              "using one of the following values: \"left\", \"center\", or \"right\".");

    ASSERT_EQ(validate({"<body><img src=\"a\" alt=\"b\" width=\"x\"></body>"}), 0);
    EXPECT_EQ(text(86),
              "The \"width\" attribute has an invalid attribute value \"x\". Try using "
              "the following value: a positive integer.");
}

TEST_F(StartTagTest, QuotingVerdictsNameValueAndAttribute)
{
    ASSERT_EQ(validate({"<body><p align='left'>x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{301, 1, 17}}));
    EXPECT_EQ(text(301).rfind("The attribute value \"left\" for the \"align\" attribute was "
                              "enclosed in single quotation marks",
                              0),
              0u);
}

TEST_F(StartTagTest, UnknownAttribute)
{
    const int span = tag("span", 0, {body}, {}, {title});
    (void)span;
    ASSERT_EQ(validate({"<body><p color=\"red\">x</p><span id=\"a\">y</span><br clear=\"all\">", "</body>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{85, 1, 10}, {85, 1, 33}, {85, 1, 52}}));
    std::vector<std::string> texts;
    for (const auto& m : messages())
        if (m.number == 85) texts.push_back(m.text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "The \"color\" attribute is not valid for the \"p\" element.");
    EXPECT_EQ(texts[1],
              "The \"id\" attribute is not valid for the \"span\" element. The only "
              "valid attribute for this element is \"title\".");
    EXPECT_EQ(texts[2],
              "The \"clear\" attribute is not valid for the \"br\" element. This tag "
              "cannot have any attributes.");

    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<body><p color=\"red\">x</p></body>"}), 0);
    EXPECT_EQ(text(85),
              "The \"color\" attribute is not valid for the \"p\" element. The valid "
              "attributes for this element are: \"align\" and \"title\".");
}

// The list of valid attributes is the tag's own in every message, however the tags with
// unknown attributes follow each other (the list of the tag before is kept for the next).
TEST_F(StartTagTest, UnknownAttributesListTheirOwnTagsAttributes)
{
    tag("em", 0, {body}, {}, {title, width, href});
    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<body><p a=1 b=2>x</p><em c=3>y</em><p d=4>z</p><em e=5 f=6>w</em></body>"}), 0);
    std::vector<std::string> lists;
    for (const auto& m : messages())
        if (m.number == 85) lists.push_back(m.text.substr(m.text.find("are: ")));
    const std::string p = "are: \"align\" and \"title\".";
    const std::string em = "are: \"href\", \"title\", and \"width\".";
    EXPECT_EQ(lists, (std::vector<std::string>{p, p, em, p, em, em}));
}

// Many tags with unknown attributes in turn, more than the lists kept from tag to tag: each
// message still lists its own tag's attributes (in the order of their names), forwards and
// then backwards, so that the list asked for is not always the oldest kept. (Nine tags, two
// rounds: below the default limit of 20 errors.)
TEST_F(StartTagTest, UnknownAttributesOfManyTagsInTurn)
{
    outputBits(OutputBits::ShowExtendedInfo, true);
    const std::vector<std::pair<int, std::string>> pool = {
        {align, "align"}, {href, "href"}, {title, "title"}, {width, "width"}};
    std::vector<std::string> names, expected;
    for (size_t n = 0; n < 9; ++n) {
        // Two attributes of the pool, another pair or order for each tag.
        const auto& first = pool[n % 4];
        const auto& second = pool[(n / 4 + n + 1) % 4];
        names.push_back("t" + std::to_string(n));
        tag(names.back().c_str(), 0, {body}, {}, {first.first, second.first});
        const auto [low, high] = std::minmax(first.second, second.second);
        expected.push_back("are: \"" + low + "\" and \"" + high + "\".");
    }
    std::string page = "<body>";
    std::vector<std::string> wanted;
    for (int round = 0; round < 2; ++round)
        for (size_t n = 0; n < names.size(); ++n) {
            const size_t k = round == 1 ? names.size() - 1 - n : n;
            page += "<" + names[k] + " bad=1>x</" + names[k] + ">";
            wanted.push_back(expected[k]);
        }
    page += "</body>";
    ASSERT_EQ(validate({page}), 0);
    std::vector<std::string> lists;
    for (const auto& m : messages())
        if (m.number == 85) lists.push_back(m.text.substr(m.text.find("are: ")));
    EXPECT_EQ(lists, wanted);
}

TEST_F(StartTagTest, SlashAttributeWithoutXmlCompatibility)
{
    ASSERT_EQ(validate({"<body><br /></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{85, 1, 11}}));
    EXPECT_EQ(text(85),
              "The \"/\" attribute is not valid for the \"br\" element. This tag cannot "
              "have any attributes.");
    EXPECT_EQ(comments(), (std::vector<int>{216, 227, 226}));
}

TEST_F(StartTagTest, AttributeOfAnInactiveCategory)
{
    const int legacy = category("legacy");
    const int lang = attribute("lang", {StringValue}, false, false, legacy);
    addToList(p, 2, {lang});
    ASSERT_EQ(validate({"<body><p lang=\"en\">x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{81, 1, 10}}));
    EXPECT_EQ(text(81).rfind("The \"lang\" attribute was found but its category is not active.", 0), 0u);
}

TEST_F(StartTagTest, AttributesAreTakenAfreshForEachRun)
{
    // The attributes a tag entry allows are kept for a run: a change of the database between
    // runs is seen by the next run.
    ASSERT_EQ(validate({"<body><p>x</p><p align=\"left\">y</p></body>"}), 0);
    EXPECT_TRUE(placed().empty());
    db()->SetProperty(CfgTableAttributes, CfgById, title, 0, 3);
    ASSERT_EQ(validate({"<body><p>x</p><p align=\"left\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{79, 1, 8}, {79, 1, 16}}));
    EXPECT_EQ(text(79), "The \"p\" tag is missing the required attribute \"title\".");

    // An attribute of an undefined category is noted at the first tag that allows it, though
    // the tag does not name it, and reported as inactive where it is named; a name written in
    // upper case is still matched.
    CfgEntryRecord undefinedRecord{"(undefined)", -1, CfgKindCategoryUndefined, -1, {-1, -1, -1, -1, -1}};
    const int undefined = db()->AddEntry(CfgTableCategories, undefinedRecord);
    const int dir = attribute("dir", {StringValue}, false, false, undefined);
    addToList(p, 2, {dir});
    ASSERT_EQ(validate({"<body><p TITLE=\"a\">x</p><p title=\"b\" dir=\"c\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{101, 1, 8}, {81, 1, 38}}));
}

TEST_F(StartTagTest, RepeatedAttributeIsReportedOnce)
{
    ASSERT_EQ(validate({"<body><p align=\"left\" ALIGN=\"left\" Align=\"right\">x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{103, 1, 10}}));
    EXPECT_EQ(text(103), "The \"align\" attribute appears 3 times in the \"p\" tag.");
}

TEST_F(StartTagTest, AttributesOfTheSameNameAndRepeatedSlots)
{
    // A second required entry of the same name sees the slot the first one added for it, and
    // a written name meets both entries.
    const int altAgain = attribute("alt", {StringValue}, true);
    addToList(img, 2, {altAgain});
    ASSERT_EQ(validate({"<body><img src=\"a.gif\">"}), 0);
    EXPECT_EQ(count(79), 1);
    ASSERT_EQ(validate({"<body><img src=\"a.gif\" alt=\"x\">"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 2}}));

    // Every slot that names an attribute has its value checked, in slot order.
    ASSERT_EQ(validate({"<body><p align=\"up\" title=\"t\" align=\"down\">x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{103, 1, 10}, {86, 1, 17}, {86, 1, 38}}));
}

TEST_F(StartTagTest, UpperCaseNames)
{
    validatorBits(ValidatorBits::RequireLowercaseTags, true);
    ASSERT_EQ(validate({"<body><P ALIGN=\"left\" title=\"x\">y</P></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{315, 1, 8}, {315, 1, 10}, {315, 1, 35}}));
    EXPECT_EQ(text(315),
              "\"P\" contains uppercase characters. All open tags, end tags, and tag "
              "attributes must be in lowercase.");
}

TEST_F(StartTagTest, AttributesWithoutValues)
{
    const int ismap = attribute("ismap", {7});  // "(no value)"
    addToList(img, 2, {ismap});
    validatorBits(ValidatorBits::IgnoreTextInPercents | ValidatorBits::CollapseASP, true);
    ASSERT_EQ(validate({"<body><img src=\"a\" alt=\"b\" ismap <%=x%>></body>"}), 0);
    EXPECT_TRUE(placed().empty());

    validatorBits(ValidatorBits::RequireAttValues, true);
    ASSERT_EQ(validate({"<body><img src=\"a\" alt=\"b\" ismap <%=x%>></body>"}), 0);
    // The collapsed block is a server-side slot and needs no value.
    EXPECT_EQ(placed(), (std::vector<Placed>{{318, 1, 28}}));
    EXPECT_EQ(text(318),
              "The attribute \"ismap\" does not have a value. All attributes must "
              "have a value. This is required for XHTML/XML documents or if the option "
              "to require attribute values is enabled.");
}

TEST_F(StartTagTest, RecommendedAndExpectedAttributes)
{
    const int recommendedTitle = attribute("title", {StringValue}, false, true);
    tag("abbr", 0, {body}, {}, {recommendedTitle});
    tag("bdo", 0, {body}, {}, {title}, false, true);
    ASSERT_EQ(validate({"<body><abbr>a</abbr><bdo>b</bdo><bdo title=\"x\">c</bdo></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{108, 1, 22}}));
    EXPECT_EQ(text(108),
              "The \"bdo\" tag has no attributes. You should probably use attributes "
              "with this tag.");

    outputBits(OutputBits::ShowMissingAttWarnings, true);
    ASSERT_EQ(validate({"<body><abbr>a</abbr></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{107, 1, 8}}));
    EXPECT_EQ(text(107),
              "The \"abbr\" tag is missing the  \"title\" attribute. You should "
              "probably include this attribute.");
    EXPECT_EQ(comments(), (std::vector<int>{216, 215, 226}));
}

TEST_F(StartTagTest, TagTakingAnyAttribute)
{
    tag("embed", 2, {body}, {}, {0});  // "(ignore all)"
    validatorBits(ValidatorBits::RequireLowercaseTags | ValidatorBits::RequireAttValues, true);
    ASSERT_EQ(validate({"<body><embed Src=\"x\" src=\"y\" Play></body>"}), 0);
    EXPECT_TRUE(placed().empty());
    EXPECT_EQ(run->parsedCount, 1);
}

TEST_F(StartTagTest, InvalidEntityInAValue)
{
    config->Validator.EntityFlags40 = EntityBits::CheckEntitiesInAttValues;
    ASSERT_EQ(validate({"<body><p title=\"a&zzq;b\">x</p><p title=\"a&amp;b\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{112, 1, 17}}));
    EXPECT_EQ(text(112).rfind("An invalid entity was found in the value for the \"title\" "
                              "attribute.",
                              0),
              0u);
}

TEST_F(StartTagTest, TextsShownForUsedAndRejectedAttributes)
{
    displayWhenUsed(CfgTableAttributes, align, "Align is deprecated.");
    db()->SetProperty(CfgTableAttributes, CfgById, align, 3, 1);
    db()->SetTagStringStore(CfgTableAttributes, CfgById, align, 1, "Use left, center or right.");
    ASSERT_EQ(validate({"<body><p align=\"left\">x</p><p align=\"bad\">y</p></body>"}), 0);
    std::vector<std::string> shown;
    for (const auto& m : messages())
        if (m.severity == 6) shown.push_back(m.text);
    // The two texts of the second tag share its place, so their order is not fixed.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Align is deprecated.", "Align is deprecated.",
                                               "Use left, center or right."}));
    EXPECT_EQ(count(86), 1);
}

TEST_F(StartTagTest, NotContentStartTagsAreCounted)
{
    validatorBits(ValidatorBits::IgnoreTextInPercents | ValidatorBits::CollapseASP, true);
    config->Validator.ValidatorFlags250 |= Validator250Bits::IgnoreTagsWithColons;
    ASSERT_EQ(validate({"<body><jsp:include page=\"x\"><ASP x></body>"}), 0);
    EXPECT_EQ(result.counters.getValue(CounterNotContent), 2);
    EXPECT_TRUE(placed().empty());
}

TEST(ListNames, JoinsTwoAndMoreItems)
{
    // listNames needs a run for the database; without one it appends nothing.
    IntStore ids;
    ids.addValue(1, nullptr);
    StrStore text("x");
    EXPECT_EQ(listNames(0, ids, text, 0, 0), 1);
    EXPECT_STREQ(text.getString(), "x");
}

TEST_F(StartTagTest, ListNamesStyles)
{
    startRun({"x"});
    IntStore two;
    two.addValue(p, nullptr);
    two.addValue(b, nullptr);
    StrStore text;
    listNames(CfgTableTagNames, two, text, 0, 0);
    EXPECT_STREQ(text.getString(), "\"p\" or \"b\"");
    IntStore three(two);
    three.addValue(i, nullptr);
    text.clear();
    listNames(CfgTableTagNames, three, text, 0, 1);
    EXPECT_STREQ(text.getString(), "\"p\", \"b\", and \"i\"");
    IntStore one;
    one.addValue(b, nullptr);
    text.clear();
    listNames(CfgTableTagNames, one, text, 0, 1);
    EXPECT_STREQ(text.getString(), "\"b\"");
}

}  // namespace

// ---- The shipped tag database ---------------------------------------------------------------

class ShippedDatabaseTest : public ValidationFixture {
protected:
    void SetUp() override
    {
        ValidationFixture::SetUp();
        const char* install = std::getenv("QOR_INSTALL_DIR");
        const std::string path = std::string(install ? install : "") + "/varuvidiroz35.cfg";
        if (!install || config->GetCfgStore()->LoadFile(path.c_str()) != 0)
            GTEST_SKIP() << "no generated tag database at " << path;
        // The default options, entity checks included. Recommended attributes (width and
        // height of images, summary of tables) are advice, not faults of a valid page.
        config->Validator.EntityFlags40 |= EntityBits::ValidateEntities;
        config->Validator.OutputFlags40 &= ~OutputBits::ShowMissingAttWarnings;
    }

    static std::vector<std::string> readPage(const std::string& name)
    {
        const char* data = std::getenv("QOR_TEST_DATA");
        std::ifstream in(std::string(data ? data : "") + "/taggen/" + name);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<Placed> problems() const
    {
        std::vector<Placed> out;
        for (const auto& m : messages())
            if (m.severity < 5) out.push_back({m.number, m.line, m.column});
        return out;
    }
};

TEST_F(ShippedDatabaseTest, ValidPagesGiveNoErrorsOrWarnings)
{
    for (const char* page : {"html401-strict.html", "html401-transitional.html", "html401-frameset.html",
                             "html401-frameset2.html", "html401-omitted.html", "html401-omitted2.html",
                             "xhtml10-strict.html", "xhtml10-transitional.html", "xhtml10-frameset.html"}) {
        SCOPED_TRACE(page);
        const std::vector<std::string> lines = readPage(page);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(validate(lines, page), 0);
        EXPECT_EQ(problems(), std::vector<Placed>{});
    }
}

TEST_F(ShippedDatabaseTest, FaultsOfAnHtmlPage)
{
    ASSERT_EQ(validate({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                        "\"http://www.w3.org/TR/html4/loose.dtd\">",
                        "<html><head><title>t</title></head><body>",
                        "<img src=\"a.png\"><p align=\"middle\">x</p><b><i>y</b></i><li>z</li>"
                        "<blink>q</blink>",
                        "<p colour=\"red\">w</p></body></html>"}),
              0);
    EXPECT_EQ(problems(), (std::vector<Placed>{
                              {79, 3, 2}, {86, 3, 28}, {74, 3, 49}, {67, 3, 57}, {65, 3, 67}, {85, 4, 4}}));
}

// A start tag that may not stand in an element whose end tag may be left out, but may stand
// where the element stands, ends it: a closing tag of the element after that is stray (75).
// Each body comes twice, on lines 2 and 3: the second time its names are known to the run and
// take the quick way through placement.
TEST_F(ShippedDatabaseTest, ClosingTagsOfElementsALaterTagEnded)
{
    struct Case {
        std::string body;
        std::vector<int> columns;  // of the stray closing tags (75, at their slash), on each line
    };
    const Case cases[] = {
        // A block or a table ends the paragraph, also after inline content; a paragraph opened
        // again after the block is closed by its own end tag.
        {"<p>a<div>b</div></p>", {18}},
        {"<p>a<b>x</b><table><tr><td>y</td></tr></table>z</p>", {49}},
        {"<p>a<div>b</div><p>c</p>", {}},
        {"<p>a<em>b</em>c</p><p>d</p>", {}},
        // A list item ends the one before, a definition the term before it.
        {"<ul><li>a<li>b</li></li></ul>", {21}},
        {"<dl><dt>a<dd>b</dd></dt></dl>", {21}},
        // The list ends the paragraph at its own level; the items and terms left open inside the
        // list stay open above the paragraph when its closing tag comes.
        {"<p>a<dl><dt>x<dd>y</dl></p>", {25}},
        // An item left open inside a nested list does not end the outer item.
        {"<ul><li>a<ul><li>b</ul></li></ul>", {}},
        // Nor does a tag inside a closed element deeper down.
        {"<div><p>a<span>b</span></p></div>", {}},
    };
    const std::string doctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">";
    for (const bool outline : {false, true}) {
        setFlagBits(&config->Validator.OutputFlags40, OutputBits::ShowDocumentStructure, outline ? 1 : 0);
        for (const Case& c : cases) {
            ASSERT_EQ(validate({doctype + "<html><head><title>t</title></head><body>", c.body, c.body,
                                "</body></html>"}),
                      0);
            std::vector<Placed> expected;
            for (const int line : {2, 3})
                for (const int column : c.columns) expected.push_back({75, line, column});
            EXPECT_EQ(problems(), expected) << c.body << (outline ? " (outline)" : "");
        }
    }

    // XHTML leaves out no end tag: the paragraph and the item are open still.
    ASSERT_EQ(validate({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>",
                        "<ul><li>a<div>b</div></li></ul><ul><li>a<div>b</div></li></ul></body></html>"}),
              0);
    EXPECT_EQ(problems(), std::vector<Placed>{});
}

TEST_F(ShippedDatabaseTest, FaultsOfAnXhtmlPage)
{
    ASSERT_EQ(validate({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
                        "</head><body>",
                        "<P>x</P><p>a<br>b</p><p><img src=\"a\" alt=\"b\"></p>"
                        "<p><input type=checkbox checked /></p></body></html>"}),
              0);
    EXPECT_EQ(problems(),
              (std::vector<Placed>{
                  {315, 3, 2}, {315, 3, 6}, {311, 3, 14}, {311, 3, 26}, {302, 3, 65}, {318, 3, 74}}));
}
