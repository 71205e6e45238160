// The file browser's copy, move, delete, rename and new folder in a folder another user may
// write, while that user swaps the target, or a folder on the way, for a link to a private
// folder of the person's between the steps: the private folder keeps its mode, times and
// entries, and the person is told. Its looks (the listing, an item's attributes, Properties, a
// drop's effect, Send To, a shortcut) show nothing of the private folder through such a link.
#include "shell/sxcontextmenu.h"
#include "shell/sxcontextmenu_props.h"
#include "shell/sxdragdrop.h"
#include "shell/sxfileops.h"
#include "shell/sxshellutils.h"
#include "tests/foreign_links.h"
#include "tests/shell/shell_command_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace {

namespace stdfs = std::filesystem;

// What a folder is: its mode, its times and its entries (with the files' bytes), to compare
// before and after.
struct FolderState {
    mode_t mode = 0;
    struct timespec mtime {};
    std::set<std::string> entries;
    bool operator==(const FolderState& o) const
    {
        return mode == o.mode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               entries == o.entries;
    }
};

FolderState stateOf(const std::string& folder)
{
    FolderState s;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return s;
    s.mode = st.st_mode;
    s.mtime = st.st_mtim;
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(folder, ec); it != stdfs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(folder).string();
        s.entries.insert(it->is_regular_file() ? rel + "=" + ForeignLinks::read(it->path()) : rel);
    }
    return s;
}

std::string show(const FolderState& s)
{
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", unsigned(s.mode & 07777));
    std::string text = std::string("mode ") + mode + ", mtime " + std::to_string(s.mtime.tv_sec) + ", entries:";
    for (const std::string& e : s.entries) text += " " + e;
    return text;
}

class FileOpSwaps : public ShellCommandTest {
protected:
    void SetUp() override
    {
        ShellCommandTest::SetUp();
        if (!fl.ready()) return;
        // The person's private folder, with a folder of the name the browser works on.
        ForeignLinks::put(fl.home() + "/proj-private.txt", "private\n");
        ::mkdir((fl.home() + "/proj").c_str(), 0700);
        ForeignLinks::put(fl.home() + "/proj/own.txt", "own\n");
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, fl.home().c_str(), old, 0);
        // The person's folder to copy, and a team folder of the other user's in the shared one.
        src = home + "/proj";
        mkdirs(src + "/sub");
        touch(src + "/a.txt", "A");
        touch(src + "/sub/b.txt", "B");
        team = fl.shared() + "/team";
        ::mkdir(team.c_str(), 0777);
        ::chmod(team.c_str(), 0777);
        ::lchown(team.c_str(), fl.other(), 0);
        before = stateOf(fl.home());
    }
    void TearDown() override
    {
        SxFileOpBetweenSteps = nullptr;
        ShellCommandTest::TearDown();
    }

    // The other user puts `name` (in its folder) aside and a link to the person's private
    // folder in its place.
    void swapForLink(const std::string& name)
    {
        const std::string aside = name + ".aside";
        ASSERT_EQ(::rename(name.c_str(), aside.c_str()), 0) << name;
        ASSERT_EQ(::symlink(fl.home().c_str(), name.c_str()), 0);
        ASSERT_EQ(::lchown(name.c_str(), fl.other(), 0), 0);
    }
    // The swap made once, at the first step at which `name` stands.
    void swapWhenThere(const std::string& name)
    {
        SxFileOpBetweenSteps = [this, name] {
            if (swapped || !ForeignLinks::exists(name) || ForeignLinks::isLink(name)) return;
            swapped = true;
            swapForLink(name);
        };
    }
    void expectPrivateKept(const std::string& road)
    {
        const FolderState after = stateOf(fl.home());
        EXPECT_TRUE(after == before) << road << "\nbefore: " << show(before) << "\nafter:  " << show(after);
    }
    std::string told() const
    {
        std::string text;
        for (const auto& c : ui.calls()) text += c.text + "\n";
        return text;
    }

    ForeignLinks fl;
    std::string src, team;
    FolderState before;
    bool swapped = false;
};

}  // namespace

// Send To, Paste and a drop copy a tree into the team folder; the folder the copy made there is
// swapped for a link while its entries are copied: its last steps (mode and times) reach only
// the folder that was made, which the other user moved aside.
TEST_F(FileOpSwaps, ACopysNewFolderSwappedForALinkNeverReachesWhereItLeads)
{
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string sendto = home + "/.config/qor/SendTo";
    mkdirs(sendto);
    ASSERT_EQ(::symlink(team.c_str(), (sendto + "/Team").c_str()), 0);
    struct Road {
        const char* name;
        std::function<void()> run;
    } roads[] = {
        {"Send To", [&] { SxSendToItem("Team", {src}); }},
        {"Paste",
         [&] {
             SxSetClipboardFiles({src}, false);
             TSxContextMenu target(folder(team), {});
             DoContextMenuCommand(target, "paste");
         }},
        {"drop", [&] { SxPerformDrop(team, {src}, SxDropCopy); }},
    };
    for (const Road& road : roads) {
        ui.clear();
        swapped = false;
        swapWhenThere(team + "/proj");
        road.run();
        SxFileOpBetweenSteps = nullptr;
        EXPECT_TRUE(swapped) << road.name;
        expectPrivateKept(road.name);
        EXPECT_NE(told().find("symbolic link of user nobody"), std::string::npos) << road.name << ": " << told();
        EXPECT_NE(told().find("lies in \"" + team + "/proj.aside\""), std::string::npos) << told();
        // The copy went on in the folder that was made, wherever it went.
        EXPECT_EQ(ForeignLinks::read(team + "/proj.aside/sub/b.txt"), "B") << road.name;
        ::unlink((team + "/proj").c_str());
        stdfs::remove_all(team + "/proj.aside");
        QGuiApplication::clipboard()->clear();
    }
}

