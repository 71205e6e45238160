// NUL bytes carried through the text tools and handed out to callers.
#include "engine_api/nulmarks.h"

#include <algorithm>
#include <cstring>

#include "engine/widedocument.h"
#include "foundation/filestore.h"

namespace qorapi {

namespace {

// The index of the first NUL place on the line (from 1) or after it; the places are in the
// order of the text.
int firstNulPlaceFrom(const FileStore& text, int lineNumber)
{
    int low = 0;
    int high = text.getNulCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        int line = 0;
        int column = 0;
        text.getNulPlace(middle, &line, &column);
        if (line < lineNumber)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

}  // namespace

MarkedLines::MarkedLines(const FileStore& text) : text_(text)
{
    const int count = text.getNulCount();
    nuls_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int line = 0;
        int column = 0;
        if (text.getNulPlace(i, &line, &column)) nuls_.emplace_back(line, column);
    }
    std::sort(nuls_.begin(), nuls_.end());
}

const char* MarkedLines::line(int index)
{
    marked_ = false;
    const char* text = text_.getLineText(index);
    if (!text) return nullptr;
    const auto first = std::lower_bound(nuls_.begin(), nuls_.end(), std::make_pair(index + 1, 0));
    const bool hasNul = first != nuls_.end() && first->first == index + 1;
    const size_t length = std::strlen(text);
    if (!hasNul && !std::memchr(text, NulMarkLead, length)) return text;
    buffer_.clear();
    buffer_.reserve(length + 16);
    auto nul = first;
    for (size_t i = 0; i < length; ++i) {
        while (nul != nuls_.end() && nul->first == index + 1 && static_cast<size_t>(nul->second) < i + 1)
            ++nul;
        if (nul != nuls_.end() && nul->first == index + 1 && static_cast<size_t>(nul->second) == i + 1) {
            buffer_ += NulMarkLead;
            buffer_ += NulMarkNul;
        } else if (text[i] == NulMarkLead) {
            buffer_ += NulMarkLead;
            buffer_ += NulMarkLead;
        } else {
            buffer_ += text[i];
        }
    }
    marked_ = true;
    return buffer_.c_str();
}

int addUnmarkedLine(FileStore& output, const char* line)
{
    if (!line) return output.addLine(static_cast<const char*>(nullptr), 0);
    const size_t length = std::strlen(line);
    if (!std::memchr(line, NulMarkLead, length)) return output.addLine(line, static_cast<int>(length), 0);
    const int number = output.getNumberOfLines() + 1;
    std::string text;
    text.reserve(length);
    std::vector<int> columns;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == NulMarkLead && (line[i + 1] == NulMarkNul || line[i + 1] == NulMarkLead)) {
            if (line[i + 1] == NulMarkNul) {
                columns.push_back(static_cast<int>(text.size()) + 1);
                text += ' ';
            } else {
                text += NulMarkLead;
            }
            ++i;
        } else {
            text += line[i];
        }
    }
    if (output.addLine(text.c_str(), 0) != 0) return -1;
    for (const int column : columns)
        if (!output.addNulPlace(number, column)) return -1;
    return 0;
}

const char* lineWithNulsHandedOut(const FileStore& text, int index, std::string& buffer)
{
    const char* line = text.getLineText(index);
    if (!line || text.getNulCount() == 0) return line;
    int place = firstNulPlaceFrom(text, index + 1);
    int nulLine = 0;
    int column = 0;
    if (!text.getNulPlace(place, &nulLine, &column) || nulLine != index + 1) return line;
    buffer.assign(line);
    // From the last place back, so that the places before it stay where they were.
    std::vector<int> columns;
    for (; text.getNulPlace(place, &nulLine, &column) && nulLine == index + 1; ++place)
        columns.push_back(column);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        const size_t at = static_cast<size_t>(*it - 1);
        if (at >= buffer.size() || buffer[at] != ' ') continue;
        buffer.replace(at, 1, {static_cast<char>(HandOverMarkLead), static_cast<char>(HandOverNul)});
    }
    return buffer.c_str();
}

}  // namespace qorapi
