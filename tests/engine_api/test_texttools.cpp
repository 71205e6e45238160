// The text tools: tag-case conversion, tag stripping, the template tool and the plain copy,
// line by line and through a job run, with their state carried across lines.

#include <dirent.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "engine_api/handletable.h"
#include "engine_api/resultclass.h"
#include "engine_api/runjob.h"
#include "engine_api/texttools.h"
#include "engine_fixture.h"
#include "foundation/filestore.h"
#include "platform/datetimeformat.h"
#include "platform/folders.h"
#include "tests/test_files.h"

namespace {

using Lines = std::vector<std::string>;

const int Window = 7;

Lines convertLines(const Lines& input, int type)
{
    qorapi::convertTagCase(nullptr, 1, type);
    Lines out;
    for (std::string line : input) {
        qorapi::convertTagCase(line.data(), 0, type);
        out.push_back(line.c_str());
    }
    return out;
}

Lines stripLines(const Lines& input)
{
    qorapi::stripTags(nullptr, 1);
    Lines out;
    for (std::string line : input) {
        qorapi::stripTags(line.data(), 0);
        out.push_back(line.c_str());
    }
    return out;
}

// Lets other users pass the folder and those above it up to the isolated home, as they may
// pass a web root: a template beside a page there is no private file. Files are made readable
// by others unless a test closes one.
void openTheWay(const std::string& folder)
{
    ::umask(022);
    const char* home = std::getenv("HOME");
    for (std::string at = folder; !at.empty(); at.resize(at.rfind('/'))) {
        struct stat st;
        if (::stat(at.c_str(), &st) == 0 && st.st_uid == ::geteuid())
            ::chmod(at.c_str(), (st.st_mode & 07777) | S_IXOTH | S_IROTH);
        if (!home || at == home || at.rfind(home, 0) != 0) break;
    }
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// A folder of this test's own under the temporary folder, open to others (openTheWay).
std::string freshFolder(const std::string& name)
{
    const std::string folder =
        qor::platform::tempDir() + "/texttools-" + std::to_string(getpid()) + "-" + name;
    ::mkdir(folder.c_str(), 0700);
    openTheWay(folder);
    for (const char* leftover : {"/page.htm", "/page.htm.bak", "/t.tpl"})
        std::remove((folder + leftover).c_str());
    return folder;
}

// Whether other users can pass every folder down to this one: not when the build lies in a
// folder closed to them, which a test cannot open.
bool openToOthers(const std::string& folder)
{
    for (size_t slash = 0; slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        struct stat st;
        const std::string at = slash == 0 ? std::string("/") : folder.substr(0, slash);
        if (::stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

#define SKIP_UNLESS_OPEN_TO_OTHERS(folder)                          \
    if (!openToOthers(folder))                                      \
    GTEST_SKIP() << "a folder above " << (folder)                   \
                 << " is closed to other users, so every template " \
                    "there is private"

// ---- Tag case -------------------------------------------------------------------------------

struct CaseRow {
    int type;
    Lines input;
    Lines expected;
};

TEST(TagCaseTool, ConvertsNamesAndUnquotedValuesOnly)
{
    const CaseRow rows[] = {
        {1, {"<DIV CLASS=\"Big Box\">Text HERE</DIV>"}, {"<div class=\"Big Box\">Text HERE</div>"}},
        {2, {"<p id='a\"B'>x</p>"}, {"<P ID='a\"B'>x</P>"}},
        {1, {"<INPUT VALUE=ABC Checked>"}, {"<input value=abc checked>"}},
        // Comments and declarations are left alone, on one line or across lines.
        {1,
         {"<!-- <B>Bold</B> -->", "<!DOCTYPE HTML PUBLIC>"},
         {"<!-- <B>Bold</B> -->", "<!DOCTYPE HTML PUBLIC>"}},
        {1, {"<!-- <B>", "<I>X</I>", "--><EM>Y</EM>"}, {"<!-- <B>", "<I>X</I>", "--><em>Y</em>"}},
        // Server blocks, also inside an attribute value.
        {1, {"<A HREF=<%= Url %>>Go</A>"}, {"<a href=<%= Url %>>Go</a>"}},
        {2, {"<?php Echo $X; ?><b>"}, {"<?php Echo $X; ?><B>"}},
        // A tag and a quoted value that span lines.
        {1,
         {"<IMG", "SRC=\"A.GIF", "B.GIF\" ALT=X>", "TEXT"},
         {"<img", "src=\"A.GIF", "B.GIF\" alt=x>", "TEXT"}},
        // Bytes above 127 are no letters of the C locale.
        {2, {"<\xC3\xA9l \xC3\xA9=\xC3\xA9>"}, {"<\xC3\xA9L \xC3\xA9=\xC3\xA9>"}},
    };
    for (const CaseRow& row : rows)
        EXPECT_EQ(convertLines(row.input, row.type), row.expected) << row.input[0];
    EXPECT_EQ(qorapi::convertTagCase(nullptr, 0, 1), -1);
}

// ---- Strip ----------------------------------------------------------------------------------

struct StripRow {
    Lines input;
    Lines expected;
};

TEST(StripTool, RemovesTagsAndCommentsAcrossLines)
{
    const StripRow rows[] = {
        {{"a<b>c</b>d"}, {"acd"}},
        {{"x > y <i>z</i>"}, {"x > y z"}},                       // a '>' that closes nothing stays
        {{"text <unclosed", "more>after"}, {"text ", "after"}},  // tail of an open tag dropped
        {{"a<!-- one", "two <b>", "three -->b"}, {"a", "", "b"}},
        {{"<a title=\"x>y\">link</a>"}, {"link"}},  // '>' in a quoted value
        {{"<a title='it\"s'>q</a>"}, {"q"}},
        {{"<a <b>c"}, {"c"}},  // an unfinished tag goes with the next
        {{"<a <!-- x > -->b"}, {"b"}},
        {{"<!---->kept"}, {"kept"}},
        {{"<!-->", "still comment -->x"}, {"", "x"}},
        {{""}, {""}},
    };
    for (const StripRow& row : rows) EXPECT_EQ(stripLines(row.input), row.expected) << row.input[0];
}

TEST(StripTool, ManyUnclosedTagsOnOneLongLine)
{
    std::string line = "keep";
    line.append(100000, '<');
    line += "x>tail";
    EXPECT_EQ(stripLines({line}), Lines{"keeptail"});
}

// ---- Through a job ----------------------------------------------------------------------------

class ToolJobTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        config = QorGetNewHandle(1);
        job = QorGetNewHandle(2);
        ASSERT_GE(config, 0);
        ASSERT_GE(job, 0);
    }

    void setDocument(const Lines& lines)
    {
        QorSetInteger(job, 5003, 0);
        for (const std::string& line : lines) QorSetString(job, 8002, line.c_str());
    }

    // Runs the tool over the lines; the result's first text.
    Lines run(int type, const Lines& lines)
    {
        setDocument(lines);
        QorSetInteger(job, 5001, type);
        result = qorapi::runJob(Window, config, job, 0);
        EXPECT_GE(result, 0);
        return resultLines(result);
    }

    Lines resultLines(int handle)
    {
        Lines out;
        const int count = QorGetIntegerEZ(handle, 6002);
        for (int i = 0; i < count; ++i) {
            const char* text = QorGetString2(handle, 12000, i);
            out.push_back(text ? text : "<null>");
        }
        return out;
    }

    ResultClass* resultObject(int handle)
    {
        return static_cast<ResultClass*>(qorapi::GetObjectByHandle(handle, ObjectTypeResult));
    }

    int config = -1;
    int job = -1;
    int result = -1;
};

TEST_F(ToolJobTest, EachToolBuildsItsOutputAndLeavesTheDocument)
{
    const Lines doc = {"<P Class=\"X\">One <B>two</B>", "<!-- c --> three"};
    EXPECT_EQ(run(1, doc), (Lines{"<p class=\"X\">One <b>two</b>", "<!-- c --> three"}));
    EXPECT_EQ(run(2, doc), (Lines{"<P CLASS=\"X\">One <B>two</B>", "<!-- c --> three"}));
    EXPECT_EQ(run(3, doc), (Lines{"One two", " three"}));
    EXPECT_EQ(run(5, doc), doc);
    // The document the tools read is still the caller's text.
    EXPECT_STREQ(QorGetString2(job, 10000, 0), "<P Class=\"X\">One <B>two</B>");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ToolJobTest, ToolStateStartsAfreshWithEachJob)
{
    // The first job ends inside an open tag and a comment; the next job starts outside.
    run(1, {"<B CLASS=\"open"});
    EXPECT_EQ(run(1, {"TEXT <I>"}), Lines{"TEXT <i>"});
    run(3, {"<!-- never closed"});
    EXPECT_EQ(run(3, {"kept <b>x"}), Lines{"kept x"});
}

TEST_F(ToolJobTest, FileJobReplacesTheFileAndKeepsBackupOnlyWhenAsked)
{
    const std::string folder = freshFolder("inplace");
    const std::string page = folder + "/page.htm";
    writeFile(page, "<P>One</P>\r\n<B>Two</B>\r\n");
    ::chmod(page.c_str(), 0640);
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    QorSetInteger(job, 5001, JobTypeLowerCase);
    QorSetFlag(config, 1005, 1, 0);  // Tools option 1 (leave ".bak" files) off
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(readFile(page), "<p>One</p>\r\n<b>Two</b>\r\n");
    EXPECT_FALSE(fileExists(page + ".bak"));
    struct stat info;
    ASSERT_EQ(::stat(page.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_STREQ(QorGetString(job, 8001), page.c_str());
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);

    // Tools option 1 leaves the backup, which holds the text as it was.
    QorSetFlag(config, 1005, 1, 1);
    QorSetInteger(job, 5001, JobTypeStripTags);
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(readFile(page), "One\r\nTwo\r\n");
    EXPECT_EQ(readFile(page + ".bak"), "<p>One</p>\r\n<b>Two</b>\r\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ToolJobTest, FileJobOnALinkWritesItsTarget)
{
    // A link in one folder to a page in another, through a second link: both links stay,
    // the page gets the new text and the backup lands beside the page.
    const std::string folder = freshFolder("link");
    ::mkdir((folder + "/real").c_str(), 0700);
    const std::string page = folder + "/real/page.htm";
    const std::string link = folder + "/link.htm";
    const std::string chain = folder + "/chain.htm";
    for (const std::string& f : {link, chain, link + ".bak", chain + ".bak", page + ".bak"})
        std::remove(f.c_str());
    writeFile(page, "<P>One</P>\r\n");
    ASSERT_EQ(::symlink("real/page.htm", link.c_str()), 0);
    ASSERT_EQ(::symlink(link.c_str(), chain.c_str()), 0);
    QorSetString(job, 8000, chain.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    QorSetInteger(job, 5001, JobTypeLowerCase);
    QorSetFlag(config, 1005, 1, 1);  // leave the ".bak" file
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);
    struct stat info;
    for (const std::string& name : {link, chain}) {
        ASSERT_EQ(::lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
        EXPECT_FALSE(fileExists(name + ".bak")) << name;
    }
    EXPECT_EQ(readFile(page), "<p>One</p>\r\n");
    EXPECT_EQ(readFile(page + ".bak"), "<P>One</P>\r\n");

    // Links in a circle name no file: nothing is written and the run says so.
    std::remove(link.c_str());
    ASSERT_EQ(::symlink(chain.c_str(), link.c_str()), 0);
    QorSetString(job, 8001, chain.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 0);
    QorSetFlag(job, 2000, JobFlagWriteOutputFile, 1);
    QorSetInteger(job, 5000, JobSourceFromLines);
    setDocument({"x"});
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Error Opening Output File");
    EXPECT_EQ(readFile(page), "<p>One</p>\r\n");
}

TEST_F(ToolJobTest, CopyToolWritesTheLineEndsOfTheToolsOption)
{
    const std::string folder = freshFolder("convert");
    const std::string page = folder + "/page.htm";
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    ConfigClass* options =
        static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration));
    struct Row {
        int toolsKind;
        const char* expected;
    } rows[] = {{1, "a\r\nb\r\n"}, {2, "a\rb\r"}, {3, "a\nb\n"}};
    for (const Row& row : rows) {
        writeFile(page, "a\r\nb\n");
        options->Tools.LineEndKind = row.toolsKind;
        QorSetInteger(job, 5001, JobTypeCopyText);  // also makes the job's line-end kind the Tools option's
        ASSERT_GE(qorapi::runJob(Window, config, job, 0), 0);
        EXPECT_EQ(readFile(page), row.expected) << row.toolsKind;
    }
    // A line-end kind of the job's own overrides it.
    writeFile(page, "a\r\nb\n");
    QorSetInteger(job, 5002, 2);
    ASSERT_GE(qorapi::runJob(Window, config, job, 0), 0);
    EXPECT_EQ(readFile(page), "a\nb\n");
}

TEST_F(ToolJobTest, FailedWriteLeavesTheFileAsItWas)
{
    const std::string folder = freshFolder("failedwrite");
    const std::string page = folder + "/page.htm";
    const std::string original = std::string(4000, 'A') + "\n";
    writeFile(page, original);
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    QorSetInteger(job, 5001, JobTypeLowerCase);
    // Writes beyond 100 bytes fail, as on a full disk; reading is not limited.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 100;
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    result = qorapi::runJob(Window, config, job, 0);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_GE(result, 0);  // a file that cannot be written does not fail the run
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 1);
    EXPECT_EQ(readFile(page), original);
    EXPECT_FALSE(fileExists(page + ".bak"));
    // No temporary file is left behind.
    Lines entries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") entries.push_back(name);
        }
        ::closedir(dir);
    }
    EXPECT_EQ(entries, Lines{"page.htm"});
}

// A file written in place (a second name hangs on it) keeps its old text in a backup that is
// the file's owner's, with the file's group and mode, also when root runs the tool.
TEST_F(ToolJobTest, TheBackupOfAFileWrittenInPlaceIsItsOwners)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root writes a file of another user";
    const std::string folder = freshFolder("owner");
    const std::string page = folder + "/page.htm";
    const std::string other = folder + "/other.htm";
    std::remove(other.c_str());
    writeFile(page, "<P>a\n");
    ASSERT_EQ(::link(page.c_str(), other.c_str()), 0);
    ASSERT_EQ(::chown(page.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(page.c_str(), 0604), 0);
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    QorSetInteger(job, 5001, JobTypeCopyText);
    QorSetFlag(config, 1005, 1, 1);  // leave the ".bak" file
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0);
    EXPECT_EQ(readFile(other), readFile(page));
    EXPECT_EQ(readFile(page + ".bak"), "<P>a\n");
    struct stat info;
    ASSERT_EQ(::stat((page + ".bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    std::remove((page + ".bak").c_str());
    std::remove(other.c_str());
}

// The text as a wide page with its byte-order mark: UTF-16 (units of 2 bytes) or UTF-32 (4),
// little or big endian.
std::string widePage(const std::u32string& text, int unitBytes, bool little)
{
    std::string out;
    auto unit = [&](char32_t u) {
        for (int k = 0; k < unitBytes; ++k)
            out.push_back(char((u >> (8 * (little ? k : unitBytes - 1 - k))) & 0xFF));
    };
    unit(0xFEFF);
    for (char32_t c : text) {
        if (unitBytes == 2 && c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

std::string le16(const std::u32string& text) { return widePage(text, 2, true); }
std::string be16(const std::u32string& text) { return widePage(text, 2, false); }

// Each tool run as a file job writes the file back byte for byte as it was but for what the
// tool is for and the line ends (CR LF here): NUL bytes stay where the text around them goes,
// a wide page stays in its encoding with its mark, other bytes stay as they are.
TEST_F(ToolJobTest, FileJobsChangeOnlyWhatTheToolIsFor)
{
    using namespace std::string_literals;
    const std::string folder = freshFolder("bytes");
    SKIP_UNLESS_OPEN_TO_OTHERS(folder);
    const std::string page = folder + "/page.htm";
    writeFile(folder + "/t.tpl", "[\0$\"A\"]\n"s);
    static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration))->Tools.LineEndKind =
        1;
    QorSetFlag(config, 1005, 1, 0);
    // Larger than the engine holds whole: its lines are read back from the file as asked for.
    std::string large, largeStripped;
    for (int i = 0; i < 100000; ++i) {
        large += "<p>" + std::string(40, 'a') + "\n";
        largeStripped += std::string(40, 'a') + "\r\n";
    }
    struct Row {
        const char* what;
        int tool;
        std::string before;
        std::string after;
    } rows[] = {
        {"NULs between tags", 3, "<P>A\0b</P>\r\n<P>C\0</P>\r\n<I>x</I>"s, "A\0b\r\nC\0\r\nx\r\n"s},
        {"a NUL inside a tag goes with it", 3, "a<b\0>c\0\n<i\n\0>d"s, "ac\0\r\n\r\nd\r\n"s},
        {"NULs in and after a tag name", 1, "<P\0 CLASS=X>\0\r\n"s, "<p\0 class=x>\0\r\n"s},
        {"NUL lines", 5, "a\0\nb\r\n\0\rc"s, "a\0\r\nb\r\n\0\r\nc\r\n"s},
        {"bytes 01 and C0 80 beside a NUL", 5, "caf\xE9\x01\x02\xC0\x80\0\n\x01\x01"s,
         "caf\xE9\x01\x02\xC0\x80\0\r\n\x01\x01\r\n"s},
        {"Latin-1 through strip", 3, "<b>\x01\x02\0\xE9</b>\n"s, "\x01\x02\0\xE9\r\n"s},
        {"UTF-8 with its mark", 2, "\xEF\xBB\xBF<p>\xC3\xA9</p>\n"s, "\xEF\xBB\xBF<P>\xC3\xA9</P>\r\n"s},
        {"UTF-16LE with its mark", 5, le16(U"<P>a\0</P>\n\U0001F600\r"s),
         le16(U"<P>a\0</P>\r\n\U0001F600\r\n"s)},
        {"UTF-16BE with its mark", 3, be16(U"<b>\u00E9\0</b>\rx\n<i>y"s), be16(U"\u00E9\0\r\nx\r\ny\r\n"s)},
        // Units whose bytes are those of line ends (U+010A, U+0A0D, U+0D0A) are no line ends.
        {"UTF-16LE without a mark", 5, le16(U"<P>a\u010A\u0A0D\u0D0A</P>\n\u00E9\r<b>"s).substr(2),
         le16(U"<P>a\u010A\u0A0D\u0D0A</P>\r\n\u00E9\r\n<b>\r\n"s).substr(2)},
        {"UTF-16BE without a mark", 5, be16(U"<P>a\u010A\u0A0D\u0D0A</P>\n\u00E9\r<b>"s).substr(2),
         be16(U"<P>a\u010A\u0A0D\u0D0A</P>\r\n\u00E9\r\n<b>\r\n"s).substr(2)},
        // Wide characters whose bytes are those of a line end (U+4E0A is 0A 4E): few zero bytes.
        {"CJK in UTF-16LE without a mark", 5, le16(U"\u4E0A\u4E0A\u4E0A\u4E2D\u6587\u5B57\u4E0A\n\u4E0A\u6D77\u4E0A\n"s).substr(2),
         le16(U"\u4E0A\u4E0A\u4E0A\u4E2D\u6587\u5B57\u4E0A\r\n\u4E0A\u6D77\u4E0A\r\n"s).substr(2)},
        {"CJK in UTF-16BE without a mark", 5, be16(U"\u4E0A\u4E0A\r\u5B57"s).substr(2),
         be16(U"\u4E0A\u4E0A\r\n\u5B57\r\n"s).substr(2)},
        // Even in length, line ends of one byte, and no NUL beside them: bytes, not units.
        {"one byte per character that only looks wide", 5, "\xE4\xB8\n\x0A\x4E\xE9\n\xD6"s,
         "\xE4\xB8\r\n\r\n\x4E\xE9\r\n\xD6\r\n"s},
        {"UTF-16LE without a mark through upper case", 2, le16(U"<p>\u010A</p>\n"s).substr(2),
         le16(U"<P>\u010A</P>\r\n"s).substr(2)},
        {"UTF-32LE with its mark", 1, widePage(U"<P>\0\n"s, 4, true), widePage(U"<p>\0\r\n"s, 4, true)},
        {"a page read back from its file a piece at a time", 3, large + "<b>\0</b>\0\n"s,
         largeStripped + "\0\0\r\n"s},
        {"a template and its document", 4,
         "a\0\n<!-- TEMPLATESTART\nTEMPLATE=t.tpl\nA=v\0w\n-->\nold\n<!-- TEMPLATEEND -->\n"s,
         "a\0\r\n<!-- TEMPLATESTART\r\nTEMPLATE=t.tpl\r\nA=v\0w\r\n-->\r\n[\0v\0w]\r\n<!-- TEMPLATEEND -->\r\n"s},
    };
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    for (const Row& row : rows) {
        writeFile(page, row.before);
        QorSetInteger(job, 5001, row.tool);
        QorSetInteger(job, 5002, 1);
        result = qorapi::runJob(Window, config, job, 0);
        ASSERT_GE(result, 0) << row.what;
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 0) << row.what;
        EXPECT_EQ(readFile(page), row.after) << row.what;
        QorFreeHandle(result, 0);
    }
    EXPECT_TRUE(boxes().empty());
}

// A wide page whose text has no wide form that gives back what was read is not written: the
// run says so before the file or its backup is touched.
TEST_F(ToolJobTest, AWidePageThatCannotBeWrittenBackIsRefusedInWords)
{
    using namespace std::string_literals;
    const std::string folder = freshFolder("refused");
    const std::string page = folder + "/page.htm";
    std::string loneSurrogate = be16(U"<P>a\n");
    loneSurrogate[8] = '\xDC';  // the 'a' as the second half of a pair without its first
    loneSurrogate[9] = '\0';
    const struct {
        std::string before;
        const char* encoding;
    } rows[] = {{loneSurrogate, "UTF-16 big-endian"}, {le16(U"<P>a\n") + "x", "UTF-16 little-endian"}};
    QorSetString(job, 8000, page.c_str());
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    for (const auto& row : rows) {
        writeFile(page, row.before);
        QorSetInteger(job, 5001, JobTypeCopyText);
        ui.clear();
        result = qorapi::runJob(Window, config, job, 0);
        ASSERT_GE(result, 0);
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagOutputFileFailed), 1);
        EXPECT_EQ(readFile(page), row.before);
        EXPECT_FALSE(fileExists(page + ".bak"));
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Cannot Keep The File's Encoding");
        EXPECT_NE(boxes()[0].text.find(row.encoding), std::string::npos) << boxes()[0].text;
        QorFreeHandle(result, 0);
    }
}

// The output handed back to a caller carries each NUL as the bytes C0 80 a caller hands it
// over in, wherever the tool moved it.
TEST_F(ToolJobTest, NulsComeBackInTheFormTheyWereHandedOverIn)
{
    const Lines doc = {"<b>a\xC0\x80</b>\xC0\x80<i", "x>\xC0\x80"};
    EXPECT_EQ(run(3, doc), (Lines{"a\xC0\x80\xC0\x80", "\xC0\x80"}));
    EXPECT_EQ(run(1, doc), (Lines{"<b>a\xC0\x80</b>\xC0\x80<i", "x>\xC0\x80"}));
    EXPECT_EQ(run(5, doc), doc);
}

TEST_F(ToolJobTest, TenMegabyteLineThroughEveryTool)
{
    std::string line;
    std::string text;
    while (line.size() < 10u * 1024 * 1024) {
        line += "<A HREF=\"X\">Text";
        text += "Text";
    }
    EXPECT_EQ(run(1, {line})[0].size(), line.size());
    EXPECT_EQ(run(3, {line})[0], text);
    EXPECT_EQ(run(5, {line})[0], line);

    // A template line of a million references.
    const std::string folder = freshFolder("longtemplate");
    SKIP_UNLESS_OPEN_TO_OTHERS(folder);
    std::string references;
    for (int i = 0; i < 1000000; ++i) references += "$\"A\"";
    writeFile(folder + "/t.tpl", references + "\n");
    QorSetString(job, 8000, (folder + "/page.htm").c_str());
    const Lines out = run(4, {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "A=ab", "-->", "<!-- TEMPLATEEND -->"});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[4].size(), 2000000u);
}

// ---- Template tool ----------------------------------------------------------------------------

class TemplateTest : public ToolJobTest {
protected:
    void SetUp() override
    {
        ToolJobTest::SetUp();
        folder = freshFolder("template");
        SKIP_UNLESS_OPEN_TO_OTHERS(folder);
        page = folder + "/page.htm";
        QorSetString(job, 8000, page.c_str());
    }