// The target folder itself swapped for a link once the run has begun: a copy and a move go
// into the folder that was chosen, and the person is told where it is now.
TEST_F(FileOpSwaps, TheTargetFolderSwappedForALinkKeepsTheRunInTheChosenFolder)
{
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    for (TSxFileOpKind kind : {sxfoCopy, sxfoMove}) {
        ui.clear();
        swapped = false;
        const std::string item = kind == sxfoCopy ? src : home + "/moved";
        if (kind == sxfoMove) touch(item, "M");
        swapWhenThere(team);
        SxPerformDrop(team, {item}, kind == sxfoMove ? SxDropMove : SxDropCopy);
        SxFileOpBetweenSteps = nullptr;
        EXPECT_TRUE(swapped);
        expectPrivateKept(kind == sxfoMove ? "move" : "copy");
        EXPECT_NE(told().find("symbolic link of user nobody"), std::string::npos) << told();
        EXPECT_NE(told().find(team + ".aside"), std::string::npos) << told();
        EXPECT_TRUE(ForeignLinks::exists(team + ".aside/" + stdfs::path(item).filename().string()));
        ::unlink(team.c_str());
        ASSERT_EQ(::rename((team + ".aside").c_str(), team.c_str()), 0);
    }
}

// Deleting a folder of the person's in the team folder while the other user swaps it for a
// link: what is removed is what lay in the folder that was chosen, never what the link leads
// to; the link is left and the person told. The browser's Delete (to the trash) with the team
// folder swapped before it starts is refused in words.
TEST_F(FileOpSwaps, ADeleteWhoseFolderIsSwappedRemovesNothingOfThePersons)
{
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string proj = team + "/proj";
    mkdirs(proj + "/sub");
    touch(proj + "/sub/one.txt", "1");
    touch(proj + "/two.txt", "2");
    // Swapped once the removal stands in the folder: at its first entry.
    int steps = 0;
    SxFileOpBetweenSteps = [&] {
        if (++steps == 3) {
            swapped = true;
            swapForLink(proj);
        }
    };
    TSxFileOperation op;
    op.Kind = sxfoDelete;
    op.Sources = {proj};
    SxRunFileOperation(op);
    SxFileOpBetweenSteps = nullptr;
    EXPECT_TRUE(swapped);
    expectPrivateKept("delete");
    EXPECT_TRUE(ForeignLinks::isLink(proj));
    EXPECT_NE(told().find("symbolic link of user nobody"), std::string::npos) << told();

    ui.clear();
    ::unlink(proj.c_str());
    stdfs::remove_all(proj + ".aside");
    mkdirs(proj);
    swapped = false;
    swapWhenThere(team);
    IShellFolderPtr f = folder(team);
    PItemIDList rel;
    ASSERT_TRUE(SUCCEEDED(f->ParseDisplayName("proj", rel, nullptr)));
    TSxContextMenu onProj(f, {rel});
    DoContextMenuCommand(onProj, "delete");
    SxFileOpBetweenSteps = nullptr;
    EXPECT_TRUE(swapped);
    expectPrivateKept("trash");
    EXPECT_FALSE(ForeignLinks::exists(home + "/.local/share/Trash/files/proj"));
    EXPECT_NE(told().find("another user's link"), std::string::npos) << told();
}

// Rename and New Folder in a folder the other user swapped for a link since it was listed:
// refused in words, and nothing renamed or made in the person's private folder.
TEST_F(FileOpSwaps, RenameAndNewFolderInASwappedFolderAreRefused)
{
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    mkdirs(team + "/proj");
    IShellFolderPtr f = folder(team);
    PItemIDList rel, renamed;
    ASSERT_TRUE(SUCCEEDED(f->ParseDisplayName("proj", rel, nullptr)));
    swapForLink(team);
    EXPECT_TRUE(FAILED(f->SetNameOf(rel, "taken", renamed)));
    EXPECT_NE(SxTakeRenameRefusal().find("symbolic link of user nobody"), std::string::npos);
    std::string made;
    EXPECT_FALSE(SxShCreateNewFolder(team, made));
    EXPECT_NE(told().find("another user's link"), std::string::npos) << told();
    expectPrivateKept("rename and new folder");
}

