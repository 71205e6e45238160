// Dates and times for the rest of the program: a broken-down time, 64-bit file times, the
// clock (replaceable for tests), and a formatter for date and time pictures in the familiar
// "dddd, MMMM d, yyyy" / "hh':'mm':'ss tt" syntax with English names.
//
// File times count 100-nanosecond intervals since 1601-01-01 00:00:00. A file time in
// UTC becomes local time through fileTimeToLocalFileTime; the broken-down form is plain
// calendar arithmetic in whatever zone the file time is in.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Broken-down time. wDayOfWeek: 0 = Sunday. wMonth: 1..12. wDay: 1..31.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// A 64-bit file time split into halves.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

namespace qor::platform {

// ---- the clock ----------------------------------------------------------------------------

// Now, in UTC, as a 64-bit file time. Honours the test clock below.
int64_t nowUtcFileTime();

// Fixes "now" for tests; every caller of the clock sees this value until clearTestNow.
void setTestNowUtc(int64_t utcFileTime);
// Fixes "now" to the given local time (converted through the process's time zone).
// Returns false when the time is not a valid calendar time.
bool setTestNowLocal(const SYSTEMTIME& local);
void clearTestNow();

// The current local time (GetLocalTime in the old vocabulary).
void getLocalTime(SYSTEMTIME& out);

// ---- conversions --------------------------------------------------------------------------

int64_t fileTimeToInt64(const FILETIME& ft);
FILETIME int64ToFileTime(int64_t value);

// Calendar conversion, no time zone involved. Fails (false) for a negative or out-of-range
// count (years past 30827).
bool fileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out);
// Fails for fields out of range (month 13, day 31 of a 30-day month, year < 1601 or
// > 30827, hour 24 ...). wDayOfWeek is ignored.
bool systemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out);

// UTC -> local time using the process's time zone (TZ), with the offset in force at that
// moment. Fails only for values the C library cannot represent.
bool fileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);

// Last-write time of an open file descriptor / as its status told it, as a UTC file time.
bool fileLastWriteTime(int fd, FILETIME& out);
bool fileLastWriteTime(const struct timespec& written, FILETIME& out);

// Convenience: a UTC file time straight to broken-down local time.
bool fileTimeToLocalSystemTime(const FILETIME& utc, SYSTEMTIME& local);

// ---- pictures -----------------------------------------------------------------------------

// The default forms of the (English) user locale.
inline constexpr const char* kLongDatePicture = "dddd, MMMM d, yyyy";
inline constexpr const char* kShortDatePicture = "M/d/yyyy";
inline constexpr const char* kTimePicture = "h:mm:ss tt";

// Date pictures: d dd (day), ddd dddd (abbreviated / full day name), M MM (month),
// MMM MMMM (abbreviated / full month name), y (year in century, no leading zero),
// yy (two digits), yyyy (full year; yyy and longer runs also give the full year).
// Time pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t (A/P), tt (AM/PM).
// Text between single quotes is copied as it stands; two single quotes give one quote.
// Any other character is copied. A date picture leaves the time letters as they stand,
// and a time picture the date letters, as the classic functions do.
//
// Both fail (return false, out cleared) when the picture has an unterminated quote or
// the time is not a valid calendar time. A null picture means the default form:
// kLongDatePicture for formatDate, kTimePicture for formatTime.
bool formatDate(const SYSTEMTIME& t, const char* picture, std::string& out);
bool formatTime(const SYSTEMTIME& t, const char* picture, std::string& out);

// Both kinds of letters in one picture (for callers that build "date time" in one go);
// there is no default form, so a null picture fails.
bool formatDateTime(const SYSTEMTIME& t, const char* picture, std::string& out);

}  // namespace qor::platform