    void TearDown() override
    {
        qor::platform::clearTestNow();
        ToolJobTest::TearDown();
    }

    std::string folder;
    std::string page;
};

TEST_F(TemplateTest, DocumentWithoutRegionIsCopied)
{
    const Lines doc = {"<html>", "<!-- TEMPLATEEND -->", "<!-- templatestart -->"};
    EXPECT_EQ(run(4, doc), doc);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TemplateTest, RegionsAreReplacedByTheExpandedTemplate)
{
    writeFile(folder + "/t.tpl",
              "<h1>$\"TITLE\"</h1>\n"
              "Price: $$5 $ 6 $\"UNDEFINED\"end\n"
              "$\"JOINED\"|$\"VALIDATORVERSION\"|$\"title\"\n"
              "$\"CURRENTDATE\" $\"CURRENTTIME\"\n");
    SYSTEMTIME now = {2024, 3, 2, 5, 14, 7, 9, 0};
    ASSERT_TRUE(qor::platform::setTestNowLocal(now));
    const Lines doc = {
        "<p>before</p>",
        "<!-- TEMPLATESTART",
        "  TEMPLATE=t.tpl",
        "TITLE= Hello  World ",
        "",
        "JOINED:=\"ab\" + 'cd'",
        "DATEFORMAT=yyyy-MM-dd",
        "TIMEFORMAT=HH:mm",
        "-->",
        "old text",
        "<!-- TEMPLATESTART nested",
        "<!-- TEMPLATEEND -->",
        "more old text",
        "<!-- TEMPLATEEND --> and the rest",
        "<p>after</p>",
    };
    const Lines expected = {
        "<p>before</p>",
        "<!-- TEMPLATESTART",
        "  TEMPLATE=t.tpl",
        "TITLE= Hello  World ",
        "",
        "JOINED:=\"ab\" + 'cd'",
        "DATEFORMAT=yyyy-MM-dd",
        "TIMEFORMAT=HH:mm",
        "-->",
        "<h1> Hello  World </h1>",
        "Price: $5 $ 6 end",
        "abcd|3.50| Hello  World ",
        "2024-03-05 14:07",
        "<!-- TEMPLATEEND --> and the rest",
        "<p>after</p>",
    };
    EXPECT_EQ(run(4, doc), expected);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TemplateTest, SymbolsCarryOverToLaterRegions)
{
    writeFile(folder + "/t.tpl", "[$\"A\"]\n");
    const Lines doc = {"<!-- TEMPLATESTART",   "TEMPLATE=t.tpl",     "A=1", "-->",
                       "<!-- TEMPLATEEND -->", "<!-- TEMPLATESTART", "-->", "x",
                       "<!-- TEMPLATEEND -->"};
    EXPECT_EQ(run(4, doc),
              (Lines{"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "A=1", "-->", "[1]", "<!-- TEMPLATEEND -->",
                     "<!-- TEMPLATESTART", "-->", "[1]", "<!-- TEMPLATEEND -->"}));
}

struct TemplateFailure {
    const char* name;
    const char* templateText;  // null: no template file
    Lines document;
    const char* caption;
    std::string text;  // "%" stands for the page's name, "@" for the folder
};

// A relative path from the folder that climbs one step above the root, however deep the folder
// lies.
std::string climbAboveTheRoot(const std::string& folder, const std::string& name)
{
    std::string climb = "../";
    for (size_t at = 0; at < folder.size();) {
        size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(at, end - at);
        if (!part.empty() && part != ".") climb += "../";
        at = end + 1;
    }
    return climb + name;
}

TEST_F(TemplateTest, FailuresShowTheirBoxAndMarkTheResult)
{
    const std::string aboveTheRoot = climbAboveTheRoot(folder, "t.tpl");
    const TemplateFailure rows[] = {
        {"space before =",
         "x\n",
         {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "A =1", "-->"},
         "ZEVE Rezevazev: Error In Symbol List",
         "Cannot get a valid symbol and value from line number 3 in \"%\"."},
        {"no end of list",
         "x\n",
         {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl"},
         "ZEVE Rezevazev: Cannot Find End Of Symbol List",
         "Reached the end of the document without finding the end of the symbol list in \"%\"."},
        {"no TEMPLATE",
         "x\n",
         {"<!-- TEMPLATESTART", "-->", "<!-- TEMPLATEEND -->"},
         "ZEVE Rezevazev: TEMPLATE Symbol Not Defined",
         "The symbol TEMPLATE was not defined in the symbol list in \"%\". This symbol must be defined."},
        {"no template file",
         nullptr,
         {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "-->", "<!-- TEMPLATEEND -->"},
         "ZEVE Rezevazev: Cannot Open Template File",
         "The template file (as defined by TEMPLATE) \"t.tpl\" cannot be opened in \"%\". The full "
         "path of the file that could not be opened is \"@/t.tpl\"."},
        {"climbs above the root",
         "x\n",
         {"<!-- TEMPLATESTART", "TEMPLATE=" + aboveTheRoot, "-->"},
         "ZEVE Rezevazev: Cannot Get Path To Template File",
         "Could not get an absolute path to the template file from the base filename path \"%\" "
         "and the template path (as defined by TEMPLATE) \"" +
             aboveTheRoot + "\". Please make sure that TEMPLATE specifies a valid path to a template file."},
        {"unclosed reference",
         "fine\nbad $\"NAME\n",
         {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "-->", "<!-- TEMPLATEEND -->"},
         "ZEVE Rezevazev: Format Error",
         "A format error occurred processing line number 2 in the template file \"t.tpl\" called "
         "from \"%\". The correct format for specifying a symbol in a template file is "
         "$\"SYMBOLNAME\" (with double quotes)."},
        {"no end marker",
         "x\n",
         {"<!-- TEMPLATESTART", "TEMPLATE=t.tpl", "-->", "old"},
         "ZEVE Rezevazev: Cannot Find <!-- TEMPLATEEND -->",
         "Cannot find the TEMPLATEEND marker in \"%\"."},
    };
    for (const TemplateFailure& row : rows) {
        std::remove((folder + "/t.tpl").c_str());
        if (row.templateText) writeFile(folder + "/t.tpl", row.templateText);
        ui.clear();
        run(4, row.document);
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), 1) << row.name;
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << row.name;
        std::string text = row.text;
        for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, page);
        for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
        EXPECT_EQ(shown[0].caption, row.caption) << row.name;
        EXPECT_EQ(shown[0].text, text) << row.name;
        EXPECT_EQ(shown[0].owner, static_cast<uint32_t>(Window)) << row.name;
        EXPECT_EQ(shown[0].flags, qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND);
    }
}

