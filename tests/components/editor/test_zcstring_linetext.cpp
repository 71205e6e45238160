// Line texts of one or four bytes per character: the width follows the characters, readers
// see the same code points either way.
#include "components/editor/zcstring_linetext.h"

#include <gtest/gtest.h>

TEST(LineText, WidthFollowsTheCharactersThroughEdits)
{
    TLineText t(U"caf\u00e9");
    EXPECT_TRUE(t.IsNarrow());
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t[3], U'\u00e9');

    t.insert(2, U"\u20ac");  // a character above 255 widens the line
    EXPECT_FALSE(t.IsNarrow());
    EXPECT_EQ(t.str(), U"ca\u20acf\u00e9");

    t.erase(2, 1);  // its last such character gone, the line is narrow again
    EXPECT_TRUE(t.IsNarrow());
    EXPECT_EQ(t.str(), U"caf\u00e9");

    t.append(2, U' ');
    t += U"\U0001F600";
    EXPECT_EQ(t.str(), U"caf\u00e9  \U0001F600");
    EXPECT_EQ(t.back(), U'\U0001F600');
    EXPECT_EQ(t.substr(3, 3), U"\u00e9  ");
    EXPECT_EQ(t.find(U' '), 4u);
    EXPECT_EQ(t.find(U'\U0001F600'), 6u);
    EXPECT_EQ(t.find(U'x'), TLineText::npos);

    t.erase(0);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.str(), U"");
    EXPECT_EQ(t.find(U'a'), TLineText::npos);
}

TEST(LineText, CopiesAndMovesAreIndependent)
{
    const std::u32string wide{U'x', U'\u0436', 0, U'y'};
    TLineText a(wide);
    TLineText b = a;
    b.erase(0, 1);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(b.str(), wide.substr(1));  // NUL kept
    TLineText c = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(c[1], U'\u0436');
    EXPECT_FALSE(c.IsNarrow());
    EXPECT_TRUE(c == wide);
    EXPECT_THROW(c.insert(9, U"z"), std::out_of_range);
}
