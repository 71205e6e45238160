// The document record: kinds by name, names and captions, loading what is not a document,
// saving that never loses the old file, and the changed-on-disk rules.
#include "document_test_util.h"

#include "components/editor/syntax/zcparser.h"
#include "tests/under_asan.h"
#include "foreign_links.h"
#include "platform/writetarget.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <thread>

namespace {

using DocumentKinds = DocumentTest;

TEST_F(DocumentKinds, ByExtensionInListOrder)
{
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"/w/page.html", KindHTML},   {"/w/page.Sql", KindSQL},       {"/w/page.xyz", KindOther},
        {"/w/page", KindNoExtension}, {"a.b\\page", KindNoExtension}, {"a.b/page", KindNoExtension},
        {"/w/style.CSS", KindCSS},    {"/w/notes.txt", KindText},     {"/w/x.pas", KindDelphi},
        {"/w/x.pl", KindPerl},        {"/w/x.js", KindJava},          {"/w/x.hpp", KindC},
        {"/w/x.vbs", KindVBScript},   {"/w/page.", KindNoExtension},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileTypeFromName(c.name), c.kind) << c.name;
    // An extension in two lists takes the earlier list: HTML before Text.
    root.cfg->TextExtensions = "TXT,HTML";
    EXPECT_EQ(GetFileTypeFromName("x.html"), KindHTML);
    root.cfg->CSSExtensions = "CSS,TXT";
    EXPECT_EQ(GetFileTypeFromName("x.txt"), KindText);
}

TEST_F(DocumentKinds, UntitledOverridesAndHighlighting)
{
    TSimpleParser* html = root.vol->HTMLParser;
    ASSERT_NE(html, nullptr);
    fileinfoclass* f = addDocument("<p>");
    EXPECT_EQ(f->kind, KindOther);
    EXPECT_STREQ(f->GetName(2), "[Untitled]");
    f->UpdateFileType();
    EXPECT_EQ(f->kind, KindNoExtension);
    root.cfg->NoExtensionFileType = KindText;
    f->UpdateFileType();
    EXPECT_EQ(f->kind, KindText);
    f->kindoverride = KindHTML;
    f->UpdateFileType();
    EXPECT_EQ(f->kind, KindHTML);
    EXPECT_EQ(f->source->GetSyntaxParser(), html);
    EXPECT_TRUE(f->CanValidate());
    // The master switch takes every parser away, whatever the kind.
    root.cfg->Flags40 &= ~0x200000;
    f->UpdateFileType();
    EXPECT_EQ(f->source->GetSyntaxParser(), nullptr);
}

TEST_F(DocumentKinds, NamesAndCaptions)
{
    fileinfoclass* f = addDocument("x", "/web/index.html");
    f->source->SetModified(true);
    EXPECT_STREQ(f->GetName(0x10), "index.html**");
    EXPECT_STREQ(f->GetName(0x110), "index.html");
    EXPECT_STREQ(f->GetName(1), "index.html");
    EXPECT_STREQ(f->GetName(0x40), "/web/index.html");
    EXPECT_EQ(f->GetName(0), nullptr);
    EXPECT_STREQ(f->GetName(4), "");
    EXPECT_STREQ(f->GetQuotedName(1).getString(), "\"/web/index.html\"");

    fileinfoclass* a = addDocument("");
    fileinfoclass* b = addDocument("");
    const std::string nameA = a->GetName(0x40);
    const std::string nameB = b->GetName(0x40);
    EXPECT_NE(nameA, nameB);
    EXPECT_EQ(nameA.rfind(std::string(root.vol->TempFolder.getString()) + "/", 0), 0u) << nameA;
}

