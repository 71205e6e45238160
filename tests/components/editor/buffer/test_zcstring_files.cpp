// Loading and saving: byte-for-byte round trips, atomic saves, backups and failures.
#include "as_other_user.h"
#include "foreign_links.h"
#include "memo_test_util.h"
#include "scoped_env.h"
#include "test_files.h"

#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/buffer/zcstring_lines.h"
#include "components/editor/buffer/zcstring_saverecord.h"
#include "components/editor/buffer/zcstring_session.h"
#include "platform/classes/lists.h"
#include "platform/classes/sysutils.h"
#include "platform/classes/typinfo.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {
struct FilesTest : ::testing::Test {
    TMemoSession session;
    std::string dir;
    void SetUp() override { dir = newTempFolder("memofiles"); }
    std::string path(const std::string& n) const { return dir + "/" + n; }
};

// Opens Name, inserts Text at the start of line Line and saves it under the same name.
void insertAndSave(const std::string& Name, int32_t Line, const std::u32string& Text)
{
    auto m = makeMemo();
    m->LoadFromFile(Name);
    m->JumpTo(0, Line);
    m->Insert(Text);
    m->SaveToFile(Name);
}

std::string roundTrip(const std::string& bytes)
{
    auto m = makeMemo();
    m->LoadFromBytes(bytes);
    return m->SaveToBytes();
}
}  // namespace

TEST(MemoEncoding, EveryFormRoundTripsByteForByte)
{
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        const std::string forms[] = {
            "a" + eol + "\xC3\xA9" + eol,  "a" + eol + "\xC3\xA9",    "", eol, eol + eol,
            std::string("nul\0", 4) + eol, "tab\there  " + eol + "  "};
        for (const std::string& f : forms)
            for (const std::string prefix : {"", "\xEF\xBB\xBF"})
                EXPECT_EQ(roundTrip(prefix + f), prefix + f) << prefix + f;
    }
    // Windows-1252 keeps every byte, the five unassigned ones included.
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n') all.push_back(char(c));
    all += "\r\n";
    EXPECT_EQ(roundTrip(all), all);
    // UTF-16 with either byte order.
    const std::string le(
        "\xFF\xFE"
        "a\0\n\0\x3D\xD8\x00\xDE\n\0",
        12);
    const std::string be(
        "\xFE\xFF"
        "\0a\0\n",
        6);
    EXPECT_EQ(roundTrip(le), le);
    EXPECT_EQ(roundTrip(be), be);
    // UTF-32 with either byte order, a character beyond the basic plane included.
    const std::string le32("\xFF\xFE\0\0a\0\0\0\n\0\0\0\x00\xF6\x01\0", 16);
    const std::string be32("\0\0\xFE\xFF\0\0\0a\0\0\0\r\0\0\0\n", 16);
    EXPECT_EQ(roundTrip(le32), le32);
    EXPECT_EQ(roundTrip(be32), be32);
}

// Bytes decoded apart (with their progress counted) load into the same text as the bytes
// themselves; the count ends within the page.
TEST(MemoEncoding, DecodedApartLoadsTheSameText)
{
    std::string utf8, cp1252;
    for (int i = 0; i < 20000; ++i) {
        utf8 += "<p>caf\xC3\xA9 " + std::to_string(i) + (i % 3 ? "</p>\r\n" : "</p>\n");
        cp1252 += "<p>caf\xE9 \x93" + std::to_string(i) + "\x94</p>\r\n";
    }
    for (const std::string& bytes : {utf8, cp1252, std::string("\xFF\xFE" "a\0\n\0", 6)}) {
        std::atomic<size_t> done{0};
        auto m = makeMemo();
        m->LoadDecoded(DecodeDocument(bytes, &done));
        EXPECT_LE(done.load(), bytes.size());
        if (bytes.size() > 1000) {
            EXPECT_GT(done.load(), bytes.size() / 2);
        }
        EXPECT_TRUE(m->SaveToBytes() == bytes);
        EXPECT_EQ(m->GetTextUtf8(), [&] {
            auto n = makeMemo();
            n->LoadFromBytes(bytes);
            return n->GetTextUtf8();
        }());
        EXPECT_FALSE(m->GetModified());
    }
}

TEST(MemoEncoding, Utf32AndUtf16ShareALittleEndianMark)
{
    struct Case {
        std::string bytes;
        TTextEncoding encoding;
        std::u32string firstLine;
    } cases[] = {
        {std::string("\xFF\xFE\0\0h\0\0\0i\0\0\0", 12), teUtf32LE, U"hi"},
        // Not a whole number of UTF-32 units: UTF-16 text whose first character is U+0000.
        {std::string("\xFF\xFE\0\0h\0", 6), teUtf16LE, std::u32string(1, U'\0') + U"h"},
        // A unit above U+10FFFF is no UTF-32: read as UTF-16.
        {std::string("\xFF\xFE\0\0h\0\x20\x00", 8), teUtf16LE, std::u32string(1, U'\0') + U"h "},
        // A UTF-32 surrogate is no character either, and no UTF-16 fits the big-endian mark:
        // UTF-32 with the unit read as U+FFFD.
        {std::string("\0\0\xFE\xFF\0\0\xD8\0", 8), teUtf32BE, U"\uFFFD"},
    };
    for (const Case& c : cases) {
        auto m = makeMemo();
        m->LoadFromBytes(c.bytes);
        EXPECT_EQ(m->Encoding, c.encoding) << testing::PrintToString(c.bytes);
        if (!c.firstLine.empty()) {
            EXPECT_EQ(m->GetStoredLine(0), c.firstLine);
        }
        if (c.encoding != teUtf32BE) {
            EXPECT_EQ(m->SaveToBytes(), c.bytes);
        }
    }
}

