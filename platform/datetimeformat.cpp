// Dates and times for the rest of the program.
#include "platform/datetimeformat.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace qor::platform {

namespace {

// Turns clock readings and 100-ns tick counts into calendar fields, calendar fields back into
// ticks, and fields into text. A local reading takes UTC ticks from the real or the test clock,
// adds the zone offset in ticks, then splits the sum into date and time; the day arithmetic in
// between counts from 1970-01-01. Formatting checks the fields first and then walks the picture
// run by run. The test clock is state shared between threads: an atomic value and an atomic flag,
// the value stored before the flag.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// 1601-01-01 to 1970-01-01 in 100-ns ticks.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
// Signed 64-bit ticks run out during the year 30828, so 30827 is the last year they cover in full.
constexpr int kMaxYear = 30827;

std::atomic<bool> testNowSet{false};
std::atomic<int64_t> testNowTicks{0};

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives -400 /
    // 400 = -1, and yoe stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since March 1. With March as month 0, (153 * month + 2) / 5 gives 0, 31 and 61 for
    // March, April and May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself era is 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes daysFromCivil with the same March-based years and the same flooring of negative counts.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365, or the last day of a leap year would land in
    // the next one. Day 0 has doe 135080: (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Back to years that start in January: day 0 arrives here as 1969 and leaves as 1970.
    if (m <= 2) ++y;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool validSystemTime(const SYSTEMTIME& t)
{
    // The month is tested before daysInMonth uses it as an index. wDayOfWeek is not looked at, so
    // a wrong weekday does not make a time invalid.
    return t.wYear >= 1601 && t.wYear <= kMaxYear && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= daysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

// 0 = Sunday. 1970-01-01 was a Thursday.
int dayOfWeek(int y, int m, int d)
{
    const int64_t days = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    int64_t w = (days + 4) % 7;
    // The remainder keeps the sign of a negative count: 1601-01-01 is day -134774, which gives -6
    // and then 1, a Monday.
    if (w < 0) w += 7;
    return static_cast<int>(w);
}

int64_t ticksFromTimespec(const struct timespec& ts)
{
    return kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void appendNumber(std::string& out, int value, int width)
{
    // The width is a minimum filled with zeros: 5 gives "5" at width 1 and "05" at width 2, while
    // 2024 at width 1 stays whole.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
}

// Separate bits, so that formatDateTime can enable both kinds at once.
enum Letters { kDateLetters = 1, kTimeLetters = 2 };

// Expands one run of `count` copies of `c`; false when `c` is not a picture letter of the
// enabled kinds (the caller then copies it).
bool expandRun(const SYSTEMTIME& t, char c, int count, int kinds, std::string& out)
{
    if (kinds & kDateLetters) {
        switch (c) {
            // The weekday name is worked out from the date, so a stale wDayOfWeek has no effect on
            // the text.
            case 'd':
                if (count == 1)
                    appendNumber(out, t.wDay, 1);
                else if (count == 2)
                    appendNumber(out, t.wDay, 2);
                else if (count == 3)
                    out += kDayAbbrev[dayOfWeek(t.wYear, t.wMonth, t.wDay)];
                else
                    out += kDayNames[dayOfWeek(t.wYear, t.wMonth, t.wDay)];
                return true;
            case 'M':
                if (count == 1)
                    appendNumber(out, t.wMonth, 1);
                else if (count == 2)
                    appendNumber(out, t.wMonth, 2);
                else if (count == 3)
                    out += kMonthAbbrev[t.wMonth - 1];
                else
                    out += kMonthNames[t.wMonth - 1];
                return true;
            // The year 2005 gives "5" for y, "05" for yy and "2005" for three letters or more.
            case 'y':
                if (count == 1)
                    appendNumber(out, t.wYear % 100, 1);
                else if (count == 2)
                    appendNumber(out, t.wYear % 100, 2);
                else
                    appendNumber(out, t.wYear, 1);
                return true;
            default: break;
        }
    }
    if (kinds & kTimeLetters) {
        const int width = count >= 2 ? 2 : 1;
        switch (c) {
            case 'h': {
                // Hours 0 and 12 both leave remainder 0 and are shown as 12; hour 13 is shown as
                // 1.
                int h = t.wHour % 12;
                if (h == 0) h = 12;
                appendNumber(out, h, width);
                return true;
            }
            case 'H': appendNumber(out, t.wHour, width); return true;
            case 'm': appendNumber(out, t.wMinute, width); return true;
            case 's': appendNumber(out, t.wSecond, width); return true;
            case 't':
                if (count == 1)
                    out += t.wHour < 12 ? "A" : "P";
                else
                    out += t.wHour < 12 ? "AM" : "PM";
                return true;
            default: break;
        }
    }
    return false;
}

bool formatPicture(const SYSTEMTIME& t, const char* picture, int kinds, std::string& out)
{
    // Emptied at once and filled only after the whole picture is expanded, so a failure halfway
    // leaves no partial text.
    out.clear();
    if (!validSystemTime(t)) return false;
    std::string result;
    const char* p = picture;
    while (*p) {
        const char c = *p;
        if (c == '\'') {
            if (p[1] == '\'') {  // '' stands for one quote
                result += '\'';
                p += 2;
                continue;
            }
            // Inside a literal a doubled quote adds one quote and the literal goes on; a single
            // one ends it. At nine o'clock the time picture "h 'o''clock'" gives "9 o'clock".
            ++p;
            for (;;) {
                if (*p == '\0') return false;  // unterminated literal
                if (*p == '\'') {
                    if (p[1] == '\'') {
                        result += '\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                result += *p++;
            }
            continue;
        }
        int count = 1;
        while (p[count] == c) ++count;
        // Letters of a kind that is not enabled are copied as a whole run, so "HH" in a date
        // picture stays "HH".
        if (!expandRun(t, c, count, kinds, result)) result.append(static_cast<size_t>(count), c);
        p += count;
    }
    out = std::move(result);
    return true;
}

}  // namespace

// ---- the clock ----------------------------------------------------------------------------

int64_t nowUtcFileTime()
{
    if (testNowSet.load()) return testNowTicks.load();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ticksFromTimespec(ts);
}

void setTestNowUtc(int64_t utcFileTime)
{
    // The value goes in before the flag, so a thread that sees the flag set does not read the
    // ticks from before this call.
    testNowTicks.store(utcFileTime);
    testNowSet.store(true);
}

bool setTestNowLocal(const SYSTEMTIME& local)
{
    if (!validSystemTime(local)) return false;
    struct tm tm = {};
    tm.tm_year = local.wYear - 1900;
    tm.tm_mon = local.wMonth - 1;
    tm.tm_mday = local.wDay;
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
    // A negative value lets the C library decide whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    // -1 is also the proper result for the second before 1970 UTC, so errno, cleared beforehand,
    // tells a failure from that time.
    errno = 0;
    const time_t secs = mktime(&tm);
    if (secs == static_cast<time_t>(-1) && errno != 0) return false;
    setTestNowUtc(kUnixEpochTicks + static_cast<int64_t>(secs) * kTicksPerSecond +
                  static_cast<int64_t>(local.wMilliseconds) * 10000);
    return true;
}

void clearTestNow() { testNowSet.store(false); }

void getLocalTime(SYSTEMTIME& out)
{
    const FILETIME utc = int64ToFileTime(nowUtcFileTime());
    // If the conversion fails, as for a negative test clock, the caller still gets a valid time:
    // 1601-01-01, with weekday 1 for Monday standing before the day.
    if (!fileTimeToLocalSystemTime(utc, out)) out = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
}

// ---- conversions --------------------------------------------------------------------------

int64_t fileTimeToInt64(const FILETIME& ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME int64ToFileTime(int64_t value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    return FILETIME{static_cast<uint32_t>(v & 0xffffffffu), static_cast<uint32_t>(v >> 32)};
}

bool fileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& out)
{
    const int64_t ticks = fileTimeToInt64(ft);
    if (ticks < 0) return false;
    const int64_t days = ticks / kTicksPerDay;
    int64_t rest = ticks % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    // Ticks count days from 1601 and civilFromDays counts from 1970, so -134774 is added. Nothing
    // is written to out until the year has passed its check.
    civilFromDays(days + daysFromCivil(1601, 1, 1), y, m, d);
    if (y > kMaxYear) return false;
    out.wYear = static_cast<uint16_t>(y);
    out.wMonth = static_cast<uint16_t>(m);
    out.wDay = static_cast<uint16_t>(d);
    out.wDayOfWeek =
        static_cast<uint16_t>(dayOfWeek(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)));
    out.wHour = static_cast<uint16_t>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    out.wMinute = static_cast<uint16_t>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    out.wSecond = static_cast<uint16_t>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    // Ticks below a millisecond are dropped: 19999 becomes 1 ms, so a round trip through
    // SYSTEMTIME can lose up to 9999 ticks.
    out.wMilliseconds = static_cast<uint16_t>(rest / 10000);
    return true;
}

bool systemTimeToFileTime(const SYSTEMTIME& st, FILETIME& out)
{
    if (!validSystemTime(st)) return false;
    const int64_t days = daysFromCivil(st.wYear, st.wMonth, st.wDay) - daysFromCivil(1601, 1, 1);
    const int64_t ticks = days * kTicksPerDay +
                          ((st.wHour * 60 + st.wMinute) * 60 + st.wSecond) * kTicksPerSecond +
                          static_cast<int64_t>(st.wMilliseconds) * 10000;
    out = int64ToFileTime(ticks);
    return true;
}

bool fileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local)
{
    const int64_t ticks = fileTimeToInt64(utc);
    if (ticks < 0) return false;
    int64_t secs = (ticks - kUnixEpochTicks) / kTicksPerSecond;
    // Half a second before 1970 is -5000000 ticks, which divides to 0 and must become second -1.
    if ((ticks - kUnixEpochTicks) % kTicksPerSecond < 0) --secs;  // floor for times before 1970
    const time_t tt = static_cast<time_t>(secs);
    struct tm tm;
    if (!localtime_r(&tt, &tm)) return false;
    // The offset is added to the ticks rather than to the floored seconds, which keeps the
    // fraction of the second. One hour east of UTC adds 3600 * 10000000 ticks.
    const int64_t localTicks = ticks + static_cast<int64_t>(tm.tm_gmtoff) * kTicksPerSecond;
    // West of UTC, the first hours of 1601 fall below zero, which the calendar conversion refuses
    // too.
    if (localTicks < 0) return false;
    local = int64ToFileTime(localTicks);
    return true;
}

bool fileLastWriteTime(int fd, FILETIME& out)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    return fileLastWriteTime(st.st_mtim, out);
}

bool fileLastWriteTime(const struct timespec& written, FILETIME& out)
{
    out = int64ToFileTime(ticksFromTimespec(written));
    return true;
}

bool fileTimeToLocalSystemTime(const FILETIME& utc, SYSTEMTIME& local)
{
    FILETIME lft;
    return fileTimeToLocalFileTime(utc, lft) && fileTimeToSystemTime(lft, local);
}

// ---- pictures -----------------------------------------------------------------------------

bool formatDate(const SYSTEMTIME& t, const char* picture, std::string& out)
{
    return formatPicture(t, picture ? picture : kLongDatePicture, kDateLetters, out);
}

bool formatTime(const SYSTEMTIME& t, const char* picture, std::string& out)
{
    return formatPicture(t, picture ? picture : kTimePicture, kTimeLetters, out);
}

bool formatDateTime(const SYSTEMTIME& t, const char* picture, std::string& out)
{
    // Cleared here because formatPicture, which otherwise empties out on failure, is not reached.
    if (!picture) {
        out.clear();
        return false;
    }
    return formatPicture(t, picture, kDateLetters | kTimeLetters, out);
}

}  // namespace qor::platform