TEST_F(DocumentKinds, DoctypeSniffing)
{
    const struct {
        const char* text;
        int doctype;
    } cases[] = {
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n<html>", 1},
        {"\n<!doctype html public \"-//w3c//dtd xhtml 1.1//en\">", 1},
        {"\n\n<!DOCTYPE html PUBLIC \"XHTML\">", 0},  // only the first two lines count
        {"<!DOCTYPE html>\n<html>", 0},
    };
    for (const auto& c : cases) {
        fileinfoclass* f = addDocument(c.text);
        EXPECT_EQ(f->GetInfo(1), c.doctype) << c.text;
    }
}

using DocumentFiles = DocumentTest;

// Things that are no document are refused at once, with a reason, and never hang the loader.
TEST_F(DocumentFiles, RefusesWhatIsNoDocument)
{
    const std::string dir = testTempDir();
    const std::string fifo = dir + "/pipe.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.html";
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 200ll * 1024 * 1024), 0);  // sparse: no disk is used
        ::close(fd);
    }
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir, "is a folder"}, {fifo, "not a regular file"},           {"/dev/zero", "not a regular file"},
        {big, "too large"},   {dir + "/missing.html", "Cannot open"},
    };
    for (const auto& c : cases) {
        fileinfoclass* f = addDocument("kept");
        EXPECT_EQ(f->LoadFromFile(c.path.c_str(), 1), -1) << c.path;
        EXPECT_NE(f->lasterror.find(c.why), std::string::npos) << f->lasterror;
        EXPECT_EQ(f->source->GetTextUtf8(), "kept");
    }
    // A name's line feed and escape codes reach the box escaped, on the refusal's own line.
    const std::string odd = dir + "/a\nb\x1b[2J";
    ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
    fileinfoclass* f = addDocument("kept");
    EXPECT_EQ(f->LoadFromFile(odd.c_str(), 1), -1);
    EXPECT_EQ(f->lasterror.find('\n'), std::string::npos) << f->lasterror;
    EXPECT_EQ(f->lasterror.find('\x1b'), std::string::npos) << f->lasterror;
}

TEST_F(DocumentFiles, LoadsBinaryAndBrokenUtf8Safely)
{
    const std::string binary = testTempDir() + "/bin.html";
    writeFile(binary, std::string("a\0b\x01\xff\n<p>", 8));
    const std::string latin = testTempDir() + "/latin.html";
    writeFile(latin, "caf\xe9\n");
    fileinfoclass* f = addDocument("");
    ASSERT_EQ(f->LoadFromFile(binary.c_str(), 1), 0);
    EXPECT_EQ(f->source->GetStrCount(), 2);
    EXPECT_EQ(f->shownmodified, 1);
    EXPECT_FALSE(f->source->GetModified());
    ASSERT_EQ(f->LoadFromFile(latin.c_str(), 1), 0);
    EXPECT_EQ(f->source->GetTextUtf8(), "caf\xc3\xa9");
    // Saved back as it was read.
    ASSERT_EQ(f->Save(latin.c_str(), 0), 0);
    EXPECT_EQ(readFile(latin), "caf\xe9\n");
}