// A wide page with a unit that is no character reads as its encoding, the unit as U+FFFD in
// its place (line and column in characters, after a pair and a CR LF), listed for the person.
// Bytes with many such units are no wide page: they keep every byte as Windows-1252.
TEST(MemoEncoding, AFewBadWideUnitsReadAsTheirEncodingAndAreListed)
{
    using namespace std::string_literals;
    auto le16 = [](std::u16string_view t) {
        std::string b = "\xFF\xFE"s;
        for (char16_t u : t) b += {char(u & 0xFF), char(u >> 8)};
        return b;
    };
    auto be16 = [](std::u16string_view t) {
        std::string b = "\xFE\xFF"s;
        for (char16_t u : t) b += {char(u >> 8), char(u & 0xFF)};
        return b;
    };
    auto wide32 = [](std::u32string_view t, bool be) {
        std::string b = be ? "\0\0\xFE\xFF"s : "\xFF\xFE\0\0"s;
        for (char32_t u : t)
            for (int k = 0; k < 4; ++k) b.push_back(char(be ? u >> (24 - 8 * k) : u >> (8 * k)));
        return b;
    };
    const std::u16string lone =
        u"a\r\n\xD83D\xDE00"
        u"b\xD800"
        u"c\n";  // a pair, then a lone high half
    struct Case {
        std::string what, bytes;
        TTextEncoding encoding;
        std::u32string text;  // the lines joined by '|'
        std::vector<TBadUnit> bad;
        std::string cut;
    } cases[] = {
        {"UTF-16LE lone high half", le16(lone), teUtf16LE, U"a|\U0001F600b\uFFFDc|", {{1, 2, 16}}, ""},
        {"UTF-16BE lone high half", be16(lone), teUtf16BE, U"a|\U0001F600b\uFFFDc|", {{1, 2, 16}}, ""},
        // Two bad units need a page of 128 units or more.
        {"UTF-16LE lone low half, a high half last",
         le16(u"\xDC00"
              u"x\r" +
              std::u16string(130, u'x') + u"\xD800"),
         teUtf16LE,
         U"\uFFFDx|" + std::u32string(130, U'x') + U"\uFFFD",
         {{0, 0, 16}, {1, 130, 16}},
         ""},
        {"UTF-16LE bad unit and a cut last unit",
         le16(u"x\xDC00") + "y",
         teUtf16LE,
         U"x\uFFFD",
         {{0, 1, 16}},
         "y"},
        // As UTF-16 the surrogate's bytes are a lone low half too: no UTF-16 page either.
        {"UTF-32LE surrogate",
         wide32(U"ab\ncd\xDFFF"
                U"e",
                false),
         teUtf32LE,
         U"ab|cd\uFFFDe",
         {{1, 2, 32}},
         ""},
        {"UTF-32BE above U+10FFFF", wide32(U"\x110000", true), teUtf32BE, U"\uFFFD", {{0, 0, 32}}, ""},
        {"UTF-16 with lone halves everywhere",
         le16(u"\xDC00\xDC00\xDC00"
              u"a"),
         teWindows1252,
         U"",
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDecodedText d = DecodeDocument(c.bytes);
        EXPECT_EQ(d.Encoding, c.encoding);
        EXPECT_EQ(d.BadUnits, c.bad);
        EXPECT_EQ(d.CutUnit, c.cut);
        auto m = makeMemo();
        m->LoadFromBytes(c.bytes);
        EXPECT_EQ(m->BadUnitCount, c.bad.size());
        if (c.encoding == teWindows1252) {
            EXPECT_EQ(m->SaveToBytes(), c.bytes) << "every byte kept";
            continue;
        }
        std::u32string text;
        for (int32_t i = 0; i < m->GetStrCount(); ++i) text += (i ? U"|" : U"") + m->GetStoredLine(i);
        if (m->FinalNewline) text += U"|";
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m->BadUnitLine, c.bad.front().Line);
        EXPECT_EQ(m->BadUnitColumn, c.bad.front().Column);
        EXPECT_EQ(m->BadUnitBits, c.bad.front().Bits);
    }
    // Loading a sound page forgets the last page's bad units.
    auto m = makeMemo();
    m->LoadFromBytes(le16(lone));
    m->LoadFromBytes("plain\n");
    EXPECT_EQ(m->BadUnitCount, 0u);
}

