// Tests of the position record of a checked document.
#include "foundation/specificlocation.h"

#include <gtest/gtest.h>

namespace {

struct Fields {
    int length, line, column, secondLine, sourceId;
};

void expectFields(const SpecificLocation& loc, Fields f)
{
    EXPECT_EQ(loc.getLength(), f.length);
    EXPECT_EQ(loc.getLine(), f.line);
    EXPECT_EQ(loc.getColumn(), f.column);
    EXPECT_EQ(loc.getSecondLine(), f.secondLine);
    EXPECT_EQ(loc.getSourceId(), f.sourceId);
}

}  // namespace

TEST(SpecificLocation, StartsUnset)
{
    SpecificLocation loc;
    expectFields(loc, {-1, -1, -1, -1, -1});
    EXPECT_EQ(loc.getExtraValue(1), -1);
}

TEST(SpecificLocation, LengthAndColumnBelowOneAreUnset)
{
    SpecificLocation loc;
    // The result is 1 although 0 is not kept; the length then reads back as -1.
    EXPECT_EQ(loc.setLength(0), 1);
    EXPECT_EQ(loc.getLength(), -1);
    loc.setLength(4);
    EXPECT_EQ(loc.getLength(), 4);
    EXPECT_EQ(loc.setColumn(0), 1);
    EXPECT_EQ(loc.getColumn(), -1);
    EXPECT_EQ(loc.getLength(), 4);  // no column before or after: the length stays
}

TEST(SpecificLocation, SetColumnKeepsTheEndOfTheSpan)
{
    SpecificLocation loc;
    loc.setColumn(5);
    loc.setLength(10);  // columns 5..14
    // The span ends at column 14, so a start at 9 leaves 14 - 9 + 1 = 6, and the later start at 3
    // gives 12.
    loc.setColumn(9);
    EXPECT_EQ(loc.getColumn(), 9);
    EXPECT_EQ(loc.getLength(), 6);
    loc.setColumn(3);
    EXPECT_EQ(loc.getLength(), 12);
    // Moving past the end of the span leaves no length.
    loc.setColumn(20);
    EXPECT_EQ(loc.getLength(), -1);
    // Without a length only the column moves.
    loc.setColumn(2);
    EXPECT_EQ(loc.getLength(), -1);
}

TEST(SpecificLocation, SetLinesStoresMinusOneAndAboveOnly)
{
    SpecificLocation loc;
    loc.setLines(4, 5);
    EXPECT_EQ(loc.setLines(-2, 7), 1);
    EXPECT_EQ(loc.getLine(), 4);
    EXPECT_EQ(loc.getSecondLine(), 7);
    loc.setLines(-1, -2);
    EXPECT_EQ(loc.getLine(), -1);
    EXPECT_EQ(loc.getSecondLine(), 7);
}

TEST(SpecificLocation, SetMovesColumnThenLines)
{
    SpecificLocation loc;
    loc.setColumn(2);
    loc.setLength(3);
    // The span covers columns 2 to 4. Moving the start to 3 keeps that end, so the length falls
    // from 3 to 2.
    EXPECT_EQ(loc.set(3, 8, 9), 1);
    expectFields(loc, {2, 8, 3, 9, -1});
}

TEST(SpecificLocation, LineMovesAdvanceBothLines)
{
    SpecificLocation loc;
    loc.setFirstLine(4);
    loc.setColumn(6);
    // setFirstLine put both lines at 1, so they are now 3. Column 6 survives this call, while
    // nextLine below unsets it.
    loc.addLines(2);
    expectFields(loc, {-1, 3, 6, 3, 4});
    EXPECT_EQ(loc.nextLine(), 1);
    expectFields(loc, {-1, 4, -1, 4, 4});
}

TEST(SpecificLocation, FirstLineAndSourceId)
{
    SpecificLocation loc;
    loc.set(7, 12, 13);
    EXPECT_EQ(loc.setFirstLine(3), 1);
    expectFields(loc, {-1, 1, -1, 1, 3});

    // An id of 0 is refused with this large negative result, and the stored 3 stays.
    EXPECT_EQ(loc.setSourceId(0), -1000000000);
    EXPECT_EQ(loc.getSourceId(), 3);
    EXPECT_EQ(loc.setSourceId(5), 1);
    EXPECT_EQ(loc.getSourceId(), 5);

    // A refused id still moves to the first line.
    loc.set(4, 9, 9);
    EXPECT_EQ(loc.setFirstLine(-1), 1);
    expectFields(loc, {-1, 1, -1, 1, 5});

    loc.set(4, 9, 9);
    EXPECT_EQ(loc.resetToFirstLine(), 1);
    expectFields(loc, {-1, 1, -1, 1, 5});
}

TEST(SpecificLocation, ExtraValueNeedsSelectorBitOne)
{
    SpecificLocation loc;
    // This call and the one with selector 3 both return 0, so the result does not tell whether the
    // value was stored.
    EXPECT_EQ(loc.setExtraValue(42, 2), 0);
    EXPECT_EQ(loc.getExtraValue(1), -1);
    EXPECT_EQ(loc.setExtraValue(42, 3), 0);
    EXPECT_EQ(loc.getExtraValue(1), 42);
    EXPECT_EQ(loc.getExtraValue(2), -1);
}

TEST(SpecificLocation, AssignmentLeavesTheSourceIdButCopyWithColumnTakesAll)
{
    SpecificLocation source;
    source.setFirstLine(9);
    source.set(5, 3, 4);
    source.setLength(10);
    source.setExtraValue(77, 1);

    SpecificLocation assigned;
    assigned.setSourceId(2);
    assigned = source;
    // The id 2 set beforehand survives, although the source carries 9.
    expectFields(assigned, {10, 3, 5, 4, 2});
    EXPECT_EQ(assigned.getExtraValue(1), 77);

    SpecificLocation fresh;
    fresh = source;
    EXPECT_EQ(fresh.getSourceId(), -1);

    SpecificLocation moved;
    EXPECT_EQ(moved.copyWithColumn(source, 9), 1);
    // The source spans columns 5 to 14, so a start at 9 leaves length 6. The id 9 comes along
    // here, unlike with assignment.
    expectFields(moved, {6, 3, 9, 4, 9});
    EXPECT_EQ(moved.getExtraValue(1), 77);
}