// A large file is read and decoded on a thread of its own while the watch runs: the text, its
// encoding and its line ends are those of a load without one, and it saves back byte for byte.
TEST_F(DocumentFiles, ALargeFileLoadedApartIsTheSameText)
{
    auto repeat = [](const std::string& unit) {
        std::string bytes;
        while (bytes.size() <= size_t(LoadApartFromBytes) + 4096) bytes += unit;
        return bytes;
    };
    std::string wide = "\xff\xfe";
    for (char c : repeat("<p>row</p>\r\n")) wide += std::string{c, '\0'};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf-8, mixed line ends", repeat("<p>caf\xc3\xa9 \xe2\x82\xac</p>\r\n<br>\n\t<i>x</i>\r")},
        {"windows-1252", repeat("<p>caf\xe9 \x93q\x94</p>\r\n") + "no final newline"},
        {"utf-16 with mark", wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testTempDir() + "/large.html", copy = testTempDir() + "/copy.html";
        writeFile(path, c.bytes);
        fileinfoclass* plain = addDocument("");
        ASSERT_EQ(plain->LoadFromFile(path.c_str(), 0), 0);
        std::vector<int> seen;
        SetDocumentLoadWatch([&](const std::string& name, int percent) {
            EXPECT_EQ(name, path);
            seen.push_back(percent);
        });
        fileinfoclass* apart = addDocument("");
        const int loaded = apart->LoadFromFile(path.c_str(), 0);
        SetDocumentLoadWatch(nullptr);
        ASSERT_EQ(loaded, 0) << apart->lasterror;
        // How far it came, then once the end.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
        EXPECT_LE(seen[seen.size() - 2], 99);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_FALSE(DocumentLoadRunning());
        EXPECT_EQ(apart->source->GetStrCount(), plain->source->GetStrCount());
        EXPECT_EQ(apart->source->GetTextUtf8(), plain->source->GetTextUtf8());
        EXPECT_EQ(apart->source->Encoding, plain->source->Encoding);
        EXPECT_FALSE(apart->source->GetModified());
        ASSERT_EQ(apart->Save(copy.c_str(), 0), 0);
        EXPECT_TRUE(readFile(copy) == c.bytes);
    }
}

