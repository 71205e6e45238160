// The structure text: the outline of the components written line by line, and the document
// line and column of each line it wrote.

#include "engine/structurestore.h"

#include <cstdlib>
#include <cstring>

#include "foundation/allocation.h"
#include "foundation/filestore.h"

namespace {

// The text of one outline line while it is built: grows by doubling, never shrinks.
struct LineBuffer {
    char* text = nullptr;
    int length = 0;
    int capacity = 0;
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { std::free(text); }
    // Room for `more` bytes (and a terminator) after the text: where they go, null when
    // memory ran out.
    char* room(long long more)
    {
        const long long need = static_cast<long long>(length) + more + 1;
        if (need > capacity) {
            long long grown = capacity < 256 ? 256 : 2 * static_cast<long long>(capacity);
            if (grown < need) grown = need;
            if (grown > 0x7ffffff0) return nullptr;
            char* fresh = static_cast<char*>(qor::memory::reallocate(text, static_cast<size_t>(grown)));
            if (!fresh) return nullptr;
            text = fresh;
            capacity = static_cast<int>(grown);
        }
        return text + length;
    }
    bool terminate()
    {
        char* end = room(0);
        if (!end) return false;
        *end = 0;
        return true;
    }
};

}  // namespace

int StructureStore::recordLineLocationSlow(int line, int documentLine, int column, int depth)
{
    const int at = line - lineLocationBase;
    if (at < 0) return 1;  // before the first line the outline can reach: nothing begins there
    if (at >= lineLocationCapacity) {
        long long room = lineLocationCapacity < 64 ? 64 : static_cast<long long>(lineLocationCapacity) * 2;
        if (room < static_cast<long long>(at) + 1) room = static_cast<long long>(at) + 1;
        if (room > 0x7ffffff0) return 0;
        void* fresh = qor::memory::reallocate(lineLocations, static_cast<size_t>(room) * sizeof(LineEntry));
        if (!fresh) return 0;
        lineLocations = static_cast<LineEntry*>(fresh);
        lineLocationCapacity = static_cast<int>(room);
    }
    if (at < lineLocationCount && lineLocations[at].columnAndDepth != Unmapped) return 1;  // mapped already
    unsigned packed = 0;
    if (!packLine(column, depth, &packed)) {
        // Kept in the list of far lines, in the order of their index.
        if (farLineCount == farLineCapacity) {
            const long long room = farLineCapacity < 16 ? 16 : 2 * static_cast<long long>(farLineCapacity);
            void* fresh = room > 0x7ffffff0 ? nullptr
                                            : qor::memory::reallocate(
                                                  farLines, static_cast<size_t>(room) * sizeof(FarLineEntry));
            if (!fresh) return 0;
            farLines = static_cast<FarLineEntry*>(fresh);
            farLineCapacity = static_cast<int>(room);
        }
        const int index = lineLocationSkip + at;
        int position = farLineCount;
        while (position > 0 && farLines[position - 1].index > index) --position;
        std::memmove(farLines + position + 1, farLines + position,
                     static_cast<size_t>(farLineCount - position) * sizeof(FarLineEntry));
        farLines[position] = FarLineEntry{index, column, depth};
        ++farLineCount;
        packed = FarLine;
    }
    for (int i = lineLocationCount; i < at; ++i) lineLocations[i].columnAndDepth = Unmapped;
    lineLocations[at] = LineEntry{documentLine, packed};
    if (at >= lineLocationCount) lineLocationCount = at + 1;
    return 1;
}

void StructureStore::trimLineLocations()
{
    if (lineLocationCapacity - lineLocationCount < 64) return;
    if (lineLocationCount == 0) {
        std::free(lineLocations);
        lineLocations = nullptr;
        lineLocationCapacity = 0;
        return;
    }
    void* fresh =
        qor::memory::reallocate(lineLocations, static_cast<size_t>(lineLocationCount) * sizeof(LineEntry));
    if (!fresh) return;  // the larger list serves as well
    lineLocations = static_cast<LineEntry*>(fresh);
    lineLocationCapacity = lineLocationCount;
}

