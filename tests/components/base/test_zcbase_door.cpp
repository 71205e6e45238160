// The component base's file helpers reach a name through held folders: another user's link put
// on the way or at the name makes none of them read, write, make, rename, remove or change a
// file of the person's, while the person's own links are followed as before.
#include "components/base/zcapi.h"
#include "components/base/zcapi_devenv.h"
#include "components/base/zcsystem_files.h"
#include "components/base/zcsystem_filesystems.h"
#include "test_files.h"
#include "tests/foreign_links.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every entry below the folder with its kind, mode and bytes: what "nothing changed" compares.
std::string snapshot(const std::string& folder)
{
    std::vector<std::string> rows;
    std::function<void(const std::string&, const std::string&)> visit = [&](const std::string& dir,
                                                                            const std::string& shown) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat st;
            if (::lstat((dir + "/" + n).c_str(), &st) != 0) continue;
            std::string row = shown + n + " " + std::to_string(st.st_mode);
            if (S_ISREG(st.st_mode)) row += " " + ForeignLinks::read(dir + "/" + n);
            rows.push_back(row);
            if (S_ISDIR(st.st_mode)) visit(dir + "/" + n, shown + n + "/");
        }
        ::closedir(d);
    };
    visit(folder, "");
    std::sort(rows.begin(), rows.end());
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
}

std::string workingFolder()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

void makeTar(const std::string& file, const std::string& name, const std::string& data)
{
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, la_int64_t(data.size()));
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
    archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

// One helper given a name in the shared folder ("page.html", or a name beside it).
struct Road {
    const char* what;
    std::function<void(const std::string& folder)> run;
};

std::vector<Road> roads(const std::string& archive)
{
    TFileSystem* disk = Win32FileSystem();
    return {
        {"RemoveFile", [](const std::string& f) { RemoveFile(f + "/page.html"); }},
        {"RenameToBak", [](const std::string& f) { RenameToBak(f + "/page.html"); }},
        {"ModifyFileAttr", [](const std::string& f) { ModifyFileAttr(f + "/page.html", 0, faReadOnly); }},
        {"CreateLink", [](const std::string& f) { CreateLink(f + "/page.html.lnk", "/bin/true", "", ""); }},
        {"TempFileName",
         [](const std::string& f) {
             try {
                 TempFileName(f + "/page.html");
             } catch (const Exception&) {}
         }},
        {"CreateAllDirectories", [](const std::string& f) { CreateAllDirectories(f + "/made/deeper"); }},
        {"SaveStringToFile",
         [](const std::string& f) {
             try {
                 SaveStringToFile(f + "/page.html", "written");
             } catch (const EStreamError&) {}
         }},
        {"ChangeParamsInFile",
         [](const std::string& f) {
             TStringList params;
             params.Add("person=changed");
             try {
                 ChangeParamsInFile(f + "/page.html", &params);
             } catch (const EStreamError&) {}
         }},
        {"FileSystem.RenameFile",
         [disk](const std::string& f) { disk->RenameFile(f + "/page.html", f + "/moved"); }},
        {"FileSystem.DeleteFile", [disk](const std::string& f) { disk->DeleteFile(f + "/page.html"); }},
        {"ExtractRARFile",
         [archive](const std::string& f) {
             ExtractRARFile(archive, f + "/out", nullptr, nullptr, nullptr, nullptr);
         }},
    };
}

}  // namespace

// A folder on the way is another user's link to the person's home: every road is refused, and
// the home (the person's page of that name and the file the plants aim at) stays as it was.
TEST(ZcBaseDoor, ALinkOfAnotherUserOnTheWayReachesNothingOfThePersons)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string archive = fl.home() + "/../a.tar";
    makeTar(archive, "page.html", "from the archive");
    for (const Road& road : roads(archive)) {
        SCOPED_TRACE(road.what);
        ForeignLinks::put(fl.home() + "/page.html", "the person's page %person%\n");
        ASSERT_FALSE(fl.plant("site", fl.home()).empty());
        const std::string before = snapshot(fl.home());
        road.run(fl.shared() + "/site");
        EXPECT_EQ(snapshot(fl.home()), before);
        EXPECT_TRUE(ForeignLinks::isLink(fl.shared() + "/site"));
    }
}

