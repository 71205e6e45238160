// Today's date and the current time in a date or time picture, for the engine's reports and logs.
#include "foundation/datetimehelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/heldfolder.h"

namespace {

constexpr size_t kTextBufferSize = 256;

// Copies a formatted text into a fixed buffer; a text that does not fit counts as a
// failure, as with the classic formatting functions that write into a caller's buffer.
bool storeText(char* buffer, const std::string& text)
{
    if (text.size() >= kTextBufferSize) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

void storeFixed(char* buffer, const char* text) { std::snprintf(buffer, kTextBufferSize, "%s", text); }

}  // namespace

const char* getDateText(const char* format)
{
    static char buffer[kTextBufferSize];
    SYSTEMTIME now;
    qor::platform::getLocalTime(now);
    std::string text;
    if (!qor::platform::formatDate(now, format, text) || !storeText(buffer, text))
        storeFixed(buffer, "error getting date or in date format");
    return buffer;
}

const char* getTimeText(const char* format)
{
    static char buffer[kTextBufferSize];
    SYSTEMTIME now;
    qor::platform::getLocalTime(now);
    std::string text;
    if (!qor::platform::formatTime(now, format, text) || !storeText(buffer, text))
        storeFixed(buffer, "error getting time or in time format");
    return buffer;
}

namespace {

int fileDateTimeTexts(bool known, const FILETIME& written, const char** dateText, const char** timeText)
{
    static char dateBuffer[kTextBufferSize];
    static char timeBuffer[kTextBufferSize];
    SYSTEMTIME local;
    std::string date;
    std::string time;
    bool ok = known && qor::platform::fileTimeToLocalSystemTime(written, local) &&
              qor::platform::formatDate(local, nullptr, date) &&
              qor::platform::formatTime(local, nullptr, time) && storeText(dateBuffer, date) &&
              storeText(timeBuffer, time);
    if (!ok) {
        storeFixed(dateBuffer, "[error getting file date]");
        storeFixed(timeBuffer, "[error getting file time]");
    }
    if (dateText) *dateText = dateBuffer;
    if (timeText) *timeText = timeBuffer;
    return ok ? 1 : 0;
}

}  // namespace

int getFileDateTime(int fd, const char** dateText, const char** timeText)
{
    FILETIME written{};
    const bool known = qor::platform::fileLastWriteTime(fd, written);
    return fileDateTimeTexts(known, written, dateText, timeText);
}

int getFileDateTime(const struct timespec& written, const char** dateText, const char** timeText)
{
    FILETIME time{};
    const bool known = qor::platform::fileLastWriteTime(written, time);
    return fileDateTimeTexts(known, time, dateText, timeText);
}

SYSTEMTIME* getLocalTimeNow(SYSTEMTIME* out)
{
    if (out) qor::platform::getLocalTime(*out);
    return out;
}

double getElapsedSeconds(SYSTEMTIME first, SYSTEMTIME second)
{
    FILETIME firstFile;
    FILETIME secondFile;
    if (!qor::platform::systemTimeToFileTime(first, firstFile) ||
        !qor::platform::systemTimeToFileTime(second, secondFile))
        return -1;
    int64_t difference =
        qor::platform::fileTimeToInt64(secondFile) - qor::platform::fileTimeToInt64(firstFile);
    return static_cast<double>(difference) * 1e-7;
}

int fileTimeToInt64(FILETIME fileTime, int64_t* out)
{
    if (out)
        *out = static_cast<int64_t>((static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) |
                                    fileTime.dwLowDateTime);
    return 1;
}

int fileExists(const char* fileName)
{
    if (!fileName || !*fileName) return 0;
    // A regular file that can be read, reached through the door: never through another
    // user's link, and never waiting on a pipe.
    const int fd = qor::platform::openLeaf(qor::platform::holdName(fileName), O_RDONLY, nullptr, nullptr);
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}

int copyBounded(char* destination, const char* text, int size)
{
    if (!destination || size < 1) return 0;
    if (!text) text = "";
    size_t length = std::strlen(text);
    if (length < static_cast<size_t>(size)) {
        std::memcpy(destination, text, length + 1);
        return 1;
    }
    // Keep size - 2 characters: the terminator goes at size - 2, and size - 1 is cleared too.
    size_t kept = size >= 2 ? static_cast<size_t>(size) - 2 : 0;
    std::memcpy(destination, text, kept);
    if (size >= 2) destination[kept] = '\0';
    destination[size - 1] = '\0';
    return 0;
}

const char* yesNo(int flag) { return flag ? "YES" : "NO"; }
