#pragma once

// A position in a checked document: line, column and the length of the span that starts
// there. Every message of the validator carries one, also for texts that were cut out of
// the document or assembled from several pieces (see StrStoreEx).
//
// The members are small and used for every character range the checks look at, so they are
// defined here, inline.
class SpecificLocation {
public:
    SpecificLocation() : length(-1), line(-1), column(-1), secondLine(-1), sourceId(-1), extraValue(-1) {}

    // Copies length, line, column, second line and extra value; the source id stays.
    SpecificLocation& operator=(const SpecificLocation& other)
    {
        length = other.length;
        line = other.line;
        column = other.column;
        secondLine = other.secondLine;
        extraValue = other.extraValue;
        return *this;
    }
    // The copy constructor copies all six fields.
    SpecificLocation(const SpecificLocation& other) = default;

    // Full copy of all six fields, then setColumn(column).
    int copyWithColumn(const SpecificLocation& other, int newColumn)
    {
        length = other.length;
        line = other.line;
        column = other.column;
        secondLine = other.secondLine;
        sourceId = other.sourceId;
        extraValue = other.extraValue;
        return setColumn(newColumn);
    }

    // Moves the column; when length, old and new column are all set, the length changes so
    // that the end of the span stays where it was.
    int setColumn(int newColumn)
    {
        if (newColumn < 1) newColumn = -1;
        if (length != -1 && column != -1 && newColumn != -1) setLength(column + length - newColumn);
        column = newColumn;
        return 1;
    }
    int setLength(int n)
    {
        length = n < 1 ? -1 : n;
        return 1;
    }
    // Values of -1 or more are stored, lower values leave that field as it is.
    int setLines(int newLine, int newSecondLine)
    {
        if (newLine >= -1) line = newLine;
        if (newSecondLine >= -1) secondLine = newSecondLine;
        return 1;
    }
    int set(int newColumn, int newLine, int newSecondLine)
    {
        setColumn(newColumn);
        setLines(newLine, newSecondLine);
        return 1;
    }
    int addLines(int n)
    {
        line += n;
        secondLine += n;
        return 1;
    }
    int nextLine()
    {
        addLines(1);
        column = -1;
        return 1;
    }
    int setFirstLine(int id)
    {
        line = 1;
        secondLine = 1;
        column = -1;
        setSourceId(id);
        return 1;
    }
    int resetToFirstLine()
    {
        line = 1;
        secondLine = 1;
        column = -1;
        return 1;
    }
    // Ids below 1 are refused with -1000000000.
    int setSourceId(int id)
    {
        if (id < 1) return -1000000000;
        sourceId = id;
        return 1;
    }

    // The extra value is reached only with selector bit value 1.
    int getExtraValue(int selector) const { return (selector & 1) ? extraValue : -1; }
    int setExtraValue(int value, int selector)
    {
        if (selector & 1) extraValue = value;
        return 0;
    }

    int getLength() const { return length; }
    int getLine() const { return line; }
    int getColumn() const { return column; }
    int getSecondLine() const { return secondLine; }
    int getSourceId() const { return sourceId; }

private:
    // Location records are kept without the source id, in a record of their own.
    friend class LocationRecordList;

    int length;
    int line;
    int column;
    int secondLine;
    int sourceId;
    int extraValue;
};
