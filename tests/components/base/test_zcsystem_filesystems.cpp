// Tests of the shared file systems: resources and disk.
#include "components/base/zcsystem_filesystems.h"

#include "components/base/zcapi.h"
#include "platform/classes/filer.h"
#include "platform/classes/sysutils.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>
#include <memory>

// Runs the resource and the disk file system through the shared TFileSystem interface. File
// systems are fetched by an id text and counted, so each counted GetFileSystem call here is
// matched by a ReleaseFileSystem. The resource tests depend on a form resource TFORM1 being
// present in the test program itself. The disk test works in a temporary folder as one chain: a
// file made or renamed in one step is the starting point of the next, so its steps can't be
// reordered freely.
TEST(FileSystems, SharedByFilerIdWithAReferenceCount)
{
    const std::string id = GetResFileSystemFilerID("");
    // With position 0, rfind can match only at the start, so the result 0 means that the id begins
    // with the filer signature.
    ASSERT_EQ(id.rfind("TPF0", 0), 0u);
    TFileSystem* a = GetFileSystem(id);
    TFileSystem* b = GetFileSystem(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(dynamic_cast<TResFileSystem*>(a), nullptr);
    EXPECT_EQ(a->GetFileSystemLevel(), flOnlyGetStream);
    ReleaseFileSystem(a);
    // This lookup takes a third reference, which is why two more releases follow.
    EXPECT_EQ(GetFileSystem(id), a);  // still alive after the first release
    ReleaseFileSystem(a);
    ReleaseFileSystem(a);

    // A different module name is a different file system.
    TFileSystem* other = GetFileSystem(GetResFileSystemFilerID("/usr/bin/other"));
    EXPECT_EQ(static_cast<TResFileSystem*>(other)->GetFileName(), "/usr/bin/other");
    EXPECT_FALSE(other->FileExists("RT_RCDATA\\X"));
    ReleaseFileSystem(other);

    EXPECT_EQ(GetFileSystem(""), Win32FileSystem());
    ReleaseFileSystem(Win32FileSystem());  // nothing happens
    EXPECT_EQ(GetFileSystem(""), Win32FileSystem());
    EXPECT_THROW(GetFileSystem("TPF0 broken"), Exception);
}

TEST(FileSystems, ResourceNames)
{
    // A known RT_ name, in upper or lower case, gives its number and an empty TypeName; another
    // prefix is kept as text with Type 0. The extension is dropped. Without a backslash nothing is
    // filled in.
    struct Case {
        const char* file;
        int type;
        const char* typeName;
        const char* name;
    } cases[] = {
        {"RT_RCDATA\\TFORM1.DFM", 10, "", "TFORM1"},   {"rt_rcdata\\TFORM1", 10, "", "TFORM1"},
        {"RT_GROUP_ICON\\MAIN", 14, "", "MAIN"},       {"MYTYPE\\DATA", 0, "MYTYPE", "DATA"},
        {"RT_UNKNOWN\\DATA", 0, "RT_UNKNOWN", "DATA"}, {"NOSEPARATOR.DFM", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TResName r = SplitResFileName(c.file);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.TypeName, c.typeName);
        EXPECT_EQ(r.Name, c.name);
    }
    EXPECT_EQ(ResourcePath(SplitResFileName("RT_RCDATA\\TFORM1.DFM")), ":/rcdata/TFORM1");

    // The same number reads differently by role: 10 is RCDATA as a type but stays "10" as a name.
    // Type 13 gives an empty text, and 23 falls back to its digits.
    struct IdCase {
        TResId id;
        const char* type;
        const char* name;
    } ids[] = {
        {10, "RCDATA", "10"},
        {22, "ANIICON", "22"},
        {13, "", "13"},
        {23, "23", "23"},
        {0, "0", "0"},
        {65535, "65535", "65535"},
        {"MYTYPE", "MYTYPE", "MYTYPE"},
    };
    for (const IdCase& c : ids) {
        EXPECT_EQ(StringFromRType(c.id), c.type);
        EXPECT_EQ(StringFromRName(c.id), c.name);
    }
}

TEST(FileSystems, ResourcesAreReadOnly)
{
    TResFileSystem fs(nullptr);
    ASSERT_TRUE(fs.FileExists("RT_RCDATA\\TFORM1.DFM"));
    {
        std::unique_ptr<TStream> s(fs.GetFileStream("rt_rcdata\\TFORM1.DFM", fmOpenRead));
        auto* res = dynamic_cast<TResWriteStream*>(s.get());
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->InitSize(), res->Size());
        char sig[4];
        s->ReadBuffer(sig, 4);
        EXPECT_EQ(std::string(sig, 4), std::string(FilerSignature, 4));
        // Changing it would be lost when the stream is freed: it raises instead.
        s->SetPosition(0);
        EXPECT_THROW(s->WriteBuffer("x", 1), EStreamError);
        EXPECT_THROW(s->SetSize(0), EStreamError);
        // Both refused calls must leave the size and the modified flag as they were.
        EXPECT_EQ(res->InitSize(), res->Size());
        EXPECT_FALSE(res->Modified());
    }
    EXPECT_FALSE(fs.FileExists("RT_RCDATA\\NOSUCH"));
    // The caller owns the returned stream, so the delete frees it if the call succeeds against
    // expectation.
    EXPECT_THROW(delete fs.GetFileStream("RT_RCDATA\\NOSUCH", fmOpenRead), EFOpenError);
    // The last mode adds share bits, to check that they don't hide the write access.
    for (uint16_t mode :
         {uint16_t(fmCreate), uint16_t(fmOpenWrite), uint16_t(fmOpenReadWrite | fmShareDenyNone)}) {
        try {
            delete fs.GetFileStream("RT_RCDATA\\TFORM1", mode);
            ADD_FAILURE() << mode;
        } catch (const EFCreateError& e) {
            EXPECT_NE(e.Message.find("RCDATA\\TFORM1"), std::string::npos) << e.Message;
        }
    }
    // The writer class raises on failure, while the two functions after it report it by returning
    // false.
    EXPECT_THROW(TResourceWriter("/bin/true", "TFORM1", "x", 1), Exception);
    EXPECT_FALSE(ResourceUpdate("/bin/true", SplitResFileName("RT_RCDATA\\X"), "x", 1, 0));
    EXPECT_FALSE(AddResFromFile("/etc/hostname", "/bin/true", "X"));

    EXPECT_TRUE(IsFormInResource("", "TFORM1", 10));
    EXPECT_FALSE(IsFormInResource("", "NOTES", 10));
    EXPECT_FALSE(IsFormInResource("", "NOSUCH", 10));
    EXPECT_THROW(IsFormInResource("/no/such/module", "X", 10), Exception);
}

