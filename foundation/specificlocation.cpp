/*
 * Keeps a position as a span of columns on a line, with -1 for a field that is not set. Column
 * changes through set and copyWithColumn go through setColumn, which corrects the length by way of
 * setLength. The methods that move to another line clear the column directly instead and leave the
 * length alone.
 */
#include "foundation/specificlocation.h"

SpecificLocation::SpecificLocation()
    : length(-1), line(-1), column(-1), secondLine(-1), sourceId(-1), extraValue(-1)
{
}

SpecificLocation& SpecificLocation::operator=(const SpecificLocation& other)
{
    length = other.length;
    line = other.line;
    column = other.column;
    secondLine = other.secondLine;
    extraValue = other.extraValue;
    return *this;
}

int SpecificLocation::copyWithColumn(const SpecificLocation& other, int newColumn)
{
    length = other.length;
    line = other.line;
    column = other.column;
    secondLine = other.secondLine;
    sourceId = other.sourceId;
    extraValue = other.extraValue;
    return setColumn(newColumn);
}

int SpecificLocation::setColumn(int newColumn)
{
    if (newColumn < 1)
        newColumn = -1;
    // Must run while column still holds the old value. Column 5 with length 10 moved to 8 gets
    // length 5 + 10 - 8 = 7, so the end stays at 15; a move to 15 or beyond leaves no span, and
    // setLength stores -1.
    if (length != -1 && column != -1 && newColumn != -1)
        setLength(column + length - newColumn);
    column = newColumn;
    return 1;
}

int SpecificLocation::setLength(int n)
{
    length = n < 1 ? -1 : n;
    return 1;
}

int SpecificLocation::setLines(int newLine, int newSecondLine)
{
    if (newLine >= -1)
        line = newLine;
    if (newSecondLine >= -1)
        secondLine = newSecondLine;
    return 1;
}

int SpecificLocation::set(int newColumn, int newLine, int newSecondLine)
{
    setColumn(newColumn);
    setLines(newLine, newSecondLine);
    return 1;
}

int SpecificLocation::addLines(int n)
{
    line += n;
    secondLine += n;
    return 1;
}

int SpecificLocation::nextLine()
{
    addLines(1);
    column = -1;
    return 1;
}

int SpecificLocation::setFirstLine(int id)
{
    line = 1;
    secondLine = 1;
    column = -1;
    // A refused id keeps the former source id, yet the lines are reset and the answer is still 1.
    setSourceId(id);
    return 1;
}

int SpecificLocation::resetToFirstLine()
{
    line = 1;
    secondLine = 1;
    column = -1;
    return 1;
}

int SpecificLocation::setSourceId(int id)
{
    if (id < 1)
        return -1000000000;
    sourceId = id;
    return 1;
}

int SpecificLocation::getExtraValue(int selector) const
{
    return (selector & 1) ? extraValue : -1;
}

int SpecificLocation::setExtraValue(int value, int selector)
{
    if (selector & 1)
        extraValue = value;
    return 0;
}
