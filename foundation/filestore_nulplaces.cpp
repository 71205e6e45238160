// The places of a text's NUL bytes, coded by their distances.
#include "foundation/filestore_nulplaces.h"

#include <climits>
#include <cstdlib>

#include "foundation/allocation.h"

namespace {

// A run of 1 to 8 places 1 to 16 columns after the run before, on its line: one byte below
// NextLineCode, (gap - 1) << 3 | (count - 1).
constexpr unsigned char NextLineCode = 0x80;
// A run of 1 to 8 places from column 1 to 8 of the next line: one byte from NextLineCode on,
// NextLineCode | (column - 1) << 3 | (count - 1).
constexpr unsigned char LongCode = 0xC0;
// Any other run of adjacent places: LongCode, then the lines on, the column (on the same line:
// the gap after the run before) and the count, each in seven bits a byte (low bits first, the
// top bit set on each byte but the last), the first two with their sign in the lowest bit.
// A run of places further apart: SteppedCode, the same numbers, and the step.
constexpr unsigned char SteppedCode = 0xC1;
constexpr int ShortGaps = 16;
constexpr int ShortCount = 8;
constexpr int ShortColumns = 8;
// The most bytes a run takes: the long form's mark and three numbers of up to ten bytes.
constexpr size_t MostRunBytes = 1 + 4 * 10;

unsigned long long signedToCode(long long value)
{
    return value < 0 ? (static_cast<unsigned long long>(-(value + 1)) << 1) | 1
                     : static_cast<unsigned long long>(value) << 1;
}

long long codeToSigned(unsigned long long code)
{
    return (code & 1) ? -static_cast<long long>(code >> 1) - 1 : static_cast<long long>(code >> 1);
}

unsigned char* putNumber(unsigned char* to, unsigned long long value)
{
    for (; value >= 0x80; value >>= 7) *to++ = static_cast<unsigned char>(value | 0x80);
    *to++ = static_cast<unsigned char>(value);
    return to;
}

unsigned long long takeNumber(const unsigned char*& from)
{
    unsigned long long value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *from++;
        value |= static_cast<unsigned long long>(byte & 0x7f) << shift;
        if (!(byte & 0x80) || shift >= 63) return value;
    }
}

// Room for `want` items where `room` are, grown by half again (at least to `least`): the
// block, or null when memory ran out (the old one kept).
template <class T>
T* grown(T* block, size_t& room, size_t want, size_t least)
{
    if (want <= room) return block;
    size_t more = room + room / 2;
    if (more < least) more = least;
    if (more < want) more = want;
    T* bigger = static_cast<T*>(qor::memory::reallocate(block, more * sizeof(T)));
    if (bigger) room = more;
    return bigger;
}

}  // namespace

NulPlaces::~NulPlaces() { clear(); }

void NulPlaces::clear()
{
    std::free(code_);
    std::free(checkpoints_);
    code_ = nullptr;
    used_ = room_ = 0;
    checkpoints_ = nullptr;
    checkpointCount_ = checkpointRoom_ = codedRuns_ = 0;
    last_ = open_ = Run();
    kept_ = total_ = 0;
    lost_ = false;
    cursor_ = Mark();
    cursorSet_ = false;
}

bool NulPlaces::add(int line, int column, int count)
{
    if (count < 1) return count == 0;
    if (count > INT_MAX - total_) return false;
    if (!lost_) {
        // The places join the open run where they go on at its step: adjacent places, or a
        // single place (whose distance sets the step of a run of one).
        bool joins = false;
        long long step = 1;
        if (open_.count > 0 && open_.line == line && open_.count <= INT_MAX - count) {
            const long long last = open_.end() - 1;
            if (count == 1) {
                step = open_.count == 1 ? column - last : open_.step;
                joins = step >= 1 && step <= INT_MAX && column == last + step;
            } else if (open_.step == 1 || open_.count == 1) {
                joins = column == last + 1;
            }
        }
        if (joins) {
            open_.step = static_cast<int>(step);
            open_.count += count;
        } else if (open_.count > 0 && !closeRun()) {
            lost_ = true;
        } else {
            open_ = Run{line, column, count, 1, kept_};
        }
    }
    total_ += count;
    if (lost_) return false;
    kept_ += count;
    return true;
}

