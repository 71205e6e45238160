// The namespace: list bytes, paths and lists both ways, the desktop's children, listing odd
// names and special files without opening them, attributes, renames, order, types and icons.
#include "shell/sxnamespace.h"

#include "platform/visual/graphics.h"
#include "shell/sxshellutils.h"
#include "tests/as_other_user.h"
#include "tests/shell/test_sxns_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Sorts the listing with the folder's own comparison, so the expected lists in the tests check
// both the contents and the order. Names are the short ones shown inside the folder.
std::vector<std::string> namesOf(IShellFolderPtr folder, uint32_t flags)
{
    std::vector<PItemIDList> items;
    EXPECT_TRUE(SUCCEEDED(folder->EnumObjects(flags, items)));
    std::sort(items.begin(), items.end(), [&](const PItemIDList& a, const PItemIDList& b) {
        // CompareIDs packs its order into an HRESULT; CompareResultOrder takes out the signed
        // value. Column 0 compares by name.
        return CompareResultOrder(folder->CompareIDs(0, a, b)) < 0;
    });
    std::vector<std::string> out;
    for (auto& i : items) {
        std::string n;
        folder->GetDisplayNameOf(i, SHGDN_INFOLDER, n);
        out.push_back(n);
    }
    return out;
}

// Resolves the path to a list and binds that list. A failure is reported with the path but does
// not stop the caller.
IShellFolderPtr folderOf(const std::string& path)
{
    PItemIDList list;
    EXPECT_TRUE(SUCCEEDED(ShellGetIdListFromPath(path, list))) << path;
    IShellFolderPtr f;
    EXPECT_TRUE(SUCCEEDED(ShellGetFolderFromIdList(list, f))) << path;
    return f;
}

// Asks the folder to parse one name, giving an item relative to that folder and not a full list.
PItemIDList itemIn(IShellFolderPtr folder, const std::string& name)
{
    PItemIDList item;
    EXPECT_TRUE(SUCCEEDED(folder->ParseDisplayName(name, item, nullptr))) << name;
    return item;
}

}  // namespace

TEST(SxIdList, BytesFollowTheItemLayout)
{
    PItemIDList one = MakeFileSystemItem("ab", false);
    // The count comes first, low byte first, and includes itself: 2 count bytes + 1 kind + 2 name
    // bytes = 5. A zero count of two bytes ends the list, which makes 7 in all.
    const std::vector<uint8_t> want{5, 0, ItemKindFile, 'a', 'b', 0, 0};
    EXPECT_EQ(one.Bytes(), want);
    PItemIDList two = one + MakeRootItem(RootItemHome);
    // Joining keeps a single end mark: 5 bytes for the file, 4 for the root item and 2 for the end
    // give 11.
    EXPECT_EQ(two.Size(), 7u + 4u);
    EXPECT_EQ(two.Count(), 2);
    EXPECT_EQ(two.Item(1), MakeRootItem(RootItemHome));
    EXPECT_EQ(two.Head(1), one);
    EXPECT_EQ(two.Head(0), PItemIDList::Empty());
    // An index past the last item gives none, not an error.
    EXPECT_TRUE(two.Item(2).IsNone());
    // A block from outside: a count that runs past the end ends the list there.
    std::vector<uint8_t> bad = two.Bytes();
    // Byte 5 is the low byte of the second item's count. 200 reaches far beyond the 11 bytes of
    // the block, so only the first item is kept.
    bad[5] = 200;
    EXPECT_EQ(PItemIDList::FromBytes(bad.data(), bad.size()), one);
    EXPECT_EQ(PItemIDList::FromBytes(nullptr, 0), PItemIDList::Empty());
    // A name too long for one item gives no item.
    EXPECT_TRUE(MakeFileSystemItem(std::string(70000, 'x'), false).IsNone());
}