// A folder of the team folder, listed and bound by the browser, then swapped for a link of the
// other user's to the person's private folder: every look the browser takes afterwards sees
// nothing of what the link leads to, and Send To and a shortcut there are refused. The same
// folder as the person's own link to a folder of theirs is followed as before.
TEST_F(FileOpSwaps, LooksThroughAFolderSwappedForALinkSeeNothingOfThePersons)
{
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string proj = team + "/proj", secret = proj + "/proj-private.txt";
    mkdirs(proj);
    touch(proj + "/mine.txt", "M");
    IShellFolderPtr bound = folder(proj);
    IShellFolderPtr teamFolder = folder(team);
    std::vector<PItemIDList> items;
    ASSERT_TRUE(SUCCEEDED(bound->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items)));
    ASSERT_EQ(items.size(), 1u);
    const std::string sendto = home + "/.config/qor/SendTo";
    mkdirs(sendto);
    ASSERT_EQ(::symlink(proj.c_str(), (sendto + "/Proj").c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), (home + "/shortcut").c_str()), 0);
    swapForLink(proj);

    // What the person would see: names and sizes of the private folder, or a way into it.
    std::vector<PItemIDList> listed;
    EXPECT_TRUE(FAILED(bound->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, listed)));
    EXPECT_TRUE(listed.empty());
    PItemIDList item;
    EXPECT_TRUE(FAILED(bound->ParseDisplayName("proj-private.txt", item, nullptr)));
    IShellFolderPtr into;
    PItemIDList projItem;
    ASSERT_TRUE(SUCCEEDED(teamFolder->ParseDisplayName("proj", projItem, nullptr)));
    EXPECT_TRUE(FAILED(teamFolder->BindToObject(projItem, into)));
    uint32_t mask = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_LINK;
    ASSERT_TRUE(SUCCEEDED(teamFolder->GetAttributesOf(1, &projItem, mask)));
    EXPECT_EQ(mask & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER), 0u) << "the link is shown as itself";
    EXPECT_TRUE(mask & SFGAO_LINK);
    struct stat st;
    EXPECT_FALSE(ShellLookAt(secret, st, false));
    EXPECT_FALSE(ShellIsFolder(proj));
    EXPECT_FALSE(ShellMayUse(secret, R_OK));
    {
        TSxPropertiesForm form(nullptr);
        form.SetPaths({secret});
        EXPECT_EQ(form.Value("Name:"), "");
        EXPECT_EQ(form.Value("Size:"), "0 bytes, 0 files");
        form.SetPaths({proj});  // the link itself: its own size, nothing under it
        EXPECT_EQ(form.Value("Type:"), "Link to " + fl.home());
        EXPECT_EQ(form.Value("Size:"), std::to_string(fl.home().size()) + " bytes");
    }
    const uint32_t all = SxDropCopy | SxDropMove | SxDropLink;
    EXPECT_EQ(SxDropEffect(proj, {src}, 0, all), uint32_t(SxDropNone));
    EXPECT_EQ(SxDropEffect(home, {secret}, 0, all), uint32_t(SxDropNone));
    try {
        SxSendToItem("Proj", {src});
        ADD_FAILURE() << "Send To through the other user's link raised nothing";
    } catch (const EOleError& e) {
        // The person's own entry and the other user's link it leads to are both named.
        const std::string words = e.what();
        EXPECT_NE(words.find("\"" + sendto + "/Proj\" leads to \"" + proj +
                             "\", which is a symbolic link of user nobody"),
                  std::string::npos)
            << words;
    }
    TLinkData data;
    EXPECT_TRUE(FAILED(ResolveShortcut(home + "/shortcut", data, false)));
    data.Target = src;
    EXPECT_TRUE(FAILED(CreateShortcut(proj + "/made-link", data)));
    expectPrivateKept("looks");

    // The person's own link in the same place is followed, as a folder of its own would be.
    ASSERT_EQ(::unlink(proj.c_str()), 0);
    ASSERT_EQ(::symlink((team + "/proj.aside").c_str(), proj.c_str()), 0);
    EXPECT_TRUE(SUCCEEDED(folder(proj)->EnumObjects(SHCONTF_NONFOLDERS, listed)));
    EXPECT_EQ(listed.size(), 1u);
    EXPECT_TRUE(ShellIsFolder(proj));
    EXPECT_NE(SxDropEffect(proj, {src}, 0, all), uint32_t(SxDropNone));
    SxSendToItem("Proj", {src});
    EXPECT_EQ(ForeignLinks::read(team + "/proj.aside/proj/a.txt"), "A");
    ASSERT_EQ(::symlink((proj + "/mine.txt").c_str(), (home + "/own-shortcut").c_str()), 0);
    ASSERT_TRUE(SUCCEEDED(ResolveShortcut(home + "/own-shortcut", data, false)));
    EXPECT_EQ(data.Target, stdfs::canonical(team + "/proj.aside/mine.txt").string());
}
