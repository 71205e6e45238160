// NUL bytes carried through the text tools and handed out to callers.
#include "engine_api/nulmarks.h"

#include <algorithm>
#include <cstring>

#include "engine/widedocument.h"
#include "foundation/allocation.h"
#include "foundation/filestore.h"

namespace qorapi {

MarkedLines::MarkedLines(const FileStore& text) : text_(text)
{
    // A text whose NUL places could not all be kept cannot be given back whole: the run that
    // reads it is one that memory ran out for.
    if (text.nulPlacesLost()) qor::memory::noteFailure();
}

const char* MarkedLines::line(int index)
{
    marked_ = false;
    const char* text = text_.getLineText(index);
    if (!text) return nullptr;
    // The line's NUL places, in order: read from the store one after the other.
    int place = text_.getNulCount() > 0 ? text_.firstNulPlaceFrom(index + 1) : 0;
    int nulLine = 0;
    int nulColumn = 0;
    const auto nextPlace = [&] {
        if (!text_.getNulPlace(place++, &nulLine, &nulColumn) || nulLine != index + 1) nulLine = 0;
    };
    nextPlace();
    const size_t length = std::strlen(text);
    if (nulLine == 0 && !std::memchr(text, NulMarkLead, length)) return text;
    buffer_.clear();
    buffer_.reserve(length + 16);
    for (size_t i = 0; i < length; ++i) {
        while (nulLine != 0 && static_cast<size_t>(nulColumn) < i + 1) nextPlace();
        if (nulLine != 0 && static_cast<size_t>(nulColumn) == i + 1) {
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
    int place = text.firstNulPlaceFrom(index + 1);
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
