// Identification and placement of start tags: unknown and inactive tags, valid ranges, the
// first-tag assumption, end-tag rules under XML compatibility, sections ignored up to their
// closing tag, conflicting database entries and texts shown when a tag is used.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagchecks_fixture.h"

namespace {

class TagIdentifyTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }

    static std::string misplaced(const std::string& name, const std::string& explanation)
    {
        return "The \"" + name + "\" tag was found, but it is not valid due to where it is used." +
               explanation;
    }
    static constexpr const char* notAllowing =
        " The tag is currently not contained in an element that allows its use.";
};

TEST_F(TagIdentifyTest, UnknownTag)
{
    ASSERT_EQ(validate({"<body><blink>x</blink><o:p>y</o:p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{65, 1, 8}, {65, 1, 24}}));
    EXPECT_EQ(text(65), "The \"blink\" element is not a recognized element. Did you misspell it?");

    config->Validator.ValidatorFlags250 |= Validator250Bits::IgnoreTagsWithColons;
    ASSERT_EQ(validate({"<body><blink>x</blink><o:p>y</o:p></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{65, 1, 8}}));
}

TEST_F(TagIdentifyTest, TagOfAnInactiveCategory)
{
    const int legacy = category("legacy");
    tag("font", 0, {body}, {}, {}, false, false, legacy);
    ASSERT_EQ(validate({"<body><font>x</font></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{66, 1, 8}}));
    EXPECT_EQ(text(66).rfind("The \"font\" element was found in the configuration, but its "
                             "category is not active",
                             0),
              0u);

    db()->ActivateCategory(legacy, CompareCategoryIdOrder);
    ASSERT_EQ(validate({"<body><font>x</font></body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(TagIdentifyTest, UndefinedCategoryIsNamedOnce)
{
    tag("marquee", 0, {body}, {}, {}, false, false, 1);
    ASSERT_EQ(validate({"<body><marquee>x</marquee><marquee>y</marquee></body>"}), 0);
    EXPECT_EQ(count(101), 1);
    EXPECT_EQ(count(66), 2);
    EXPECT_EQ(text(101),
              "\"marquee\" is assigned to an undefined category in the configuration "
              "and is being treated as inactive.");
}

TEST_F(TagIdentifyTest, TagOutsideItsValidRange)
{
    ASSERT_EQ(validate({"<body><li>x</body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 1, 8}}));
    EXPECT_EQ(text(67), misplaced("li", notAllowing));

    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<body><li>x</body>"}), 0);
    EXPECT_EQ(text(67), misplaced("li", std::string(" This element may be contained in \"ul\" "
                                                    "and \"ol\".") +
                                            notAllowing));
}

TEST_F(TagIdentifyTest, ContainerFirstOpenedLaterInTheDocument)
{
    // The li entry is first placed while no list was ever opened; the list opened later
    // counts from then on, and not any more once it is closed.
    ASSERT_EQ(validate({"<body><li>x</li><ul><li>y</li></ul><li>z</li></body>"}), 0);
    std::vector<Placed> misplaced67;
    for (const Placed& m : placed())
        if (m.number == 67) misplaced67.push_back(m);
    EXPECT_EQ(misplaced67, (std::vector<Placed>{{67, 1, 8}, {67, 1, 37}}));
}

TEST_F(TagIdentifyTest, EachRunTakesTheDatabaseAfresh)
{
    // What the checks keep of the tag database belongs to one run: a second run of the same
    // run object, after changes that leave the size of every table as it was, sees them.
    const int legacy = category("legacy");
    tag("font", 0, {body}, {}, {}, false, false, legacy);
    const std::vector<std::string> page = {"<body><p>y</p><ul><li>x</ul><font>z</font></body>"};
    startRun(page);
    ASSERT_EQ(validateDocument(run), 0);
    run->Uninitialize(1);
    EXPECT_EQ(placed(), (std::vector<Placed>{{66, 1, 30}}));

    db()->SetProperty(CfgTableTagNames, CfgById, li, 0, 0);  // its end tag required
    addToList(p, 1, {body});                                 // p not inside body
    db()->ActivateCategory(legacy, CompareCategoryIdOrder);
    ASSERT_EQ(run->Initialize(1), 0);
    ASSERT_EQ(validateDocument(run), 0);
    run->Uninitialize(1);
    EXPECT_EQ(count(66), 0);
    EXPECT_EQ(count(74), 1);
    EXPECT_EQ(count(67), 1);
}

TEST_F(TagIdentifyTest, NextRunBeginningWithAClosingTagTakesTheDatabaseAfresh)
{
    // The second run's first tag is a closing tag, so its list of open elements starts over
    // before any of its start tags is looked up: what the first run kept of a paragraph is
    // still not taken for it.
    const std::vector<std::string> page = {"</i><body><p>y</p><p>z</p></body>"};
    startRun(page);
    ASSERT_EQ(validateDocument(run), 0);
    run->Uninitialize(1);
    EXPECT_EQ(count(67), 0);

    addToList(p, 1, {body});  // p not inside body
    ASSERT_EQ(run->Initialize(1), 0);
    ASSERT_EQ(validateDocument(run), 0);
    run->Uninitialize(1);
    EXPECT_EQ(count(67), 2);
}

TEST_F(TagIdentifyTest, CategoryTurnedOnByAnXhtmlDoctypeCountsFromThereOn)
{
    // The DOCTYPE of an XHTML page turns the XHTML category on for the rest of the run: a tag
    // of that category seen before it is inactive, the same tag after it is not.
    CfgEntryRecord record{"XHTML", 33, 0, -1, {-1, -1, -1, -1, -1}};
    ASSERT_EQ(db()->AddEntry(CfgTableCategories, record), 33);
    tag("xtag", 0, {body}, {}, {}, false, false, 33);
    ASSERT_EQ(validate({"<body><xtag>a</xtag>", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
                        "<xtag>b</xtag></body>"}),
              0);
    EXPECT_EQ(count(66), 1);
}

TEST_F(TagIdentifyTest, TagRangeAlwaysValid)
{
    validatorBits(ValidatorBits::TagRangeAlwaysValid, true);
    ASSERT_EQ(validate({"<body><li>x</body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

TEST_F(TagIdentifyTest, LinkInsideALink)
{
    ASSERT_EQ(validate({"<body><a href=\"x\">1<a href=\"y\">2</a></a></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 1, 21}}));
    EXPECT_EQ(text(67), misplaced("a",
                                  " It is nested in another \"a\" tag and cannot be "
                                  "nested. Was the previous \"a\" tag left unclosed?"));

    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<body><a href=\"x\">1<a href=\"y\">2</a></a></body>"}), 0);
    EXPECT_EQ(text(67), misplaced("a",
                                  " This element may be contained in \"body\", \"p\", and "
                                  "\"li\". This element may not be contained in \"a\". It "
                                  "is nested in another \"a\" tag and cannot be nested. Was "
                                  "the previous \"a\" tag left unclosed?"));
}

TEST_F(TagIdentifyTest, ExcludedByAnotherTag)
{
    addToList(img, 1, {form});
    ASSERT_EQ(validate({"<body><form><img src=\"a\" alt=\"b\"></form><img src=\"a\" alt=\"b\">"
                        "</body>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 1, 14}}));
    EXPECT_EQ(text(67), misplaced("img",
                                  " The tag is currently contained within an element "
                                  "that may not contain it."));
}

TEST_F(TagIdentifyTest, FirstTagOfAFragment)
{
    ASSERT_EQ(validate({"<p>x</p><p>y</p>", "<li>z"}), 0);
    // The fragment is taken to belong in body: the paragraphs are valid, the item is not.
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 2, 2}}));
    EXPECT_EQ(comments(), (std::vector<int>{216, 226}));
    bool found = false;
    for (const auto& m : messages())
        if (m.number == 216) {
            found = true;
            EXPECT_EQ(m.text,
                      "The first tag in the document was out of range. The document has "
                      "been checked with the assumption that you are validating a block "
                      "of HTML that belongs in a <body> ... </body> section.");
        }
    EXPECT_TRUE(found);
}

TEST_F(TagIdentifyTest, FirstTagEntryOnlyForTheFirstTag)
{
    ASSERT_EQ(validate({"<html><body></body></html><html>"}), 0);
    // A misplaced tag needs no end tag.
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 1, 28}}));

    outputBits(OutputBits::ShowExtendedInfo, true);
    ASSERT_EQ(validate({"<html><body></body></html><html>"}), 0);
    EXPECT_EQ(text(67), misplaced("html", std::string(" This element may be contained in \"(first tag)\".") +
                                              notAllowing));
    EXPECT_EQ(comments(), (std::vector<int>{222, 226}));

    validatorBits(ValidatorBits::FirstTagAnywhere, true);
    ASSERT_EQ(validate({"<html><body></body></html><html>"}), 0);
    EXPECT_EQ(count(67), 0);
}

TEST_F(TagIdentifyTest, QuickCloseUnderXmlCompatibility)
{
    validatorBits(ValidatorBits::XMLCompatibility | ValidatorBits::RequireQuickClose, true);
    ASSERT_EQ(validate({"<body><br/><p/></body>"}), 0);
    // br loses its end tag anyway; p needs one and is closed by the slash instead.
    EXPECT_EQ(placed(), (std::vector<Placed>{{314, 1, 13}}));
    EXPECT_EQ(text(314),
              "The \"p\" tag must be closed by using an end tag (like </p>). It should "
              "not be closed by adding a slash to the end of the tag (<p ... /> is "
              "incorrect).");
}

TEST_F(TagIdentifyTest, QuickCloseOfATagNeedingAnEndTagInXhtml)
{
    ASSERT_EQ(validate({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", "<body><p /></body>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{314, 2, 8}}));
    EXPECT_EQ(text(314),
              "The \"p\" tag should be closed by using an end tag (like </p>). It should not be "
              "closed by adding a slash to the end of the tag (<p ... /> is not recommended). "
              "Note that this may be technically valid according to XML parsers and validators "
              "but it may not be technically valid according to the XHTML specification because "
              "all elements that are not declared as EMPTY must have an end tag. In any case, it "
              "is highly recommended that you use an end tag for backward compatibility. Even "
              "newer browser such as Internet Explorer 6.0 may have problems displaying your "
              "page correctly if you do not use a separate closing tag.");
}

TEST_F(TagIdentifyTest, RequiredOptionalEndTags)
{
    ASSERT_EQ(validate({"<body><ul><li>x</ul></body>"}), 0);
    EXPECT_TRUE(placed().empty());
    validatorBits(ValidatorBits::RequireOptionalClosingTags, true);
    ASSERT_EQ(validate({"<body><ul><li>x</ul></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 1, 12}, {74, 1, 17}}));
}

TEST_F(TagIdentifyTest, TextUpToTheClosingTagIsIgnored)
{
    ASSERT_EQ(validate({"<body><script>if (a < b) { x = \"<li>\"; }", "</script><li></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{67, 2, 11}}));

    ASSERT_EQ(validate({"<body><script>x < y <li>", "z"}), 0);
    ASSERT_EQ(count(91), 1);
    EXPECT_EQ(text(91),
              "Reached the end of the document before finding the closing tag for "
              "\"script\" in line 1. All text after this tag was ignored.");
    EXPECT_EQ(count(67), 0);
}

TEST_F(TagIdentifyTest, SelfClosedScriptIgnoresNothing)
{
    // The slash closes the script, so the text after it is read: the misplaced item is found,
    // the body's end tag matches, and nothing is left open or unread at the end.
    ASSERT_EQ(validate({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", "<body><script />",
                        "<li>x</li></body>"}),
              0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{314, 2, 8}, {67, 3, 2}}));
    EXPECT_EQ(count(91), 0);
    EXPECT_EQ(count(69), 0);

    // Without XML compatibility the slash is only a stray attribute: the script stays open
    // and its text is skipped as before.
    ASSERT_EQ(validate({"<body><script />", "<li>x</li></body>"}), 0);
    EXPECT_EQ(count(91), 1);
    EXPECT_EQ(count(67), 0);
}

TEST_F(TagIdentifyTest, ConflictingEntriesOfOneName)
{
    tag("p", 1, {body}, {}, {}, true);
    ASSERT_EQ(validate({"<body><p>x<p>y</body>"}), 0);
    EXPECT_EQ(placedByPlace(), (std::vector<Placed>{{100, 1, 8}, {105, 1, 8}}));
    EXPECT_EQ(text(100),
              "The \"p\" element is entered more than once in the configuration with "
              "different closing tag requirements. Therefore this element will be "
              "treated as having an optional closing tag.");
    EXPECT_EQ(text(105),
              "The \"p\" element is entered more than once in the configuration with "
              "different ignore to closing tag options. Therefore the text to the "
              "closing tag will NOT be ignored.");
}

TEST_F(TagIdentifyTest, TextShownWhenATagIsUsed)
{
    displayWhenUsed(CfgTableTagNames, b, "Bold is presentational.");
    ASSERT_EQ(validate({"<body><b>x</b>", "<b>y</b></body>"}), 0);
    int shown = 0;
    for (const auto& m : messages())
        if (m.severity == 6) {
            ++shown;
            EXPECT_EQ(m.text, "Bold is presentational.");
            EXPECT_EQ(m.number, -1);
            EXPECT_EQ(m.line, 1);
            EXPECT_EQ(m.column, 8);
        }
    EXPECT_EQ(shown, 1);
}

TEST_F(TagIdentifyTest, NameEndingInAServerBlockIsTheTagWithoutIt)
{
    validatorBits(ValidatorBits::IgnoreTextInPercents | ValidatorBits::CollapseASP, true);
    ASSERT_EQ(validate({"<body><p<%=x%>>y</p><ASPx></body>"}), 0);
    EXPECT_TRUE(placed().empty());
    // The names again, once they are known for the run: without the block, with it, and a
    // server-side tag.
    ASSERT_EQ(validate({"<body><p>a</p><p<%=x%>>y</p><p<%=x%>>z</p><ASPx><ASPx><p>b</p></body>"}), 0);
    EXPECT_TRUE(placed().empty());
}

// Tens of thousands of tags left open: each one is placed by the latest open container of
// its range, and the closing tag of the outermost finds the latest unclosed one at once.
TEST_F(TagIdentifyTest, ManyUnclosedTags)
{
    std::string line = "<body>";
    for (int k = 0; k < 30000; ++k) line += "<ul><li>";
    config->Validator.MaximumErrors = 1000000;
    ASSERT_EQ(validate({line + "</body>"}), 0);
    EXPECT_EQ(count(67), 0);
    EXPECT_EQ(count(74), 1);
    EXPECT_EQ(count(69), 30000);  // every ul; the items have optional end tags
}

}  // namespace