bool NulPlaces::closeRun()
{
    size_t room = room_;
    unsigned char* code = grown(code_, room, used_ + MostRunBytes, 256);
    if (!code) return false;
    code_ = code;
    room_ = room;
    if (codedRuns_ % CheckpointRuns == 0) {
        size_t marks = static_cast<size_t>(checkpointRoom_);
        Mark* more = grown(checkpoints_, marks, static_cast<size_t>(checkpointCount_) + 1, 16);
        if (!more || marks > static_cast<size_t>(INT_MAX)) return false;
        checkpoints_ = more;
        checkpointRoom_ = static_cast<int>(marks);
    }
    unsigned char* to = code_ + used_;
    const long long lines = static_cast<long long>(open_.line) - last_.line;
    const long long gap = open_.column - last_.end();
    const bool adjacent = open_.step == 1 || open_.count == 1;
    if (adjacent && lines == 0 && gap >= 1 && gap <= ShortGaps && open_.count <= ShortCount) {
        *to++ = static_cast<unsigned char>((gap - 1) << 3 | (open_.count - 1));
    } else if (adjacent && lines == 1 && open_.column >= 1 && open_.column <= ShortColumns &&
               open_.count <= ShortCount) {
        *to++ = static_cast<unsigned char>(NextLineCode | (open_.column - 1) << 3 | (open_.count - 1));
    } else {
        *to++ = adjacent ? LongCode : SteppedCode;
        to = putNumber(to, signedToCode(lines));
        to = putNumber(to, signedToCode(lines == 0 ? gap : open_.column));
        to = putNumber(to, static_cast<unsigned long long>(open_.count));
        if (!adjacent) to = putNumber(to, static_cast<unsigned long long>(open_.step));
    }
    used_ = static_cast<size_t>(to - code_);
    if (codedRuns_ % CheckpointRuns == 0) checkpoints_[checkpointCount_++] = Mark{open_, used_};
    ++codedRuns_;
    last_ = open_;
    return true;
}

NulPlaces::Mark NulPlaces::following(const Mark& mark) const
{
    const unsigned char* from = code_ + mark.next;
    const Run& before = mark.run;
    Run run;
    run.first = before.first + before.count;
    const unsigned char head = *from++;
    if (head < NextLineCode) {
        run.line = before.line;
        run.column = static_cast<int>(before.end() + (head >> 3) + 1);
        run.count = (head & 7) + 1;
    } else if (head < LongCode) {
        run.line = before.line + 1;
        run.column = ((head >> 3) & 7) + 1;
        run.count = (head & 7) + 1;
    } else {
        const long long lines = codeToSigned(takeNumber(from));
        const long long place = codeToSigned(takeNumber(from));
        run.line = static_cast<int>(before.line + lines);
        run.column = static_cast<int>(lines == 0 ? before.end() + place : place);
        run.count = static_cast<int>(takeNumber(from));
        if (head == SteppedCode) run.step = static_cast<int>(takeNumber(from));
    }
    return Mark{run, static_cast<size_t>(from - code_)};
}

template <class Before>
int NulPlaces::lastCheckpoint(Before before) const
{
    if (checkpointCount_ == 0 || !before(checkpoints_[0].run)) return -1;
    int low = 0;
    int high = checkpointCount_ - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (before(checkpoints_[middle].run))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

const NulPlaces::Mark& NulPlaces::coded(int index) const
{
    const auto holds = [index](const Run& run) { return index < run.first + run.count; };
    if (cursorSet_ && cursor_.run.first <= index && holds(cursor_.run)) return cursor_;
    const int checkpoint = lastCheckpoint([index](const Run& run) { return run.first <= index; });
    Mark mark = checkpoints_[checkpoint < 0 ? 0 : checkpoint];
    // Read on from the place found last where that is nearer.
    if (cursorSet_ && cursor_.run.first <= index && cursor_.run.first > mark.run.first) mark = cursor_;
    while (!holds(mark.run)) mark = following(mark);
    cursor_ = mark;
    cursorSet_ = true;
    return cursor_;
}

bool NulPlaces::at(int index, int* line, int* column) const
{
    if (index < 0 || index >= kept_) return false;
    const Run& run = open_.count > 0 && index >= open_.first ? open_ : coded(index).run;
    *line = run.line;
    *column = run.column + (index - run.first) * run.step;
    return true;
}

int NulPlaces::firstFrom(int line) const
{
    const auto before = [line](const Run& run) { return run.line < line; };
    const int checkpoint = lastCheckpoint(before);
    if (checkpoint < 0) return codedRuns_ > 0 || (open_.count > 0 && !before(open_)) ? 0 : kept_;
    Mark mark = checkpoints_[checkpoint];
    if (cursorSet_ && before(cursor_.run) && cursor_.run.first > mark.run.first) mark = cursor_;
    while (mark.next < used_) {
        const Mark next = following(mark);
        if (!before(next.run)) {
            cursor_ = next;
            cursorSet_ = true;
            return next.run.first;
        }
        mark = next;
    }
    return open_.count > 0 && !before(open_) ? open_.first : kept_;
}
