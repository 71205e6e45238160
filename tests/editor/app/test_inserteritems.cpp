// The inserter configuration reader: its result codes from crafted files, the completion of
// the items, the key characters from character references, the XHTML forms of a click, large
// files, and the three files the program ships.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/app/inserteritems.h"
#include "special_files.h"

namespace {

std::string tempFile(const std::string& text)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/inserter-XXXXXX";
    // mkstemp writes the final name over the X's in path, which is why it needs the writable
    // buffer. It also creates the file, so the descriptor can be closed and the file opened again
    // by name.
    const int fd = ::mkstemp(path.data());
    ::close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes the text before
    // the path is returned. Removing the file is left to the caller.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct Loaded {
    int result;
    // Starts null; the reader makes the list on the first load and uses it again on later ones.
    PointerArrayManager* items = nullptr;
    ~Loaded() { delete items; }
    // -1 means that there is no list at all, as opposed to 0 for an empty one.
    int count() const { return items ? items->getCount() : -1; }
    // The index is not checked here, so tests assert the count before they ask for an item.
    ticlass& item(int i) const { return *static_cast<ticlass*>(items->getPointer(i)); }
};

// Leaves the list in l as it is, so a second call with the same l tests reading into a list
// already filled.
void load(Loaded& l, const std::string& text)
{
    const std::string path = tempFile(text);
    l.result = LoadInserterConfiguration(l.items, path.c_str());
    ::unlink(path.c_str());
}

const std::string Start = "<qortaginserterconfiguration version=\"1\">\n";
const std::string End = "</qortaginserterconfiguration>\n";

// The example of a valid file: a bold pair, a separator, a line break closed in XHTML.
const std::string Example = Start +
                            "<tag menu=\"Text\" caption=\"Bold\" inserttext=\"<b>|</b>\">\n"
                            "<tag menu=\"Text\" flags=\"4\">\n"
                            "<tag menu=\"Text\" caption=\"Break\" inserttext=\"&lt;br&gt;\" flags=\"65\">\n" +
                            End;

TEST(InserterReader, ResultCodesFromCraftedFiles)
{
    struct Case {
        const char* what;
        std::string text;
        int result;
        int items;
    };
    // A failure code does not mean an empty list. With the unquoted value the first tag is stored,
    // the second stops the reading with -6, and the count is 1; without an end element the result
    // is -4 and both items stay.
    const Case cases[] = {
        {"the example", Example, 0, 3},
        {"comment first, blank lines between items",
         "<!-- mine -->\n\n" + Start + "\n<tag inserttext=\"a\">\n\n<!-- x -->\n<tag inserttext=\"b\">\n" + End, 0, 2},
        {"other elements skipped, before and inside", "<?xml version=\"1.0\"?>\n<root>\n" + Start +
                                                          "<other a=\"1\">\n<tag inserttext=\"a\">\n" + End, 0, 1},
        {"start element without attributes", "<qortaginserterconfiguration>\n" + End, 0, 0},
        {"names compare without case", "<QorTagInserterConfiguration>\n<TAG INSERTTEXT='x'>\n</QORTAGINSERTERCONFIGURATION>\n",
         0, 1},
        {"an empty tag whose slash follows the name is skipped", Start + "<tag/>\n<tag inserttext=\"a\" />\n" + End, 0,
         1},
        {"cannot open", "", -2, 0},
        {"no start element", "<!-- only -->\n<other>\n", -3, 0},
        {"no end element: items kept", Start + "<tag inserttext=\"a\">\n<tag inserttext=\"b\">\n", -4, 2},
        {"bad attribute in the start element", "<qortaginserterconfiguration version>\n" + End, -6, 0},
        {"unquoted value: items before it kept", Start + "<tag inserttext=\"a\">\n<tag caption=b>\n" + End, -6, 1},
        {"value not closed", Start + "<tag caption=\"b>\n" + End, -6, 0},
        {"plain text before the start", "hello\n" + Start + End, -7, 0},
        {"plain text among the items", Start + "<tag inserttext=\"a\">\nhello\n" + End, -7, 1},
        {"nothing after the <", Start + "  <  \n" + End, -7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        // load() always writes a real file, so the case that cannot be opened needs a path that
        // does not exist.
        if (c.result == -2)
            l.result = LoadInserterConfiguration(l.items, "/nonexistent/inserter.txt");
        else
            load(l, c.text);
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.count(), c.items) << "the list exists and keeps what was read";
    }
}