// A wide page cut short (its last unit incomplete) reads as the text of its encoding; the
// dangling bytes are kept and written back, also after an edit.
TEST(MemoEncoding, ACutLastUnitIsKeptAndWrittenBack)
{
    struct Case {
        std::string bytes;
        TTextEncoding encoding;
        std::u32string text;  // the lines joined by '|'
        std::string cut;
    } cases[] = {
        {std::string("\xFF\xFEh\0i\0\n\0x", 9), teUtf16LE, U"hi|", "x"},
        {std::string("\xFE\xFF\0h\0i\0", 7), teUtf16BE, U"hi", std::string(1, '\0')},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE\xD8", 7), teUtf16LE, U"\U0001F600", "\xD8"},
        {std::string("\xFF\xFE", 2) + "\x41", teUtf16LE, U"", "\x41"},
        {std::string("\xFF\xFE\0\0h\0\0\0i\0\0", 11), teUtf32LE, U"h", std::string("i\0\0", 3)},
        {std::string("\0\0\xFE\xFF\0\0\0h\0", 9), teUtf32BE, U"h", std::string(1, '\0')},
        {std::string("\0\0\xFE\xFF\0\0\0h\0\0\0", 11), teUtf32BE, U"h", std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const TDecodedText d = DecodeDocument(c.bytes);
        EXPECT_EQ(d.Encoding, c.encoding);
        EXPECT_EQ(d.CutUnit, c.cut);
        auto m = makeMemo();
        m->LoadFromBytes(c.bytes);
        EXPECT_EQ(m->Encoding, c.encoding);
        std::u32string text;
        for (int32_t i = 0; i < m->GetStrCount(); ++i) text += (i ? U"|" : U"") + m->GetStoredLine(i);
        if (m->FinalNewline) text += U"|";
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m->SaveToBytes(), c.bytes);
    }
    // An edit keeps the cut unit after the text; another encoding drops it.
    auto m = makeMemo();
    m->LoadFromBytes(std::string("\xFF\xFEh\0x", 5));
    m->JumpTo(0, 0);
    m->Insert(U"a");
    EXPECT_EQ(m->SaveToBytes(), std::string("\xFF\xFE"
                                            "a\0h\0x",
                                            7));
    m->Encoding = teUtf8;
    EXPECT_EQ(m->SaveToBytes(),
              "\xEF\xBB\xBF"
              "ah");
}

TEST(MemoEncoding, DetectionAndSwitchingToUtf8)
{
    auto m = makeMemo();
    m->LoadFromBytes("caf\xE9\n");  // not UTF-8: Windows-1252
    EXPECT_EQ(m->Encoding, teWindows1252);
    EXPECT_EQ(line(*m, 0), "caf\xC3\xA9");
    m->JumpTo(4, 0);
    m->Insert(U"\u20AC");                          // the euro sign exists in 1252
    EXPECT_EQ(m->SaveToBytes(), "caf\xE9\x80\n");  // the caret stays before inserted text
    EXPECT_FALSE(m->SaveSwitchedEncoding);
    m->Insert(U"\u0105");  // this one does not
    EXPECT_EQ(m->SaveToBytes(), "caf\xC3\xA9\xC4\x85\xE2\x82\xAC\n");
    EXPECT_TRUE(m->SaveSwitchedEncoding);
    EXPECT_EQ(m->Encoding, teUtf8);

    TDecodedText d = DecodeDocument("a\r\nb\nc");
    EXPECT_TRUE(d.MixedLineEnds);
    EXPECT_EQ(d.LineEnd, ofWindows);
    EXPECT_FALSE(d.FinalNewline);
}

TEST(MemoEncoding, MixedLineEndsStayAsReadWhateverTheOrder)
{
    // Every order of the three styles, with and without a final line end, and binary content.
    const std::string ends[] = {"\n", "\r\n", "\r"};
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orders)
        for (const std::string tail : {"", "last", "\r\n"}) {
            const std::string doc = "a" + ends[o[0]] + "b" + ends[o[1]] + "c" + ends[o[2]] + tail;
            EXPECT_EQ(roundTrip(doc), doc) << testing::PrintToString(doc);
        }
    std::string elf("\x7F" "ELF\x02\x01\x01\0\0\0\r\n\x90\xFF\n\n\r\r\x01\0\n\r\0", 23);
    auto m = makeMemo();
    m->LoadFromBytes(elf);
    EXPECT_TRUE(m->BinaryContent);
    EXPECT_TRUE(m->MixedLineEnds);
    EXPECT_EQ(m->SaveToBytes(), elf);
    EXPECT_EQ(m->UneditedChanges(), "");

    // The main style is the most frequent one, the first on a tie.
    EXPECT_EQ(DecodeDocument("a\nb\r\nc\r\n").LineEnd, ofWindows);
    EXPECT_EQ(DecodeDocument("a\r\nb\nc").LineEnd, ofWindows);
}

