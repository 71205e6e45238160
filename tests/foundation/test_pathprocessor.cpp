// Tests of the path arithmetic.
#include "foundation/pathprocessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ResolvePath, CombinesAgainstTheBase)
{
    // The bits in `flags` combine: 1 takes '\' as separator, 2 takes '/', 4 drops the last element
    // of the base. So "C:\site\page.htm" with 5 resolves inside "C:\site\", while "C:\site" with 1
    // is itself the folder. Climbing above the root gives -1, no separator bit -2, a base that
    // cannot be normalized -3.
    struct Case {
        const char* base;
        const char* relative;
        // Bit 0x20 keeps the document name in front of a bare fragment: "#top" against
        // "a/dir/p.htm" gives "a/dir/p.htm#top" with 0x26 but "a/dir/#top" with 6.
        int flags;
        const char* expected;
        int status;
    } cases[] = {
        // File paths, the base names a document.
        {"C:\\site\\page.htm", "img\\a.gif", 5, "C:\\site\\img\\a.gif", 0},
        {"C:\\site\\page.htm", "..\\b.htm", 5, "C:\\b.htm", 0},
        {"C:\\site\\page.htm", "..\\..\\b.htm", 5, "", -1},
        {"C:\\site\\page.htm", ".\\b.htm", 5, "C:\\site\\b.htm", 0},
        {"C:\\site\\page.htm", "  sub\\.\\x\\..\\b.htm ", 5, "C:\\site\\sub\\b.htm", 0},
        {"C:\\site\\sub\\page.htm", "\\top.htm", 5, "C:\\top.htm", 0},
        {"C:\\site\\page.htm", "D:\\x.htm", 5, "D:\\x.htm", 0},
        {"C:\\site\\page.htm", "D:\\a\\..\\x.htm", 5, "D:\\x.htm", 0},
        {"C:\\site\\", "a.htm", 5, "C:\\site\\a.htm", 0},
        {"C:\\site", "a.htm", 1, "C:\\site\\a.htm", 0},
        {"C:\\site\\page.htm", "img/a.gif", 0xE, "C:\\site\\img\\a.gif", 0},  // '/' to '\'
        // URLs.
        {"a/dir/", "x.htm", 6, "a/dir/x.htm", 0},
        {"a/dir/p.htm", "x.htm", 6, "a/dir/x.htm", 0},
        {"a/dir/p.htm", "#top", 0x26, "a/dir/p.htm#top", 0},
        {"a/dir/p.htm", "#top", 6, "a/dir/#top", 0},
        {"http://host/a/b/p.htm", "/img/x.gif", 6, "http://host/img/x.gif", 0},
        {"http://host/a/p.htm", "../x.htm", 6, "http://host/x.htm", 0},
        {"http://host/p.htm", "../x.htm", 6, "", -1},
        {"http://host/a/p.htm", "http://other/y.htm", 6, "http://other/y.htm", 0},
        // Failures.
        {"C:\\site\\page.htm", "a.htm", 4, "", -2},
        {"a\\..\\b\\page.htm", "x.htm", 5, "", -3},
    };
    for (const Case& c : cases) {
        // None of the expected codes is 99, so a call that left the status unwritten would fail
        // the comparison.
        int status = 99;
        StrStore r = resolvePath(c.base, c.relative, c.flags, &status);
        EXPECT_STREQ(r.getString(), c.expected) << c.base << " + " << c.relative << " flags " << c.flags;
        EXPECT_EQ(status, c.status) << c.base << " + " << c.relative << " flags " << c.flags;
    }
}

TEST(ResolvePath, KeepTheBaseAndOptionalStatus)
{
    // 0x15 is 0x10 added to 5: the base comes back whole, document name included, and the status
    // keeps this 99.
    int status = 99;
    EXPECT_STREQ(resolvePath("C:\\site\\page.htm", "a.htm", 0x15, &status).getString(), "C:\\site\\page.htm");
    EXPECT_EQ(status, 99);  // not written
    // An absolute relative path is not affected by 0x10.
    EXPECT_STREQ(resolvePath("C:\\site\\page.htm", "D:\\a.htm", 0x15, &status).getString(), "D:\\a.htm");
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(resolvePath("a/b.htm", "c.htm", 6).getString(), "a/c.htm");
    // Two null texts are accepted and count as success, leaving just the separator that bit 2
    // selects.
    EXPECT_STREQ(resolvePath(nullptr, nullptr, 6, &status).getString(), "/");
    EXPECT_EQ(status, 0);
}

