// Tests of cuts from the document structure and the walk over unclosed start tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structurestore.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"

namespace {

// Two test groups check the structure store by doing the same work in two ways and comparing the
// results. The first fills twin stores, one by cutting a component from a token in place and one
// from a text prepared beforehand, then compares names, places, flags, tag ranges and the written
// outline. The second fills one store with a repeatable mix of components and checks that the walk
// over open start tags visits the same indexes as a plain scan.
struct Piece {
    const char* text;
    int line;
    int column;
    int length;  // of the place, -1 for none
};

StrStoreEx pieces(const std::vector<Piece>& list)
{
    StrStoreEx result;
    for (const Piece& piece : list) {
        SpecificLocation location;
        location.set(piece.column, piece.line, piece.line);
        if (piece.length != -1) location.setLength(piece.length);
        result.addTextWithLoc(piece.text, &location);
    }
    return result;
}

// A failed write is reported with EXPECT because ASSERT needs a function that returns void; the
// caller then still gets whatever lines were written.
std::vector<std::string> outline(StructureStore& store)
{
    FileStore target;
    EXPECT_EQ(store.writeStructureText(&target, 0), 1);
    std::vector<std::string> lines;
    for (int i = 0; i < target.getNumberOfLines(); ++i) lines.push_back(target.getLineText(i));
    return lines;
}

// A closing tag's text cut from its token by the structure gives the component the cut
// through a text of its own would give: the characters, the place of each, the flags and
// the tag range it pops, whatever the token's places are like.
TEST(StructureCut, CutFromTokenAnswersAsTheCutText)
{
    // Every token starts with one extra character, the "/", because both ways of adding the
    // component skip exactly one.
    struct Case {
        const char* what;
        std::vector<Piece> token;
        int type;
        std::vector<int> flags;  // the flags the token holds
    };
    const std::vector<Case> cases = {
        {"plain", {{"/p", 3, 5, -1}}, StructureClosingTag, {}},
        {"no column", {{"/p", 3, -1, -1}}, StructureClosingTag, {}},
        {"far column", {{"/div", 4, 9000, -1}}, StructureClosingTag, {}},
        {"far line", {{"/div", 600000, 2, -1}}, StructureClosingTag, {}},
        {"place with a length", {{"/em", 5, 2, 3}}, StructureClosingTag, {}},
        {"two places", {{"/ta", 6, 1, -1}, {"ble", 7, 4, -1}}, StructureClosingTag, {}},
        {"flagged token", {{"/span", 8, 3, -1}}, StructureClosingTag, {1}},
        {"large flag", {{"/span", 8, 3, -1}}, StructureClosingTag, {500}},
        {"many flags", {{"/span", 8, 3, -1}}, StructureClosingTag, {1, 2, 3, 4}},
        {"line end", {{"/a\nb", 9, 2, -1}}, StructureClosingTag, {}},
        {"long name", {{"/a-name-of-more-than-eight", 10, 2, -1}}, StructureClosingTag, {}},
        {"text", {{"/plain text", 11, 7, -1}}, StructureText, {}},
        {"text of a flagged token", {{"/plain text", 11, 7, -1}}, StructureText, {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each store has its own error store, so the twins share no state that could make them
        // agree.
        ErrorStore errorsA;
        ErrorStore errorsB;
        StructureStore cutStore(&errorsA);
        StructureStore madeStore(&errorsB);
        ASSERT_EQ(cutStore.reset(&errorsA), 1);
        ASSERT_EQ(madeStore.reset(&errorsB), 1);
        StrStoreEx token = pieces(c.token);
        // The flags go on the token only, so a flag found on the second component came through the
        // cut or the range copy and not from the start tag.
        for (const int flag : c.flags) token.getFlags().addValue(flag, nullptr);
        const std::string name = std::string(token.getString() + 1);
        // A start tag of the name first, for the closing tag to pop.
        StrStoreEx start = pieces({{name.c_str(), 1, 2, -1}});
        // The expected 0 is the index of the start tag, which is why the component under test is
        // read at index 1 below.
        ASSERT_EQ(cutStore.addComponentCopy(StructureStartTag, start, 0, StructureValueEndTagRule, 0, -1, 0),
                  0);
        ASSERT_EQ(madeStore.addComponentCopy(StructureStartTag, start, 0, StructureValueEndTagRule, 0, -1, 0),
                  0);

        // The token must come out of the cut unchanged, since the other store's text is built from
        // it next.
        ASSERT_EQ(cutStore.addComponentCut(c.type, token, 1, -1, 0, -1, 0), 1);
        StrStoreEx* made = madeStore.makeComponentText();
        ASSERT_NE(made, nullptr);
        // The end pointer names the last character itself, not the one after it: for "/p", of
        // length 2, both pointers stand on "p" and one character is taken.
        ASSERT_EQ(made->assignRangeWithLoc(token, token.getString() + 1,
                                           token.getString() + token.getStringLength() - 1),
                  1);
        ASSERT_EQ(madeStore.addComponent(c.type, made, -1, 0, -1, 0), 1);

        EXPECT_STREQ(cutStore.getComponentName(1, 0), madeStore.getComponentName(1, 0));
        EXPECT_EQ(cutStore.getComponentLine(1, 0), madeStore.getComponentLine(1, 0));
        const StrStoreEx* cut = cutStore.getComponentText(1, 0, 0);
        const StrStoreEx* whole = madeStore.getComponentText(1, 0, 0);
        ASSERT_NE(cut, nullptr);
        ASSERT_NE(whole, nullptr);
        EXPECT_STREQ(cut->getString(), name.c_str());
        EXPECT_EQ(cut->getStringLength(), whole->getStringLength());
        EXPECT_EQ(cut->hasValidLocations(), whole->hasValidLocations());
        EXPECT_EQ(cut->getCursor(), whole->getCursor());
        EXPECT_EQ(cut->getFlags().getCount(), whole->getFlags().getCount());
        // The bound includes the length, so the position just after the last character is compared
        // too: "p" is checked at 0 and 1.
        for (int i = 0; i <= whole->getStringLength(); ++i) {
            for (int mode = 0; mode <= 1; ++mode) {
                const SpecificLocation a = cutStore.getComponentLocation(1, i, 0, 0, 0, mode);
                const SpecificLocation b = madeStore.getComponentLocation(1, i, 0, 0, 0, mode);
                EXPECT_EQ(a.getLine(), b.getLine()) << i << " " << mode;
                EXPECT_EQ(a.getSecondLine(), b.getSecondLine()) << i << " " << mode;
                EXPECT_EQ(a.getColumn(), b.getColumn()) << i << " " << mode;
                EXPECT_EQ(a.getLength(), b.getLength()) << i << " " << mode;
                EXPECT_EQ(a.getExtraValue(1), b.getExtraValue(1)) << i << " " << mode;
            }
        }
        EXPECT_EQ(cutStore.getTypeCounter(c.type), madeStore.getTypeCounter(c.type));
        const StructureStoreTagRangeDataClass* cutRange = cutStore.findTagRange(name.c_str());
        const StructureStoreTagRangeDataClass* madeRange = madeStore.findTagRange(name.c_str());
        ASSERT_NE(cutRange, nullptr);
        ASSERT_NE(madeRange, nullptr);
        // The counts are compared between the stores and not with fixed numbers, because the text
        // cases add no closing tag.
        EXPECT_EQ(cutRange->getStack().getCount(), madeRange->getStack().getCount());
        EXPECT_EQ(cutRange->getClosedCount(), madeRange->getClosedCount());
        EXPECT_EQ(outline(cutStore), outline(madeStore));
        cutStore.releaseComponents();
        madeStore.releaseComponents();
    }
}

// A cut that leaves no character, or takes none off, is refused and adds nothing.
TEST(StructureCut, EmptyCutsAreRefused)
{
    ErrorStore errors;
    StructureStore store(&errors);
    ASSERT_EQ(store.reset(&errors), 1);
    StrStoreEx token = pieces({{"/", 1, 1, -1}});
    EXPECT_EQ(store.addComponentCut(StructureClosingTag, token, 1, -1, 0, -1, 0), StructureStore::Failed);
    StrStoreEx other = pieces({{"/b", 1, 1, -1}});
    EXPECT_EQ(store.addComponentCut(StructureClosingTag, other, 0, -1, 0, -1, 0), StructureStore::Failed);
    // The refused calls must not use up an index, so the valid cut of the same token below gets 0.
    EXPECT_EQ(store.getComponentCount(0), 0);
    EXPECT_EQ(store.addComponentCut(StructureClosingTag, other, 1, -1, 0, -1, 0), 0);
    EXPECT_STREQ(store.getComponentName(0, 0), "b");
}

}  // namespace

namespace {

// The walk over the start tags left open finds what a look at every component finds: across
// blocks, for types beyond the type bytes, and for start tags whose values moved out of their
// compact form or hold other numbers where "closed" is kept.
TEST(StructureWalk, UnclosedStartTagsAsEveryComponentTells)
{
    ErrorStore errors;
    StructureStore store(&errors);
    ASSERT_EQ(store.reset(&errors), 1);
    // Three of the seven entries are start tags, so the walk has plenty to find among components
    // it must skip.
    const int types[] = {StructureStartTag, StructureText, StructureClosingTag, StructureStartTag,
                         StructureEntity,   200,           StructureStartTag};
    unsigned seed = 7;
    for (int i = 0; i < 700; ++i) {
        // The fixed seed and the wrapping unsigned arithmetic repeat the same sequence on each
        // run. With 32 bits the first value is 3429651764, which picks entry 0, a start tag, and
        // case 1, so index 0 belongs to the expected list.
        seed = seed * 1103515245u + 12345u;
        const int type = types[(seed >> 16) % 7];
        StrStoreEx text = pieces({{"t", 1 + i, 2, -1}});
        ASSERT_EQ(store.addComponentCopy(type, text, 0, -1, 0, -1, 0), i);
        switch ((seed >> 8) % 6) {
            case 0: ASSERT_EQ(store.setComponentValue(i, StructureValueClosed, 1, 0, 0), 1); break;
            // Only the value 1 counts as closed, so a start tag holding 100000 must still be
            // found.
            case 1: ASSERT_EQ(store.setComponentValue(i, StructureValueClosed, 100000, 0, 0), 1); break;
            case 2:  // the row moves into its full form, closed
                ASSERT_EQ(store.setComponentValue(i, 20, 3, 0, 0), 1);
                ASSERT_EQ(store.setComponentValue(i, StructureValueClosed, 1, 0, 0), 1);
                break;
            case 3:  // the full form, left open
                ASSERT_EQ(store.setComponentValue(i, 20, 3, 0, 0), 1);
                break;
            case 4: ASSERT_EQ(store.setComponentValue(i, StructureValueClosed, 0, 0, 0), 1); break;
            default: break;
        }
    }
    std::vector<int> expected;
    for (int i = 0; i < store.getComponentCount(0); ++i) {
        if (store.getComponentType(i) == StructureStartTag &&
            store.getComponentValue(i, StructureValueClosed, 0) != 1)
            expected.push_back(i);
    }
    // Without this, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.empty());
    std::vector<int> walked;
    // A negative start must act as the beginning. Going on from i + 1 steps past the tag just
    // found, and the loop relies on the not-found result being negative.
    for (int i = store.findUnclosedStartTag(-5); i >= 0; i = store.findUnclosedStartTag(i + 1))
        walked.push_back(i);
    EXPECT_EQ(walked, expected);
    // The count is one past the last index, so nothing is left to look at.
    EXPECT_EQ(store.findUnclosedStartTag(store.getComponentCount(0)), StructureStore::NotFound);
    store.releaseComponents();
    EXPECT_EQ(store.findUnclosedStartTag(0), StructureStore::NotFound);
}

}  // namespace