ssize_t diskFull(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(DocumentFiles, SaveKeepsTheOldFileAndItsMode)
{
    const std::string path = testTempDir() + "/page.html";
    writeFile(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    fileinfoclass* f = addDocument("");
    ASSERT_EQ(f->LoadFromFile(path.c_str(), 1), 0);
    f->source->SetTextUtf8("new");
    f->source->SetModified(true);

    session.MemoWriteProc = diskFull;
    EXPECT_EQ(f->Save(path.c_str(), 0), -1);
    session.MemoWriteProc = ::write;
    EXPECT_NE(f->lasterror.find(std::strerror(ENOSPC)), std::string::npos) << f->lasterror;
    EXPECT_NE(f->lasterror.find("The file on disk still holds its old text."), std::string::npos) << f->lasterror;
    EXPECT_EQ(readFile(path), "old\r\n");
    EXPECT_TRUE(f->source->GetModified());

    ASSERT_EQ(f->Save(path.c_str(), 0), 0);
    EXPECT_EQ(readFile(path), "new\r\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(f->filesize, 5u);
    EXPECT_EQ(f->filetimevalid, 1);

    EXPECT_EQ(f->Save((testTempDir() + "/no/such/folder/page.html").c_str(), 0), -1);
    EXPECT_FALSE(f->lasterror.empty());
}

// The page's folder swapped by another user for a link to the person's home in the instant
// before the save renames its new file: the text lands in the folder the page was opened from
// (now under another name), nothing where the link leads, and the person is told where it is.
std::function<void()> gAtRenaming;
void renamingStep(int step)
{
    if (step == SaveStepRenaming && gAtRenaming) {
        gAtRenaming();
        gAtRenaming = nullptr;
    }
}

TEST_F(DocumentFiles, AFolderSwappedRightBeforeTheRenameIsToldWhereTheTextWent)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string site = fl.shared() + "/site", page = site + "/page.html";
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    writeFile(page, "old\n");
    fileinfoclass* f = addDocument("");
    ASSERT_EQ(f->LoadFromFile(page.c_str(), 1), 0);
    f->source->SetTextUtf8("new");
    f->source->SetModified(true);
    session.SaveStepProc = renamingStep;
    gAtRenaming = [&] {
        ASSERT_EQ(::rename(site.c_str(), (site + ".old").c_str()), 0);
        ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    };
    notices.clear();
    EXPECT_EQ(f->Save(page.c_str(), 0), 0) << f->lasterror;
    session.SaveStepProc = nullptr;
    EXPECT_FALSE(gAtRenaming) << "the save never reached its rename";
    EXPECT_EQ(readFile(site + ".old/page.html"), "new\n");
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/page.html"));
    // One box says it all: no failure to read the file's time follows it, the file written
    // being looked at in its own folder.
    ASSERT_EQ(notices.size(), 1u) << notices.back().text;
    EXPECT_EQ(notices[0].caption, "ZEVE Rezevazev: Folder Changed");
    const std::string text = notices[0].text;
    EXPECT_NE(text.find("\"" + page + "\" was saved in the folder it was opened from, which is now \"" + site +
                        ".old\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"" + site + "\" is now a symbolic link of user " +
                        qor::platform::userName(fl.other()) + " to \"" + fl.home() + "\""),
              std::string::npos)
        << text;

    // A save with the folder where it was says nothing more.
    ASSERT_EQ(::unlink(site.c_str()), 0);
    ASSERT_EQ(::rename((site + ".old").c_str(), site.c_str()), 0);
    f->source->SetTextUtf8("newer");
    f->source->SetModified(true);
    notices.clear();
    EXPECT_EQ(f->Save(page.c_str(), 0), 0) << f->lasterror;
    EXPECT_EQ(readFile(page), "newer\n");
    EXPECT_TRUE(notices.empty()) << notices[0].text;
}

// Runs Work in a child process whose address space may grow by Room bytes, and gives back the
// text it answered.
std::string inChildWithin(size_t Room, const std::function<std::string()>& Work)
{
    int channel[2];
    EXPECT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(Room);
        const rlimit r{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &r) != 0) _exit(2);
        const std::string answer = Work();
        _exit(::write(channel[1], answer.data(), answer.size()) == ssize_t(answer.size()) ? 0 : 2);
    }
    ::close(channel[1]);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = ::read(channel[0], buf, sizeof buf)) > 0;) answer.append(buf, size_t(n));
    ::close(channel[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return answer;
}

// A page of 50 MB saved where memory has room for about one more copy of its bytes: written
// whole. With less room the save fails in words and leaves the file and the document alone.
TEST_F(DocumentFiles, ALargePageSavesInLittleMemoryAndSaysWhenThereIsNone)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's allocator ends the process at an address space limit";
#endif
    const std::string path = testTempDir() + "/large.html";
    std::string page = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n";
    page.reserve(51'000'000);
    for (int i = 0; page.size() < 50'000'000; ++i)
        page += "<p>Line " + std::to_string(i) + " of a large page.\n";
    writeFile(path, "old\n");
    fileinfoclass* f = addDocument("");
    f->source->LoadFromBytes(page);
    f->source->SetModified(true);

    // Saved in a child whose address space may grow by `room` bytes: its reason, "" when saved.
    auto saveWithin = [&](size_t room) {
        return inChildWithin(room,
                             [&] { return f->Save(path.c_str(), 0) == 0 ? std::string() : f->lasterror; });
    };
    // The room is counted from the address space the child inherits; under the X platform that
    // has held freed heap large enough for the whole save, so the refusal is only checked where
    // the room can be counted.
    if (QGuiApplication::platformName() != "xcb") {
        EXPECT_EQ(saveWithin(20'000'000), NotEnoughMemoryToSave);
        EXPECT_EQ(readFile(path), "old\n");
    }

    EXPECT_EQ(saveWithin(page.size() + 40'000'000), "");
    EXPECT_TRUE(readFile(path) == page) << "the file is not the page";
    ::unlink(path.c_str());
}

// What a reload must leave alone when it fails: the text, the modified flag, what Undo and Redo
// can take back, the caret and the bookmarks.
std::string editState(TCustomMemoSource* s)
{
    TMemoPoint mark;
    const bool marked = s->FindBookMark(1, mark);
    return s->GetTextUtf8() + "|modified " + std::to_string(s->GetModified()) + "|undo " +
           std::to_string(s->TextUndoAvailable()) + "|redo " + std::to_string(s->RedoAvailable()) + "|caret " +
           std::to_string(s->GetCaretPoint().X) + "," + std::to_string(s->GetCaretPoint().Y) + "|bookmark " +
           (marked ? std::to_string(mark.X) + "," + std::to_string(mark.Y) : std::string("none"));
}