TEST(NormalizePath, DotStepsAndFailures)
{
    // A ".." needs a separator in front of the element it removes: "x/a/../b" becomes "x/b", but
    // "a/../b" has none before "a" and fails with -2. Flags without a separator bit give -1.
    struct Case {
        const char* path;
        int flags;
        const char* expected;
        int status;
    } cases[] = {
        {"a/./b", 2, "a/b", 0},
        {"x/a/../b", 2, "x/b", 0},
        {"x/a/b/../../c", 2, "x/c", 0},
        {"a/../b", 2, "", -2},
        {"./a/../b", 2, "./b", 0},
        {"../a", 2, "../a", 0},  // no separator before: left alone
        {"C:\\a\\..\\b\\.\\c", 1, "C:\\b\\c", 0},
        {"C:\\a\\..\\b", 3, "C:\\b", 0},  // flag 1 wins
        {"a/../b", 1, "a/../b", 0},       // the other separator is plain text
        {"a/b", 0, "", -1},
        {"", 2, "", 0},
    };
    for (const Case& c : cases) {
        int status = 99;
        EXPECT_STREQ(normalizePath(c.path, c.flags, &status).getString(), c.expected) << c.path;
        EXPECT_EQ(status, c.status) << c.path;
    }
    EXPECT_STREQ(normalizePath("a/./b", 2).getString(), "a/b");
}

TEST(PathTexts, AbsoluteFileNameFragment)
{
    // A colon counts only when no separator precedes it: "name:x" is absolute, "x/y:z" is not.
    // Leading blanks do not matter.
    struct Abs {
        const char* text;
        int expected;
    } abs[] = {{"name:x", 1}, {"C:\\x", 1}, {"  http://h", 1}, {"\\x", 0},
               {"x/y:z", 0},  {"plain", 0}, {"", 0},           {nullptr, 0}};
    for (const Abs& a : abs) EXPECT_EQ(isAbsolutePath(a.text), a.expected) << (a.text ? a.text : "null");

    // A '?' query is cut even with flags 0, a '#' fragment only with bit 2.
    struct Url {
        const char* url;
        int flags;
        const char* expected;
    } urls[] = {
        {"dir/page.htm?x=1", 0, "page.htm"},
        {"dir/page.htm#top", 2, "page.htm"},
        {"dir/page.htm#top", 0, "page.htm#top"},
        {"http://h/a/b/", 0, "b/"},  // a final '/' belongs to the element
        {"page.htm", 0, "page.htm"},
        {"?q", 0, ""},
        {"", 0, ""},
    };
    for (const Url& u : urls) EXPECT_STREQ(getURLFileName(u.url, u.flags).getString(), u.expected) << u.url;

    // Only a '#' behind the last separator starts a fragment, and the first such one is where the
    // cut is made.
    EXPECT_STREQ(removeFragment("a#b/c").getString(), "a#b/c");
    EXPECT_STREQ(removeFragment("a/b#c").getString(), "a/b");
    EXPECT_STREQ(removeFragment("a\\b#c#d").getString(), "a\\b");
    EXPECT_STREQ(removeFragment("#x").getString(), "");
    EXPECT_STREQ(removeFragment(nullptr).getString(), "");
}

TEST(PathTexts, CutAtLastBackslash)
{
    // The text is edited in place, so each case needs its own writable array. A second argument of
    // 0 keeps the final backslash, 1 removes it.
    char keep[] = "C:\\dir\\prog.exe";
    EXPECT_EQ(cutAtLastBackslash(keep, 0), 1);
    EXPECT_STREQ(keep, "C:\\dir\\");
    char cut[] = "C:\\dir\\prog.exe";
    EXPECT_EQ(cutAtLastBackslash(cut, 1), 1);
    EXPECT_STREQ(cut, "C:\\dir");
    char none[] = "prog";
    EXPECT_EQ(cutAtLastBackslash(none, 0), 0);
    EXPECT_STREQ(none, "prog");
    char empty[] = "";
    EXPECT_EQ(cutAtLastBackslash(empty, 0), 0);
    EXPECT_EQ(cutAtLastBackslash(nullptr, 0), 0);
}

}  // namespace

TEST(PathTexts, FolderOfPath)
{
    // Trailing slashes go first, then the last element and the slashes before it: "a/b//" gives
    // "a". When nothing is left, the answer is "/" for a rooted path and "." otherwise.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"page.html", "."}, {"", "."},
        {"/x", "/"},        {"/", "/"},
        {"//", "/"},        {"a/b", "a"},
        {"a/b/", "a"},      {"a/b//", "a"},
        {"/a/b/c", "/a/b"}, {"a//b", "a"},
        {"/x/", "/"},       {"./a", "."},
        {"a/", "."},        {"../a/b.html", "../a"},
    };
    for (const auto& c : cases) EXPECT_EQ(folderOfPath(c.path), c.folder) << '"' << c.path << '"';
}
