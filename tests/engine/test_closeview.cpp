// Plain closing tags taken by their characters: the structure gets their names and places as
// a made token's cut would give them, and a name is made only for a message.

#include <string>
#include <vector>

#include "engine/structurestore.h"
#include "tagchecks_fixture.h"

namespace {

class ClosingViewTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
        // The structure is read back as the outline reads it: a run that shows one keeps
        // every token.
        outputBits(OutputBits::ShowDocumentStructure, true);
    }

    // The closing tags of the structure: name, line and column of its first character.
    std::vector<std::string> closingTags() const
    {
        std::vector<std::string> out;
        StructureStore* structure = result.structure;
        for (int i = 0; structure && i < structure->getComponentCount(0); ++i) {
            if (structure->getComponentType(i) != StructureClosingTag) continue;
            const StrStoreEx* text = structure->getComponentText(i, 0, 0);
            const SpecificLocation place = text ? text->getLocation(0, 0) : SpecificLocation();
            out.push_back(std::string(text ? text->getString() : "(none)") + "@" +
                          std::to_string(place.getLine()) + ":" + std::to_string(place.getColumn()));
        }
        return out;
    }
};

TEST_F(ClosingViewTest, ClosingTagsKeepTheirNamesPlacesAndMessages)
{
    // Closing the latest tag, an outer one, one of a name met before, and a stray one.
    ASSERT_EQ(validate({"<body><b>x</b><i>y", "  </i><b><b>z</b></b>", "</u></body>"}), 0);
    EXPECT_EQ(closingTags(),
              (std::vector<std::string>{"b@1:13", "i@2:5", "b@2:16", "b@2:20", "u@3:3", "body@3:7"}));
    EXPECT_EQ(placed(), (std::vector<Placed>{{75, 3, 2}}));

    // A nesting error found when the closing tag is taken by its characters: the name and
    // place of the message are those of the tag.
    ASSERT_EQ(validate({"<body><b><b>", "<i>x</b>y</b></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{69, 2, 2}, {74, 2, 6}}));
    EXPECT_NE(text(74).find("\"b\" tag is closed"), std::string::npos);
    EXPECT_EQ(closingTags(), (std::vector<std::string>{"b@2:7", "b@2:12", "body@2:16"}));

    // Capitals with lowercase names required take the way with the name made.
    validatorBits(ValidatorBits::RequireLowercaseTags, true);
    ASSERT_EQ(validate({"<body><b>x</B></body>"}), 0);
    EXPECT_EQ(placed(), (std::vector<Placed>{{315, 1, 12}}));
    EXPECT_EQ(closingTags(), (std::vector<std::string>{"B@1:13", "body@1:17"}));
}

}  // namespace