TEST(InserterReader, ItemsAreCompletedAndReadAgainFromScratch)
{
    Loaded l;
    load(l, Example);
    ASSERT_EQ(l.count(), 3);
    EXPECT_STREQ(l.item(0).Caption.getString(), "Bold");
    EXPECT_STREQ(l.item(0).Hint.getString(), "Bold");
    EXPECT_STREQ(l.item(0).InsertText.getString(), "<b>|</b>");
    // Flags 4 without a caption is the separator: it gets "-" as its caption and an empty hint.
    EXPECT_STREQ(l.item(1).Caption.getString(), "-");
    EXPECT_STREQ(l.item(1).Hint.getString(), "");
    EXPECT_STREQ(l.item(2).InsertText.getString(), "<br>");
    EXPECT_EQ(l.item(2).Flags, 65);

    // Read again into the same list: emptied first. A caption comes from the text without its
    // key characters, the hint from the caption without bars; repeated names overwrite;
    // numbers read like atol; 16 brings 2 along.
    load(l, Start +
                "<tag menu='M' inserttext='&lt;p&gt;&#13;|&#x0D;&lt;/p&gt;&#9;&#8;' flags='16' command='2x' "
                "flags='17' other='1'>\n" +
                End);
    ASSERT_EQ(l.count(), 1);
    const ticlass& t = l.item(0);
    // &#13; and &#x0D; are the same carriage return in decimal and hexadecimal; &#9; gives the tab
    // and &#8; the backspace. All four are missing from the caption below.
    EXPECT_STREQ(t.InsertText.getString(), "<p>\r|\r</p>\t\b");
    EXPECT_STREQ(t.Caption.getString(), "<p>|</p>");
    EXPECT_STREQ(t.GetDisplayText().getString(), "<p>|</p>");
    EXPECT_STREQ(t.Hint.getString(), "<p></p>");
    // The second flags value, 17, replaces the 16. It still contains 16, which adds 2, so the
    // result is 19.
    EXPECT_EQ(t.Flags, 17 | 2);
    EXPECT_EQ(t.Command, 2);
}

