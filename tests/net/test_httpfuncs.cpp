// Tests of the HTTP helper functions: addresses, names, encodings and dates.
#include "net/httpfuncs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One row of the table: url and base go into ParseURL, and the other six fields are what must come
// back, with "" for a part that has to be empty.
struct UrlCase {
    const char* url;
    const char* base;
    const char* proto;
    const char* user;
    const char* pass;
    const char* host;
    const char* port;
    const char* path;
};

TEST(HttpFuncs, ParseUrlTable)
{
    // The rows with dots are resolved against the folder of base. For "../x" and "/a/b/c.htm",
    // c.htm is dropped and one folder is left, giving "/a/x"; surplus ".." steps stop at the root,
    // giving "/x".
    const UrlCase cases[] = {
        {"http://u:p@h:8080/dir/a.htm?x=1", "", "http", "u", "p", "h", "8080", "/dir/a.htm?x=1"},
        {"h:81", "", "", "", "", "h", "81", ""},
        {"h/x?y", "", "", "", "", "h", "", "/x?y"},
        {"h?y", "", "", "", "", "h", "", "?y"},
        {"../x", "/a/b/c.htm", "", "", "", "", "", "/a/x"},
        {"./x", "/a/b/c.htm", "", "", "", "", "", "/a/b/x"},
        {"../../../x", "/a/b/c.htm", "", "", "", "", "", "/x"},
        {"HTTP://h/x", "", "http", "", "", "", "", "/h/x"},
        {"/dir/page.htm", "", "http", "", "", "", "", "/dir/page.htm"},
        {"//host/p", "", "http", "", "", "host", "", "/p"},
        {"mailto:someone@example.org", "", "mailto", "someone", "", "example.org", "", ""},
        {"http://user@h/", "", "http", "user", "", "h", "", "/"},
        {"ftp://h:21", "", "ftp", "", "", "h", "21", ""},
        {"", "/keep", "", "", "", "", "", ""},
    };
    for (const UrlCase& c : cases) {
        // path goes both ways: it brings in the base and takes the result. The last row shows that
        // an empty URL clears it instead of keeping "/keep".
        std::string proto, user, pass, host, port, path = c.base;
        ParseURL(c.url, proto, user, pass, host, port, path);
        // All rows share the checks below, so a failure has to name its URL.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(proto, c.proto);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(pass, c.pass);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
    }
}

TEST(HttpFuncs, DocumentNamesAndFolders)
{
    EXPECT_EQ(AdjustDocName("/dir/"), "document.htm");
    EXPECT_EQ(AdjustDocName("/dir/file.cgi?a=b"), "file.cgi");
    EXPECT_EQ(AdjustDocName(""), "document.htm");
    // The 300 characters after the last slash are cut to 255.
    EXPECT_EQ(AdjustDocName("/a/" + std::string(300, 'x')).size(), 255u);
    std::string name = "setup.exe";
    // The name is changed in place and the extension is passed without its dot; a name that has
    // none gets one appended.
    ReplaceExt(name, "htm");
    EXPECT_EQ(name, "setup.htm");
    name = "readme";
    ReplaceExt(name, "htm");
    EXPECT_EQ(name, "readme.htm");
    // The slash in the query must not count as the last folder separator.
    EXPECT_EQ(UrlDirectory("/a/b/c.htm?x=/y"), "/a/b/");
    EXPECT_EQ(UrlDirectory("http://h/a"), "http://h/");
    EXPECT_EQ(UrlDirectory("page"), "");
    EXPECT_EQ(LowerUrlScheme("HTTP://Host/X"), "http://Host/X");
    EXPECT_EQ(LowerUrlScheme("/p?u=HTTP://x"), "/p?u=HTTP://x");
}

TEST(HttpFuncs, Posn)
{
    // Positions count from 1, and the last argument picks the occurrence: positive from the left,
    // negative from the right.
    EXPECT_EQ(Posn("a", "xaxa", 1), 2);
    EXPECT_EQ(Posn("a", "xaxa", 2), 4);
    EXPECT_EQ(Posn("a", "xaxa", 3), 5);  // past the end: none
    EXPECT_EQ(Posn("a", "xaxa", -1), 4);
    EXPECT_EQ(Posn("a", "xaxa", -2), 2);
    // Too large a count from the right gives 0, while from the left it gives the length plus one.
    EXPECT_EQ(Posn("a", "xaxa", -3), 0);
    EXPECT_EQ(Posn("a", "xaxa", 0), 0);
}

TEST(HttpFuncs, Encodings)
{
    EXPECT_EQ(EncodeStr(encBase64, "abc"), "YWJj");
    EXPECT_EQ(EncodeStr(encBase64, "ab"), "YWI=");
    EXPECT_EQ(EncodeStr(encMime, "a"), "YQ==");
    EXPECT_EQ(EncodeStr(encBase64, "Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The first character is the length plus 32: 3 becomes '#'. The 24 bits of "abc" split into
    // 24, 22, 9 and 35, and adding 32 to each gives "86)C".
    EXPECT_EQ(EncodeStr(encUUEncode, "abc"), "#86)C");
    EXPECT_EQ(UrlEncode("a b"), "a%20b");
    EXPECT_EQ(UrlEncode("x/\xff"), "x%2F%FF");
    // Decoding ends at '&', so a single form value can be read out of a longer query.
    EXPECT_EQ(UrlDecode("a+b%41c&d"), "a bAc");
    // The bad digits yield a zero byte and decoding goes on; the expected text is built by count
    // because a literal would end at that byte.
    EXPECT_EQ(UrlDecode("%zz1"), std::string(1, '\0') + "1");
    EXPECT_EQ(UrlDecode("50%"), "50%");
    EXPECT_EQ(XDigit('a'), 10);
    EXPECT_EQ(XDigit('A'), 10);
    // Leading blanks are skipped and 'Z' ends the number: 1f is 31.
    EXPECT_EQ(htoin("  1fZ", 5), 31);
    EXPECT_EQ(htoi2("ff"), 255);
    EXPECT_TRUE(IsXDigit('F'));
    EXPECT_FALSE(IsDigit('a'));
    EXPECT_TRUE(IsHeaderSafe("text/html; q=1"));
    // A line break would let the value start a header line of its own.
    EXPECT_FALSE(IsHeaderSafe("a\r\nX-Evil: 1"));
    EXPECT_FALSE(IsHeaderSafe("a\nb"));
}

TEST(HttpFuncs, Dates)
{
    // The whole part counts days, with 2 as 1 January 1900, and the fraction is the time of day:
    // .5 is noon.
    EXPECT_EQ(RFC1123_Date(2.5), "Mon, 01 Jan 1900 12:00:00");
    // 13 December 2026 is day 46369 of the class library's calendar.
    EXPECT_EQ(RFC1123_Date(46369.0 + 0.75), "Sun, 13 Dec 2026 18:00:00");
    EXPECT_EQ(RFC1123_Date(25569.0), "Thu, 01 Jan 1970 00:00:00");
    // A local time becomes the same moment in UTC.
    const char* oldTz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string keep = oldTz ? oldTz : "";
    // POSIX reverses the sign: CET-1 is one hour ahead of UTC, so noon local becomes 11:00.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(RFC1123_Date(LocalDateTimeToUTC(46369.5)), "Sun, 13 Dec 2026 11:00:00");
    // A variable that was unset must be removed again, as an empty TZ is not the same as none.
    if (oldTz)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
