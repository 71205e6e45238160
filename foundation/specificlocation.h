#pragma once

// A position in a checked document: line, column and the length of the span that starts
// there. Every message of the validator carries one, also for texts that were cut out of
// the document or assembled from several pieces (see StrStoreEx).
class SpecificLocation {
public:
    SpecificLocation();

    // Copies length, line, column, second line and extra value; the source id stays.
    SpecificLocation& operator=(const SpecificLocation& other);
    // The copy constructor copies all six fields.
    SpecificLocation(const SpecificLocation& other) = default;

    // Full copy of all six fields, then setColumn(column).
    int copyWithColumn(const SpecificLocation& other, int column);

    // Moves the column; when length, old and new column are all set, the length changes so
    // that the end of the span stays where it was.
    int setColumn(int column);
    int setLength(int length);
    // Values of -1 or more are stored, lower values leave that field as it is.
    int setLines(int line, int secondLine);
    int set(int column, int line, int secondLine);
    int addLines(int n);
    int nextLine();
    int setFirstLine(int sourceId);
    int resetToFirstLine();
    // Ids below 1 are refused with -1000000000.
    int setSourceId(int sourceId);

    // The extra value is reached only with selector bit value 1.
    int getExtraValue(int selector) const;
    int setExtraValue(int value, int selector);

    int getLength() const { return length; }
    int getLine() const { return line; }
    int getColumn() const { return column; }
    int getSecondLine() const { return secondLine; }
    int getSourceId() const { return sourceId; }

private:
    int length;
    int line;
    int column;
    int secondLine;
    int sourceId;
    int extraValue;
};