TEST(MemoEncoding, EditsKeepTheEndsOfOtherLines)
{
    // One line ends CR LF, the others LF (the main style): edits anywhere, then undone.
    const std::string doc = "one\ntwo\r\nthree\nfour\n";
    struct Case {
        const char* what;
        int line, column;
        std::function<void(TCustomMemoSource&)> edit;
        std::string after;
    } cases[] = {
        {"typing", 1, 1, [](TCustomMemoSource& m) { m.Insert(U"x"); }, "one\ntxwo\r\nthree\nfour\n"},
        // A new line takes the main style; the old end stays at the end of the text it ended.
        {"break inside", 1, 1, [](TCustomMemoSource& m) { m.BreakLine(); }, "one\nt\nwo\r\nthree\nfour\n"},
        {"break at the end", 1, 3, [](TCustomMemoSource& m) { m.BreakLine(); },
         "one\ntwo\n\r\nthree\nfour\n"},
        // A join keeps the end of the second line.
        {"join", 1, 3, [](TCustomMemoSource& m) { m.JoinLines(); }, "one\ntwothree\nfour\n"},
        {"join above", 0, 3, [](TCustomMemoSource& m) { m.JoinLines(); }, "onetwo\r\nthree\nfour\n"},
        {"a line deleted through the list", 0, 0, [](TCustomMemoSource& m) { m.Lines()->Delete(2); },
         "one\ntwo\r\nfour\n"},
    };
    for (const Case& c : cases) {
        auto m = makeMemo();
        m->LoadFromBytes(doc);
        m->JumpTo(c.column, c.line);
        c.edit(*m);
        EXPECT_EQ(m->SaveToBytes(), c.after) << c.what;
        if (m->UndoAvailable()) {
            m->Undo();
            EXPECT_EQ(m->SaveToBytes(), doc) << c.what << " undone";
            m->Redo();
            EXPECT_EQ(m->SaveToBytes(), c.after) << c.what << " redone";
        }
    }
    // An explicit conversion writes every line end in the new style.
    auto m = makeMemo();
    m->LoadFromBytes(doc);
    m->SetOutFormat(ofMac);
    EXPECT_EQ(m->SaveToBytes(), "one\rtwo\rthree\rfour\r");
}

TEST(MemoEncoding, OnlyAWholeTextSwitchCountsAsAnUneditedChange)
{
    auto m = makeMemo();
    m->LoadFromBytes("caf\xE9\r\nbar\n");  // Windows-1252, mixed ends
    m->JumpTo(0, 1);
    m->Insert(U"\u20AC");  // held by Windows-1252
    EXPECT_EQ(m->UneditedChanges(), "");
    m->Insert(U"\u0105");  // not held: every high byte would change
    EXPECT_NE(m->UneditedChanges(), "");
    // A file with one style and no NUL byte has nothing to ask.
    m->LoadFromBytes("caf\xE9\n");
    m->Insert(U"\u0105");
    EXPECT_EQ(m->UneditedChanges(), "");
}

TEST(MemoFiles, LoadingKeepsTheTextAndResetsState)
{
    auto m = makeMemo("old");
    m->JumpTo(1, 0);
    m->SetBookmark(1);
    m->LoadFromBytes("x\ry\nz\r\n   \n");
    EXPECT_EQ(m->GetStrCount(), 4);
    EXPECT_EQ(line(*m, 3), "   ");
    EXPECT_FALSE(m->GetModified());
    EXPECT_FALSE(m->UndoAvailable());
    EXPECT_EQ(m->FGetBookmark(0), 0);
    m->SetOutFormat(ofUnix);
    EXPECT_EQ(m->SaveToBytes(), "x\ny\nz\n   \n");
}

TEST_F(FilesTest, SaveReplacesAtomicallyKeepsTheModeAndFollowsLinks)
{
    const std::string real = path("real.txt"), link = path("link.txt");
    writeFile(real, "old\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    auto m = makeMemo();
    m->LoadFromFile(link);
    m->JumpTo(0, 0);
    m->Insert(U"new ");
    m->SaveToFile(link);
    EXPECT_EQ(readFile(real), "new old\n");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(m->GetModified());  // saving does not clear it
}

// A page in a folder another user writes, whose name that user turned into a link: the save
// is refused (nothing reaches the person's file, nothing is created through a dangling link)
// until the person agrees to replace that very link; then the page is a file of its own again.
// The person's own link is followed, backups included.
TEST(MemoFilesForeignLinks, SaveWritesThroughTheLinkOnlyOfThePerson)
{
    TMemoSession session;
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string mine = fl.home() + "/mine.html";
    for (const ForeignLinks::Target& row : fl.targets(mine)) {
        ForeignLinks::put(mine, "mine\n");
        const std::string page = fl.plant("swap.html", row.to, row.foreign);
        auto m = makeMemo("", DefaultStringsOptions | OptionBit(soCreateBackups));
        m->SetTextUtf8("the page");
        if (!row.foreign) {
            m->SaveToFile(page);
            EXPECT_EQ(readFile(mine), "the page\n") << row.what;
            EXPECT_EQ(readFile(m->GetBackupName(mine)), "mine\n") << row.what;
            EXPECT_TRUE(ForeignLinks::isLink(page));
            continue;
        }
        try {
            m->SaveToFile(page);
            ADD_FAILURE() << row.what << ": saved without a word";
        } catch (const std::exception& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("of user " + qor::platform::userName(fl.other())), std::string::npos) << text;
            EXPECT_NE(text.find(row.to), std::string::npos) << text;
        }
        EXPECT_TRUE(fl.personFileKept()) << row.what;
        EXPECT_FALSE(ForeignLinks::exists(fl.fresh())) << row.what;

        qor::platform::agreeToReplaceLink(qor::platform::inspectWriteTarget(page));
        m->SaveToFile(page);
        EXPECT_TRUE(ForeignLinks::isRegular(page)) << row.what;
        EXPECT_EQ(readFile(page), "the page\n") << row.what;
        EXPECT_TRUE(fl.personFileKept()) << row.what;
        EXPECT_FALSE(ForeignLinks::exists(fl.fresh())) << row.what;
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/.profile.bak")) << row.what;
        ::unlink(m->GetBackupName(page).c_str());
    }
}