TEST(InserterReader, ClickTextsAndTheirXhtmlForms)
{
    struct Case {
        const char* text;
        int flags;
        bool xhtml;
        const char* start;
        const char* end;
        int insertFlags;
    };
    // The text splits at the first bar only: "a|b|c" gives "a" and "b|c". The insert flags are the
    // two lowest bits, so 0x13 gives 3 and 0x41 gives 1; 0x20 adds 2, but only for XHTML. 0x40
    // closes a tag in XHTML, in whichever half its ">" falls; "<p class=|x" has none and stays as
    // it is.
    const Case cases[] = {
        {"<b>|</b>", 0, false, "<b>", "</b>", 0},
        {"<b>|</b>", 0x20, true, "<b>", "</b>", 2},
        {"<b>|</b>", 0x20, false, "<b>", "</b>", 0},
        {"<br>", 0x41, true, "<br />", "", 1},
        {"<br>", 0x41, false, "<br>", "", 1},
        {"<img src=\"|\" alt=\"\">", 0x40, true, "<img src=\"", "\" alt=\"\" />", 0},
        {"<a href=\"|\">", 0x40, true, "<a href=\"", "\" />", 0},
        {"<p class=|x", 0x40, true, "<p class=", "x", 0},
        {"<div>|x", 0x40, true, "<div />", "x", 0},
        {"a|b|c", 0x13, false, "a", "b|c", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ticlass t;
        // The fields are set directly, without the reader's completion, so GetInsertion sees
        // exactly the flags of the case.
        t.InsertText = c.text;
        t.Flags = c.flags;
        StrStore start, end;
        // No case expects -1, so a call that leaves the flags unset is noticed.
        int flags = -1;
        t.GetInsertion(c.xhtml, start, end, flags);
        EXPECT_STREQ(start.getString(), c.start);
        EXPECT_STREQ(end.getString(), c.end);
        EXPECT_EQ(flags, c.insertFlags);
    }
}

TEST(InserterReader, LargeFilesReadUpToTheLimits)
{
    // Kept without the end element, so that the same text serves for exactly the limit and for one
    // item more.
    std::string many = Start;
    for (int i = 0; i < InserterItemLimit; ++i)
        many += "<tag menu=\"M" + std::to_string(i % 7) + "\" caption=\"c" + std::to_string(i) +
                "\" inserttext=\"&lt;x&gt;|\" />\n";
    Loaded l;
    load(l, many + End);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.count(), InserterItemLimit);
    load(l, many + "<tag inserttext=\"one too many\">\n" + End);
    EXPECT_EQ(l.result, InserterTooManyItems);

    // A file over the size limit is refused before it is read: it may be any size.
    const std::string huge = tempFile(Start + "<tag inserttext=\"a\">\n");
    // Lengthens the file with zero bytes to one byte over the limit; the valid beginning stays in
    // place.
    ASSERT_EQ(::truncate(huge.c_str(), InserterFileLimit + 1), 0);
    l.result = LoadInserterConfiguration(l.items, huge.c_str());
    ::unlink(huge.c_str());
    EXPECT_EQ(l.result, InserterTooLarge);
    // The file begins with a good item, so a count of 0 shows that nothing was parsed and that the
    // items of the load before are gone.
    EXPECT_EQ(l.count(), 0);

    // A sparse gigabyte with a valid start, and a named pipe: refused unread, with their reason.
    ASSERT_TRUE(makeSparseFile(huge, Start + "<tag inserttext=\"a\">\n" + End));
    l.result = LoadInserterConfiguration(l.items, huge.c_str());
    ::unlink(huge.c_str());
    EXPECT_EQ(l.result, InserterTooLarge);
    {
        // Opening a pipe for reading normally blocks until a writer comes, so the reader has to
        // find out what the path is before it waits on it.
        IdlePipe pipe(huge + ".pipe");
        ASSERT_TRUE(pipe.made());
        l.result = LoadInserterConfiguration(l.items, pipe.path().c_str());
        EXPECT_EQ(l.result, InserterNotAFile);
        EXPECT_FALSE(pipe.waitedOn());
        EXPECT_EQ(InserterLoadReason(l.result),
                  "It is not a regular file (a named pipe, a device or a folder).");
    }
    EXPECT_NE(InserterLoadReason(InserterTooLarge).find("4 MB"), std::string::npos);

    const std::string big(1 << 20, 'x');
    load(l, Start + "<tag inserttext=\"" + big + "|\" />\n" + End);
    EXPECT_EQ(l.result, 0);
    ASSERT_EQ(l.count(), 1);
    // 1,048,576 letters and the bar, which stays in the stored text; GetInsertion is what splits
    // there.
    EXPECT_EQ(l.item(0).InsertText.getStringLength(), (1 << 20) + 1);
}

TEST(InserterReader, ShippedFilesLoad)
{
    const char* dir = std::getenv("QOR_INSTALL_DIR");
    // Asserted first, because a std::string must not be built from a null pointer.
    ASSERT_NE(dir, nullptr);
    for (const char* name : {"taginsertercfg.txt", "cssinsertercfg.txt", "userinsertercfg.txt"}) {
        SCOPED_TRACE(name);
        // A new list for each file, so the count below cannot come from the file before.
        Loaded l;
        l.result = LoadInserterConfiguration(l.items, (std::string(dir) + "/" + name).c_str());
        EXPECT_EQ(l.result, 0);
        // A result of 0 alone would also fit a file with no items, as a case above shows, so a
        // minimum is asked for too.
        EXPECT_GT(l.count(), 5);
    }
}

}  // namespace