// A page without a name (an untitled tab) is named in the boxes as its tab names it.
TEST_F(TemplateTest, AnUntitledPageIsNamedAsItsTabNamesIt)
{
    QorSetString(job, 8000, "");
    for (const Lines& document : {Lines{"<!-- TEMPLATESTART", "A =1", "-->"}, Lines{"<!-- TEMPLATESTART"},
                                  Lines{"<!-- TEMPLATESTART", "-->", "<!-- TEMPLATEEND -->"}}) {
        ui.clear();
        run(4, document);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << document.back();
        EXPECT_NE(shown[0].text.find(" in \"[Untitled]\"."), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].text.find("\"\""), std::string::npos) << shown[0].text;
    }
}

TEST_F(TemplateTest, FailedTemplateInFileJobLeavesTheFile)
{
    writeFile(page, "<!-- TEMPLATESTART\nTEMPLATE=missing.tpl\n-->\nold\n<!-- TEMPLATEEND -->\n");
    QorSetFlag(job, 2000, JobFlagFileJob, 1);
    QorSetInteger(job, 5001, JobTypeTemplate);
    result = qorapi::runJob(Window, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3001, ResultStateFailed), 1);
    EXPECT_EQ(readFile(page), "<!-- TEMPLATESTART\nTEMPLATE=missing.tpl\n-->\nold\n<!-- TEMPLATEEND -->\n");
    EXPECT_FALSE(fileExists(page + ".bak"));
    // The output built before the failure stays in the result.
    EXPECT_EQ(resultLines(result), (Lines{"<!-- TEMPLATESTART", "TEMPLATE=missing.tpl", "-->"}));
}