// Loading a page another user turned into a link (at its name or in place of a folder on the
// way) reads nothing of the person's and names the link; the person's own link is followed, and
// a named pipe is refused at once instead of waiting for a writer.
TEST(MemoFilesForeignLinks, LoadReadsThroughTheLinkOnlyOfThePerson)
{
    TMemoSession session;
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string mine = fl.home() + "/mine.html";
    ForeignLinks::put(mine, "mine\n");
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    struct Row {
        std::string what, name, words;
    };
    const std::vector<Row> rows = {
        {"the person's link", fl.plant("own.html", mine, false), ""},
        {"other's link at the name", fl.plant("page.html", fl.personFile()), "of user nobody"},
        {"other's link on the way", fl.shared() + "/site/.profile", "of user nobody"},
        {"a named pipe", fl.home() + "/pipe.html", "is a named pipe, not a regular file"},
    };
    ASSERT_EQ(::mkfifo(rows[3].name.c_str(), 0600), 0);
    for (const Row& row : rows) {
        auto m = makeMemo("before");
        if (row.words.empty()) {
            m->LoadFromFile(row.name);
            EXPECT_EQ(text(*m), "mine") << row.what;
            continue;
        }
        try {
            m->LoadFromFile(row.name);
            ADD_FAILURE() << row.what << ": loaded without a word";
        } catch (const EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << row.what << ": " << e.what();
        }
        EXPECT_EQ(text(*m), "before") << row.what;
    }
}

namespace {

// The swap of a folder on the way while a save runs: done at the save's first write (its
// record's), and where the save's temporary file lay when it was written.
std::function<void()> gSwapAtFirstWrite;
std::vector<std::string> gTempFolders;

ssize_t swappingWrite(int fd, const void* data, size_t count)
{
    if (gSwapAtFirstWrite) {
        gSwapAtFirstWrite();
        gSwapAtFirstWrite = nullptr;
    }
    char at[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), at, sizeof at - 1);
    const std::string path = n > 0 ? std::string(at, size_t(n)) : std::string();
    if (path.find(".qor-save-") != std::string::npos) gTempFolders.push_back(path.substr(0, path.rfind('/')));
    return write(fd, data, count);
}

}  // namespace

// The page's folder swapped by another user for a link to the person's home after the page was
// chosen: before a new file or an in-place write, and during a save, after the record and
// before the temporary file. Nothing lands where the link leads, the folder held keeps its
// page as it was, the text stays in the buffer, and the words name the link.
TEST(MemoFilesForeignLinks, AFolderSwappedForALinkTakesNoSave)
{
    TMemoSession session;
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    session.SaveRecordsFolder = newTempFolder("swaprecords");
    session.MemoWriteProc = swappingWrite;
    const std::string site = fl.shared() + "/site", page = site + "/page.html";
    const auto swap = [&] {
        ASSERT_EQ(rename(site.c_str(), (site + ".old").c_str()), 0);
        ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    };
    const struct {
        const char* what;
        bool inPlace;  // the page has a second name: written in place
        bool duringSave;
    } rows[] = {
        {"new file, swapped before", false, false},
        {"in place, swapped before", true, false},
        {"new file, swapped during", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(mkdir(site.c_str(), 0755), 0);
        writeFile(page, "old\n");
        if (row.inPlace) {
            ASSERT_EQ(link(page.c_str(), (site + "/other.html").c_str()), 0);
        }
        const qor::platform::HeldName at = qor::platform::holdName(page);
        ASSERT_TRUE(at.ok()) << at.refusal;
        auto m = makeMemo("typed");
        m->SetModified(true);
        gTempFolders.clear();
        if (row.duringSave)
            gSwapAtFirstWrite = swap;
        else
            swap();
        try {
            m->SaveToHeldFile(at, page);
            ADD_FAILURE() << "saved into a folder whose name leads elsewhere";
        } catch (const EFCreateError& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("is now a symbolic link of user " + qor::platform::userName(fl.other())),
                      std::string::npos)
                << why;
            EXPECT_NE(why.find("Nothing was written"), std::string::npos) << why;
        }
        EXPECT_FALSE(gSwapAtFirstWrite) << "the save wrote nothing";
        EXPECT_EQ(folderNames(fl.home()), std::vector<std::string>{".profile"});
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_EQ(readFile(site + ".old/page.html"), "old\n");
        EXPECT_EQ(folderNames(site + ".old"), row.inPlace
                                                  ? (std::vector<std::string>{"other.html", "page.html"})
                                                  : std::vector<std::string>{"page.html"});
        // The temporary file was made and written in the folder held, never by its name.
        for (const std::string& folder : gTempFolders) EXPECT_EQ(folder, site + ".old");
        if (row.duringSave) {
            EXPECT_FALSE(gTempFolders.empty());
        }
        EXPECT_EQ(text(*m), "typed");
        EXPECT_TRUE(m->GetModified());
        EXPECT_EQ(folderNames(session.SaveRecordsFolder), std::vector<std::string>{});
        ASSERT_EQ(unlink(site.c_str()), 0);
        ASSERT_EQ(std::system(("rm -rf '" + site + ".old'").c_str()), 0);
    }
}

