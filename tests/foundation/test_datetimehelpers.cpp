// Tests of the date, time and file helpers.
#include "foundation/datetimehelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Checks the helpers by their return values and the texts or bytes they hand back. The text tests
// share a fixture that pins the local clock before each test and releases it afterwards, so the
// expected strings can be fixed. One helper builds times without checking them, which also lets
// the elapsed-time test make an impossible date.
SYSTEMTIME makeTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(year);
    t.wMonth = static_cast<uint16_t>(month);
    t.wDay = static_cast<uint16_t>(day);
    t.wHour = static_cast<uint16_t>(hour);
    t.wMinute = static_cast<uint16_t>(minute);
    t.wSecond = static_cast<uint16_t>(second);
    t.wMilliseconds = static_cast<uint16_t>(ms);
    return t;
}

std::string tempDir()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

class DateTimeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tuesday 2024-03-05 14:07:09 local time.
        ASSERT_TRUE(qor::platform::setTestNowLocal(makeTime(2024, 3, 5, 14, 7, 9, 0)));
    }
    // The pinned time is held outside the fixture, so without this step it would carry over into
    // later tests of the same process.
    void TearDown() override { qor::platform::clearTestNow(); }
};

}  // namespace

TEST_F(DateTimeText, DateInLongFormAndInAPicture)
{
    // makeTime() sets no weekday, so Tuesday has to be worked out from the date.
    EXPECT_STREQ(getDateText(nullptr), "Tuesday, March 5, 2024");
    EXPECT_STREQ(getDateText("yyyy-MM-dd"), "2024-03-05");
    EXPECT_STREQ(getDateText("'unterminated"), "error getting date or in date format");
}

TEST_F(DateTimeText, TimeInDefaultFormAndInAPicture)
{
    EXPECT_STREQ(getTimeText(nullptr), "2:07:09 PM");
    EXPECT_STREQ(getTimeText("HH:mm:ss"), "14:07:09");
    EXPECT_STREQ(getTimeText("'unterminated"), "error getting time or in time format");
}

TEST_F(DateTimeText, ATextThatDoesNotFitTheBufferIsAFailure)
{
    // Each dash is copied as it stands, so the picture is as long as its text: 300 characters are
    // refused, not cut, while 255 and a terminator, 256 bytes, still fit.
    std::string picture(300, '-');
    EXPECT_STREQ(getDateText(picture.c_str()), "error getting date or in date format");
    std::string fits(255, '-');
    EXPECT_STREQ(getDateText(fits.c_str()), fits.c_str());
}

TEST_F(DateTimeText, LocalTimeNowComesFromTheClock)
{
    SYSTEMTIME now{};
    EXPECT_EQ(getLocalTimeNow(&now), &now);
    EXPECT_EQ(now.wYear, 2024);
    EXPECT_EQ(now.wMonth, 3);
    EXPECT_EQ(now.wDay, 5);
    EXPECT_EQ(now.wHour, 14);
    EXPECT_EQ(now.wMinute, 7);
    EXPECT_EQ(now.wSecond, 9);
}

TEST(FileDateTime, GivesTheLastWriteTimeInLocalTime)
{
    std::string path = tempDir() + "/filedatetime.txt";
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 2021-07-04 09:30:15 local time.
    struct tm local {};
    // struct tm counts years from 1900 and months from 0, so 121 is 2021 and 6 is July.
    local.tm_year = 121;
    local.tm_mon = 6;
    local.tm_mday = 4;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 15;
    // Lets mktime() decide whether summer time applies; a fixed 0 would shift the hour in zones
    // that have it in July.
    local.tm_isdst = -1;
    struct timespec times[2];
    // The conversion here and the helper both use local time, so the expected texts do not depend
    // on the zone.
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::futimens(fd, times), 0);

    const char* date = nullptr;
    const char* time = nullptr;
    EXPECT_EQ(getFileDateTime(fd, &date, &time), 1);
    EXPECT_STREQ(date, "Sunday, July 4, 2021");
    EXPECT_STREQ(time, "9:30:15 AM");
    ::close(fd);
    ::unlink(path.c_str());

    // A failure still sets both pointers, to texts that can be shown as they are.
    EXPECT_EQ(getFileDateTime(-1, &date, &time), 0);
    EXPECT_STREQ(date, "[error getting file date]");
    EXPECT_STREQ(time, "[error getting file time]");
}

TEST(ElapsedSeconds, DifferenceOfTwoTimes)
{
    SYSTEMTIME first = makeTime(2024, 12, 31, 23, 59, 59, 250);
    SYSTEMTIME later = makeTime(2025, 1, 1, 0, 0, 0, 750);
    EXPECT_DOUBLE_EQ(getElapsedSeconds(first, first), 0.0);
    // 0.75 s remain of the old year and 0.75 s pass in the new one, which makes 1.5.
    EXPECT_DOUBLE_EQ(getElapsedSeconds(first, later), 1.5);
    EXPECT_DOUBLE_EQ(getElapsedSeconds(later, first), -1.5);
    SYSTEMTIME invalid = makeTime(2024, 13, 1, 0, 0, 0, 0);
    EXPECT_EQ(getElapsedSeconds(first, invalid), -1.0);
    EXPECT_EQ(getElapsedSeconds(invalid, first), -1.0);
}

TEST(FileTimeToInt64, JoinsTheHalves)
{
    // The low half comes first. Its top bit is set, so sign-extending it would spoil the high half
    // and fail here.
    FILETIME ft{0x89abcdefu, 0x01234567u};
    int64_t value = 0;
    EXPECT_EQ(fileTimeToInt64(ft, &value), 1);
    EXPECT_EQ(value, 0x0123456789abcdefLL);
}

TEST(FileExists, OnlyReadableFiles)
{
    std::string dir = tempDir();
    std::string path = dir + "/fileexists.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(fileExists(path.c_str()), 1);
    EXPECT_EQ(fileExists(dir.c_str()), 0);
    EXPECT_EQ(fileExists((dir + "/no-such-file").c_str()), 0);
    EXPECT_EQ(fileExists(nullptr), 0);
    EXPECT_EQ(fileExists(""), 0);
    std::remove(path.c_str());
}

TEST(CopyBounded, CopiesWholeOrCutsTwoShort)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copyBounded(buffer, "abcdefghijklmnopqrst", 21), 1);  // 20 characters
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrst");

    std::memset(buffer, 'x', sizeof buffer);
    // The size includes the terminator, so 21 characters need 22 bytes. The cut text keeps size
    // minus 2, here 19 characters, and two zero bytes follow.
    EXPECT_EQ(copyBounded(buffer, "abcdefghijklmnopqrstu", 21), 0);  // 21 characters
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrs");
    EXPECT_EQ(buffer[19], '\0');
    EXPECT_EQ(buffer[20], '\0');
    EXPECT_EQ(buffer[21], 'x');  // nothing written beyond the given size

    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(copyBounded(buffer, "ab", 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(copyBounded(buffer, nullptr, 4), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(copyBounded(buffer, "ab", 0), 0);
}

TEST(YesNo, Texts)
{
    EXPECT_STREQ(yesNo(1), "YES");
    EXPECT_STREQ(yesNo(-3), "YES");
    EXPECT_STREQ(yesNo(0), "NO");
}