TEST_F(TemplateTest, TemplateMustBeARegularFile)
{
    ::mkdir((folder + "/dir.tpl").c_str(), 0700);
    run(4, {"<!-- TEMPLATESTART", "TEMPLATE=dir.tpl", "-->", "<!-- TEMPLATEEND -->"});
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Cannot Open Template File");
}

// A file the page names is copied into it only after a question naming it when it lies
// outside the page's folder tree (a link inside it that leads out counts as outside), is
// private, or is a file of the system; No stops the tool, without a further box. A run without
// a window refuses such a file with a box that says so. A plain template beside the page is
// read without a word (the tests above).
TEST_F(TemplateTest, FilesOutsideThePageOrPrivateAreReadOnlyAfterAQuestion)
{
    using qor::platform::IDNO;
    using qor::platform::IDYES;
    const std::string other = freshFolder("template-other");
    writeFile(other + "/t.tpl", "[outside]\n");
    ::chmod((other + "/t.tpl").c_str(), 0644);
    writeFile(folder + "/private.tpl", "[private]\n");
    ::chmod((folder + "/private.tpl").c_str(), 0600);
    ASSERT_EQ(::symlink((other + "/t.tpl").c_str(), (folder + "/link.tpl").c_str()), 0);
    const std::string procStatus = "/proc/" + std::to_string(::getpid()) + "/status";
    const struct {
        const char* name;
        std::string symbols;  // the symbol list's lines
        std::string asked;    // the file the question names, and where a link leads
        const char* why;
        const char* copied;  // the line the template gives when read
    } rows[] = {
        {"outside", "TEMPLATE=" + other + "/t.tpl", inQuotes(other + "/t.tpl"),
         "it lies outside the folder of the page", "[outside]"},
        {"a link out", "TEMPLATE=link.tpl",
         inQuotes(folder + "/link.tpl") + " (which leads to " + inQuotes(other + "/t.tpl") + ")",
         "it lies outside the folder of the page", "[outside]"},
        {"private", "TEMPLATE=private.tpl", inQuotes(folder + "/private.tpl"),
         "it is private: other users cannot read it", "[private]"},
        {"system", "TEMPLATE=/proc/self/status",
         inQuotes("/proc/self/status") + " (which leads to " + inQuotes(procStatus) + ")",
         "it is a file of the system (under /proc, /sys or /dev)", "Name:"},
        {"FileContents outside", "TEMPLATE=t.tpl\nE:=FileContents(\"" + other + "/t.tpl\")",
         inQuotes(other + "/t.tpl"), "it lies outside the folder of the page", "[[outside]"},
        {"FileContents of the system", "TEMPLATE=t.tpl\nE:=FileContents(\"/proc/self/status\")",
         inQuotes("/proc/self/status") + " (which leads to " + inQuotes(procStatus) + ")",
         "it is a file of the system (under /proc, /sys or /dev)", "[Name:"},
    };
    writeFile(folder + "/t.tpl", "[$\"E\"]\n");
    ::chmod((folder + "/t.tpl").c_str(), 0644);
    for (const auto& row : rows) {
        Lines doc = {"<!-- TEMPLATESTART"};
        for (size_t from = 0, to; from <= row.symbols.size(); from = to + 1) {
            to = row.symbols.find('\n', from);
            if (to == std::string::npos) to = row.symbols.size();
            doc.push_back(row.symbols.substr(from, to - from));
        }
        for (const char* line : {"-->", "old", "<!-- TEMPLATEEND -->"}) doc.push_back(line);
        for (const int answer : {IDNO, IDYES}) {
            ui.clear();
            ui.queueAnswer(answer);
            const Lines out = run(4, doc);
            const auto shown = boxes();
            ASSERT_EQ(shown.size(), 1u) << row.name;
            EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Read This File Into The Page?") << row.name;
            EXPECT_EQ(shown[0].text,
                      "The template tool of \"" + page + "\" would copy " + row.asked +
                          " into the page, but " + row.why +
                          ". A page written by someone else can name any file this way.\n\nRead it?")
                << row.name;
            EXPECT_EQ(shown[0].flags, qor::platform::MB_YESNO | qor::platform::MB_ICONQUESTION |
                                          qor::platform::MB_DEFBUTTON2 | qor::platform::MB_SETFOREGROUND);
            EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), answer == IDNO ? 1 : 0) << row.name;
            const bool copied = std::any_of(out.begin(), out.end(), [&](const std::string& line) {
                return line.rfind(row.copied, 0) == 0;
            });
            EXPECT_EQ(copied, answer == IDYES) << row.name;
        }
    }

    // Without a window nobody can be asked: refused, and said so.
    ui.clear();
    setDocument({"<!-- TEMPLATESTART", "TEMPLATE=private.tpl", "-->", "old", "<!-- TEMPLATEEND -->"});
    QorSetInteger(job, 5001, 4);
    result = qorapi::runJob(0, config, job, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), 1);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Template File Not Read");
    EXPECT_EQ(shown[0].text,
              "The template tool did not read \"" + folder + "/private.tpl\", named in \"" + page +
                  "\": it is private: other users cannot read it. Such a file is read only after "
                  "a question, and this run has no window to ask in.");

    // Asked once a run: two regions naming the same file, one question.
    ui.clear();
    ui.queueAnswer(IDYES);
    const Lines twice = run(4, {"<!-- TEMPLATESTART", "TEMPLATE=private.tpl", "-->", "<!-- TEMPLATEEND -->",
                                "<!-- TEMPLATESTART", "-->", "<!-- TEMPLATEEND -->"});
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "[private]"), 2);
}

