#pragma once

// A NUL byte of a text is held in its line as a blank with its place noted beside the lines
// (FileStore's NUL places), since a line is a C string. A tool that moves text about (the strip
// tool drops tags) would lose those places: it reads each line with every NUL as a mark that
// travels with the text around it, and its output line has the marks taken out again, each
// as a blank whose place the output notes. So every text tool gives back the NULs it was
// given, where they stand in its output.

#include <string>
#include <utility>
#include <vector>

class FileStore;

namespace qorapi {

// Marks: a NUL byte as the two bytes 01 02, and a byte 01 of the text as 01 01, so that the
// mark can never be confused with the text. Neither byte means anything to a tool.
inline constexpr char NulMarkLead = '\x01';
inline constexpr char NulMarkNul = '\x02';

// The lines of a store as a tool reads them: a line that holds a NUL or a byte 01 marked, any
// other line as the store holds it.
class MarkedLines {
public:
    explicit MarkedLines(const FileStore& text);

    // The line (from 0), or null when there is none. A marked line stays valid until the next
    // call; an unmarked one is the store's own text.
    const char* line(int index);
    // Whether the line answered last was marked.
    bool marked() const { return marked_; }

private:
    const FileStore& text_;
    std::string buffer_;
    bool marked_ = false;
};

// Adds a line a tool made of marked lines to the output: each NUL mark as a blank whose place
// the output notes, each 01 01 as 01. 0, or -1 when the line cannot be stored.
int addUnmarkedLine(FileStore& output, const char* line);

// The line of a store in the form a caller of the interface reads a text in: each NUL as the
// bytes C0 80 (as a caller hands a NUL over). The store's own text when the line holds no NUL;
// else a copy in `buffer`. Null when there is no such line.
const char* lineWithNulsHandedOut(const FileStore& text, int index, std::string& buffer);

}  // namespace qorapi