// Another user's link stands at the name itself, aimed at the person's file: a writer puts a
// file of its own in the link's place, a reader or a change of mode refuses it; the person's file
// is never read through it, written or changed.
TEST(ZcBaseDoor, ALinkOfAnotherUserAtTheNameIsNeverFollowed)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string archive = fl.home() + "/../a.tar";
    makeTar(archive, "page.html", "from the archive");
    ASSERT_EQ(::chmod(fl.personFile().c_str(), 0644), 0);
    for (const Road& road : roads(archive)) {
        SCOPED_TRACE(road.what);
        ASSERT_FALSE(fl.plant("page.html", fl.personFile()).empty());
        ASSERT_FALSE(fl.plant("page.html.desktop", fl.personFile()).empty());
        const std::string before = snapshot(fl.home());
        road.run(fl.shared());
        EXPECT_EQ(snapshot(fl.home()), before);
        // The launcher took the link's place.
        if (std::string(road.what) == "CreateLink") {
            EXPECT_TRUE(ForeignLinks::isRegular(fl.shared() + "/page.html.desktop"));
        }
    }
}

// The words a road with words gives name the link that refused it.
TEST(ZcBaseDoor, ARefusedRoadSaysWhichLinkStoodInTheWay)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    const std::string archive = fl.home() + "/../a.tar";
    makeTar(archive, "page.html", "x");
    TStringList failed;
    EXPECT_FALSE(
        ExtractRARFile(archive, fl.shared() + "/site/out", nullptr, nullptr, nullptr, nullptr, &failed));
    ASSERT_EQ(failed.Count(), 1);
    EXPECT_NE(failed[0].find("symbolic link of user nobody"), std::string::npos) << failed[0];
    try {
        SaveStringToFile(fl.shared() + "/site/new/page.html", "x");
        ADD_FAILURE() << "saved through another user's link";
    } catch (const EStreamError& e) {
        EXPECT_NE(e.Message.find("another user's link"), std::string::npos) << e.Message;
    }
}

// The person's own links, on the way and at the name, are followed as they always were; a link
// removed or renamed is the link itself.
TEST(ZcBaseDoor, ThePersonsOwnLinksAreFollowed)
{
    const std::string made = newTempFolder("zcbasedoor");
    ASSERT_FALSE(made.empty());
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(made.c_str(), real));
    const std::string dir = real;
    ASSERT_EQ(::mkdir((dir + "/real").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir + "/real").c_str(), (dir + "/via").c_str()), 0);
    ForeignLinks::put(dir + "/real/page.html", "page");
    ASSERT_EQ(::chmod((dir + "/real/page.html").c_str(), 0644), 0);
    ASSERT_EQ(::symlink((dir + "/real/page.html").c_str(), (dir + "/alias.html").c_str()), 0);

    ASSERT_TRUE(CreateLink(dir + "/via/tool", "/bin/true", "", ""));
    struct stat st;
    ASSERT_EQ(::lstat((dir + "/real/tool.desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    CreateAllDirectories(dir + "/via/a/b");
    EXPECT_TRUE(DirectoryExists(dir + "/real/a/b"));

    ModifyFileAttr(dir + "/alias.html", 0, faReadOnly);
    ASSERT_EQ(::stat((dir + "/real/page.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);

    // A file changed in place keeps its mode; the link to it stays a link.
    ForeignLinks::put(dir + "/real/params.txt", "%who%");
    ASSERT_EQ(::chmod((dir + "/real/params.txt").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir + "/real/params.txt").c_str(), (dir + "/params.txt").c_str()), 0);
    TStringList params;
    params.Add("who=me");
    ChangeParamsInFile(dir + "/params.txt", &params);
    EXPECT_EQ(ForeignLinks::read(dir + "/real/params.txt"), "me");
    ASSERT_EQ(::stat((dir + "/real/params.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(ForeignLinks::isLink(dir + "/params.txt"));

    SaveStringToFile(dir + "/via/saved.txt", "one");
    EXPECT_EQ(ForeignLinks::read(dir + "/real/saved.txt"), "one\r\n");

    EXPECT_TRUE(Win32FileSystem()->RenameFile(dir + "/alias.html", dir + "/via/alias2.html"));
    EXPECT_TRUE(ForeignLinks::isLink(dir + "/real/alias2.html"));
    EXPECT_TRUE(RemoveFile(dir + "/real/alias2.html"));
    EXPECT_EQ(ForeignLinks::read(dir + "/real/page.html"), "page");

    const std::string cwd = workingFolder();
    Win32FileSystem()->SetCurrentDir(dir + "/via");
    EXPECT_EQ(workingFolder(), dir + "/real");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}