// Private is what another user could not read by its path: the file's own mode, and every
// folder on its way (a key in the 0700 ~/.ssh is private though the file is 0644). An
// untitled page has no folder, so every file it names is asked about, and the question calls
// it so. A link of another user is never followed: the file is not read, and no question is
// asked about what the link leads to.
TEST_F(TemplateTest, PrivacyIsWhoElseCouldReadTheFileByItsPath)
{
    using qor::platform::IDYES;
    writeFile(folder + "/open.tpl", "[open]\n");
    writeFile(folder + "/closed.tpl", "[closed]\n");
    ::chmod((folder + "/closed.tpl").c_str(), 0600);
    const std::string shut = folder + "/shut";  // a folder others cannot pass, like ~/.ssh
    ASSERT_EQ(::mkdir(shut.c_str(), 0700), 0);
    ::chmod(shut.c_str(), 0700);
    writeFile(shut + "/config", "[config]\n");
    ::chmod((shut + "/config").c_str(), 0644);
    ASSERT_EQ(::symlink((shut + "/config").c_str(), (folder + "/mine.tpl").c_str()), 0);
    // The other user's link, planted in the page's folder (needs the superuser).
    const struct passwd* nobody = ::getpwnam("nobody");
    const bool foreign = ::geteuid() == 0 && nobody &&
                         ::symlink((folder + "/open.tpl").c_str(), (folder + "/theirs.tpl").c_str()) == 0 &&
                         ::lchown((folder + "/theirs.tpl").c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
    const std::string passShut = "other users cannot pass the folder " + inQuotes(shut) + " on its way";
    const std::string untitled = "the page is untitled and has no folder of its own";
    const std::string theirs = inQuotes(folder + "/theirs.tpl");
    const struct {
        const char* name;
        std::string symbols;
        bool titled;
        std::string asked;   // the file the question names; empty: no question
        std::string why;     // the question's reason, or the refusal's caption and text
        const char* copied;  // the line the template gives when read; null: not read
        bool needsForeign = false;
    } rows[] = {
        {"0644 in an open folder", "TEMPLATE=open.tpl", true, "", "", "[open]"},
        {"0600 in an open folder", "TEMPLATE=closed.tpl", true, inQuotes(folder + "/closed.tpl"),
         "it is private: other users cannot read it", "[closed]"},
        {"0644 in a 0700 folder", "TEMPLATE=shut/config", true, inQuotes(shut + "/config"),
         "it is private: " + passShut, "[config]"},
        {"own link into a 0700 folder", "TEMPLATE=mine.tpl", true,
         inQuotes(folder + "/mine.tpl") + " (which leads to " + inQuotes(shut + "/config") + ")",
         "it is private: " + passShut, "[config]"},
        {"untitled, 0644 in an open folder", "TEMPLATE=" + folder + "/open.tpl", false,
         inQuotes(folder + "/open.tpl"), untitled, "[open]"},
        {"untitled, 0644 in a 0700 folder", "TEMPLATE=" + shut + "/config", false, inQuotes(shut + "/config"),
         "it is private: " + passShut + "; " + untitled, "[config]"},
        {"the other user's link", "TEMPLATE=theirs.tpl", true, "",
         "ZEVE Rezevazev: Cannot Open Template File\nThe template file (as defined by TEMPLATE) "
         "\"theirs.tpl\" "
         "cannot be opened in " +
             inQuotes(page) + ". The full path of the file that could not be opened is " + theirs +
             ". It is a symbolic link of user nobody to " + inQuotes(folder + "/open.tpl") +
             ", and no file is read through another user's link.",
         nullptr, true},
        {"the other user's link in FileContents", "TEMPLATE=open.tpl\nE:=FileContents(" + theirs + ")", true,
         "",
         "ZEVE Rezevazev: Template File Not Read\nThe template tool did not read " + theirs + ", named in " +
             inQuotes(page) + ": it is a symbolic link of user nobody to " + inQuotes(folder + "/open.tpl") +
             ", and no file is read through another user's link.",
         nullptr, true},
    };
    for (const auto& row : rows) {
        if (row.needsForeign && !foreign) continue;
        QorSetString(job, 8000, row.titled ? page.c_str() : "");
        Lines doc = {"<!-- TEMPLATESTART"};
        for (size_t from = 0, to; from <= row.symbols.size(); from = to + 1) {
            to = row.symbols.find('\n', from);
            if (to == std::string::npos) to = row.symbols.size();
            doc.push_back(row.symbols.substr(from, to - from));
        }
        for (const char* line : {"-->", "old", "<!-- TEMPLATEEND -->"}) doc.push_back(line);
        ui.clear();
        ui.queueAnswer(IDYES);
        const Lines out = run(4, doc);
        const auto shown = boxes();
        const std::string pageWords = row.titled ? inQuotes(page) : "an untitled page";
        if (!row.asked.empty()) {
            ASSERT_EQ(shown.size(), 1u) << row.name;
            EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Read This File Into The Page?") << row.name;
            EXPECT_EQ(shown[0].text, "The template tool of " + pageWords + " would copy " + row.asked +
                                         " into the page, but " + row.why +
                                         ". A page written by someone else can name any file this way."
                                         "\n\nRead it?")
                << row.name;
        } else if (!row.copied) {
            ASSERT_EQ(shown.size(), 1u) << row.name;
            EXPECT_EQ(shown[0].caption + "\n" + shown[0].text, row.why) << row.name;
        } else {
            EXPECT_TRUE(shown.empty()) << row.name;
        }
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), row.copied ? 0 : 1) << row.name;
        const bool copied =
            row.copied && std::find(out.begin(), out.end(), std::string(row.copied)) != out.end();
        EXPECT_EQ(copied, row.copied != nullptr) << row.name;
    }
}

