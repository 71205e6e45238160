// The door for files written and read on the person's behalf: a name is resolved once, its
// folder held, and nothing another user plants at the name or on the way leads a write or a
// read to another of the person's files.
#include "platform/heldfolder.h"

#include "tests/door_plants.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <vector>

using namespace qor::platform;

namespace heldfolder_test {

enum class Door { WholeWrite, Append, Read };

const char* doorName(Door d)
{
    switch (d) {
    case Door::WholeWrite: return "WholeWrite";
    case Door::Append: return "Append";
    case Door::Read: return "Read";
    }
    return "";
}

// One pass through the door; false with *why when it refused.
bool passDoor(Door d, const std::string& name, std::string* why)
{
    const HeldName at = holdName(name);
    if (!at.ok()) {
        *why = at.refusal;
        return false;
    }
    if (d == Door::WholeWrite) return writeWholeAt(at, "the new text\n", 0644, why);
    const int fd = d == Door::Append ? openLeafForAppend(at, 0644, why) : openLeaf(at, O_RDONLY, nullptr, why);
    if (fd < 0) return false;
    bool ok = true;
    if (d == Door::Append) ok = ::write(fd, "a record\n", 9) == 9;
    ::close(fd);
    return ok;
}

// The words a refusal must hold for each plant, where the door refuses it.
std::string refusalWords(Door d, Plant p)
{
    switch (p) {
    case Plant::LinkOnTheWay: return "of user nobody";
    case Plant::LinkAtName: return d == Door::WholeWrite ? "" : "of user nobody";
    case Plant::Fifo: return "is a named pipe of user nobody, not a regular file";
    case Plant::Folder: return "is a folder of user nobody, not a regular file";
    case Plant::HardLink: return d == Door::Append ? "other names" : "";
    case Plant::SwapLoop: return "";
    }
    return "";
}

using PlantCase = std::tuple<Door, Plant, bool>;

class DoorPlants : public ::testing::TestWithParam<PlantCase> {};

TEST_P(DoorPlants, LeavesThePersonsFilesAndSaysWhy)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const auto [door, plant, sticky] = GetParam();
    const std::string leaf = "page.html.val";
    const std::string name = layPlant(fl, plant, leaf, sticky);
    ASSERT_FALSE(name.empty());
    const std::string words = refusalWords(door, plant);

