// The data of tree nodes, list items and combo entries: sizes, types and dates of list items,
// paths that follow a rename, volume roots, and folders that cannot be bound.
#include "shell/sxitemdata.h"

#include "shell/sxshellutils.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QDateTime>
#include <QLocale>

#include <sys/time.h>

#include <memory>

namespace {

// A list showing one folder.
struct FolderList : TSxShListDataOwner {
    // Goes from path to item list to folder, the two things an item asks its owner for.
    explicit FolderList(const std::string& path)
    {
        ShellGetIdListFromPath(path, list);
        ShellGetFolderFromIdList(list, folder);
    }
    // For places without a path, such as the computer, or the desktop given by the empty list.
    explicit FolderList(PItemIDList l) : list(std::move(l)) { ShellGetFolderFromIdList(list, folder); }
    PItemIDList ShellListFolderIdList() const override { return list; }
    IShellFolderPtr ShellListFolder() const override { return folder; }
    // The item receives only its list relative to the folder; the rest of its full path comes from
    // this owner, which must therefore outlive the item.
    std::unique_ptr<TSxShListData> item(const std::string& name)
    {
        auto d = std::make_unique<TSxShListData>(this);
        PItemIDList rel;
        folder->ParseDisplayName(name, rel, nullptr);
        d->SetData(rel);
        return d;
    }
    PItemIDList list;
    IShellFolderPtr folder;
};

}  // namespace

TEST(SxItemData, SizesAreWholeKilobytesRoundedUp)
{
    // The separator is taken from the locale, so the expected texts hold wherever the test runs.
    const std::string sep = QLocale().groupSeparator().toStdString();
    struct Case {
        int64_t bytes;
        std::string text;
    };
    // A kilobyte is 1024 bytes and any remainder counts as a whole one: 1025 gives 2, 1536000 /
    // 1024 gives 1500, and 2^40 / 1024 gives 1073741824. The shift needs the 64-bit type, as 40 is
    // beyond an int.
    const Case cases[] = {{0, "0KB"},
                          {1, "1KB"},
                          {1024, "1KB"},
                          {1025, "2KB"},
                          {1536000, "1" + sep + "500KB"},
                          {int64_t(1) << 40, "1" + sep + "073" + sep + "741" + sep + "824KB"}};
    for (const auto& c : cases) EXPECT_EQ(SxFormatFileSizeKB(c.bytes), c.text) << c.bytes;
}

TEST_F(ShellFolderTest, ListItemsShowSizeTypeAndDate)
{
    mkdirs(home + "/l/sub");
    touch(home + "/l/page.html", std::string(1025, 'x'));
    touch(home + "/l/old.txt", "x");
    struct timeval zero[2] = {{0, 0}, {0, 0}};
    // Sets the access and modification times to the epoch, which stands for a missing last-write
    // time in the check of old.txt below.
    ASSERT_EQ(::utimes((home + "/l/old.txt").c_str(), zero), 0);
    FolderList list(home + "/l");

    auto pageItem = list.item("page.html");
    TSxShListData& page = *pageItem;
    // Columns 1 to 3 are size, type and date. Column 0 gives no text because the name is read
    // through GetDisplayName, and a column past the date is empty as well.
    EXPECT_EQ(page.GetColText(0), "");
    EXPECT_EQ(page.GetColText(1), "2KB");
    EXPECT_EQ(page.GetColText(2), "HTML document");
    // The date's text depends on the clock and the locale, so only its presence is checked.
    EXPECT_FALSE(page.GetColText(3).empty());
    EXPECT_EQ(page.GetColText(4), "");
    EXPECT_EQ(page.GetPathName(), home + "/l/page.html");
    EXPECT_EQ(page.GetFilename(), "page.html");
    EXPECT_EQ(page.GetDisplayName(), "page.html");
    EXPECT_FALSE(page.IsFolder());
    EXPECT_TRUE(page.IsFileSystem());
    EXPECT_TRUE(page.GetEditable());
    EXPECT_TRUE(page.IsValid());

    auto subItem = list.item("sub");
    TSxShListData& sub = *subItem;
    EXPECT_TRUE(sub.IsFolder());
    EXPECT_EQ(sub.GetSize(), "");  // folders have no size
    EXPECT_FALSE(sub.GetModified().empty());

    // A last-write time of zero: the creation time is shown instead.
    auto oldItem = list.item("old.txt");
    TSxShListData& old = *oldItem;
    EXPECT_NE(old.GetModified(), SxFormatFileTime(0));
    EXPECT_FALSE(old.GetModified().empty());

    // Texts are read once, until the next flush.
    touch(home + "/l/page.html", std::string(5000, 'x'));
    // The file now has 5000 bytes, but the text read earlier stays. After the flush it is read
    // again: 5000 / 1024 is 4.88, rounded up to 5.
    EXPECT_EQ(page.GetSize(), "2KB");
    page.Flush();
    EXPECT_EQ(page.GetSize(), "5KB");
    ::unlink((home + "/l/page.html").c_str());
    // No flush comes between the unlink and this call: validity is asked of the disk, not of the
    // stored texts.
    EXPECT_FALSE(page.IsValid());
}

