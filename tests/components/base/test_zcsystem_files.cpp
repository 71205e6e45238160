// File names and backups, temporary files, relative paths, file searches, attributes,
// placeholder substitution, the log and shell file types.
#include "components/base/zcsystem_files.h"
#include "platform/folders.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives each test a new empty folder, with helpers that take names relative to it.
class ZcFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zcfiles-XXXXXX";
        // mkdtemp replaces the X letters in place, so it needs a writable buffer that ends in a
        // zero byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override
    {
        WriteLogEvent = nullptr;
        // The write permission comes back first because tests take it away, and rm cannot empty a
        // folder that it may not write to.
        ASSERT_EQ(std::system(("chmod -R u+w '" + dir + "' && rm -rf '" + dir + "'").c_str()), 0);
    }
    // The name may contain folders, which are created first. A slash is found in any case, since
    // dir and "/" stand in front of the name.
    void put(const std::string& name, const std::string& text)
    {
        const std::string full = dir + "/" + name;
        const size_t slash = full.rfind('/');
        qor::platform::makeFolders(full.substr(0, slash));
        std::ofstream(full, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so tests that care about the difference use exists.
    std::string get(const std::string& name)
    {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Looks at the permission bits instead of trying to write, because root may write even to a
    // read-only file.
    bool ownerMayWrite(const std::string& name)
    {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
    }
    bool exists(const std::string& name) { return access((dir + "/" + name).c_str(), F_OK) == 0; }

    std::string dir;
};

TEST(ZcFileNames, BackupNames)
{
    const char* cases[][2] = {
        {"/web/index.html", "/web/index.~html"},
        {"/web/index.htm", "/web/index.~htm"},
        {"a.c", "a.~c"},
        {"unit.pas", "unit.~pas"},
        {"/readme", "/readme.~"},
        {"/a.b/file", "/a.b/file.~"},
        {"name.", "name.~."},
        {"/x/.profile", "/x/.~profile"},
        {"a.tar.gz", "a.tar.~gz"},
    };
    // The "~" goes behind the last dot of the file name, and a name without a dot gets ".~". Dots
    // in folder names don't count: "/a.b/file" becomes "/a.b/file.~".
    for (auto& c : cases) EXPECT_EQ(FileBakName(c[0]), c[1]) << c[0];
    // Files that differ only after the second letter of the extension keep apart.
    EXPECT_NE(FileBakName("index.htm"), FileBakName("index.html"));
    // "name" already takes "name.~", so "name." gets "name.~." to keep the two backups apart.
    EXPECT_NE(FileBakName("name"), FileBakName("name."));
}

TEST(ZcFileNames, NameFunctions)
{
    EXPECT_EQ(ExtractOnlyName("/a.b/file.txt"), "file");
    EXPECT_EQ(ExtractOnlyName("file"), "file");
    EXPECT_EQ(ChangeFileName("/a/b.txt", "c.doc"), "/a/c.doc");
    EXPECT_EQ(ChangeFileName("b.txt", "c.doc"), "c.doc");
    EXPECT_EQ(ZcChangeFilePath("/a/b.txt", "/new"), "/new/b.txt");
    EXPECT_EQ(ZcChangeFilePath("/a/b.txt", ""), "b.txt");
    // Each pair of slashes becomes one, in a single pass: "///" is a pair and a single and leaves
    // "//", and "////" is two pairs and also leaves "//".
    EXPECT_EQ(RemoveExtraSlash("a//b///c////d"), "a/b//c//d");
    const std::string app = AppFolder();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(app.back(), '/');

    TStringList files;
    // In a sorted list a changed entry can belong elsewhere: b.pas stood first under /x/, but with
    // both files in /z/ a.pas must come first. The list must also still be sorted afterwards.
    files.SetSorted(true);
    files.Add("/x/b.pas");
    files.Add("/y/a.pas");
    ZcChangeFilePathInStrings(&files, "/z/");
    EXPECT_TRUE(files.GetSorted());
    EXPECT_EQ(files.Text(), "/z/a.pas\r\n/z/b.pas\r\n");
    ZcChangeFileExtInStrings(&files, ".dcu");
    EXPECT_EQ(files.Text(), "/z/a.dcu\r\n/z/b.dcu\r\n");

    TStringList source, folders;
    for (const char* s : {"/b/x.txt", "/a/y.txt", "/b/z.txt", "/B/w.txt", "plain"}) source.Add(s);
    ExtractFilePaths(&source, &folders);
    // Five names give four folders: /b/ is listed once, /B/ is a different folder, and "plain" has
    // none, which gives the empty first line.
    EXPECT_EQ(folders.Text(), "\r\n/a/\r\n/b/\r\n/B/\r\n");
}

TEST(ZcFileNames, RelativePaths)
{
    EXPECT_EQ(ZcExpandRelativePathEx("/base/dir", ""), "/base/dir/");
    EXPECT_EQ(ZcExpandRelativePathEx("/base/dir", "../x/"), "/base/x/");
    EXPECT_EQ(ZcExpandRelativePathEx("/base/dir", "./sub/./y"), "/base/dir/sub/y");
    EXPECT_EQ(ZcExpandRelativePathEx("/base", "/abs/../p"), "/p");
    // Going up from the root stays at the root.
    EXPECT_EQ(ZcExpandRelativePathEx("/", "../../.."), "/");
    EXPECT_EQ(ZcExpandRelativeFileEx("/base/dir", "../f.txt"), "/base/f.txt");
    EXPECT_EQ(ZcExpandRelativeFileEx("/base/dir", "f.txt"), "/base/dir/f.txt");
    EXPECT_EQ(ExpandRelativeFileName("/a/b/f.txt", "", ""), "");
    // The first argument is a file here, so "../c.txt" starts from its folder /a/b and ends at
    // /a/c.txt. ExpandRelativePath below takes a folder instead.
    EXPECT_EQ(ExpandRelativeFileName("/a/b/f.txt", "../c.txt", ""), "/a/c.txt");
    EXPECT_EQ(ExpandRelativePath("/a/b", "c/d.txt", "RT_RCDATA"), "/a/b/c/d.txt");
    // Nothing changes the current folder.
    char before[4096], after[4096];
    // The current folder belongs to the whole process, so expanding a path must work on the text
    // alone.
    ASSERT_TRUE(getcwd(before, sizeof before));
    ZcExpandRelativePathEx("/tmp", "x");
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST_F(ZcFilesTest, RelativeFileSearchAndUnitSource)
{
    put("one/unit.pas", "unit One;\n");
    put("two/unit.pas", "unit Two;\n");
    put("two/other.pas", "unit Other;\n");
    // The list holds a folder that doesn't exist and an empty entry; both must be skipped. Folders
    // are tried in order, so unit.pas is found in "one" although "two" has it as well.
    const std::string path = dir + "/none;;" + dir + "/one;" + dir + "/two";
    EXPECT_EQ(ZcRelativeFileSearch("unit.pas", path), dir + "/one/unit.pas");
    EXPECT_EQ(ZcRelativeFileSearch("other.pas", path), dir + "/two/other.pas");
    EXPECT_EQ(ZcRelativeFileSearch("missing.pas", path), "");
    EXPECT_EQ(ZcRelativeFileSearch(dir + "/two/unit.pas", ""), dir + "/two/unit.pas");

    TStringList lines;
    lines.Add("old");
    std::string name = "other.pas";
    // The name is both input and output: on success it becomes the full path, and on failure it
    // stays as it was while the lines are emptied. A null list is accepted on failure.
    ASSERT_TRUE(ZcGetUnitSource(name, path, &lines));
    EXPECT_EQ(name, dir + "/two/other.pas");
    EXPECT_EQ(lines.Text(), "unit Other;\r\n");
    name = "missing.pas";
    EXPECT_FALSE(ZcGetUnitSource(name, path, &lines));
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(name, "missing.pas");
    EXPECT_FALSE(ZcGetUnitSource(name, path, nullptr));
}

TEST_F(ZcFilesTest, RenameToBak)
{
    put("doc.html", "new");
    // An older backup is already there and must be replaced by the renamed file.
    put("doc.~html", "older backup");
    put("doc.htm", "other file");
    RenameToBak(dir + "/doc.html");
    EXPECT_FALSE(exists("doc.html"));
    EXPECT_EQ(get("doc.~html"), "new");
    // The backup of a file with a shorter extension is its own.
    RenameToBak(dir + "/doc.htm");
    EXPECT_EQ(get("doc.~htm"), "other file");
    EXPECT_EQ(get("doc.~html"), "new");
    // A missing file leaves an existing backup alone.
    RenameToBak(dir + "/doc.html");
    EXPECT_EQ(get("doc.~html"), "new");
}

TEST_F(ZcFilesTest, TempFileName)
{
    const std::string a = TempFileName(dir + "/template.txt");
    const std::string b = TempFileName(dir + "/template.txt");
    // The names can differ because each call creates its file at once, empty, as the checks below
    // show. The name starts with the first three letters of the template, "tem".
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir + "/tem", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
    struct stat st;
    EXPECT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    try {
        TempFileName(dir + "/no/such/folder/x");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Can't create temporary filename");
    }
}

TEST_F(ZcFilesTest, FindFiles)
{
    put("a.htm", "");
    put("b.html", "");
    put("c.txt", "");
    put("B.html", "");
    put(".hidden.htm", "");
    put("sub/d.htm", "");
    put("sub/e.HTML", "");
    put("sub/deep/f.html", "");
    put(".git/g.htm", "");
    TStringList found;
    // Each file once, sorted, its name as it is; hidden files only when asked for.
    FindFilesEx(dir, "*.htm;*.html", faArchive, false, &found);
    EXPECT_EQ(found.Text(), dir + "/a.htm\r\n" + dir + "/b.html\r\n" + dir + "/B.html\r\n");
    // Spaces around a mask and empty masks are ignored, and a mask given twice lists each file
    // once. The hidden file appears, but .git/g.htm does not, so hidden folders are not entered
    // here.
    FindFilesEx(dir, " *.htm ; ; *.htm", 0x2F, true, &found);
    EXPECT_EQ(found.Text(), dir + "/.hidden.htm\r\n" + dir + "/a.htm\r\n" + dir + "/sub/d.htm\r\n");
    FindFilesEx(dir + "/sub", "", 0x2F, true, &found);  // "*.*": every file
    // The three are d.htm, e.HTML and deep/f.html; the search includes subfolders and ignores what
    // the list held before.
    EXPECT_EQ(found.Count(), 3);

    // Folders only when asked for; hidden entries only when asked for.
    FindFiles(dir + "/*", faDirectory, false, &found);
    EXPECT_EQ(found.Text(), dir + "/sub\r\n");
    FindFiles(dir + "/*.htm", faDirectory, false, &found);
    EXPECT_EQ(found.Count(), 0);
    FindFiles(dir + "/*.htm", faReadOnly, false, &found);  // plain files answer any of 0x2F
    EXPECT_EQ(found.Text(), dir + "/a.htm\r\n");
    FindFiles(dir + "/?.txt", faArchive, false, &found);
    EXPECT_EQ(found.Text(), dir + "/c.txt\r\n");
}

// Stops the enumeration of each folder after its first entry.
class FirstOnly : public TObject {
public:
    void Found(const std::string& Path, const TSearchRec& SR, bool& Continue)
    {
        // Path already ends in a slash, so joining it to the bare name gives the full name.
        names.push_back(Path + SR.Name);
        Continue = false;
    }
    std::vector<std::string> names;
};

TEST_F(ZcFilesTest, ForEachFileStopsOneFolderOnly)
{
    put("a.txt", "x");
    put("b.txt", "xx");
    put("sub/c.txt", "");
    put("sub/d.txt", "");
    FirstOnly f;
    // Stopping ends only the current folder, so the search still enters sub. Of four matching
    // files one per folder is reported, and the result counts those two calls.
    const int n = ForEachFile(dir + "/*.txt", 0x2F, true, TFileFoundCallBack(&f, &FirstOnly::Found));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f.names, (std::vector<std::string>{dir + "/a.txt", dir + "/sub/c.txt"}));
    // With an empty callback nothing is counted and nothing fails.
    EXPECT_EQ(ForEachFile(dir + "/*.txt", 0x2F, true, TFileFoundCallBack()), 0);
}

// Kept outside the tests because the log hook is a plain function that cannot carry an object.
// Each test clears it before use.
std::vector<std::string> logged;
void captureLog(const Variant& v) { logged.push_back(VarToStr(v)); }

TEST_F(ZcFilesTest, FileAttributes)
{
    put("ro/a.txt", "a");
    put("ro/b.txt", "b");
    logged.clear();
    WriteLogEvent = &captureLog;
    // The second argument lists attributes to remove and the third those to add, so this call only
    // makes the file read-only.
    ModifyFileAttr(dir + "/ro/a.txt", 0, faReadOnly);
    EXPECT_EQ(logged, (std::vector<std::string>{"Setting file attr to " + dir + "/ro/a.txt"}));
    EXPECT_FALSE(ownerMayWrite("ro/a.txt"));

    ModifyFilesAttrInFolder(dir + "/ro/*.txt", faReadOnly, faHidden, false);
    EXPECT_TRUE(ownerMayWrite("ro/a.txt"));
    // One entry from the single call above and one for each of the two files in the folder.
    EXPECT_EQ(logged.size(), 3u);
}

TEST_F(ZcFilesTest, PlaceholderSubstitution)
{
    TStringList params;
    // The spaces around the name and the value are dropped, and names match in any letter case, so
    // "%name%" and "%NAME%" both become "Qor".
    params.Add(" Name = Qor ");
    params.Add("Version=3.50");
    params.Add("no separator");
    // An entry with an empty name must be ignored; otherwise "%%" in "100%% too" would count as
    // its placeholder.
    params.Add("=empty name");

    TStringList text;
    text.Add("%name% %NAME% %Version%");
    text.Add("%Unknown% stays, 100%% too");
    ChangeParamsInStrings(&text, &params);
    EXPECT_EQ(text[0], "Qor Qor 3.50");
    EXPECT_EQ(text[1], "%Unknown% stays, 100%% too");
    EXPECT_EQ(ChangeParamsEx("", &params, "%"), "");
    // The last argument is the sign around the names, so with "$" the text "%Name%" is ordinary
    // and stays.
    EXPECT_EQ(ChangeParamsEx("$Name$ %Name%", &params, "$"), "Qor %Name%");

    put("tpl/a.cfg", "title=%Name%\nver=%VERSION%\n");
    put("tpl/sub/b.cfg", "%name%\r\n%name%");
    put("tpl/c.txt", "%name%");
    ChangeParamsInFiles(dir + "/tpl", "*.cfg", 0x2F, &params, true);
    EXPECT_EQ(get("tpl/a.cfg"), "title=Qor\nver=3.50\n");  // line ends as they were
    EXPECT_EQ(get("tpl/sub/b.cfg"), "Qor\r\nQor");
    // This file holds a known placeholder but doesn't match the mask, so it must stay unchanged.
    EXPECT_EQ(get("tpl/c.txt"), "%name%");
}

TEST_F(ZcFilesTest, SaveStringToFileMakesTheFolders)
{
    SaveStringToFile(dir + "/x/y/z/out.txt", "one\ntwo");
    // The text is written line by line: each end becomes "\r\n", and the last line gets one too
    // although the input had none.
    EXPECT_EQ(get("x/y/z/out.txt"), "one\r\ntwo\r\n");
}

TEST_F(ZcFilesTest, LogFile)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    // readlink adds no zero byte, so the length must come from its result. The program's own name
    // is needed because the log file is named after it.
    std::string prog(exe, size_t(n));
    prog = prog.substr(prog.rfind('/') + 1);
    const std::string file = qor::platform::userDataDir() + "/" + prog + ".LOG";
    // Entries are added to an existing log, so one left by an earlier run would spoil the line
    // count below.
    std::remove(file.c_str());

    ZcLogFileShowGUID = true;
    DoWriteToLog(Variant("first"));
    ZcLogFileShowGUID = false;
    ZcLogFileShowTime = true;
    DoWriteToLog(Variant(42));
    ZcLogFileShowTime = false;
    ZcLogSuspend = 1;
    DoWriteToLog(Variant("suppressed"));
    ZcLogSuspend = 0;

    std::ifstream f(file);
    std::string line1, line2, line3;
    std::getline(f, line1);
    std::getline(f, line2);
    // A third line would mean that the entry written while ZcLogSuspend was set got through.
    EXPECT_FALSE(std::getline(f, line3));
    EXPECT_EQ(line1, RunGUIDText() + " first");
    // The 36 characters of a GUID with its dashes, plus two braces.
    EXPECT_EQ(RunGUIDText().size(), 38u);
    EXPECT_EQ(line2.substr(line2.size() - 4), "  42");
    // "  42" takes four characters, so more than 12 means that the time really stands in front of
    // it.
    EXPECT_GT(line2.size(), 12u);
    std::remove(file.c_str());

    // WriteToLog goes to the hook only.
    logged.clear();
    // No hook is set yet, so this entry must go nowhere; only "here" is captured afterwards.
    WriteToLog(Variant("nowhere"));
    WriteLogEvent = &captureLog;
    WriteToLog(Variant("here"));
    EXPECT_EQ(logged, (std::vector<std::string>{"here"}));

    const std::string a = GetLogDataFileName(), b = GetLogDataFileName();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(qor::platform::userDataDir() + "/LOGS/{", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".log");
}

TEST_F(ZcFilesTest, ShellFileTypes)
{
    using namespace qor::platform;
    // Moves the registry to a database in the test folder, so the file types of the user running
    // the tests are not touched.
    registryReopen(dir + "/registry.db");
    AssociateFileExt(".qhtm", "Qor.Document", "/usr/bin/qor", "/usr/share/qor.png", 2);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\.qhtm"));
        EXPECT_EQ(reg.ReadString(""), "Qor.Document");
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Qor.Document\\DefaultIcon"));
        // The icon file and its index, 2, are stored as one value separated by a comma.
        EXPECT_EQ(reg.ReadString(""), "/usr/share/qor.png,2");
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\Qor.Document\\Shell\\Open\\Command"));
        // The quotes around %1 keep a document path with spaces together as one argument.
        EXPECT_EQ(reg.ReadString(""), "/usr/bin/qor \"%1\"");
    }
    UnAssociateFileExt(".qhtm", "Qor.Document");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        EXPECT_FALSE(reg.KeyExists("\\.qhtm"));
        // Removing the type must also remove the keys below it, such as DefaultIcon and the open
        // command.
        EXPECT_FALSE(reg.KeyExists("\\Qor.Document"));
    }
    // Back to the usual registry before TearDown deletes the folder that holds the test database.
    registryReopen();
}

}  // namespace