namespace {

// "| " for each level of depth, copied whole for the depths most documents reach.
constexpr int BarLevels = 64;
struct BarText {
    char text[2 * BarLevels];
    BarText()
    {
        for (int i = 0; i < BarLevels; ++i) {
            text[2 * i] = '|';
            text[2 * i + 1] = ' ';
        }
    }
};
const BarText barText;

// The deepest level drawn as bars; deeper lines show their depth as a number.
constexpr int MaxDrawnDepth = 500;

// Writes "(line) " at `at`, two digits at a time from the last; the end of what it wrote.
char* writeLineNumber(char* at, unsigned value)
{
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324"
        "25262728293031323334353637383940414243444546474849"
        "50515253545556575859606162636465666768697071727374"
        "75767778798081828384858687888990919293949596979899";
    const int digits = value < 10000        ? (value < 100 ? (value < 10 ? 1 : 2) : (value < 1000 ? 3 : 4))
                       : value < 1000000    ? (value < 100000 ? 5 : 6)
                       : value < 100000000  ? (value < 10000000 ? 7 : 8)
                       : value < 1000000000 ? 9
                                            : 10;
    *at = '(';
    char* end = at + 1 + digits;
    char* first = end;
    while (value >= 100) {
        const unsigned pair = 2 * (value % 100);
        value /= 100;
        *--first = pairs[pair + 1];
        *--first = pairs[pair];
    }
    if (value >= 10) {
        *--first = pairs[2 * value + 1];
        *--first = pairs[2 * value];
    } else {
        *--first = static_cast<char>('0' + value);
    }
    end[0] = ')';
    end[1] = ' ';
    return end + 2;
}

}  // namespace