TEST_F(ShellFolderTest, PathsAndListsRoundTripThroughHomeTrashAndMounts)
{
    mkdirs(home + "/docs/deep");
    mkdirs(home + "/.local/share/Trash/files/old");
    struct Case {
        std::string path, back;
        int count;
    };
    // Home and the trash are single root items, so docs/deep under home counts 3 and a trashed
    // folder 2, however deep its real path is. Other paths start with the computer and a mount:
    // "/" is 2 and /usr/bin 4. The untidy path is cleaned as text first, since docs/x is never
    // created.
    const Case cases[] = {
        {home, home, 1},
        {home + "/docs/deep", home + "/docs/deep", 3},
        {home + "//docs/./x/../deep/", home + "/docs/deep", 3},
        {home + "/.local/share/Trash/files/old", home + "/.local/share/Trash/files/old", 2},
        {"/", "/", 2},
        {"/usr/bin", "/usr/bin", 4},
    };
    for (const auto& c : cases) {
        PItemIDList list;
        ASSERT_TRUE(SUCCEEDED(ShellGetIdListFromPath(c.path, list))) << c.path;
        EXPECT_EQ(list.Count(), c.count) << c.path;
        EXPECT_EQ(ShellGetPathFromIdList(list), c.back) << c.path;
    }
    PItemIDList list;
    // The system's error number travels inside the HRESULT, so a caller can tell a missing path
    // from other failures.
    EXPECT_EQ(ErrnoFromHResult(ShellGetIdListFromPath(home + "/docs/missing", list)), ENOENT);
    EXPECT_TRUE(list.IsNone());
    // A failure that did not come from a system call carries no error number and reads back as 0.
    EXPECT_EQ(ErrnoFromHResult(E_INVALIDARG), 0);
    // There is no current folder to resolve against, so a relative path is refused and leaves the
    // list none.
    EXPECT_TRUE(FAILED(ShellGetIdListFromPath("relative/path", list)));
    EXPECT_TRUE(list.IsNone());
    EXPECT_TRUE(FAILED(ShellGetIdListFromPath("", list)));
    // Virtual folders have no path.
    EXPECT_EQ(ShellGetPathFromIdList(MakeRootItem(RootItemComputer)), "");
    EXPECT_EQ(ShellGetPathFromIdList(MakeRootItem(RootItemTrash)), "");
}

TEST_F(ShellFolderTest, DesktopHoldsDesktopEntriesThenHomeComputerTrash)
{
    IShellFolderPtr desktop;
    ASSERT_TRUE(SUCCEEDED(ShellGetDesktopFolder(desktop)));
    // Home, Computer and Trash are listed in this fixed order, not by name, even when the desktop
    // directory adds nothing.
    EXPECT_EQ(namesOf(desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"Home", "Computer", "Trash"}));
    mkdirs(home + "/Desktop/project");
    touch(home + "/Desktop/notes.txt");
    // The same folder object sees the new entries, so each listing reads the directory again.
    // Within the desktop's own entries the folder comes before the file.
    EXPECT_EQ(namesOf(desktop, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"project", "notes.txt", "Home", "Computer", "Trash"}));
    EXPECT_EQ(ShellGetPathFromIdList(PItemIDList::Empty()), home + "/Desktop");
    // A desktop entry's list and the parsed path lead to the same place.
    std::vector<PItemIDList> items;
    desktop->EnumObjects(SHCONTF_FOLDERS, items);
    // This listing is not sorted by the test: the desktop's own entries already come first from
    // EnumObjects, and the folders-only flag has left out notes.txt.
    EXPECT_EQ(ShellGetPathFromIdList(items[0]), home + "/Desktop/project");

    IShellFolderPtr computer;
    ASSERT_TRUE(SUCCEEDED(ShellGetFolderFromIdList(MakeRootItem(RootItemComputer), computer)));
    // Asserted, because the next check takes element 0 of the list.
    ASSERT_FALSE(namesOf(computer, SHCONTF_FOLDERS).empty());
    EXPECT_EQ(namesOf(computer, SHCONTF_FOLDERS)[0], "File System");
    // The trash of a person who never deleted anything is empty, not an error.
    IShellFolderPtr trash;
    ASSERT_TRUE(SUCCEEDED(ShellGetFolderFromIdList(MakeRootItem(RootItemTrash), trash)));
    EXPECT_TRUE(namesOf(trash, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS).empty());
}