TEST_F(TemplateTest, SymbolLines)
{
    SymbolValueStore symbols;
    struct Row {
        const char* line;
        int answer;
        const char* name;  // the symbol defined, or null
        const char* value;
    } rows[] = {
        {"   ", 1, nullptr, nullptr},
        {"NAME=  spaced value ", 1, "NAME", "  spaced value "},
        {"\tN2:=\"lit\" + \"eral\"", 1, "N2", "literal"},
        {"NAME=second", 1, "NAME", "second"},  // a second definition replaces the first
        {"A :=\"x\"", 0, nullptr, nullptr},
        {"A:\"x\"", 0, nullptr, nullptr},
        {"=value", 0, nullptr, nullptr},
        {"A-B=1", 0, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(qorapi::parseSymbolLine(Window, row.line, &symbols), row.answer) << row.line;
        if (row.name) {
            EXPECT_STREQ(symbols.getValueByName(row.name, 0), row.value) << row.line;
        }
    }
    EXPECT_TRUE(boxes().empty());

    // An expression the interpreter rejects shows its error.
    EXPECT_EQ(qorapi::parseSymbolLine(Window, "BAD:=Unknown(1)", &symbols), 0);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "ZEVE Rezevazev: Template Tool Function Error");
    EXPECT_EQ(shown[0].text.rfind("An error occurred processing the template tool function in the "
                                  "line \"BAD:=Unknown(1)\". Error ",
                                  0),
              0u);
    EXPECT_EQ(shown[0].text.back(), '.');
}

}  // namespace