int StructureStore::writeStructureText(FileStore* target, int flags)
{
    if (!target) return 0;
    const bool entities = (flags & StructureTextEntities) != 0;

    // The line places of this outline replace those of the last one. Its first line is the
    // target's last (when left open) or the next; the list gets room for a line per
    // component the outline shows, which is what it needs unless a name holds a line end.
    {
        const int last = target->getNumberOfLines() - 1;
        lineLocationBase = last > 0 ? last : 0;
        lineLocationCount = 0;
        lineLocationSkip = 0;
        farLineCount = 0;
        long long want = 4;
        const int shown[3] = {getTypeCounter(StructureStartTag), getTypeCounter(StructureClosingTag),
                              entities ? getTypeCounter(StructureEntity) : 0};
        for (int count : shown) want += count > 0 ? count : 0;
        if (want > lineLocationCapacity && want <= 0x7ffffff0) {
            std::free(lineLocations);  // nothing in it is kept
            lineLocations =
                static_cast<LineEntry*>(qor::memory::allocate(static_cast<size_t>(want) * sizeof(LineEntry)));
            lineLocationCapacity = lineLocations ? static_cast<int>(want) : 0;
        }
    }

    // The open line of the outline is built whole in one buffer and handed to the target
    // once it is ended, instead of growing in the target piece by piece. `open`: a line is
    // open; `inTarget`: the target already holds its beginning (its last line was open when
    // the outline began, or a piece had to be written early), the buffer holds the rest.
    bool ok = true;
    bool open = target->getSetting(FileStore::SettingLastOpen) == 1;
    bool inTarget = open;
    LineBuffer line;
    // Ends the open line (or adds a line) with the buffer as its rest.
    // (The target takes the buffer's length; no terminator is needed.)
    // A line the target does not hold yet goes straight into the room of a new line: the
    // buffer then holds no NUL (names are cut at one) and no line end (a name that holds
    // one is written at once, which leaves the line in the target), and no piece ends in a
    // CR, so the target would store it as it stands.
    auto endLine = [&]() {
        if (!inTarget) {
            char* room = target->addLineRoom(line.length);
            if (room) {
                if (line.length > 0) std::memcpy(room, line.text, static_cast<size_t>(line.length));
            } else {
                ok = false;
            }
        } else if (target->addLine(line.text, line.length, 0) != 0) {
            ok = false;
        }
        line.length = 0;
        open = false;
        inTarget = false;
    };
    // Writes the buffer into the target, leaving the line open.
    auto writeOpenLine = [&]() {
        if (target->addLine(line.text, line.length, 1) != 0) ok = false;
        line.length = 0;
        inTarget = true;
    };

    if (!(flags & StructureTextNoLeadingLine)) endLine();

    int depth = 0;
    bool atLineStart = true;
    bool pending = false;

    // Ends the current line and opens the next one at the current depth.
    auto newLine = [&]() {
        if (!pending) return;
        endLine();
        if (depth > MaxDrawnDepth) {
            // Far beyond any page written by hand: the depth as a number, "|1234| ", so
            // that a hostile nesting costs memory in its length, not in its square.
            char* at = line.room(16);
            if (at) {
                char digits[12];
                int count = 0;
                for (unsigned value = static_cast<unsigned>(depth); value > 0; value /= 10)
                    digits[count++] = static_cast<char>('0' + value % 10);
                *at++ = '|';
                while (count > 0) *at++ = digits[--count];
                *at++ = '|';
                *at++ = ' ';
                line.length = static_cast<int>(at - line.text);
            } else {
                ok = false;
            }
            open = true;
        } else if (depth > 0) {
            // Room for whole steps of 16 bytes beyond the bars.
            char* bars = line.room(2 * static_cast<long long>(depth) + 16);
            if (bars) {
                // Sixteen bytes at a time from the bars' text; deeper levels double what is
                // written already.
                const size_t total = 2 * static_cast<size_t>(depth);
                size_t done = total < sizeof barText.text ? total : sizeof barText.text;
                for (size_t i = 0; i < done; i += 16) std::memcpy(bars + i, barText.text + i, 16);
                while (done < total) {
                    const size_t more = total - done < done ? total - done : done;
                    std::memcpy(bars + done, bars, more);
                    done += more;
                }
                line.length += 2 * depth;
            } else {
                ok = false;
            }
            open = true;
        }
        pending = false;
        atLineStart = true;
    };

    const bool lineNumbers = (flags & StructureTextLineNumbers) != 0;
    // "(line) " as written last: the pieces of one document line follow each other.
    char numberText[16] = {};
    int numberLength = 0;
    unsigned numberValue = 0;  // no line is 0

    for (int k = 0, first = 0; k < MaxBlocks && first < componentCount && ok; first += blockSize(k), ++k) {
        StructureComponent* items = componentsOfBlock(k);
        const int used = componentCount - first < blockSize(k) ? componentCount - first : blockSize(k);
        for (int i = 0; i < used && ok; ++i) {
            const int type = items[i].getType();
            if (type != StructureStartTag && type != StructureClosingTag &&
                !(type == StructureEntity && entities))
                continue;
            const StructureComponent& component = items[i];
            const bool compact = (component.bits & StructureComponent::TextCompact) != 0;
            const StrStoreEx* text = compact ? nullptr : component.firstText();

            // Where the piece goes and what it says around its name.
            int recordDepth = depth;
            const char* opening = "<";
            int openingLength = 1;
            const char* closing = "> ";
            int closingLength = 2;
            switch (type) {
                case StructureStartTag:
                    newLine();
                    if (component.valueAt(StructureValueClosed, 0, first + i) == 1) {
                        if (!atLineStart) pending = true;
                        newLine();
                        pending = true;
                        ++depth;
                    }
                    if (component.valueAt(StructureValueQuickClose, 0, first + i) == 1) {
                        closing = "/> ";
                        closingLength = 3;
                    }
                    break;
                case StructureEntity:
                    newLine();
                    recordDepth = depth;
                    opening = "&";
                    closing = "; ";
                    break;
                default:  // StructureClosingTag
                    --depth;
                    recordDepth = depth;
                    if (!(flags & StructureTextCompact)) {
                        if (!atLineStart) pending = true;
                        newLine();
                        pending = true;
                    }
                    opening = "</";
                    openingLength = 2;
                    break;
            }

            // The place of the text's first character; a text without places counts as
            // line 1 without a column and shows no line number.
            // Its line, second line and column, as the place of that character gives them.
            int placeLine = 1;
            int placeSecondLine = 1;
            int placeColumn = -1;
            const char* name = "";
            int length = 0;
            bool located = false;
            int nameLength = 0;
            bool breaks = false;
            bool padded = false;
            if (compact) {
                // No terminator among its characters, and whether a line end is known.
                const CompactText* kept = component.compactText();
                located = (kept->located & CompactText::Located) != 0;
                if (located) {
                    // As the place made of the numbers kept would give them back.
                    const int firstLine = component.placeLine(lineBaseOf(first + i));
                    const int firstColumn = component.placeColumn();
                    const int second = kept->secondLine(firstLine);
                    placeLine = firstLine >= -1 ? firstLine : -1;
                    placeSecondLine = second >= -1 ? second : -1;
                    placeColumn = firstColumn < 1 ? -1 : firstColumn;
                }
                name = kept->chars();
                length = kept->length;
                nameLength = length;
                breaks = (kept->located & CompactText::LineEnd) != 0;
                padded = (kept->located & CompactText::Padded) != 0;
            } else if (text) {
                located = text->hasValidLocations() != 0;
                if (located) {
                    const SpecificLocation location = text->getLocation(0, 0);
                    placeLine = location.getLine();
                    placeSecondLine = location.getSecondLine();
                    placeColumn = location.getColumn();
                }
                name = text->getString();
                length = text->getStringLength();
            }

            // The piece: opening, the name (up to a terminator it may hold), closing and,
            // with its flag, "(line) ".
            if (!compact) {
                for (; nameLength < length && name[nameLength]; ++nameLength)
                    breaks |= name[nameLength] == '\n';
            }
            open = true;
            // "(line) " takes at most 14 bytes; the room left over lets the opening and
            // closing be copied as two and three bytes whatever their length (and a name
            // whose characters take whole steps of eight bytes be copied so).
            char* at = line.room(static_cast<long long>(openingLength) + nameLength + closingLength + 14 + 8);
            if (!at) ok = false;
            if (at) {
                std::memcpy(at, opening, 2);
                at += openingLength;
                if (padded) {
                    for (int i = 0; i < nameLength; i += 8) std::memcpy(at + i, name + i, 8);
                    at += nameLength;
                } else if (nameLength > 0) {
                    std::memcpy(at, name, static_cast<size_t>(nameLength));
                    at += nameLength;
                }
                std::memcpy(at, closing, 3);
                at += closingLength;
                if (lineNumbers && located && placeSecondLine > 0) {
                    const unsigned value = static_cast<unsigned>(placeSecondLine);
                    if (value != numberValue) {
                        numberLength = static_cast<int>(writeLineNumber(numberText, value) - numberText);
                        numberValue = value;
                    }
                    std::memcpy(at, numberText, sizeof numberText);  // within the room's 22 more bytes
                    at += numberLength;
                }
                line.length = static_cast<int>(at - line.text);
                // A name that holds a line end makes more than one target line: the piece is
                // written at once so that the line it ends on is known.
                if (breaks) writeOpenLine();
            }

            // The target line the piece went into.
            const int pieceLine = target->getNumberOfLines() - (inTarget ? 1 : 0);
            if (!recordLineLocation(pieceLine, placeLine, placeColumn, recordDepth)) ok = false;
            atLineStart = false;
        }
    }
    if (ok) {
        // "\n\n": it ends the open line and adds one empty line.
        endLine();
        endLine();
    } else if (open && (!inTarget || line.length > 0)) {
        writeOpenLine();  // what was made so far stays, as it would have piece by piece
    }
    trimLineLocations();
    return ok ? 1 : 0;
}