TEST_F(ShellFolderTest, MountsUnderMediaAndMntComeFromTheMountTable)
{
    const std::string table = root + "/mountinfo";
    // Lines in the kernel's mountinfo format. Spaces in a mount point are written as \040, and
    // optional fields such as shared:1 may stand before the lone dash, so the file system type has
    // to be found after the dash and not at a fixed position.
    touch(table,
          "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
          "30 22 0:5 / /proc rw - proc proc rw\n"
          "31 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
          "32 22 0:40 / /media/ram rw - tmpfs tmpfs rw\n"
          "33 22 8:33 / /mnt/backup rw shared:1 - ext4 /dev/sdc1 rw\n"
          "34 22 8:34 / /srv/data rw - ext4 /dev/sdd1 rw\n");
    // The setting belongs to the process, not to the fixture, so it is changed again at the end of
    // the test.
    ShellSetMountInfoPath(table);
    // The root always counts. /proc and /srv/data are outside /media and /mnt, and /media/ram is
    // dropped although it lies under /media, because it is a tmpfs. The \040 is turned back into a
    // space.
    EXPECT_EQ(ShellMountPoints(), (std::vector<std::string>{"/", "/media/usb stick", "/mnt/backup"}));
    // Built by hand: the path is joined from the items alone, so neither the mount nor the file x
    // has to exist.
    const PItemIDList list =
        MakeRootItem(RootItemComputer) + MakeMountItem("/mnt/backup") + MakeFileSystemItem("x", false);
    EXPECT_EQ(ShellGetPathFromIdList(list), "/mnt/backup/x");
    // A mount is shown by the last part of its path. For "/" that part would be empty, so it has a
    // fixed name.
    EXPECT_EQ(ShellGetFriendlyNameForLastIdListElement(list.Head(2)), "backup");
    EXPECT_EQ(ShellGetFriendlyNameForLastIdListElement(MakeRootItem(RootItemComputer) + MakeMountItem("/")),
              "File System");
    ShellSetMountInfoPath("");
}

