// A spell checker's cursor over text it reads a line at a time (an editor's buffer, a memo
// control).
#include "spell/lineparser.h"

#include "platform/classes/typinfo.h"

#include <algorithm>
#include <utility>

namespace qor::spell {

QOR_IMPLEMENT_CLASS(TLineParser, TControlParser, "Orto") {}

void TLineParser::ResetCursor()
{
    column_ = 0;
    line_ = 0;
    held_.clear();
    heldLine_ = -1;
    reload_ = true;
    endSet_ = false;
}

bool TLineParser::readCurrentLine()
{
    // Read into the spare buffer, so that a failed read leaves the held line and a good one
    // reuses the memory of the line before.
    if (line_ < 0 || !ReadLine(line_, spare_)) return false;
    held_.swap(spare_);
    held_ += "\r\n";
    heldLine_ = line_;
    reload_ = false;
    ++readCount_;
    return true;
}

bool TLineParser::EnsureLineCurrent()
{
    // The line under the cursor, read again after a change before the column is judged
    // against it.
    if ((reload_ || line_ != heldLine_) && !readCurrentLine()) return false;
    if (column_ > int32_t(held_.size()) - 1 + first_) {
        // Past the line end: the start of the next line.
        ++line_;
        column_ = 0;
        return readCurrentLine();
    }
    if (column_ < 0) {
        // Before the first line there is nothing: the cursor stays at the start.
        if (line_ == 0) {
            column_ = 0;
            return false;
        }
        // Back over a line end: onto the end of the line before.
        --line_;
        if (!readCurrentLine()) return false;
        column_ = int32_t(held_.size()) - 1;
    }
    return true;
}

bool TLineParser::heldIsCurrent() const
{
    // What EnsureLineCurrent would leave as it is: the tokenizer asks for nearly every
    // character twice, and the held line answers without a call through the cursor's class.
    return !reload_ && line_ == heldLine_ && column_ >= 0 && column_ <= int32_t(held_.size()) - 1 + first_;
}

char TLineParser::GetChar()
{
    if (!heldIsCurrent() && !EnsureLineCurrent()) return 0;
    const int32_t i = column_ - first_;
    return i >= 0 && i < int32_t(held_.size()) ? held_[size_t(i)] : 0;
}

std::string TLineParser::GetLine() { return EnsureLineCurrent() ? held_ : std::string(); }

bool TLineParser::MoveNext()
{
    ++column_;
    if (!heldIsCurrent() && !EnsureLineCurrent()) return false;
    return !(endSet_ && (line_ > endLine_ || (line_ == endLine_ && column_ > endColumn_)));
}

std::string_view TLineParser::Ahead()
{
    // The held line from the cursor's character on (none when the line is stale, the cursor
    // lies before its first column or past its end, or past the end mark).
    if (reload_ || line_ != heldLine_) return {};
    const int32_t at = column_ - first_;
    const int32_t size = int32_t(held_.size());
    if (at < 0 || at >= size) return {};
    int32_t count = size - at;
    if (endSet_) {
        if (line_ > endLine_) return {};
        if (line_ == endLine_) count = std::min(count, endColumn_ - column_ + 1);
        if (count <= 0) return {};
    }
    return std::string_view(held_.data() + at, size_t(count));
}

bool TLineParser::MovePrevious()
{
    --column_;
    return EnsureLineCurrent();
}

void TLineParser::SetPosition(int32_t x, int32_t y, TPositionType type)
{
    if (type == ptCurrent) {
        reload_ = true;
        column_ = std::max(x, 0);
        line_ = std::max(y, 0);
    } else {
        endSet_ = true;
        endColumn_ = std::max(x, 0);
        endLine_ = std::max(y, 0);
    }
}

void TLineParser::GetPosition(int32_t& x, int32_t& y)
{
    x = column_;
    y = line_;
}

void TLineParser::ShiftEndMark(int32_t delta)
{
    if (endSet_ && line_ == endLine_) endColumn_ += delta;
}

}  // namespace qor::spell