void StructureStore::moveLineLocationsUp(int lines)
{
    if (lines <= 0) return;
    if (lines <= lineLocationBase) {
        lineLocationBase -= lines;
        return;
    }
    // The places of the lines that would come before the first are dropped.
    const int drop = lines - lineLocationBase;
    lineLocationBase = 0;
    if (drop >= lineLocationCount) {
        lineLocationCount = 0;
        return;
    }
    lineLocationSkip += drop;
    lineLocationCount -= drop;
}

int StructureStore::getLineLocation(int line, int selector) const
{
    const int at = line - lineLocationBase;
    if (line < 0 || at < 0 || at >= lineLocationCount) return -1;
    const int index = lineLocationSkip + at;
    const LineEntry& entry = lineLocations[index];
    if (entry.columnAndDepth == Unmapped) return -1;
    if (selector & StructureLineDocumentLine) return entry.line;
    int column = static_cast<int>(entry.columnAndDepth >> LineDepthBits) - 1;
    int depth =
        static_cast<int>(entry.columnAndDepth & ((1u << LineDepthBits) - 1)) - (1 << (LineDepthBits - 1));
    if (entry.columnAndDepth == FarLine) {
        // The list of far lines is sorted by index.
        int low = 0;
        int high = farLineCount;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (farLines[middle].index < index)
                low = middle + 1;
            else
                high = middle;
        }
        if (low >= farLineCount || farLines[low].index != index) return -1;
        column = farLines[low].column;
        depth = farLines[low].depth;
    }
    if (selector & StructureLineColumn) return column;
    if (selector & StructureLineDepth) return depth;
    return -1;
}
