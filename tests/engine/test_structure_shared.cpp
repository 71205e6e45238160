// Tests of the names and places the structure's components share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/structurestore.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"

namespace {

StrStoreEx placed(const char* text, int line, int column)
{
    SpecificLocation location;
    location.set(column, line, line);
    StrStoreEx result;
    result.addTextWithLoc(text, &location);
    return result;
}

class StructureSharedNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(store.reset(&errors), 1); }

    int start(const char* name, int line, int column)
    {
        return store.addComponentCopy(StructureStartTag, placed(name, line, column), 0,
                                      StructureValueEndTagRule, 0, -1, 0);
    }
    int close(const char* name, int line, int column)
    {
        StrStoreEx* text = store.makeComponentText();
        *text = placed(name, line, column);
        return store.addComponent(StructureClosingTag, text, -1, 0, -1, 0);
    }

    ErrorStore errors;
    StructureStore store{&errors};
};

// Components that write a name the same way share it, yet each keeps its own place, and a
// component whose text is made into a text object leaves the others as they were.
TEST_F(StructureSharedNames, EachComponentKeepsItsOwnPlace)
{
    struct Added {
        int index;
        const char* name;
        int line;
        int column;
    };
    std::vector<Added> added;
    added.push_back({start("div", 2, 5), "div", 2, 5});
    added.push_back({start("DIV", 3, 1), "DIV", 3, 1});
    added.push_back({start("div", 4, 9), "div", 4, 9});
    added.push_back({start("blockquote-wide", 5, 2), "blockquote-wide", 5, 2});  // beyond eight characters
    added.push_back({start("blockquote-wider", 6, 2), "blockquote-wider", 6, 2});
    added.push_back({close("div", 7, 3), "div", 7, 3});
    added.push_back({close("DIV", 8, 3), "DIV", 8, 3});
    for (size_t i = 0; i < added.size(); ++i) ASSERT_EQ(added[i].index, static_cast<int>(i));

    // The name asked for as a text object first, for one of the components that share it.
    ASSERT_NE(store.getComponentText(2, 0, 0), nullptr);
    for (const Added& a : added) {
        EXPECT_STREQ(store.getComponentName(a.index, 0), a.name) << a.index;
        const StrStoreEx* text = store.getComponentText(a.index, 0, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->getString(), a.name) << a.index;
        const SpecificLocation place = store.getComponentLocation(a.index, 1, 0, 0, 0, 0);
        EXPECT_EQ(place.getLine(), a.line) << a.index;
        EXPECT_EQ(place.getColumn(), a.column + 1) << a.index;
        EXPECT_EQ(store.getComponentLine(a.index, 0), a.line) << a.index;
    }
    EXPECT_EQ(store.compareComponentTexts(0, 2, 1, 0), 0);
    EXPECT_NE(store.compareComponentTexts(0, 1, 1, 0), 0);
    EXPECT_EQ(store.compareComponentTexts(0, 1, 0, 0), 0);

    // One tag range for every spelling; the closing tags popped it twice.
    const StructureStoreTagRangeDataClass* range = store.findTagRange("Div");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->getOccurrences(), 3);
    EXPECT_EQ(range->getClosedCount(), 2);
    EXPECT_EQ(range->getStack().getCount(), 1);
    EXPECT_EQ(store.findOpenTag("div", 1), 0);

    FileStore outline;
    ASSERT_EQ(store.writeStructureText(&outline, StructureTextNoLeadingLine | StructureTextLineNumbers), 1);
    std::string lines;
    for (int i = 0; i < outline.getNumberOfLines(); ++i) lines += std::string(outline.getLineText(i)) + "|";
    EXPECT_EQ(lines,
              "<div> (2) <DIV> (3) <div> (4) <blockquote-wide> (5) <blockquote-wider> (6) |"
              "</div> (7) |</DIV> (8) ||");

    // After a reset the names are made anew.
    ASSERT_EQ(store.reset(&errors), 1);
    EXPECT_EQ(start("div", 9, 1), 0);
    EXPECT_EQ(store.getComponentLocation(0, 0, 0, 0, 0, 0).getLine(), 9);
    EXPECT_EQ(store.findTagRange("div")->getOccurrences(), 4);
}

