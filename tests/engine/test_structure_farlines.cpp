// Tests of the places a store keeps for the components of a page of many lines: a line beyond
// those a component holds by itself is kept as its distance from a base line of its stretch of
// indexes, and every place comes back as it was given, from the store's look-ups, from a
// component handed out, and after closed contents went and a component kept moved into
// another stretch.
#include <gtest/gtest.h>

#include <memory>

#include "engine/structurestore.h"
#include "foundation/errorstore.h"
#include "text_piece.h"

namespace {

class StructureFarLinesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(store.reset(&errors), 1); }

    // A start tag, a text or an entity copied into the store's own room, as a run adds them.
    int addCopy(int type, const char* text, int line, int column, int rule = 0)
    {
        const std::unique_ptr<StrStoreEx> piece(located(text, line, column));
        if (type == StructureStartTag)
            return store.addComponentCopy(type, *piece, 0, StructureValueEndTagRule, rule, StructureValueQuickClose,
                                          -1);
        if (type == StructureEntity) return store.addComponentCopy(type, *piece, 0, 0, 0, -1, 0);
        return store.addComponentCopy(type, *piece, 0, -1, 0, -1, 0);
    }
    // The place of the component's first character: line and column, by the store's look-up and
    // by the copy the end-of-page check reads.
    void expectPlace(int index, int line, int column)
    {
        const SpecificLocation place = store.getComponentLocation(index, 0, 0, 0, 0, 0);
        EXPECT_EQ(place.getLine(), line) << index;
        EXPECT_EQ(place.getColumn(), column) << index;
        StrStoreEx scratch;
        const StrStoreEx* peeked = store.peekComponentText(index, &scratch);
        ASSERT_NE(peeked, nullptr) << index;
        EXPECT_EQ(peeked->getLocation(0, 0).getLine(), line) << index;
    }

    ErrorStore errors;
    StructureStore store{&errors};
};

// Around the line where the component's own form ends and far beyond, with the columns its
// forms hold and one beyond them (kept by the text): each kind of component gives its place
// back.
TEST_F(StructureFarLinesTest, PlacesPastTheComponentsOwnLinesComeBack)
{
    struct Case {
        int line;
        int column;
    };
    const Case cases[] = {{393214, 1},  {393215, 5},       {393216, 1},        {393216, 8190},
                          {393216, 8191}, {393300, 9000},  {5000000, 40},      {2000000000, 7}};
    for (const Case& at : cases) {
        for (int type : {StructureStartTag, StructureText, StructureEntity}) {
            const int index = addCopy(type, type == StructureText ? "words" : "b", at.line, at.column);
            ASSERT_GE(index, 0) << at.line << ":" << at.column;
            SCOPED_TRACE(testing::Message() << "type " << type << " at " << at.line << ":" << at.column);
            expectPlace(index, at.line, at.column);
            EXPECT_STREQ(store.getComponentName(index, 0), type == StructureText ? "words" : "b");
        }
    }
}

// Thousands of start tags far down a page, some lines apart: a stretch whose lines run past the
// distance its base holds keeps the rest in the texts, and a component handed out answers
// its place by itself.
TEST_F(StructureFarLinesTest, ManyComponentsAcrossStretchesKeepTheirPlaces)
{
    const int count = 5000;
    auto lineOf = [](int i) { return 400000 + 37 * i; };
    for (int i = 0; i < count; ++i) ASSERT_EQ(addCopy(StructureStartTag, "p", lineOf(i), 1 + i % 50), i);
    for (int i = 0; i < count; i += 7) expectPlace(i, lineOf(i), 1 + i % 50);
    StructureComponent* handed = store.getComponent(4321, 0);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->getLocation(0, 0, 0, 0).getLine(), lineOf(4321));
    EXPECT_EQ(store.getComponentLine(count - 1, 0), lineOf(count - 1));
}

// Closed contents go and an element without content left open moves up into the first
// stretch: near that stretch's base it is kept there, far from it in its text.
TEST_F(StructureFarLinesTest, AComponentMovedIntoAnotherStretchKeepsItsPlace)
{
    for (int far : {400050, 900000}) {
        SCOPED_TRACE(far);
        ASSERT_EQ(store.reset(&errors), 1);
        const int html = addCopy(StructureStartTag, "html", 400000, 1, 1);
        const int div = addCopy(StructureStartTag, "div", 400001, 1);
        for (int i = 0; i < 1500; ++i) addCopy(StructureText, "text", 400002 + i / 100, 1 + i % 100);
        const int img = addCopy(StructureStartTag, "img", far, 12, 2);
        ASSERT_GE(img, 1024);
        const int closing = addCopy(StructureClosingTag, "div", far, 30);
        ASSERT_GE(store.closeStartTag(div, closing), 0);
        ASSERT_EQ(store.dropClosedContents(div), div + 1);
        EXPECT_STREQ(store.getComponentName(div + 1, 0), "img");
        expectPlace(div + 1, far, 12);
        expectPlace(html, 400000, 1);
        // The next component takes the index after it, in the same stretch.
        const int next = addCopy(StructureStartTag, "p", far + 1, 3);
        EXPECT_EQ(next, div + 2);
        expectPlace(next, far + 1, 3);
    }
}

}  // namespace