TEST_F(ShellFolderTest, OddNamesAndSpecialFilesAreListedNeverOpened)
{
    const std::string d = home + "/odd";
    mkdirs(d);
    // In turn: a byte that is no valid UTF-8, a line break, a name that looks like an option, the
    // longest name common Linux file systems accept, and terminal control sequences.
    const std::string badUtf8 = "caf\xe9.txt", newline = "two\nlines", dash = "-rf", longName(255, 'n'),
                      escape = "esc\x1b]0;t\x07\x1b[2J";
    for (auto& n : {badUtf8, newline, dash, longName, escape}) touch(d + "/" + n, "x");
    // A link to itself: following it fails with too many levels of links, so the listing must cope
    // without its target.
    ASSERT_EQ(::symlink("loop", (d + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (d + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0600), 0);
    // Making a device node usually needs the superuser's rights, so the test goes on without it
    // and expects one entry less.
    const bool haveDevice = ::mknod((d + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    IShellFolderPtr f = folderOf(d);
    std::vector<PItemIDList> items;
    ASSERT_TRUE(SUCCEEDED(f->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items)));
    // Five odd names, two links and the FIFO make 8, plus the device when it could be made.
    EXPECT_EQ(items.size(), 8u + (haveDevice ? 1 : 0));
    for (auto& item : items) {
        // The mask goes in as the bits asked for and comes back as the bits the item has.
        // SFGAO_VALIDATE is left out because it requests a check of the item and is not an
        // attribute.
        uint32_t mask = 0xFFFFFFFF & ~uint32_t(SFGAO_VALIDATE);
        EXPECT_TRUE(SUCCEEDED(f->GetAttributesOf(1, &item, mask)));
        EXPECT_FALSE(mask & SFGAO_FOLDER) << FileSystemItemName(item);
        std::string parsing, shown;
        f->GetDisplayNameOf(item, SHGDN_FORPARSING, parsing);
        f->GetDisplayNameOf(item, SHGDN_NORMAL, shown);
        EXPECT_EQ(parsing, d + "/" + FileSystemItemName(item));  // raw bytes: it still opens
        // QString replaces invalid UTF-8, so a text that survives the round trip unchanged was
        // valid.
        EXPECT_EQ(QString::fromStdString(shown).toStdString(), shown);
        EXPECT_EQ(shown.find('\n'), std::string::npos);
        EXPECT_FALSE(ShellTypeNameOfIdList(f->AbsoluteIdList() + item).empty()) << FileSystemItemName(item);
    }
    // Shown with controls and stray bytes escaped: nothing drives the display, and no two names
    // read alike (as they would with each control a U+FFFD).
    for (const auto& [raw, want] : {std::pair<std::string, std::string>{newline, "two\\x0alines"},
                                    {badUtf8, "caf\\xe9.txt"},
                                    {escape, "esc\\x1b]0;t\\x07\\x1b[2J"}}) {
        std::string shown;
        f->GetDisplayNameOf(itemIn(f, raw), SHGDN_NORMAL, shown);
        EXPECT_EQ(shown, want);
    }
    // The FIFO was never opened: a reader or writer would have blocked the test.
    PItemIDList loop = itemIn(f, "loop"), dangling = itemIn(f, "dangling");
    // Only two bits are asked for and just one may return: a link whose target cannot be reached
    // is no folder.
    uint32_t mask = SFGAO_LINK | SFGAO_FOLDER;
    f->GetAttributesOf(1, &loop, mask);
    EXPECT_EQ(mask, uint32_t(SFGAO_LINK));
    IShellFolderPtr sub;
    EXPECT_TRUE(FAILED(f->BindToObject(loop, sub)));
    EXPECT_TRUE(FAILED(f->BindToObject(dangling, sub)));
    // Binding has to fail by looking at the file's type; opening the FIFO to find out would wait
    // for a writer.
    EXPECT_TRUE(FAILED(f->BindToObject(itemIn(f, "fifo"), sub)));
    TLinkData link;
    EXPECT_TRUE(FAILED(ResolveShortcut(d + "/loop", link, false)));
}

TEST_F(ShellFolderTest, AttributesCarryTheirBits)
{
    mkdirs(home + "/w/sub/inner");
    mkdirs(home + "/w/emptydir");
    touch(home + "/w/.hidden");
    touch(home + "/w/file.txt");
    ASSERT_EQ(::symlink("sub", (home + "/w/tosub").c_str()), 0);
    IShellFolderPtr f = folderOf(home + "/w");
    // Each item must have all the bits in set and none of those in clear; bits named in neither
    // are not checked.
    struct Case {
        const char* name;
        uint32_t set, clear;
    };
    // "tosub" is a link and a folder at once, since a link's folder bit follows its target.
    // "emptydir" differs from "sub" only in having no folder inside, which is what
    // SFGAO_HASSUBFOLDER reports.
    const Case cases[] = {
        {"sub", SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_DROPTARGET | SFGAO_CANRENAME,
         SFGAO_LINK},
        {"emptydir", SFGAO_FOLDER, SFGAO_HASSUBFOLDER},
        {".hidden", SFGAO_HIDDEN | SFGAO_FILESYSTEM, SFGAO_FOLDER},
        {"file.txt", SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANMOVE, SFGAO_HIDDEN | SFGAO_FOLDER},
        {"tosub", SFGAO_LINK | SFGAO_FOLDER, 0},
    };
    for (const auto& c : cases) {
        PItemIDList item = itemIn(f, c.name);
        // The call overwrites the mask with its answer, so it is filled again for each item.
        uint32_t mask = 0xF00F0037 | SFGAO_DROPTARGET;
        ASSERT_TRUE(SUCCEEDED(f->GetAttributesOf(1, &item, mask)));
        EXPECT_EQ(mask & c.set, c.set) << c.name;
        EXPECT_EQ(mask & c.clear, 0u) << c.name;
    }
    // Validation fails for an item that went away.
    PItemIDList gone = itemIn(f, "file.txt");
    ::unlink((home + "/w/file.txt").c_str());
    // The item was parsed while the file existed and stays a well-formed list after the unlink.
    // Only this flag makes the call look whether the file is still there.
    uint32_t mask = SFGAO_VALIDATE;
    EXPECT_TRUE(FAILED(f->GetAttributesOf(1, &gone, mask)));
}

TEST_F(ShellFolderTest, AFolderWithoutPermissionFailsQuietly)
{
    mkdirs(home + "/locked/inside");
    ::chmod((home + "/locked").c_str(), 0);
    // The superuser reads it anyway: the listing is tried by another user in a folder of theirs.
    const OtherUser user = OtherUser::nobody();
    const OtherUserFolder own(user);
    ASSERT_FALSE(own.path().empty());
    const std::string locked = own.path() + "/locked";
    // This runs as the other user, who then owns the folder and is shut out by its mode 0.
    // Resolving and binding still work, because they need access to the parent only; reading the
    // entries is what fails.
    const auto list = [&] {
        mkdirs(locked + "/inside");
        ::chmod(locked.c_str(), 0);
        IShellFolderPtr f = folderOf(locked);
        std::vector<PItemIDList> items;
        HRESULT hr = f->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items);
        EXPECT_TRUE(FAILED(hr));
        // The caller gets the reason as well as the failure, and no partial list.
        EXPECT_EQ(ErrnoFromHResult(hr), EACCES);
        EXPECT_TRUE(items.empty());
    };
    EXPECT_TRUE(RunAsOtherUser(user, list));
    // Whether it holds folders cannot be known: it may.
    IShellFolderPtr parent = folderOf(home);
    PItemIDList item = itemIn(parent, "locked");
    // The bit is expected whoever runs the test: the superuser can look and finds "inside", and
    // anyone else cannot look and gets the bit anyway. A tree can then still offer to expand the
    // node.
    uint32_t mask = SFGAO_HASSUBFOLDER;
    parent->GetAttributesOf(1, &item, mask);
    EXPECT_TRUE(mask & SFGAO_HASSUBFOLDER);
}

TEST_F(ShellFolderTest, RenameRefusesBadNamesAndNeverOverwrites)
{
    mkdirs(home + "/r");
    touch(home + "/r/a.txt", "A");
    touch(home + "/r/b.txt", "B");
    IShellFolderPtr f = folderOf(home + "/r");
    PItemIDList a = itemIn(f, "a.txt"), renamed;
    // An empty name, a path separator and the two directory names can never name a file, so each
    // is refused before anything on disk changes.
    for (const char* bad : {"", "x/y", ".", ".."}) EXPECT_TRUE(FAILED(f->SetNameOf(a, bad, renamed))) << bad;
    HRESULT hr = f->SetNameOf(a, "b.txt", renamed);
    // A plain POSIX rename replaces an existing target silently; here the call has to fail, and
    // the contents of both files are read to show that neither was touched.
    EXPECT_EQ(ErrnoFromHResult(hr), EEXIST);
    EXPECT_EQ(readFile(home + "/r/b.txt"), "B");
    EXPECT_EQ(readFile(home + "/r/a.txt"), "A");
    // The item a is still good because every attempt so far was refused. A leading dash is an
    // ordinary character in a name.
    ASSERT_TRUE(SUCCEEDED(f->SetNameOf(a, "-c.txt", renamed)));
    EXPECT_EQ(FileSystemItemName(renamed), "-c.txt");
    EXPECT_EQ(readFile(home + "/r/-c.txt"), "A");
    EXPECT_FALSE(fileExists(home + "/r/a.txt"));
}

TEST_F(ShellFolderTest, OrderIsFoldersFirstThenNamesByNumberWithoutCase)
{
    mkdirs(home + "/s/Zeta");
    mkdirs(home + "/s/alpha");
    for (const char* n : {"file10", "File2", "file1", "b", "A"}) touch(home + "/s/" + n);
    // Folders come first, and case is ignored, so alpha precedes Zeta. Digits compare as numbers:
    // 2 is before 10, where plain text order would put file10 before file2.
    EXPECT_EQ(namesOf(folderOf(home + "/s"), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS),
              (std::vector<std::string>{"alpha", "Zeta", "A", "b", "file1", "File2", "file10"}));
    // Different items never compare equal, even when only case tells them apart.
    touch(home + "/s/a");
    IShellFolderPtr f = folderOf(home + "/s");
    // Ignoring case, "a" and "A" tie, so a further comparison has to separate them. A result of 0
    // would make two files look like one item.
    EXPECT_NE(CompareResultOrder(f->CompareIDs(0, itemIn(f, "a"), itemIn(f, "A"))), 0);
    // Letters beyond ASCII fold their case too; a stray byte does not stop the comparison.
    touch(home +
          "/s/\xc3\x84"
          "b");
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the letter a would become part of the number.
    touch(home +
          "/s/\xc3\xa4"
          "a");
    touch(home + "/s/\xc3\xa4\xff");
    f = folderOf(home + "/s");
    // The names begin with the small and the capital form of one letter. Folded, these are equal
    // and a before b decides; by bytes, A4 would come after 84 and turn the order round.
    EXPECT_LT(CompareResultOrder(f->CompareIDs(0,
                                               itemIn(f,
                                                      "\xc3\xa4"
                                                      "a"),
                                               itemIn(f,
                                                      "\xc3\x84"
                                                      "b"))),
              0);
    // The first letters are again equal once folded, so the stray byte FF is compared with b and
    // sorts after it.
    EXPECT_GT(CompareResultOrder(f->CompareIDs(0, itemIn(f, "\xc3\xa4\xff"),
                                               itemIn(f,
                                                      "\xc3\x84"
                                                      "b"))),
              0);
    // By size: smaller first.
    touch(home + "/s/big", std::string(3000, 'x'));
    // Column 1 is the size: "b" was created without content, "big" has 3000 bytes.
    EXPECT_LT(CompareResultOrder(f->CompareIDs(1, itemIn(f, "b"), itemIn(f, "big"))), 0);
}

TEST_F(ShellFolderTest, TypesAndIconsComeFromTheMimeDatabase)
{
    mkdirs(home + "/t/folder");
    touch(home + "/t/page.html", "<p>");
    ASSERT_EQ(::mkfifo((home + "/t/pipe").c_str(), 0600), 0);
    PItemIDList page, folder, pipe;
    ShellGetIdListFromPath(home + "/t/page.html", page);
    ShellGetIdListFromPath(home + "/t/folder", folder);
    ShellGetIdListFromPath(home + "/t/pipe", pipe);
    EXPECT_EQ(ShellTypeNameOfIdList(page), "HTML document");
    // The FIFO still gets a type of its own, although its contents cannot be read to find one.
    EXPECT_NE(ShellTypeNameOfIdList(pipe), ShellTypeNameOfIdList(page));
    EXPECT_EQ(ShellTypeNameOfIdList(MakeRootItem(RootItemComputer)), "System Folder");
    // The second argument asks for the open state, which gives a folder a different icon name.
    EXPECT_EQ(ShellIconNameOfIdList(folder, false), "folder");
    EXPECT_EQ(ShellIconNameOfIdList(folder, true), "folder-open");
    EXPECT_EQ(ShellIconNameOfIdList(MakeRootItem(RootItemHome), false), "user-home");
    // Every index is valid in both lists, and asking twice adds nothing.
    const int i = ShellGetIconIndex(page, SHGFI_SMALLICON);
    // Counted after the first request, which may have added the icon; the repeated request must
    // return the same index and leave the count alone.
    const int count = ShellGetSystemImageList(ptsizSmall)->Count();
    EXPECT_EQ(ShellGetIconIndex(page, SHGFI_SMALLICON), i);
    EXPECT_EQ(ShellGetSystemImageList(ptsizSmall)->Count(), count);
    // One index serves both sizes, so an icon added to one list has to be added to the other at
    // the same position.
    EXPECT_EQ(ShellGetSystemImageList(ptsizLarge)->Count(), count);
    EXPECT_EQ(ShellGetSystemImageList(ptsizLarge)->GetWidth(), 32);
    // The extension alone, without a file, must lead to the same icon as the real page.
    EXPECT_EQ(ShellGetIconIndexFromExt("html", SHGFI_SMALLICON), i);
    EXPECT_GE(ShellOverlayImageIndex(ShellOverlayLink), 0);
}