// A component holds the place of its text's first character in a few bits; a place beyond
// them (a far line or column) is kept by the text, which the component then has to itself,
// and every place still reads back as written.
TEST_F(StructureSharedNames, PlacesBeyondTheComponentsBits)
{
    struct Added {
        int index;
        int line;
        int column;
    };
    const Added added[] = {
        {start("td", 3, 8000), 3, 8000},     {start("td", 3, 9000), 3, 9000},
        {start("td", 600000, 5), 600000, 5}, {start("td", 4, 7), 4, 7},
        {close("td", 3, 70000), 3, 70000},   {close("td", 2000000, 1), 2000000, 1},
    };
    for (size_t i = 0; i < sizeof added / sizeof added[0]; ++i) {
        const Added& a = added[i];
        ASSERT_EQ(a.index, static_cast<int>(i));
        EXPECT_STREQ(store.getComponentName(a.index, 0), "td");
        const SpecificLocation place = store.getComponentLocation(a.index, 1, 0, 0, 0, 0);
        EXPECT_EQ(place.getLine(), a.line) << i;
        EXPECT_EQ(place.getSecondLine(), a.line) << i;
        EXPECT_EQ(place.getColumn(), a.column + 1) << i;
    }
    EXPECT_EQ(store.findTagRange("td")->getOccurrences(), 4);
    FileStore outline;
    ASSERT_EQ(store.writeStructureText(&outline, StructureTextNoLeadingLine | StructureTextLineNumbers), 1);
    std::string lines;
    for (int i = 0; i < outline.getNumberOfLines(); ++i) lines += std::string(outline.getLineText(i)) + "|";
    EXPECT_EQ(lines, "<td> (3) <td> (3) <td> (600000) <td> (4) |</td> (3) |</td> (2000000) ||");
    EXPECT_EQ(store.getLineLocation(1, StructureLineColumn), 70000);
    EXPECT_EQ(store.getLineLocation(2, StructureLineDocumentLine), 2000000);

    // A place with more numbers than a line and a column, far out on its line.
    SpecificLocation far;
    far.set(9000, 8, 9);
    far.setLength(4);
    far.setExtraValue(3, 1);
    StrStoreEx text;
    text.addTextWithLoc("span", &far);
    const int index = store.addComponentCopy(StructureStartTag, text, 0, -1, 0, -1, 0);
    ASSERT_EQ(index, 6);
    const StrStoreEx* kept = store.getComponentText(index, 0, 0);
    ASSERT_NE(kept, nullptr);
    for (int at = 0; at <= 4; ++at) {
        for (int mode = 0; mode < 4; ++mode) {
            const SpecificLocation want = text.getLocation(at, mode);
            const SpecificLocation got = kept->getLocation(at, mode);
            EXPECT_EQ(got.getLine(), want.getLine()) << at << " " << mode;
            EXPECT_EQ(got.getSecondLine(), want.getSecondLine()) << at << " " << mode;
            EXPECT_EQ(got.getColumn(), want.getColumn()) << at << " " << mode;
            EXPECT_EQ(got.getLength(), want.getLength()) << at << " " << mode;
            EXPECT_EQ(got.getExtraValue(1), want.getExtraValue(1)) << at << " " << mode;
        }
    }
}