    if (plant == Plant::SwapLoop) {
        LinkSwapper swapper(fl, name, fl.personFile());
        ASSERT_TRUE(swapper.running());
        int refused = 0;
        for (int i = 0; i < 300; ++i) {
            std::string why;
            if (!passDoor(door, name, &why)) {
                ++refused;
                EXPECT_FALSE(why.empty());
            }
            ASSERT_TRUE(personFilesKept(fl, leaf)) << "pass " << i;
        }
        return;
    }
    std::string why;
    const bool passed = passDoor(door, name, &why);
    EXPECT_TRUE(personFilesKept(fl, leaf));
    if (!words.empty()) {
        EXPECT_FALSE(passed);
        EXPECT_NE(why.find(words), std::string::npos) << why;
    } else if (door == Door::WholeWrite) {
        // What stood at the name is replaced by a file of the person's with the text.
        EXPECT_TRUE(passed) << why;
        EXPECT_TRUE(ForeignLinks::isRegular(name));
        EXPECT_EQ(ForeignLinks::read(name), "the new text\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DoorPlants,
                         ::testing::Combine(::testing::Values(Door::WholeWrite, Door::Append, Door::Read),
                                            ::testing::ValuesIn(allPlants()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<PlantCase>& info) {
                             return std::string(doorName(std::get<0>(info.param))) +
                                    plantName(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "Sticky" : "Open");
                         });

// What stands at the name is told by kind and, when it is not the person's, by owner; a link
// put there after the look also says where it leads.
TEST(HeldFolder, RefusalsSayWhatStandsAndWhose)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string pipe = fl.home() + "/own.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string why;
    EXPECT_LT(openLeaf(holdName(pipe), O_RDONLY, nullptr, &why), 0);
    EXPECT_EQ(why, "is a named pipe, not a regular file");

    const HeldName late = holdName(fl.shared() + "/late.html");
    ASSERT_TRUE(late.ok()) << late.refusal;
    ASSERT_FALSE(fl.plant("late.html", fl.personFile()).empty());
    why.clear();
    EXPECT_LT(openLeaf(late, O_RDONLY, nullptr, &why), 0);
    EXPECT_EQ(why, "is now a symbolic link of user nobody to \"" + fl.personFile() +
                       "\", put there after the name was looked at");
    struct stat st;
    ASSERT_TRUE(statLeaf(late, &st));
    EXPECT_EQ(entryInWords(late, st), "a symbolic link of user nobody to \"" + fl.personFile() + "\"");
    EXPECT_TRUE(fl.personFileKept());
}

// The person's own links are followed, on the way and at the name: the held folder is the one
// the file really lies in.
TEST(HeldFolder, FollowsThePersonsOwnLinks)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_EQ(::mkdir((fl.home() + "/site").c_str(), 0755), 0);
    ForeignLinks::put(fl.home() + "/site/index.html", "old\n");
    fl.plant("mysite", fl.home() + "/site", false);
    fl.plant("page.html", fl.home() + "/site/index.html", false);
    fl.plant("loop", fl.shared() + "/loop", false);

    for (const std::string& name : {fl.shared() + "/mysite/index.html", fl.shared() + "/page.html"}) {
        const HeldName at = holdName(name);
        ASSERT_TRUE(at.ok()) << at.refusal;
        EXPECT_EQ(at.folder.path(), fl.home() + "/site");
        EXPECT_EQ(at.leaf, "index.html");
        std::string why;
        ASSERT_TRUE(writeWholeAt(at, name, 0644, &why)) << why;
        EXPECT_EQ(ForeignLinks::read(fl.home() + "/site/index.html"), name);
    }
    EXPECT_TRUE(ForeignLinks::isLink(fl.shared() + "/page.html"));
    // A relative name with "..", from the working folder; ".." after a link is the parent of
    // the folder the link led to, as the system takes it.
    char* here = ::get_current_dir_name();
    ASSERT_NE(here, nullptr);
    const std::string cwd = here;
    std::free(here);
    ASSERT_EQ(::chdir(fl.shared().c_str()), 0);
    const HeldName up = holdName("../shared/mysite/../site/index.html");
    EXPECT_EQ(::chdir(cwd.c_str()), 0);
    ASSERT_TRUE(up.ok()) << up.refusal;
    EXPECT_EQ(up.folder.path(), fl.home() + "/site");

    const HeldName loop = holdName(fl.shared() + "/loop/x");
    EXPECT_FALSE(loop.ok());
    EXPECT_NE(loop.refusal.find("loop"), std::string::npos) << loop.refusal;
    EXPECT_TRUE(fl.personFileKept());
}

// Folders made where missing, each in the one held before it: the person's own link on the way
// is followed, another user's link is refused before anything is made where it leads, and a
// file in the way is named. The entries of a held folder are read at its descriptor.
TEST(HeldFolder, FoldersMadeOnTheWayAndTheirEntries)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_EQ(::mkdir((fl.home() + "/real").c_str(), 0700), 0);
    fl.plant("mine", fl.home() + "/real", false);
    fl.plant("theirs", fl.home());
    const mode_t mask = ::umask(022);