// In a sticky folder another user's entry at the page's name, or at its backup's, may be
// replaced or removed by its owner alone. The save of a person whom that binds (root it does
// not) fails and says whose the entry is; the page, the entry and the person's files stay as
// they were, and no file of the save is left.
TEST(MemoFilesForeignLinks, AStickyFolderKeepsAnotherUsersEntryAndSaysWhose)
{
    // The person cannot pass the test's own temporary folder: the files lie in the system's.
    ScopedEnv systemTemp("TMPDIR", "/tmp");
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const OtherUser person{OtherUser::nobody().uid - 1, OtherUser::nobody().gid - 1};
    ASSERT_EQ(chmod(fl.shared().c_str(), 01777), 0);
    for (const std::string& own : {fl.home(), fl.personFile()})
        ASSERT_EQ(lchown(own.c_str(), person.uid, person.gid), 0);
    const std::string page = fl.shared() + "/page.html", backup = fl.shared() + "/page.~html";
    const std::string nobody = qor::platform::userName(fl.other());
    const struct {
        const char* what;
        std::string planted;  // the other user's entry
        std::string words;
    } rows[] = {
        {"link at the name", page,
         "Cannot save " + page + ": " + std::strerror(EPERM) + " (what stands there belongs to user " +
             nobody + ", and only its owner may replace it in this folder)"},
        {"file at the backup's name", backup,
         "Can't delete file " + backup + ": " + std::strerror(EPERM) +
             " (what stands there belongs to user " + nobody +
             ", and only its owner may remove it in this folder). The file on disk still holds its old text."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool atName = row.planted == page;
        if (atName) {
            ASSERT_FALSE(fl.plant("page.html", fl.personFile()).empty());
        } else {
            writeFile(page, "old\n");
            ASSERT_EQ(lchown(page.c_str(), person.uid, person.gid), 0);
            writeFile(backup, "the other user's file\n");
            ASSERT_EQ(lchown(backup.c_str(), fl.other(), fl.other()), 0);
        }
        EXPECT_TRUE(RunAsOtherUser(person, [&] {
            TMemoSession session;
            auto m = makeMemo("typed", DefaultStringsOptions | OptionBit(soCreateBackups));
            if (atName) qor::platform::agreeToReplaceLink(qor::platform::inspectWriteTarget(page));
            try {
                m->SaveToFile(page);
                ADD_FAILURE() << "replaced another user's entry in a sticky folder";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(std::string(e.what()), row.words);
            }
            EXPECT_EQ(text(*m), "typed");
        }));
        EXPECT_TRUE(fl.personFileKept());
        if (atName) {
            EXPECT_TRUE(ForeignLinks::isLink(page));
        } else {
            EXPECT_EQ(readFile(page), "old\n");
            EXPECT_EQ(readFile(backup), "the other user's file\n");
        }
        EXPECT_EQ(folderNames(fl.shared()), atName ? std::vector<std::string>{"page.html"}
                                                   : (std::vector<std::string>{"page.html", "page.~html"}));
        for (const std::string& name : folderNames(fl.shared())) unlink((fl.shared() + "/" + name).c_str());
    }
}

TEST_F(FilesTest, BackupsNeverCollide)
{
    const std::string html = path("index.html"), htm = path("index.htm");
    writeFile(html, "html v1\n");
    writeFile(htm, "htm v1\n");
    auto m = makeMemo("", DefaultStringsOptions | OptionBit(soCreateBackups));
    m->SetTextUtf8("html v2");
    m->SaveToFile(html);
    m->SetTextUtf8("htm v2");
    m->SaveToFile(htm);
    EXPECT_EQ(readFile(m->GetBackupName(html)), "html v1\n");
    EXPECT_EQ(readFile(m->GetBackupName(htm)), "htm v1\n");
    EXPECT_NE(m->GetBackupName(html), m->GetBackupName(htm));
    // A new file gets no backup.
    const std::string fresh = path("fresh.txt");
    m->SaveToFile(fresh);
    EXPECT_FALSE(fileExists(m->GetBackupName(fresh)));
}

namespace {

// A disk that is full for the document's own file (its inode) or for every file; with onlyNewText
// the old text still goes back.
ino_t fullFor = 0;
bool onlyNewText = false;

ssize_t fullDisk(int fd, const void* data, size_t count)
{
    struct stat st;
    const bool document = ::fstat(fd, &st) == 0 && st.st_ino == fullFor;
    if ((fullFor == 0 || document) &&
        !(onlyNewText && std::string(static_cast<const char*>(data), count).rfind("precious", 0) == 0)) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, count);
}

}  // namespace

