// Start tags: the values an attribute is judged against, as the report of a rejected value
// lists them, when a slot meets several attribute entries of its name, some of them with an
// entry of an undefined category; and the verdicts of the commonest kinds of value entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks.h"
#include "tagchecks_fixture.h"

namespace {

// The built-in "(undefined)" category.
constexpr int UndefinedCategory = 1;

class ValueListTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
        outputBits(OutputBits::ShowExtendedInfo, true);
    }

    int valueOfCategory(const char* name, int categoryId)
    {
        CfgEntryRecord record{name, -1, 0, categoryId, {7, 6, -1, -1, -1}};
        return db()->AddEntry(CfgTableValues, record);
    }
    int numberOf(int number) const
    {
        int n = 0;
        for (const auto& m : messages()) n += m.number == number ? 1 : 0;
        return n;
    }
};

TEST_F(ValueListTest, EveryAttributeOfTheNameListsItsValuesInOrder)
{
    const int up = value("up");
    const int down = value("down");
    const int top = value("top");
    addToList(p, 2, {attribute("align", {up}), attribute("align", {down, top})});

    ASSERT_EQ(validate({"<body><p align=\"middle\">x</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{86, 1, 17}}));
    EXPECT_EQ(text(86),
              "The \"align\" attribute has an invalid attribute value \"middle\". Try using "
              "one of the following values: \"left\", \"center\", \"right\", \"up\", "
              "\"down\", or \"top\".");

    // A value the last entry takes is no fault; one of the first entry stops the look there.
    ASSERT_EQ(validate({"<body><p align=\"top\">x</p><p align=\"center\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{}));

    // Every slot of the name has its own list.
    ASSERT_EQ(validate({"<body><p align=\"a\" title=\"t\" align=\"b\">x</p></body>"}), 0);
    ASSERT_EQ(numberOf(86), 2);
    for (const auto& m : messages()) {
        if (m.number == 86) {
            EXPECT_NE(m.text.find("\"right\", \"up\", \"down\", or \"top\"."), std::string::npos) << m.text;
        }
    }
}

TEST_F(ValueListTest, AnUndefinedCategoryAmongTheAttributes)
{
    // The entry of an undefined category is noted (once) and never listed; the values of the
    // attributes before it keep their place in the list.
    const int up = value("up");
    const int odd = valueOfCategory("odd", UndefinedCategory);
    const int down = value("down");
    addToList(
        p, 2,
        {attribute("align", {up}), attribute("align", {odd, down}), attribute("align", {value("low")})});

    ASSERT_EQ(validate({"<body><p align=\"middle\">x</p><p align=\"down\">y</p></body>"}), 0);
    EXPECT_EQ(text(86),
              "The \"align\" attribute has an invalid attribute value \"middle\". Try using "
              "one of the following values: \"left\", \"center\", \"right\", \"up\", "
              "\"down\", or \"low\".");
    EXPECT_EQ(numberOf(86), 1);
    EXPECT_EQ(numberOf(101), 1);
}

TEST_F(ValueListTest, ValuesOfOtherCategories)
{
    // A value of a category that is not active is neither taken nor listed; one of an active
    // category is both.
    const int legacy = category("legacy");
    const int modern = category("modern");
    ASSERT_EQ(db()->ActivateCategory(modern, CompareCategoryIdOrder), 1);
    addToList(p, 2, {attribute("align", {valueOfCategory("old", legacy), valueOfCategory("new", modern)})});
    ASSERT_EQ(validate({"<body><p align=\"old\">x</p><p align=\"new\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{86, 1, 17}}));
    EXPECT_EQ(text(86),
              "The \"align\" attribute has an invalid attribute value \"old\". Try using "
              "one of the following values: \"left\", \"center\", \"right\", or "
              "\"new\".");
}

TEST_F(ValueListTest, MoreAttributesOfTheNameThanAreNotedAtOnce)
{
    std::vector<int> more;
    const char* names[] = {"v1", "v2", "v3", "v4"};
    for (const char* name : names) more.push_back(attribute("align", {value(name)}));
    addToList(p, 2, more);
    ASSERT_EQ(validate({"<body><p align=\"v0\">x</p><p align=\"v4\">y</p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{86, 1, 17}}));
    EXPECT_EQ(text(86),
              "The \"align\" attribute has an invalid attribute value \"v0\". Try using "
              "one of the following values: \"left\", \"center\", \"right\", \"v1\", "
              "\"v2\", \"v3\", or \"v4\".");
}

TEST_F(ValueListTest, TagsThatRepeatTheSameNames)
{
    // The attributes the names find are the same however often the names come again; the
    // values are judged every time.
    ASSERT_EQ(validate({"<body><p align=\"left\" title=\"a\">x</p>", "<p align=\"left\" title=\"a\">x</p>",
                        "<p align=\"middle\" title=\"a\">x</p>", "<p ALIGN=\"left\" title=\"a\">x</p>",
                        "<p title=\"a\" align=\"right\">x</p>", "<p title=\"a\" align=\"up\">x</p>",
                        "<p title=\"a\" alignx=\"left\">x</p>", "<p align=\"left\" align=\"left\">x</p>",
                        "<p align=\"left\">x</p><img src=\"i\" alt=\"a\" align=\"x\"></body>"}),
              0);
    EXPECT_EQ(placed(),
              (std::vector<Placed>{{86, 3, 11}, {86, 6, 21}, {85, 7, 14}, {103, 8, 4}, {86, 9, 50}}));
}

TEST_F(ValueListTest, TagsThatTakeTurnsWithTheirNames)
{
    // Three sets of names take turns; every bad value is found, each at its own place.
    std::vector<std::string> lines;
    std::vector<Placed> expected;
    const char* shapes[] = {"<p align=\"%s\" title=\"t\">x</p>", "<p title=\"t\">x</p>",
                            "<p title=\"t\" align=\"%s\">x</p>"};
    for (int line = 1; line <= 12; ++line) {
        const int shape = line % 3;
        const bool bad = line % 4 == 0;
        std::string text = line == 1 ? "<body>" : "";
        const int at = static_cast<int>(text.size());
        std::string tag = shapes[shape];
        const size_t hole = tag.find("%s");
        if (hole != std::string::npos) {
            tag.replace(hole, 2, bad ? "wrong" : "left");
            if (bad) expected.push_back({86, line, at + static_cast<int>(hole) + 1});
        }
        lines.push_back(text + tag);
    }
    lines.back() += "</body>";
    ASSERT_EQ(validate(lines), 0);
    EXPECT_EQ(placed(), expected);
}

TEST_F(ValueListTest, VerdictsOfTheCommonestKinds)
{
    const int percent = value("(percent)", 7);
    const int alphanumeric = value("(alphanum string)", 11, 9);
    const int empty = value("(null string)", 10);
    const int typed = value("(zero)", 3);
    const int exact = value("Exact", 0, 7, 5);
    const int text = value("(string)", 4, 0);
    addToList(img, 2,
              {attribute("height", {percent, PositiveInteger}), attribute("name", {empty, alphanumeric}),
               attribute("border", {typed}), attribute("class", {exact}),
               attribute("label", {alphanumeric, text})});
    struct Case {
        const char* attributes;
        std::vector<int> numbers;  // the messages other than comments, in order
    };
    const Case cases[] = {
        {"height=\"50%\"", {}},
        {"height=\"50\"", {}},
        {"height=\"0\"", {86}},
        {"height=\"1000%\"", {86}},
        {"height=\"\"", {86}},
        {"height=50", {}},
        {"width='12'", {301}},
        {"width=\"12a\"", {86}},
        {"name=\"a-b.c\"", {}},
        {"name=\"\"", {}},
        {"name=a", {302}},
        {"name=\"a b\"", {86}},
        {"border=\"0\"", {}},
        {"border=\"00\"", {86}},
        {"class=\"Exact\"", {}},
        {"class=\"exact\"", {84}},
        {"class=\"Exactly\"", {86}},
        {"align=\"left\"", {}},
        {"align='left'", {301}},
        {"align=\"LEFT\"", {}},
        // Any text in double quotation marks, or an alphanumeric one in any.
        {"label=\"a b\"", {}},
        {"label=\"ab\"", {}},
        {"label='ab'", {}},
        {"label=ab", {82}},
        {"label='a b'", {82}},
        {"label=\"\"", {86}},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<body><img src=\"a\" alt=\"b\" ") + c.attributes + "></body>";
        ASSERT_EQ(validate({page.c_str()}), 0) << page;
        std::vector<int> numbers;
        for (const Placed& m : placed()) numbers.push_back(m.number);
        EXPECT_EQ(numbers, c.numbers) << page;
    }
}

}  // namespace