TEST(FileSystems, DiskOperations)
{
    const std::string dir = newTempFolder("fs");
    ASSERT_FALSE(dir.empty());
    TFileSystem* fs = Win32FileSystem();
    const std::string a = dir + "/a.txt";
    {
        std::unique_ptr<TStream> s(fs->GetFileStream(a, fmCreate));
        s->WriteBuffer("hello", 5);
    }
    EXPECT_TRUE(fs->FileExists(a));
    EXPECT_FALSE(fs->FileExists(dir));
    EXPECT_GT(fs->FileAge(a), 0);
    EXPECT_FALSE(fs->IsReadonly(a));
    EXPECT_EQ(fs->GetBackupFileName(a), dir + "/a.~txt");
    EXPECT_EQ(fs->ChangeFileExt(a, ".bak"), dir + "/a.bak");
    // The dot in the folder x.y is not an extension: the file name has none, so .z is appended.
    EXPECT_EQ(fs->ChangeFileExt(dir + "/x.y/name", ".z"), dir + "/x.y/name.z");

    fs->RenameFileExcept(a, dir + "/b.txt");
    EXPECT_TRUE(fs->FileExists(dir + "/b.txt"));
    // The first rename moved a.txt away, so the source is missing here.
    EXPECT_THROW(fs->RenameFileExcept(a, dir + "/c.txt"), Exception);
    {
        std::unique_ptr<TStream> s(fs->GetFileStream(dir + "/c.txt", fmCreate));
    }
    // An existing target is never replaced.
    EXPECT_FALSE(fs->RenameFile(dir + "/b.txt", dir + "/c.txt"));
    try {
        fs->RenameFileExcept(dir + "/b.txt", dir + "/c.txt");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Can't rename file " + dir + "/b.txt to file " + dir + "/c.txt");
    }

    fs->DeleteFileExcept(dir + "/missing.txt");  // nothing to do
    fs->DeleteFileExcept(dir + "/b.txt");
    EXPECT_FALSE(fs->FileExists(dir + "/b.txt"));

    // The file itself is created along with the name, in the folder of the template path; tpl.txt
    // need not exist.
    const std::string tmp = fs->GetTempFileName(dir + "/tpl.txt");
    EXPECT_TRUE(fs->FileExists(tmp));
    EXPECT_EQ(tmp.rfind(dir + "/", 0), 0u);

    const std::string cwd = fs->GetCurrentDir();
    fs->SetCurrentDir(dir);
    char real[4096];
    // The current folder is reported with symbolic links resolved, so dir has to be resolved
    // before the two are compared.
    ASSERT_TRUE(::realpath(dir.c_str(), real));
    EXPECT_EQ(fs->GetCurrentDir(), real);
    // The current folder belongs to the whole process, so later tests would run in the wrong place
    // without this.
    fs->SetCurrentDir(cwd);
}
