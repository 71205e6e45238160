// Tests of what the structure store gives up for a run that writes no outline: the contents of
// a closed element (the elements without content that the end-of-document checks still visit
// move up and stay), and the tokens that are only counted when the store keeps tags only.
#include <gtest/gtest.h>

#include <string>

#include "engine/structurestore.h"
#include "foundation/errorstore.h"
#include "text_piece.h"

namespace {

int addStart(StructureStore& store, const char* name, int rule, int column = 1, int quickClose = -1)
{
    return store.addComponent(StructureStartTag, located(name, 1, column), StructureValueEndTagRule, rule,
                              quickClose >= 0 ? StructureValueQuickClose : -1, quickClose);
}

int addClose(StructureStore& store, const char* name, int column = 1)
{
    return store.addComponent(StructureClosingTag, located(name, 1, column), -1, 0, -1, 0);
}

// A text without places: the store keeps it as a text object of its own.
int addOwnedText(StructureStore& store, const char* text)
{
    return store.addComponent(StructureText, new StrStoreEx(text), -1, 0, -1, 0);
}

// Closes the start tag at `open` with a closing tag of its name, as the closing-tag check does;
// the closing tag's index.
int closeElement(StructureStore& store, int open, const char* name, int column = 1)
{
    const int closing = addClose(store, name, column);
    EXPECT_GE(store.closeStartTag(open, closing), 0);
    return closing;
}

std::string nameAt(const StructureStore& store, int index)
{
    const char* name = store.getComponentName(index, 0);
    return name ? name : "(none)";
}

class StructureDropTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(store.reset(&errors), 1); }

    ErrorStore errors;
    StructureStore store{&errors};
};

TEST_F(StructureDropTest, ContentsGoAndEmptyElementsLeftOpenMoveUp)
{
    const int html = addStart(store, "html", 1, 1);
    const int div = addStart(store, "div", 0, 7);
    const int p = addStart(store, "p", 0, 12);
    addOwnedText(store, "some text");
    const int img = addStart(store, "img", 2, 20);
    addStart(store, "br", 2, 30, 1);  // closed by its slash: no end-of-document check reads it
    const int input = addStart(store, "input", 2, 40);
    ASSERT_EQ(store.setComponentValue(input, StructureValueNotChecked, 1, 0, 0), 1);
    const int hr = addStart(store, "hr", 2, 50);
    closeElement(store, p, "p", 60);
    addOwnedText(store, "more");
    closeElement(store, div, "div", 70);

    EXPECT_EQ(store.dropClosedContents(p), StructureStore::Failed) << "p was given up with div's contents";
    ASSERT_EQ(store.dropClosedContents(div), div + 2);
    EXPECT_EQ(store.getComponentCount(0), div + 3);
    // The two that the end-of-document checks visit, in their order, with their names and places.
    EXPECT_EQ(nameAt(store, div + 1), "img");
    EXPECT_EQ(nameAt(store, div + 2), "hr");
    EXPECT_EQ(store.getComponentLocation(div + 1, 0, 0, 0, 0, 0).getColumn(), 20);
    EXPECT_EQ(store.getComponentValue(div + 2, StructureValueEndTagRule, 0), 2);
    EXPECT_NE(img, div + 1);
    EXPECT_NE(hr, div + 2);
    // A walk that steps over div steps over them; div stays closed.
    EXPECT_EQ(store.getComponentValue(div, StructureValueClosed, 0), 1);
    EXPECT_EQ(store.getComponentValue(div, StructureValueCloseB, 0), div + 2);
    EXPECT_EQ(store.findUnclosedStartTag(0), html);
    EXPECT_EQ(store.findUnclosedStartTag(html + 1), div + 1);
    EXPECT_EQ(store.findUnclosedStartTag(div + 2), div + 2);
    EXPECT_EQ(store.findUnclosedStartTag(div + 3), StructureStore::NotFound);
    // The start tag added last is forgotten: nothing open is passed over as the tag being checked.
    EXPECT_EQ(store.getLastStartTag(), div);
    EXPECT_EQ(store.findOpenTag("html", 0), html);

    // The counts stay those of the whole document; the indexes are handed out again.
    EXPECT_EQ(store.getTypeCounter(StructureStartTag), 7);
    EXPECT_EQ(store.getTypeCounter(StructureText), 2);
    EXPECT_EQ(addStart(store, "p", 0, 80), div + 3);
    EXPECT_EQ(nameAt(store, div + 3), "p");
    EXPECT_EQ(store.findOpenTag("p", 0x1), div + 3);
}