TEST_F(ShellFolderTest, VolumeRootsAndVirtualItems)
{
    FolderList computer(MakeRootItem(RootItemComputer));
    TSxShListData fsRoot(&computer);
    // A volume root is a real directory with the path "/", yet its size and date columns stay
    // blank.
    fsRoot.SetData(MakeMountItem("/"));
    EXPECT_EQ(fsRoot.GetPathName(), "/");
    EXPECT_EQ(fsRoot.GetSize(), "");
    EXPECT_EQ(fsRoot.GetModified(), "");
    EXPECT_TRUE(fsRoot.IsFolder());

    FolderList desktop(PItemIDList::Empty());
    TSxShListData comp(&desktop);
    comp.SetData(MakeRootItem(RootItemComputer));
    EXPECT_EQ(comp.GetFileType(), "System Folder");
    EXPECT_EQ(comp.GetDisplayName(), "Computer");
    EXPECT_FALSE(comp.GetEditable());
}

TEST_F(ShellFolderTest, TreeNodesFollowARenamedParent)
{
    mkdirs(home + "/a/child");
    TSxShTreeData root(nullptr);
    // With a null parent the item counts from the desktop, so this one root item is the node's
    // whole list.
    root.SetData(nullptr, MakeRootItem(RootItemHome));
    EXPECT_EQ(root.GetPathName(), home);
    EXPECT_FALSE(root.GetEditable());
    EXPECT_TRUE(root.GetAttributes() & SFGAO_FOLDER);

    IShellFolderPtr homeFolder = root.GetThisIShf();
    ASSERT_TRUE(homeFolder);
    PItemIDList a, child;
    homeFolder->ParseDisplayName("a", a, nullptr);
    TSxShTreeData nodeA(nullptr), nodeChild(nullptr);
    // Each node stores only its own item and a pointer to its parent. Paths are joined along that
    // chain, so the parents must outlive their children.
    nodeA.SetData(&root, a);
    nodeChild.SetData(&nodeA, MakeFileSystemItem("child", true));
    EXPECT_EQ(nodeChild.GetPathName(), home + "/a/child");
    EXPECT_TRUE(nodeA.GetEditable());
    EXPECT_TRUE(nodeA.GetAttributes() & SFGAO_HASSUBFOLDER);

    PItemIDList renamed;
    // The rename returns a new item in renamed; the item in a still carries the old name.
    ASSERT_TRUE(SUCCEEDED(homeFolder->SetNameOf(a, "b", renamed)));
    // Only the renamed node gets a new item. The child's own item is unchanged, but its stored
    // path must be flushed before it is built again through the parent.
    nodeA.SetRelPidl(renamed);
    nodeChild.Flush();
    EXPECT_EQ(nodeChild.GetPathName(), home + "/b/child");
    EXPECT_TRUE(nodeChild.GetThisIShf());

    // A folder that went away cannot be bound: the node then cannot expand.
    ::rmdir((home + "/b/child").c_str());
    // The child was bound successfully just before, so it is flushed to make the next call bind
    // again.
    nodeChild.Flush();
    EXPECT_FALSE(nodeChild.GetThisIShf());

    TSxShTreeData fsRoot(nullptr);
    fsRoot.SetData(nullptr, MakeRootItem(RootItemComputer) + MakeMountItem("/"));
    EXPECT_TRUE(fsRoot.IsRootDir());
    EXPECT_FALSE(nodeA.IsRootDir());

    // The desktop root node's attributes come from the desktop folder's own place.
    mkdirs(home + "/Desktop");
    TSxShTreeData desk(nullptr);
    desk.SetData(nullptr, PItemIDList::Empty());
    EXPECT_TRUE(desk.GetAttributes() & SFGAO_FOLDER);
    EXPECT_EQ(desk.GetPathName(), home + "/Desktop");
}

TEST_F(ShellFolderTest, SplittingListsAndComboEntries)
{
    mkdirs(home + "/x/y");
    PItemIDList xy;
    ShellGetIdListFromPath(home + "/x/y", xy);
    IShellFolderPtr folder;
    PItemIDList parent, item;
    // The split gives the parent's folder, the parent's list and the last item: for home/x/y these
    // are the folder home/x, its list and "y".
    ASSERT_TRUE(SUCCEEDED(SxSplitIdList(xy, folder, parent, item)));
    EXPECT_EQ(folder->Path(), home + "/x");
    EXPECT_EQ(FileSystemItemName(item), "y");
    ASSERT_TRUE(SUCCEEDED(SxSplitIdList(MakeRootItem(RootItemHome), folder, parent, item)));
    // For a list of one item the parent is the desktop: the parent list is none, while the
    // folder's own list is the empty one. The two are different values.
    EXPECT_TRUE(parent.IsNone());
    EXPECT_EQ(folder->AbsoluteIdList(), PItemIDList::Empty());
    EXPECT_TRUE(FAILED(SxSplitIdList(PItemIDList::Empty(), folder, parent, item)));  // no desktop folder

    TSxShComboData entry(nullptr);
    // The list is home, x, y, so the head of Count - 1 = 2 items is home/x and Last is y. The
    // entry joins them again into the full list.
    ShellGetFolderFromIdList(xy.Head(xy.Count() - 1), folder);
    entry.SetData(folder, xy.Head(xy.Count() - 1), xy.Last());
    EXPECT_EQ(entry.GetAbsPidl(), xy);
    EXPECT_EQ(entry.GetThisIShf()->Path(), home + "/x/y");
    TSxShComboData gone(nullptr);
    // The item is built from a name without looking at the disk, so the failure shows only on
    // binding. A combo entry then throws, where a tree node returns an empty folder.
    gone.SetData(folder, xy.Head(xy.Count() - 1), MakeFileSystemItem("missing", true));
    EXPECT_THROW(gone.GetThisIShf(), EOleError);
}