// The output may not grow past 64 times the document plus 16 MB, whether a template repeats a
// large symbol (on one line or on many) or a symbol joins a large file many times: the tool
// stops with its box and marks the result, so nothing is written.
TEST_F(TemplateTest, OutputIsBoundedByTheDocumentsSize)
{
    const std::string megabyte(1024 * 1024 - 1, 'x');
    writeFile(folder + "/big.txt", megabyte + "\n");
    std::string joined = "BIG:=FileContents(\"big.txt\")";
    for (int i = 0; i < 39; ++i) joined += "+FileContents(\"big.txt\")";
    std::string oneLine, manyLines;
    for (int i = 0; i < 20; ++i) {
        oneLine += "$\"BIG\"";
        manyLines += "$\"BIG\"\n";
    }
    const struct {
        const char* name;
        std::string symbol;
        std::string templateText;
        const char* caption;
    } rows[] = {
        {"a symbol repeated on one line", "BIG:=FileContents(\"big.txt\")", oneLine + "\n",
         "ZEVE Rezevazev: Template Output Too Large"},
        {"a symbol repeated on many lines", "BIG:=FileContents(\"big.txt\")", manyLines,
         "ZEVE Rezevazev: Template Output Too Large"},
        {"a symbol joining a file 40 times", joined, "$\"BIG\"\n",
         "ZEVE Rezevazev: Template Tool Function Error"},
    };
    for (const auto& row : rows) {
        writeFile(folder + "/t.tpl", row.templateText);
        const Lines doc = {"<!-- TEMPLATESTART",  "TEMPLATE=t.tpl", row.symbol, "-->", "old",
                           "<!-- TEMPLATEEND -->"};
        long long size = 0;
        for (const std::string& line : doc) size += static_cast<long long>(line.size()) + 1;
        const std::string limit = std::to_string(64 * size + 16 * 1024 * 1024);
        ui.clear();
        run(4, doc);
        EXPECT_EQ(QorGetFlag(result, 3000, ResultFlagToolIncomplete), 1) << row.name;
        // A symbol that cannot be made also fails its symbol list: a second box follows.
        const auto shown = boxes();
        ASSERT_GE(shown.size(), 1u) << row.name;
        EXPECT_EQ(shown[0].caption, row.caption) << row.name;
        if (std::string(row.caption).find("Too Large") != std::string::npos) {
            EXPECT_EQ(shown[0].text, "The output of the template tool for \"" + page +
                                         "\" would be larger than " + limit +
                                         " bytes (64 times the document plus 16 MB). The tool "
                                         "stopped and nothing was written.")
                << row.name;
        } else {
            EXPECT_NE(shown[0].text.find("the value would be longer than " + limit + " bytes"),
                      std::string::npos)
                << shown[0].text;
        }
        long long kept = 0;
        for (const std::string& line : resultLines(result)) kept += static_cast<long long>(line.size()) + 1;
        EXPECT_LE(kept, 64 * size + 16 * 1024 * 1024) << row.name;
    }
}