// A save refused for want of room says whether the file still holds its old text: it does when
// the new text never reached it (a new file written beside it, or a write in place whose old
// text went back); when the old text could not go back, the message names the copy of it.
TEST_F(FilesTest, AFullDiskLeavesTheOldFileIntact)
{
    session.SaveRecordsFolder = path("records");
    const struct {
        const char* what;
        bool hardLinked;  // written in place
        bool fullForAll;
        bool restores;
        bool fresh;
        bool stillOld;  // the message says the old text stands
    } rows[] = {
        {"new file beside it", false, true, false, false, true},
        {"in place, old text back", true, false, true, false, true},
        {"in place, old text not back", true, false, false, false, false},
        {"no file yet", false, true, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string f = path("doc.txt");
        std::remove(f.c_str());
        std::remove(path("other.txt").c_str());
        if (!row.fresh) writeFile(f, "precious\n");
        if (row.hardLinked) {
            ASSERT_EQ(::link(f.c_str(), path("other.txt").c_str()), 0);
        }
        struct stat st {};
        if (!row.fresh) {
            ASSERT_EQ(::stat(f.c_str(), &st), 0);
        }
        fullFor = row.fullForAll ? 0 : st.st_ino;
        onlyNewText = row.restores;
        auto m = makeMemo("replacement text");
        session.MemoWriteProc = fullDisk;
        std::string why;
        try {
            m->SaveToFile(f);
        } catch (const Exception& e) {
            why = e.what();
        }
        session.MemoWriteProc = ::write;
        EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
        EXPECT_EQ(why.find("The file on disk still holds its old text.") != std::string::npos, row.stillOld) << why;
        EXPECT_EQ(why.find("Its old text is kept in ") != std::string::npos, row.hardLinked && !row.restores)
            << why;
        if (row.stillOld) {
            EXPECT_EQ(readFile(f), "precious\n");
        }
        // No temporary file is left behind.
        for (const std::string& n : folderNames(dir))
            EXPECT_TRUE(n == "doc.txt" || n == "other.txt" || n == "records") << n;
        EXPECT_EQ(text(*m), "replacement text");
    }
}

namespace {

// Runs Check as a user whom file modes bind: root runs it in a child without the powers that
// override them; anyone else runs it here. The check's own failures count.
void withoutOverride(const std::function<void()>& Check)
{
    if (geteuid() != 0) {
        Check();
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!dropFileOverride()) _exit(3);
        Check();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace

TEST_F(FilesTest, UnwritableFolderAndMissingFilesFailClearly)
{
    auto m = makeMemo("text");
    EXPECT_THROW(m->LoadFromFile(path("missing.txt")), Exception);
    EXPECT_EQ(text(*m), "text");
    const std::string ro = path("ro");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    writeFile(ro + "/a.txt", "keep\n");
    ASSERT_EQ(chmod((ro + "/a.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
    withoutOverride([&] { EXPECT_THROW(m->SaveToFile(ro + "/a.txt"), Exception); });
    EXPECT_EQ(readFile(ro + "/a.txt"), "keep\n");
    chmod(ro.c_str(), 0755);
    // A file deleted between open and save is written anew.
    const std::string gone = path("gone.txt");
    writeFile(gone, "x\n");
    m->LoadFromFile(gone);
    unlink(gone.c_str());
    m->SaveToFile(gone);
    EXPECT_EQ(readFile(gone), "x\n");
}

TEST_F(FilesTest, ASaveKeepsTheOwnerGroupAndMode)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string f = path("theirs.html");
    writeFile(f, "<p>old\n");
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(f.c_str(), 0664), 0);
    insertAndSave(f, 0, U"new ");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(readFile(f), "new <p>old\n");
}

TEST_F(FilesTest, AWritableFileInAnUnwritableFolderIsWrittenInPlace)
{
    // The copy kept meanwhile goes to a temporary folder of its own, to see it go again.
    const std::string tmp = path("tmp"), folder = path("locked");
    ASSERT_EQ(mkdir(tmp.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string f = folder + "/page.html", ro = folder + "/readonly.html";
    writeFile(f, "<p>a much longer old text\r\n<p>b\n");
    writeFile(ro, "keep\n");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    if (geteuid() == 0)
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);  // root is then an "other" of it
    else
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    // The records of saves, where the copy of the old text is kept until the save is done.
    session.SaveRecordsFolder = path("records");
    withoutOverride([&] {
        insertAndSave(f, 1, U"x");
        EXPECT_EQ(readFile(f), "<p>a much longer old text\r\nx<p>b\n");
        // A file that may not be written either: the reason, and nothing left anywhere.
        auto m = makeMemo();
        m->LoadFromFile(ro);
        try {
            m->SaveToFile(ro);
            ADD_FAILURE() << "saved a read-only file";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(ro), "keep\n");
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"page.html", "readonly.html"}));
        EXPECT_EQ(folderNames(tmp), std::vector<std::string>{});
    });
    chmod(folder.c_str(), 0755);
}

TEST_F(FilesTest, AFailedSaveSaysWhyAndLeavesNothingBehind)
{
    auto m = makeMemo("text");
    const std::string longName = path(std::string(300, 'n') + ".html");
    try {
        m->SaveToFile(longName);
        ADD_FAILURE() << "saved under a 300-byte name";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("File name too long"), std::string::npos) << e.what();
    }
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{});
}

// A hard-linked file is written in place, its old text first copied into the user's data
// folder: when that folder is full, the message names the copy and says where it is, so that
// nobody looks for the fault on the document's disk.
TEST_F(FilesTest, AFullDataFolderIsNamedAsSuch)
{
    const std::string page = path("page.html");
    writeFile(page, "old\n");
    ASSERT_EQ(link(page.c_str(), path("other.html").c_str()), 0);
    session.SaveRecordsFolder = path("records");
    session.MemoWriteProc = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    auto m = makeMemo("new");
    try {
        m->SaveToFile(page);
        ADD_FAILURE() << "saved without room for the copy";
    } catch (const Exception& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("cannot write " + path("records") + "/page."), std::string::npos) << why;
        EXPECT_NE(why.find("user's data folder"), std::string::npos) << why;
        EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
    }
    EXPECT_EQ(readFile(page), "old\n");
    EXPECT_EQ(folderNames(path("records")), std::vector<std::string>{});
}

