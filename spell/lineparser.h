// A spell checker's cursor over text it reads a line at a time (an editor's buffer, a memo
// control). It holds the line under the cursor with CR and LF after it, steps across line
// ends, reads the line again once the text changed, and keeps the end mark; what the text lives
// in gives the lines (ReadLine) and does the selecting and replacing.
//
// Columns count from the first column the cursor is made with: from 0, column c is the
// character at index c of the held line; from 1, column 0 is the position before the first
// character and column c the character at index c - 1.
#pragma once

#include "spell/parser.h"

#include <cstdint>
#include <string>

namespace qor::spell {

class TLineParser : public TControlParser {
    QOR_CLASS(TLineParser)
public:
    explicit TLineParser(int32_t FirstColumn) : first_(FirstColumn) {}
    int32_t FirstColumn() const { return first_; }
    char GetChar() override;
    std::string GetLine() override;
    // False past the end mark: on its line beyond its column, or on any line after it.
    bool MoveNext() override;
    bool MovePrevious() override;
    // The rest of the held line, up to the end mark when it lies on this line.
    std::string_view Ahead() override;
    void Skip(size_t n) override { column_ += int32_t(n); }
    // Negative coordinates count as 0.
    void SetPosition(int32_t x, int32_t y, TPositionType type) override;
    void GetPosition(int32_t& x, int32_t& y) override;
    // Steps across the line end a move passed and reads the current line when the cursor
    // entered another one or the text changed; false when there is no line at the cursor.
    virtual bool EnsureLineCurrent();

protected:
    // Line `line` (without its end) as Windows-1252 bytes, one a column, replacing what Text
    // held (an earlier line); false when the text has no such line (asked live, so that lines
    // removed meanwhile are never read).
    virtual bool ReadLine(int32_t line, std::string& text) = 0;
    // Back to the start of the text, no line held, no end mark.
    void ResetCursor();
    // The text changed under the cursor: the line is read again before it is used.
    void TextChanged() { reload_ = true; }
    // A replacement on the end mark's line changed the line's length by delta.
    void ShiftEndMark(int32_t delta);

    int32_t column_ = 0;
    int32_t line_ = 0;
    std::string held_;  // the current line, with CR LF
    int32_t heldLine_ = -1;
    // Counts the line reads, so that what is kept of a line knows when it is stale.
    uint32_t readCount_ = 0;

private:
    bool readCurrentLine();
    std::string spare_;  // the line read before the held one, its memory reused
    // Whether the held line is the cursor's and the cursor lies on it (nothing to read).
    bool heldIsCurrent() const;

    const int32_t first_;
    bool reload_ = true;
    bool endSet_ = false;
    int32_t endColumn_ = 0;
    int32_t endLine_ = 0;
};

}  // namespace qor::spell
