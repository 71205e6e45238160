// Tests of date and time pictures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/datetimeformat.h"

using namespace qor::platform;

namespace {

// Checks date and time formatting by picture strings, the conversions between SYSTEMTIME and
// FILETIME, and the clock, time zone and file time functions around them. This helper supplies the
// inputs and leaves wDayOfWeek at zero, so weekday names and numbers expected further down must be
// worked out from the date. Tests whose result depends on the zone create a ZoneGuard first,
// because TZ and the replaced clock are shared by the whole process.
SYSTEMTIME at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(y);
    t.wMonth = static_cast<uint16_t>(mo);
    t.wDay = static_cast<uint16_t>(d);
    t.wHour = static_cast<uint16_t>(h);
    t.wMinute = static_cast<uint16_t>(mi);
    t.wSecond = static_cast<uint16_t>(s);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* tz)
    {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned. had_ keeps an unset TZ apart from an empty one.
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        // localtime_r need not look at TZ again by itself, so the C library is told of the change
        // here and once more after restoring.
        tzset();
    }
    ~ZoneGuard()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // Done in the destructor so that a failed ASSERT, which returns early, cannot leave a
        // fixed clock to later tests.
        clearTestNow();
    }

private:
    bool had_;
    std::string old_;
};

TEST(DateTimeFormat, Pictures)
{
    const SYSTEMTIME monday = at(2005, 3, 7, 14, 5, 9);  // a Monday afternoon
    struct Case {
        // Both formatters get the same picture. Letters that belong to the other one come out as
        // they stand, while quotes are resolved by both. A doubled quote gives one quote inside or
        // outside a quoted part, so ''d'' becomes '7' as a date. Runs longer than the longest
        // known form act like that form: dddddd gives Monday.
        const char* picture;
        const char* date;  // formatDate
        const char* time;  // formatTime
    } cases[] = {
        {"yyyy-MM-dd", "2005-03-07", "yyyy-MM-dd"},
        {"d/M/y", "7/3/5", "d/M/y"},
        {"dddd, MMMM d, yyyy", "Monday, March 7, 2005", "dddd, MMMM d, yyyy"},
        {"ddd',' MMM dd yyyy", "Mon, Mar 07 2005", "ddd, MMM dd yyyy"},
        {"dddddd MMMMM yyyyy", "Monday March 2005", "dddddd MMMMM yyyyy"},
        {"hh':'mm':'ss tt", "hh:mm:ss tt", "02:05:09 PM"},
        {"H:m:s t", "H:m:s t", "14:5:9 P"},
        {"h 'o''clock' ''d''", "h o'clock '7'", "2 o'clock 'd'"},
        {"'dd' dd", "dd 07", "dd dd"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_TRUE(formatDate(monday, c.picture, out)) << c.picture;
        EXPECT_EQ(out, c.date) << c.picture;
        // out still holds the date here, so the comparison also shows that the formatter replaces
        // the text instead of appending to it.
        EXPECT_TRUE(formatTime(monday, c.picture, out)) << c.picture;
        EXPECT_EQ(out, c.time) << c.picture;
    }
    std::string out;
    // Case separates the fields once both kinds are active: MM is the month 03, mm the minute 05.
    EXPECT_TRUE(formatDateTime(monday, "yyyy-MM-dd HH:mm", out));
    EXPECT_EQ(out, "2005-03-07 14:05");
}

TEST(DateTimeFormat, DefaultsAndTwelveHourEdges)
{
    std::string out;
    EXPECT_TRUE(formatDate(at(2024, 2, 29), nullptr, out));
    EXPECT_EQ(out, "Thursday, February 29, 2024");
    // A null picture selects the default format. Hour 0 is shown as 12 AM, and hour 12 below stays
    // 12 PM.
    EXPECT_TRUE(formatTime(at(2024, 2, 29, 0, 0, 5), nullptr, out));
    EXPECT_EQ(out, "12:00:05 AM");
    EXPECT_TRUE(formatTime(at(2024, 2, 29, 12, 30), "hh:mm tt", out));
    EXPECT_EQ(out, "12:30 PM");
    EXPECT_TRUE(formatTime(at(2024, 2, 29, 23, 59, 59), "h:mm:ss t", out));
    EXPECT_EQ(out, "11:59:59 P");
}

TEST(DateTimeFormat, Failures)
{
    // Starts non-empty to show that a failure clears the output, even though yyyy before the open
    // quote was valid.
    std::string out = "stale";
    EXPECT_FALSE(formatDate(at(2005, 3, 7), "yyyy 'unterminated", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(formatTime(at(2005, 3, 7), "'", out));
    // One broken rule apiece: day past the month's end, month 13, 1900 not being a leap year, a
    // date before 1601 where FILETIME starts, then hour, minute and millisecond one past their
    // ranges.
    const SYSTEMTIME bad[] = {at(2005, 2, 30),
                              at(2005, 13, 1),
                              at(1900, 2, 29),
                              at(1600, 12, 31),
                              at(2005, 3, 7, 24),
                              at(2005, 3, 7, 1, 60),
                              at(2005, 3, 7, 1, 1, 1, 1000)};
    for (const SYSTEMTIME& t : bad) {
        // The picture needs just the year, yet a bad hour must fail too: the whole value is
        // checked, not only the fields used.
        EXPECT_FALSE(formatDate(t, "yyyy", out)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        FILETIME ft;
        EXPECT_FALSE(systemTimeToFileTime(t, ft));
    }
    // Unlike the two single formatters, the combined one has no default picture and refuses null.
    EXPECT_FALSE(formatDateTime(at(2005, 3, 7), nullptr, out));
}

TEST(DateTimeFormat, CalendarConversions)
{
    FILETIME ft;
    ASSERT_TRUE(systemTimeToFileTime(at(1970, 1, 1), ft));
    // 134774 days from 1601 to 1970, times 86400 seconds, times 10000000 ticks of 100 ns.
    EXPECT_EQ(fileTimeToInt64(ft), 116444736000000000LL);
    ASSERT_TRUE(systemTimeToFileTime(at(1601, 1, 1), ft));
    EXPECT_EQ(fileTimeToInt64(ft), 0);

    // Both ends of the range, the leap day of a century year divisible by 400, and the last day of
    // a leap year.
    const SYSTEMTIME samples[] = {at(1601, 1, 1), at(2000, 2, 29, 23, 59, 59, 999), at(2024, 12, 31, 12),
                                  at(30827, 12, 31, 23, 59, 59, 999)};
    for (SYSTEMTIME t : samples) {
        ASSERT_TRUE(systemTimeToFileTime(t, ft));
        SYSTEMTIME back;
        ASSERT_TRUE(fileTimeToSystemTime(ft, back));
        EXPECT_EQ(back.wYear, t.wYear);
        EXPECT_EQ(back.wMonth, t.wMonth);
        EXPECT_EQ(back.wDay, t.wDay);
        EXPECT_EQ(back.wHour, t.wHour);
        EXPECT_EQ(back.wSecond, t.wSecond);
        EXPECT_EQ(back.wMilliseconds, t.wMilliseconds);
    }
    SYSTEMTIME st;
    ASSERT_TRUE(fileTimeToSystemTime(int64ToFileTime(116444736000000000LL), st));
    EXPECT_EQ(st.wDayOfWeek, 4) << "1970-01-01 was a Thursday";
    EXPECT_FALSE(fileTimeToSystemTime(int64ToFileTime(-1), st));

    // The halves differ, so swapping them would show. The low half has its top bit set, so sign
    // extension while joining would spoil the high half.
    const FILETIME split = int64ToFileTime(0x0123456789abcdefLL);
    EXPECT_EQ(split.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(split.dwLowDateTime, 0x89abcdefu);
    EXPECT_EQ(fileTimeToInt64(split), 0x0123456789abcdefLL);
}

TEST(DateTimeFormat, ClockAndLocalTime)
{
    // POSIX offsets count westwards, hence the minus for a zone east of UTC.
    ZoneGuard zone("XYZ-3");  // three hours east of UTC, no daylight saving
    FILETIME utc;
    ASSERT_TRUE(systemTimeToFileTime(at(2010, 6, 15, 22, 30, 0, 250), utc));
    setTestNowUtc(fileTimeToInt64(utc));
    EXPECT_EQ(nowUtcFileTime(), fileTimeToInt64(utc));

    SYSTEMTIME local;
    // 22:30 UTC plus three hours is 01:30 on the 16th, a Wednesday, so day and weekday must move
    // along with the hour.
    getLocalTime(local);
    EXPECT_EQ(local.wYear, 2010);
    EXPECT_EQ(local.wDay, 16);
    EXPECT_EQ(local.wHour, 1);
    EXPECT_EQ(local.wMinute, 30);
    EXPECT_EQ(local.wMilliseconds, 250);
    EXPECT_EQ(local.wDayOfWeek, 3);

    FILETIME lft;
    ASSERT_TRUE(fileTimeToLocalFileTime(utc, lft));
    EXPECT_EQ(fileTimeToInt64(lft) - fileTimeToInt64(utc), 3LL * 3600 * 10000000);

    ASSERT_TRUE(setTestNowLocal(at(2011, 1, 2, 3, 4, 5, 6)));
    getLocalTime(local);
    EXPECT_EQ(local.wYear, 2011);
    EXPECT_EQ(local.wHour, 3);
    EXPECT_EQ(local.wMilliseconds, 6);
    EXPECT_FALSE(setTestNowLocal(at(2011, 2, 30)));

    clearTestNow();
    EXPECT_NE(nowUtcFileTime(), fileTimeToInt64(utc)) << "the real clock is back";
}

TEST(DateTimeFormat, DaylightSavingUsesTheOffsetOfThatMoment)
{
    // Summer time runs from the last Sunday of March to the last Sunday of October. January must
    // get one hour and July two, whatever the date on which the test runs.
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    FILETIME winter, summer, local;
    ASSERT_TRUE(systemTimeToFileTime(at(2021, 1, 10, 12), winter));
    ASSERT_TRUE(systemTimeToFileTime(at(2021, 7, 10, 12), summer));
    ASSERT_TRUE(fileTimeToLocalFileTime(winter, local));
    EXPECT_EQ(fileTimeToInt64(local) - fileTimeToInt64(winter), 1LL * 3600 * 10000000);
    ASSERT_TRUE(fileTimeToLocalFileTime(summer, local));
    EXPECT_EQ(fileTimeToInt64(local) - fileTimeToInt64(summer), 2LL * 3600 * 10000000);
}

TEST(DateTimeFormat, FileLastWriteTime)
{
    // With local time equal to UTC, the file time below stays in 2010; a zone to the west would
    // show 2009.
    ZoneGuard zone("UTC0");
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/dtf-mtime-test";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The access time is left alone. The half second checks that the fraction survives as 500
    // milliseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1262304000, 500000000}};  // 2010-01-01 00:00:00.5
    ASSERT_EQ(futimens(fd, times), 0);

    FILETIME byFd, byStatus;
    ASSERT_TRUE(fileLastWriteTime(fd, byFd));
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    // The overload taking a timespec must agree with the one that asks the descriptor itself.
    ASSERT_TRUE(fileLastWriteTime(status.st_mtim, byStatus));
    EXPECT_EQ(fileTimeToInt64(byFd), fileTimeToInt64(byStatus));
    SYSTEMTIME st;
    ASSERT_TRUE(fileTimeToLocalSystemTime(byFd, st));
    EXPECT_EQ(st.wYear, 2010);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wMilliseconds, 500);
    close(fd);
    unlink(path.c_str());

    EXPECT_FALSE(fileLastWriteTime(-1, byFd));
}

}  // namespace