// The place of an outline line keeps its column and depth in one number; lines whose
// column or depth do not fit it read back as well, also after the places are moved up.
TEST_F(StructureSharedNames, OutlineLinesWithFarColumnsAndDepths)
{
    // Closing tags without start tags: each begins a line one level less deep than the one
    // before, down to -2500; every 500th is far out on its line.
    const int closings = 2500;
    for (int i = 0; i < closings; ++i) ASSERT_EQ(close("p", i + 1, i % 500 == 499 ? 3000000 + i : i + 1), i);
    FileStore report;
    report.addLine("head", 0);
    ASSERT_EQ(store.writeStructureText(&report, 0), 1);
    ASSERT_EQ(report.getNumberOfLines(), closings + 3);
    auto check = [&](int firstLine) {
        for (int i = 0; i < closings; ++i) {
            const int line = firstLine + i;
            ASSERT_EQ(store.getLineLocation(line, StructureLineDocumentLine), i + 1) << i;
            ASSERT_EQ(store.getLineLocation(line, StructureLineColumn), i % 500 == 499 ? 3000000 + i : i + 1)
                << i;
            ASSERT_EQ(store.getLineLocation(line, StructureLineDepth), -(i + 1)) << i;
        }
        EXPECT_EQ(store.getLineLocation(firstLine - 1, StructureLineDepth), -1);
        EXPECT_EQ(store.getLineLocation(firstLine + closings, StructureLineDepth), -1);
    };
    check(2);
    // As for the copy of the outline without the report's first two lines.
    store.moveLineLocationsUp(2);
    check(0);
    store.moveLineLocationsUp(499);  // the first 499 lines' places are dropped
    EXPECT_EQ(store.getLineLocation(0, StructureLineColumn), 3000000 + 499);
    EXPECT_EQ(store.getLineLocation(0, StructureLineDepth), -500);
    EXPECT_EQ(store.getLineLocation(1, StructureLineColumn), 501);
}

// Components that come to hold memory of their own in every way there is give it back when
// the components go (the leak checker of a sanitized build watches this).
TEST_F(StructureSharedNames, ComponentsHoldingMemoryAreReleased)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(start("td", 1, 1), 0);
        ASSERT_EQ(start("td", 1, 5), 1);
        ASSERT_EQ(store.addComponent(StructureText, new StrStoreEx(StrStore("own")), -1, 0, -1, 0), 2);
        ASSERT_EQ(start("tr", 1, 9), 3);
        ASSERT_EQ(store.addComponent(1000, new StrStoreEx(StrStore("wide type")), -1, 0, -1, 0), 4);
        // Types beyond the component's bits, with compact texts.
        for (int type : {125, 126, 127, 300})
            ASSERT_GE(store.addComponentCopy(type, placed("t", 2, 1), 0, -1, 0, -1, 0), 5);
        EXPECT_EQ(store.getComponentType(5), 125);
        EXPECT_EQ(store.getComponentType(6), 126);
        EXPECT_EQ(store.getComponentType(7), 127);
        EXPECT_EQ(store.getComponentType(8), 300);
        // Two values beyond a code: the second moves the row to a tail.
        ASSERT_EQ(store.setComponentValue(0, StructureValueCloseB, 70000, 0, 0), 1);
        ASSERT_EQ(store.setComponentValue(0, StructureValueCloseA, 80000, 0, 0), 1);
        EXPECT_EQ(store.getComponentValue(0, StructureValueCloseB, 0), 70000);
        EXPECT_EQ(store.getComponentValue(0, StructureValueCloseA, 0), 80000);
        EXPECT_EQ(store.getComponentValue(0, StructureValueEndTagRule, 0), 0);
        // A shared name made into a text object for one component.
        ASSERT_NE(store.getComponentText(1, 0, 0), nullptr);
        EXPECT_EQ(store.getComponentType(4), 1000);
        if (round == 1) {
            // A component handed out may be changed in any way.
            StructureComponent* component = store.getComponent(3, 0);
            ASSERT_NE(component, nullptr);
            EXPECT_EQ(component->setRow(5, 2, new StrStoreEx(StrStore("a")), nullptr, 0, 1, -1, 0), 1);
            store.releaseComponents();
        } else {
            ASSERT_EQ(store.reset(&errors), 1);
        }
        EXPECT_EQ(store.getComponentCount(0), 0);
    }
}

}  // namespace