// A file that does not fit in the memory left is refused in words, and nothing changes: a new
// document is not made, and a failed reload leaves the document as it was, its undo and redo
// history included; Undo then still takes back the last edit.
TEST_F(DocumentFiles, AFileThatDoesNotFitInMemoryIsRefusedInWordsAndChangesNothing)
{
#ifdef QOR_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's allocator ends the process at an address space limit";
#endif
    if (QGuiApplication::platformName() == "xcb")
        GTEST_SKIP() << "the room left is counted only where the platform holds no freed heap";
    const std::string path = testTempDir() + "/empty-lines.txt";
    writeFile(path, std::string(5'000'000, '\n'));
    const std::string kept = "<p>kept</p>";
    fileinfoclass* open = addDocument(kept);
    open->filename = path.c_str();
    open->hasfile = 1;
    TCustomMemoSource* s = open->source;
    s->SetCaretPoint({11, 0});
    s->InsertString(U" one");
    s->SetCaretPoint({0, 0});
    s->InsertString(U"two ");
    s->SetCaretPoint({5, 0});
    s->SetBookmark(1);
    s->Undo();  // takes back the caret's move: Redo has it
    const std::string before = editState(s);
    ASSERT_EQ(before, "two <p>kept</p> one|modified 1|undo 1|redo 1|caret 4,0|bookmark 5,0");
    const struct {
        const char* name;
        std::function<std::string()> work;
    } cases[] = {
        {"open",
         [&] {
             fileinfoclass made(nullptr, nullptr);
             return made.LoadFromFile(path.c_str(), 0) == 0 ? std::string("opened") : made.lasterror;
         }},
        {"reload",
         [&] {
             const std::string why = open->Reload() < 0 ? open->lasterror : std::string("reloaded");
             const std::string after = editState(s);
             s->Undo();
             return why + "#" + after + "#" + s->GetTextUtf8();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = inChildWithin(150'000'000, c.work);
        const size_t mark = answer.find('#');
        EXPECT_EQ(answer.substr(0, mark), NotEnoughMemoryToOpen);
        if (mark != std::string::npos) {
            const size_t undone = answer.rfind('#');
            EXPECT_EQ(answer.substr(mark + 1, undone - mark - 1), before);
            EXPECT_EQ(answer.substr(undone + 1), kept + " one");
        }
    }
    ::unlink(path.c_str());
}

TEST_F(DocumentFiles, ChangedOnDisk)
{
    const std::string path = testTempDir() + "/watched.html";
    writeFile(path, "one");
    fileinfoclass* untitled = addDocument("");
    EXPECT_EQ(untitled->CheckChangedOnDisk(1), 0);

    fileinfoclass* f = addDocument("", path.c_str());
    ASSERT_EQ(f->LoadFromFile(path.c_str(), 1), 0);
    EXPECT_EQ(f->CheckChangedOnDisk(0), 0);

    // Only the size changes: the last-write time is put back.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    writeFile(path, "one two");
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(f->CheckChangedOnDisk(0), 1);

    EXPECT_EQ(f->Reload(), 1);
    EXPECT_EQ(f->source->GetTextUtf8(), "one two");
    ASSERT_EQ(f->SetFileTime(path.c_str()), 0);
    EXPECT_EQ(f->CheckChangedOnDisk(0), 0);

    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(f->CheckChangedOnDisk(0), 2);
    EXPECT_FALSE(f->source->GetModified());
    EXPECT_EQ(f->CheckChangedOnDisk(1), 2);
    EXPECT_TRUE(f->source->GetModified());
    EXPECT_EQ(f->filetimevalid, 0);
    // Once forgotten, a missing file is no news.
    EXPECT_EQ(f->CheckChangedOnDisk(1), 0);

    EXPECT_EQ(f->SetFileTime(path.c_str()), -1);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, "fileinfoclass::SetFileTime() failed");
    EXPECT_EQ(notices.back().flags, 0x201);
}

}  // namespace
