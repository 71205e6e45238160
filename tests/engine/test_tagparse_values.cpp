// The decoded copy of an attribute value: the value as it is, unless a '&' stands anywhere in
// it, however long the value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks.h"
#include "tagchecks_fixture.h"

namespace {

class TagValueCopyTest : public TagChecksTest {
protected:
    void SetUp() override
    {
        TagChecksTest::SetUp();
        buildHtml();
    }
};

TEST_F(TagValueCopyTest, ReferencesAreDecodedWhereverTheyStand)
{
    for (int n = 1; n <= 40; ++n) {
        SCOPED_TRACE(n);
        // The first value has no '&'; value k (from 1) has "&amp;" in place of character k - 1.
        std::vector<std::string> values;
        std::vector<std::string> copies;
        std::string tag = "<p";
        for (int k = 0; k <= n; ++k) {
            std::string value(static_cast<size_t>(n), 'x');
            std::string copy = value;
            if (k > 0) {
                value.replace(static_cast<size_t>(k - 1), 1, "&amp;");
                copy[static_cast<size_t>(k - 1)] = '&';
            }
            tag += " t" + std::to_string(k) + "=\"" + value + "\"";
            values.push_back(value);
            copies.push_back(copy);
        }
        tag += ">";
        validate({tag});
        ASSERT_EQ(run->slotCount, n + 2);
        for (int k = 0; k <= n; ++k) {
            const TagDisClass& slot = run->slots[k + 1];
            EXPECT_EQ(std::string(slot.value.getString()), values[static_cast<size_t>(k)]) << k;
            EXPECT_EQ(std::string(slot.valueCopy.getString()), copies[static_cast<size_t>(k)]) << k;
            EXPECT_EQ(slot.badEntities, 0) << k;
        }
    }
}

// A '&' that is no reference is counted, wherever it stands; a value without one counts none.
TEST_F(TagValueCopyTest, BareAmpersandsAreCountedWhereverTheyStand)
{
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        std::string tag = "<p";
        for (int k = 0; k <= n; ++k) {
            std::string value(static_cast<size_t>(n), 'x');
            if (k > 0) value[static_cast<size_t>(k - 1)] = '&';
            tag += " t" + std::to_string(k) + "=\"" + value + " \"";
        }
        tag += ">";
        validate({tag});
        ASSERT_EQ(run->slotCount, n + 2);
        for (int k = 0; k <= n; ++k) EXPECT_EQ(run->slots[k + 1].badEntities, k > 0 ? 1 : 0) << k;
    }
}

}  // namespace

// Values in quotation marks right behind the '=': empty, holding the other mark, at the end of
// the tag, before white space of any kind, and beside values written otherwise.
TEST_F(TagValueCopyTest, QuotedValuesBehindTheEqualSign)
{
    validate({"<p title=\"\" class='a\"b'\tid=\"c'd\"\n lang=e dir = \"ltr\" style=\"f\">"});
    struct Expected {
        const char* name;
        const char* value;
        int quote, valueColumn;
    } expected[] = {
        {"title", "", 2, 11}, {"class", "a\"b", 1, 20}, {"id", "c'd", 2, 29},
        {"lang", "e", 0, 7},  {"dir", "ltr", 2, 16},    {"style", "f", 2, 28},
    };
    ASSERT_EQ(run->parsedCount, 7);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const TagDisClass& slot = run->slots[k + 1];
        EXPECT_STREQ(slot.name.getString(), expected[k].name);
        EXPECT_STREQ(slot.value.getString(), expected[k].value);
        EXPECT_STREQ(slot.valueCopy.getString(), expected[k].value);
        EXPECT_EQ(slot.quote, expected[k].quote);
        EXPECT_EQ(slot.hasValue, 1);
        EXPECT_EQ(slot.value.getLocation(0, 0).getColumn(), expected[k].valueColumn);
    }
}