    std::string why;
    const HeldFolder made = holdFolderMade(fl.shared() + "/mine/a/b/", 0750, &why);
    ASSERT_TRUE(made.held()) << why;
    EXPECT_EQ(made.path(), fl.home() + "/real/a/b");
    struct stat st;
    ASSERT_EQ(::stat((fl.home() + "/real/a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_TRUE(holdFolderMade(fl.shared() + "/mine/a", 0700).held()) << "a folder that is there is held";

    why.clear();
    EXPECT_FALSE(holdFolderMade(fl.shared() + "/theirs/new/deeper", 0700, &why).held());
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(why.find("symbolic link of user nobody"), std::string::npos) << why;
    EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/new"));

    ForeignLinks::put(fl.home() + "/real/file", "x");
    why.clear();
    EXPECT_FALSE(holdFolderMade(fl.home() + "/real/file/sub", 0700, &why).held());
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_NE(why.find("is not a folder"), std::string::npos) << why;
    ::umask(mask);

    std::vector<std::string> names;
    ASSERT_TRUE(entryNames(holdFolder(fl.home() + "/real"), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "file"}));
    names.clear();
    EXPECT_FALSE(entryNames(HeldFolder(), names));
    EXPECT_TRUE(names.empty());
}

// A folder swapped for another user's link after the name was chosen: the write still goes into
// the folder that was chosen, and the swap is named in words.
TEST(HeldFolder, FolderSwappedAfterTheChoiceIsNamed)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string site = fl.shared() + "/site";
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    ForeignLinks::put(site + "/index.html", "shared page\n");
    ForeignLinks::put(fl.home() + "/index.html", ForeignLinks::PersonText);
    const HeldName at = holdName(site + "/index.html");
    ASSERT_TRUE(at.ok()) << at.refusal;
    EXPECT_EQ(at.folder.drift(), "");

    ASSERT_EQ(::rename(site.c_str(), (site + ".old").c_str()), 0);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    const std::string drift = at.folder.drift();
    EXPECT_NE(drift.find("is now a symbolic link of user nobody"), std::string::npos) << drift;

    std::string why;
    ASSERT_TRUE(writeWholeAt(at, "typed\n", 0644, &why)) << why;
    EXPECT_EQ(ForeignLinks::read(fl.home() + "/index.html"), ForeignLinks::PersonText);
    EXPECT_EQ(ForeignLinks::read(site + ".old/index.html"), "typed\n");

    // Gone, and a plain folder in its place.
    ASSERT_EQ(::unlink(site.c_str()), 0);
    EXPECT_NE(at.folder.drift().find("is gone"), std::string::npos);
    ASSERT_EQ(::mkdir(site.c_str(), 0755), 0);
    EXPECT_NE(at.folder.drift().find("another folder"), std::string::npos);
}

// A new file takes the mode it is given (a private page's report stays private), replaces the
// person's own file at the name, and leaves no temporary file when it fails.
TEST(HeldFolder, WholeWriteModeAndCleanFailure)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const mode_t mask = ::umask(022);
    const HeldName at = holdName(fl.home() + "/page.html.val");
    std::string why;
    ASSERT_TRUE(writeWholeAt(at, "report\n", 0600, &why)) << why;
    struct stat st;
    ASSERT_EQ(::stat((fl.home() + "/page.html.val").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(writeWholeAt(at, "second\n", 0644, &why)) << why;
    EXPECT_EQ(ForeignLinks::read(fl.home() + "/page.html.val"), "second\n");
    ::umask(mask);

    // Renaming a file over a folder fails at the rename: nothing is left behind.
    HeldWrite w;
    ASSERT_TRUE(w.create(at, 0644));
    ASSERT_EQ(::unlink((fl.home() + "/page.html.val").c_str()), 0);
    ASSERT_EQ(::mkdir((fl.home() + "/page.html.val").c_str(), 0755), 0);
    ASSERT_TRUE(w.write(std::string("x")));
    EXPECT_FALSE(w.commit());
    EXPECT_FALSE(w.words().empty());
    EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/" + w.tempName()));
}

// A file opened in place is only the one that was looked at.
TEST(HeldFolder, OpenLeafTakesOnlyTheExpectedFile)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string page = fl.shared() + "/page.html";
    ForeignLinks::put(page, "page\n");
    const HeldName at = holdName(page);
    struct stat was;
    ASSERT_TRUE(statLeaf(at, &was));
    std::string why;
    const int fd = openLeaf(at, O_WRONLY, &was, &why);
    ASSERT_GE(fd, 0) << why;
    ::close(fd);
    ASSERT_EQ(::unlink(page.c_str()), 0);
    ASSERT_EQ(::link(fl.personFile().c_str(), page.c_str()), 0);
    EXPECT_LT(openLeaf(at, O_WRONLY, &was, &why), 0);
    EXPECT_NE(why.find("another file"), std::string::npos) << why;
}

// In a sticky folder another user's entry at the name cannot be replaced by an ordinary user:
// the write fails, says what the entry is and whose, and leaves no file of its own behind.
TEST(HeldFolder, StickyFolderRefusalNamesTheOwner)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_EQ(::chmod(fl.shared().c_str(), 01777), 0);
    const std::string name = fl.plant("page.html.val", fl.personFile());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // "daemon": neither the link's owner nor the superuser. The test's folders above the
        // shared one are closed to it: it starts there.
        if (::chdir(fl.shared().c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(1, 1, 1) != 0 ||
            ::setresuid(1, 1, 1) != 0)
            _exit(3);
        std::string why;
        if (writeWholeAt(holdName("page.html.val"), "report\n", 0644, &why)) _exit(1);
        if (why.find("what stands there is a symbolic link of user " + userName(fl.other())) != std::string::npos)
            _exit(0);
        std::fprintf(stderr, "%s\n", why.c_str());
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ForeignLinks::isLink(name));
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_NE(::system(("ls -A '" + fl.shared() + "' | grep -q '^[.]qor-write-'").c_str()), 0)
        << "a temporary file was left";
}

// A folder's name reaches the refusal's box escaped: a line feed or an escape code in it does
// not start a line of its own or reach the terminal.
TEST(HeldFolder, RefusalsShowFolderNamesEscaped)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/held-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const std::string odd = base + "/a\nb\x1b[2J";
    const std::string plain = base + "/file";
    ASSERT_EQ(::close(::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)), 0);

    for (const std::string& name : {odd + "/page.html", plain + "/page.html"}) {
        const HeldName at = holdName(name);
        ASSERT_FALSE(at.ok()) << name;
        EXPECT_EQ(at.refusal.find('\n'), std::string::npos) << at.refusal;
        EXPECT_EQ(at.refusal.find('\x1b'), std::string::npos) << at.refusal;
    }
    const std::string why = holdName(odd + "/page.html").refusal;
    EXPECT_NE(why.find("\"" + base + "/a\\x0ab\\x1b[2J\""), std::string::npos) << why;

    ::unlink(plain.c_str());
    ::rmdir(base.c_str());
}

}  // namespace heldfolder_test
