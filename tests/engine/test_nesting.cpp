// Placement against the elements open at a tag: the latest open container of a tag's valid or
// excluded range decides, whether the elements above it were closed in order or not, an element
// of the same name opened inside another hides it until closed, and many unrelated elements
// may be open above the container.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tagchecks_fixture.h"

namespace {

class NestingTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }

    std::vector<Placed> numbered(int number) const
    {
        std::vector<Placed> out;
        for (const Placed& m : placed())
            if (m.number == number) out.push_back(m);
        return out;
    }

    // Number and column of each message of lines 2, 3 and 4, by line.
    std::vector<std::vector<std::pair<int, int>>> messagesOfLines234() const
    {
        std::vector<std::vector<std::pair<int, int>>> byLine(3);
        for (const Placed& m : placed())
            if (m.line >= 2 && m.line <= 4)
                byLine[static_cast<size_t>(m.line - 2)].push_back({m.number, m.column});
        return byLine;
    }

    static constexpr const char* nestedLink =
        "The \"a\" tag was found, but it is not valid due to where it is used. It is nested in "
        "another \"a\" tag and cannot be nested. Was the previous \"a\" tag left unclosed?";
};

TEST_F(NestingTest, ListOpenedInsideAListHidesItUntilClosed)
{
    // The inner list closes and the outer one holds the next item; once it closes too, an
    // item has no list.
    ASSERT_EQ(validate({"<body><ul><li>a<ul><li>b</ul><li>c</ul><li>d</body>"}), 0);
    EXPECT_EQ(numbered(67), (std::vector<Placed>{{67, 1, 41}}));
}

TEST_F(NestingTest, ElementClosedBelowOthersStillOpen)
{
    // The paragraph is closed while the link in it is still open: the link stays the latest
    // open container, and a second one is nested in it; its closing tag finds the link after.
    ASSERT_EQ(validate({"<body><p><a href=\"x\">t</p><a href=\"y\">u</a></a></body>"}), 0);
    EXPECT_EQ(numbered(67), (std::vector<Placed>{{67, 1, 28}}));
    EXPECT_EQ(text(67), nestedLink);
    EXPECT_EQ(numbered(74), (std::vector<Placed>{{74, 1, 24}}));
}

TEST_F(NestingTest, ClosingTagsInOtherLetterCase)
{
    ASSERT_EQ(validate({"<BODY><P>x</p><Ul><LI>y</uL><p><A href=\"z\">w</a></P></body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(NestingTest, ContainerBelowManyOpenElements)
{
    // Tens of elements that contain anything are open above the paragraph: the link is
    // placed by the paragraph, and a link in it by the first link.
    config->Validator.MaximumErrors = 1000000;
    for (const int depth : {10, 100}) {
        std::string line = "<body><p>";
        for (int k = 0; k < depth; ++k) line += "<i>";
        line += "<a href=\"x\">";
        for (int k = 0; k < depth; ++k) line += "<b>";
        line += "<a href=\"y\">";
        ASSERT_EQ(validate({line + "</body>"}), 0);
        const int column = 23 + depth * 6;
        EXPECT_EQ(numbered(67), (std::vector<Placed>{{67, 1, column}})) << depth;
        EXPECT_EQ(text(67), nestedLink);
    }
}

TEST_F(NestingTest, FragmentTakenToBelongInABody)
{
    // The first tag opens a body by assumption; later tags are placed as in any page.
    ASSERT_EQ(validate({"<p>x</p><a href=\"y\"><a href=\"z\">w</a></a><li>v"}), 0);
    EXPECT_EQ(numbered(67), (std::vector<Placed>{{67, 1, 22}, {67, 1, 43}}));
    EXPECT_EQ(count(216), 1);
}

TEST_F(NestingTest, RepeatedTagsAreCheckedAlike)
{
    // A line that leaves open what it found open, three times: each time its tags give the
    // same messages at the same columns, under the options that change the end-tag rules.
    const std::string line =
        "<p>a</p><p/><br><br/><ul><li>x<li>y</ul><script>if (a<b) x</script>"
        "<script/><a href=\"q\">z</a><a href=\"r\"><a href=\"s\">t</a></a>";
    for (const uint32_t bits :
         {0u, ValidatorBits::XMLCompatibility | ValidatorBits::RequireQuickClose,
          ValidatorBits::RequireOptionalClosingTags, ValidatorBits::TagRangeAlwaysValid}) {
        validatorBits(ValidatorBits::XMLCompatibility | ValidatorBits::RequireQuickClose |
                          ValidatorBits::RequireOptionalClosingTags | ValidatorBits::TagRangeAlwaysValid,
                      false);
        validatorBits(bits, true);
        config->Validator.MaximumErrors = 1000000;
        ASSERT_EQ(validate({"<body>", line, line, line, "</body>"}), 0);
        const auto byLine = messagesOfLines234();
        EXPECT_FALSE(byLine[0].empty()) << bits;
        EXPECT_EQ(byLine[1], byLine[0]) << bits;
        EXPECT_EQ(byLine[2], byLine[0]) << bits;
    }
}

TEST_F(NestingTest, NamesOfEveryLengthRepeated)
{
    // Names of one to seven bytes are found by their bytes, longer ones by their text: each
    // line gives the same messages, misplaced tags among them, whatever the name's length.
    const int blockquote = tag("blockquote", 0, {body});
    const int table = tag("table", 0, {body});
    tag("caption", 0, {table});
    tag("optgroup", 0, {tag("select", 0, {form})});
    tag("address", 0, {body});
    addToList(p, 0, {blockquote});
    const std::string line =
        "<blockquote><p>q</p></blockquote><caption>c</caption><b>x</b>"
        "<optgroup></optgroup><address>a</address><li>i";
    config->Validator.MaximumErrors = 1000000;
    ASSERT_EQ(validate({"<body>", line, line, line, "</body>"}), 0);
    const auto byLine = messagesOfLines234();
    EXPECT_EQ(byLine[0], (std::vector<std::pair<int, int>>{{67, 35}, {67, 63}, {67, 104}}));
    EXPECT_EQ(byLine[1], byLine[0]);
    EXPECT_EQ(byLine[2], byLine[0]);
}

TEST_F(NestingTest, ContainerOfANameFirstOpenedAfterTheTagWasPlaced)
{
    // The link was placed (and found valid) before any link was open; the first link opened
    // later excludes the next one, whose check then learns of the link's element.
    ASSERT_EQ(validate({"<body><a href=\"x\">t</a><p>u</p><a href=\"y\"><b><a href=\"z\">w</a>"
                        "</b></a><a href=\"v\">s</a></body>"}),
              0);
    EXPECT_EQ(numbered(67), (std::vector<Placed>{{67, 1, 48}}));
    EXPECT_EQ(text(67), nestedLink);
}

TEST_F(NestingTest, EachRunStartsWithNothingOpen)
{
    const std::vector<std::string> page = {"<body><ul><li>x</ul><a href=\"y\">z"};
    ASSERT_EQ(validate(page), 0);
    ASSERT_EQ(validate(page), 0);
    EXPECT_TRUE(numbered(67).empty());
}

}  // namespace