// A name ending in a slash names a folder and is refused; a doubled slash before the name still
// names the file in that folder, and the save's temporary file stands beside it.
TEST_F(FilesTest, ANameEndingInASlashIsAFolderAndDoubledSlashesNameTheFile)
{
    const std::string page = path("page.html");
    writeFile(page, "old\n");
    auto m = makeMemo("new");
    try {
        m->SaveToFile(page + "/");
        ADD_FAILURE() << "saved under a folder's name";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(page), "old\n");
    m->SaveToFile(dir + "//page.html");
    EXPECT_EQ(readFile(page), m->SaveToBytes());
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"page.html"});
}

TEST(MemoFiles, ReadOnlyLinesCanBeLeftOut)
{
    auto m = makeMemo("a\nb\nc", DefaultStringsOptions | OptionBit(soExcludeReadOnlyLines));
    m->SetLineReadOnly(1, true);
    EXPECT_EQ(m->SaveToBytes(), "a\nc\n");  // a new document ends with a line end
    EXPECT_EQ(m->AssignLines(false).size(), 2u);
}

TEST(MemoFiles, SaveWithQuestionReportsTheSavesResult)
{
    struct UI : TMemoSourceUI {
        int answer = mrYes;
        int AskSaveChanges(const std::string& t) override
        {
            asked = t;
            return answer;
        }
        std::string asked;
    };
    struct Saving : TCustomMemoSource {
        Saving() : TCustomMemoSource(nullptr) {}
        bool Save() override { return result; }
        bool result = false;
    };
    TMemoSession session;
    UI ui;
    SetMemoSourceUI(&ui);
    Saving m;
    m.SetObjectName("doc.txt");
    m.Insert(U"x");
    EXPECT_FALSE(m.SaveWithQuestion());  // the save failed
    EXPECT_EQ(ui.asked, " Save changes to doc.txt ?");
    m.result = true;
    EXPECT_TRUE(m.SaveWithQuestion());
    ui.answer = mrCancel;
    EXPECT_FALSE(m.SaveWithQuestion());
    ui.answer = mrNo;
    EXPECT_TRUE(m.SaveWithQuestion());
}

namespace {
class TPropHost : public TComponent {
    QOR_CLASS(TPropHost)
public:
    explicit TPropHost(TComponent* owner) : TComponent(owner) {}
    ~TPropHost() override { delete Lines; }
    std::string Caption;
    TStringList* Lines = new TStringList;
    TStringList* GetLines() const { return Lines; }
    void SetLines(TStringList* l) { Lines->Assign(l); }
};
}  // namespace

QOR_IMPLEMENT_CLASS(TPropHost, TComponent, "TestMemoProp")
{
    b.Str("Caption", &TPropHost::Caption, &TPropHost::Caption);
    b.Obj("Lines", &TPropHost::GetLines, &TPropHost::SetLines, &TStringList::StaticClass);
}

// A text or string-list property is read and written as if it were a file.
TEST(MemoFiles, PropertiesLoadAndSaveLikeFiles)
{
    TPropHost host(nullptr);
    host.Caption = "one\r\ntwo";
    auto m = makeMemo("old");
    m->LoadFromProp(&host, "Caption");
    EXPECT_EQ(text(*m), "one\ntwo");
    m->JumpTo(3, 1);
    m->Insert(U" three");
    m->SaveToProp(&host, "Lines");
    ASSERT_EQ(host.Lines->GetCount(), 2);
    EXPECT_EQ(host.Lines->Get(1), "two three");
    m->SaveToProp(&host, "Caption");
    EXPECT_EQ(host.Caption, "one\r\ntwo three");

    m->LoadFromProp(nullptr, "Caption");  // no object: the buffer is cleared
    EXPECT_EQ(text(*m), "");
    EXPECT_ANY_THROW(m->LoadFromProp(&host, "Missing"));
}

// A save hashes its text at once, the next start hashes the file piece by piece: the two agree,
// and a text that differs by one byte, or by a trailing zero byte, does not.
TEST(SaveRecords, AHashTakenInPiecesIsTheHashOfTheWhole)
{
    std::string text;
    for (int i = 0; i < 5000; ++i) text += char(i * 37 + i / 7);
    const uint64_t whole = TextHash(text);
    for (const size_t piece : {size_t(1), size_t(3), size_t(31), size_t(32), size_t(33), size_t(4096)}) {
        TTextHash h;
        for (size_t at = 0; at < text.size(); at += piece)
            h.Add(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(h.Value(), whole) << piece;
    }
    std::string changed = text;
    changed[2500] ^= 1;
    EXPECT_NE(TextHash(changed), whole);
    EXPECT_NE(TextHash(text + '\0'), whole);
    EXPECT_NE(TextHash(""), TextHash(std::string(1, '\0')));
}