// The text room the contents took goes with them when nothing of them is kept, so a long page
// of closed elements takes no more room than one of them; the names shared stay.
TEST_F(StructureDropTest, TheTextRoomOfContentsGoesWithThem)
{
    const int html = addStart(store, "html", 1);
    Arena::Mark afterFirst{};
    for (int round = 0; round < 200; ++round) {
        const int div = addStart(store, "div", 0, 1);
        const Arena::Mark mark = store.textMark();
        for (int i = 0; i < 20; ++i) {
            // Copied as the run copies its tokens: a tag with attributes keeps its text in the
            // text room, a bare name is shared.
            const std::string tag = "img src=\"figure-" + std::to_string(round) + ".png\" alt=\"a figure\"";
            ASSERT_GE(store.addComponentCopy(StructureStartTag, piece(tag, 2, 1 + i, 0), 0,
                                             StructureValueEndTagRule, 2, StructureValueQuickClose, 1),
                      0);
            ASSERT_GE(store.addComponentCopy(StructureStartTag, piece("em" + std::to_string(round), 2, 40, 0),
                                             0, StructureValueEndTagRule, 2, StructureValueQuickClose, 1),
                      0);
        }
        closeElement(store, div, "div", 9);
        ASSERT_EQ(store.dropClosedContents(div, &mark), div);
        if (round == 0) afterFirst = store.textMark();
        EXPECT_EQ(store.textMark().chunk, afterFirst.chunk) << round;
        EXPECT_EQ(store.textMark().at, afterFirst.at) << round;
    }
    // Each div stays, without its contents; a name shared before still reads.
    EXPECT_EQ(store.getComponentCount(0), html + 201);
    EXPECT_EQ(nameAt(store, html + 200), "div");
    EXPECT_EQ(addStart(store, "em7", 0, 80), html + 201);
    EXPECT_EQ(nameAt(store, html + 201), "em7");
}

TEST_F(StructureDropTest, NothingGoesUnlessAClosedStartTagHasContentsAndNothingWasHandedOut)
{
    const int html = addStart(store, "html", 1);
    const int div = addStart(store, "div", 0);
    addOwnedText(store, "x");
    EXPECT_EQ(store.dropClosedContents(div), StructureStore::Failed) << "div is open";
    const int closing = closeElement(store, div, "div");
    EXPECT_EQ(store.dropClosedContents(closing), StructureStore::Failed) << "not a start tag";
    EXPECT_EQ(store.dropClosedContents(-1), StructureStore::Failed);
    ASSERT_NE(store.getComponent(html, 0), nullptr);  // a caller may hold on to any component now
    EXPECT_EQ(store.dropClosedContents(div), StructureStore::Failed);
    EXPECT_EQ(store.getComponentCount(0), closing + 1);
}

TEST_F(StructureDropTest, ContentsAcrossBlocksGoAndTheBlocksAreFilledAgain)
{
    // Hundreds of components, some holding texts of their own, past the first blocks; the
    // memory they hold goes with them (a sanitizer run sees any left behind).
    const int body = addStart(store, "body", 1);
    const int div = addStart(store, "div", 0);
    for (int i = 0; i < 150; ++i) {
        const int b = addStart(store, "b", 0, 10 + i);
        addOwnedText(store, ("text " + std::to_string(i)).c_str());
        if (i % 50 == 7) addStart(store, "img", 2, 500 + i);
        closeElement(store, b, "b");
    }
    closeElement(store, div, "div");
    ASSERT_GT(store.getComponentCount(0), 300);
    ASSERT_EQ(store.dropClosedContents(div), div + 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(nameAt(store, div + k), "img");
    EXPECT_EQ(store.getComponentLocation(div + 3, 0, 0, 0, 0, 0).getColumn(), 500 + 107);

    for (int i = 0; i < 300; ++i) {
        const int at = addStart(store, i % 2 ? "em" : "strong", 0, i + 1);
        ASSERT_EQ(at, div + 4 + i);
        ASSERT_EQ(nameAt(store, at), i % 2 ? "em" : "strong");
        ASSERT_EQ(store.getComponentLocation(at, 0, 0, 0, 0, 0).getColumn(), i + 1);
    }
    EXPECT_EQ(nameAt(store, body), "body");
    EXPECT_EQ(nameAt(store, div + 2), "img");
}

TEST_F(StructureDropTest, TagsOnlyCountsEveryOtherToken)
{
    store.setTagsOnly(true);
    const int html = addStart(store, "html", 1);
    StrStoreEx text;
    SpecificLocation place;
    place.set(7, 1, 1);
    text.addTextWithLoc("words", &place);
    EXPECT_EQ(store.addComponentCopy(StructureText, text, 0, -1, 0, -1, 0), html + 1);
    EXPECT_EQ(store.addEntityNamed("amp", 3, place, 1), html + 1);
    EXPECT_EQ(store.addComponentCopy(StructureDeclaration, text, 0, -1, 0, -1, 0), html + 1);
    EXPECT_EQ(store.getComponentCount(0), html + 1);
    EXPECT_EQ(store.getTypeCounter(StructureText), 1);
    EXPECT_EQ(store.getTypeCounter(StructureEntity), 1);
    EXPECT_EQ(store.getTypeCounter(StructureDeclaration), 1);
    EXPECT_EQ(closeElement(store, html, "html"), html + 1);

    // A new run keeps every token again.
    ASSERT_EQ(store.reset(&errors), 1);
    EXPECT_EQ(store.addComponentCopy(StructureText, text, 0, -1, 0, -1, 0), 0);
    EXPECT_EQ(store.getComponentCount(0), 1);
}

}  // namespace
