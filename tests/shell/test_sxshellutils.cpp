// The shell utilities: list arithmetic and the two list containers, special folders, key
// texts, new folders, the text helpers and the device-change broadcast.
#include "shell/sxshellutils.h"

#include "platform/classes/lists.h"
#include "platform/uiservice.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "shell/sxshconsts.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QTest>

namespace {

// Feeds the shell helpers small hand-built inputs and compares exact results. The plain tests work
// on values in memory, with this function building one-item lists for names that are not folders.
// Tests that need real folders, a user-dirs file or a mount table run on ShellFolderTest, under
// its home and root folders. Some helpers read process-wide settings: a test that swaps the
// message service or the mount table path must set it back before it ends, or later tests would
// run against it.
PItemIDList fs(const char* name) { return MakeFileSystemItem(name, false); }

}  // namespace

TEST(SxShellUtils, IdListArithmetic)
{
    // A default-made list and PItemIDList::Empty() are different values throughout: the first has
    // no bytes at all, the second is a bare two-byte end mark.
    const PItemIDList none, empty = PItemIDList::Empty(), a = fs("a"), ab = fs("a") + fs("b");
    EXPECT_EQ(IdListLen(none), 0u);
    EXPECT_EQ(IdListLen(empty), 2u);
    // Copying turns none into empty, so a copy cannot be used to ask whether the source was none.
    EXPECT_EQ(CopyIdList(none), empty);
    EXPECT_EQ(ConcatIdLists(none, a), a);
    EXPECT_EQ(ConcatIdLists(a, empty), a);

    EXPECT_EQ(CompareAbsIdLists(none, none), 0);
    // The answer is -1 whichever side is none, so for this pair it says only that the two differ,
    // not which comes first.
    EXPECT_EQ(CompareAbsIdLists(none, empty), -1);
    EXPECT_EQ(CompareAbsIdLists(empty, none), -1);
    EXPECT_EQ(CompareAbsIdLists(empty, empty), 0);
    EXPECT_EQ(CompareAbsIdLists(empty, a), -1);
    const PItemIDList home = MakeRootItem(RootItemHome), computer = MakeRootItem(RootItemComputer);
    EXPECT_EQ(CompareAbsIdLists(home, home), 0);
    EXPECT_LT(CompareAbsIdLists(home, computer), 0);
    EXPECT_GT(CompareAbsIdLists(computer, home), 0);

    struct Case {
        PItemIDList list;
        int count;
        // up1 is what GoUp(1) must return.
        PItemIDList item0, item1, up1;
    };
    // For ab the count is 2, item 1 is b, and going up one drops b and leaves a. For empty there
    // is nothing to drop, so going up gives none.
    const Case cases[] = {
        {none, 0, none, none, none},
        {empty, 0, empty, none, none},
        {a, 1, a, none, empty},
        {ab, 2, a, fs("b"), a},
    };
    for (const auto& c : cases) {
        TSxIdListArray arr(c.list);
        EXPECT_EQ(arr.GetCount(), c.count);
        EXPECT_EQ(arr.GetItem(0), c.item0);
        EXPECT_EQ(arr.GetItem(1), c.item1);
        // An index outside the list, below zero or past the end, gives none and does not throw.
        EXPECT_TRUE(arr.GetItem(-1).IsNone());
        EXPECT_EQ(arr.GoUp(1), c.up1);
    }
    // Going up by the full count leaves empty, still a valid list; one step more, 3 on a list of
    // two, gives none.
    EXPECT_EQ(TSxIdListArray(ab).GoUp(0), ab);
    EXPECT_EQ(TSxIdListArray(ab).GoUp(2), empty);
    EXPECT_TRUE(TSxIdListArray(ab).GoUp(3).IsNone());
}

TEST(SxShellUtils, PidlListOrdersByBytesAndKeepsItsDuplicateRule)
{
    TSxPidlList list;
    // Bytes from the first: the item counts come first, so a shorter name sorts first.
    const PItemIDList ab = fs("ab"), abc = fs("abc"), b = fs("b");
    // Added out of order, so that switching sorting on has to rearrange what is already there.
    list.Add(abc);
    list.Add(b);
    list.Add(ab);
    list.SetSorted(true);
    EXPECT_EQ(list.GetPIDL(0), b);
    EXPECT_EQ(list.GetPIDL(1), ab);
    EXPECT_EQ(list.GetPIDL(2), abc);
    EXPECT_EQ(list.IndexOf(abc), 2);
    EXPECT_EQ(list.IndexOf(fs("zz")), -1);
    // A list whose bytes begin another's sorts first.
    TSxPidlList prefix;
    prefix.Add(fs("a") + fs("b"));
    prefix.Add(fs("a"));
    prefix.Sort();
    EXPECT_EQ(prefix.GetPIDL(0), fs("a"));

    // fs("abc") builds a new list with the same bytes, so duplicates are found by content. The
    // refused add leaves the count at 3.
    EXPECT_THROW(list.Add(fs("abc")), EListError);  // dupError by default
    EXPECT_EQ(list.GetCount(), 3);
    list.SetDuplicates(dupIgnore);
    int obj = 0;
    // An ignored duplicate returns the index of the entry already there, 2, and the object passed
    // with it is dropped: the old entry keeps its null object.
    EXPECT_EQ(list.AddObject(fs("abc"), &obj), 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetObject(2), nullptr);
    list.SetDuplicates(dupAccept);
    list.AddObject(fs("abc"), &obj);
    EXPECT_EQ(list.GetCount(), 4);
    list.Delete(0);
    EXPECT_EQ(list.GetPIDL(0), ab);
    // Three entries are left after the delete, so 9 is out of range. Unlike TSxIdListArray, this
    // container throws.
    EXPECT_THROW(list.GetPIDL(9), EListError);
}

TEST_F(ShellFolderTest, PidlListOrdersByItsFolder)
{
    mkdirs(home + "/p/zdir");
    touch(home + "/p/afile");
    IShellFolderPtr f;
    PItemIDList at;
    ShellGetIdListFromPath(home + "/p", at);
    ShellGetFolderFromIdList(at, f);
    TSxPidlList list;
    // With a folder set, Sort follows that folder's order, which puts directories before files:
    // zdir comes ahead of afile although its name sorts later.
    list.SetShellFolder(f);
    list.Add(MakeFileSystemItem("afile", false));
    list.Add(MakeFileSystemItem("zdir", true));
    list.Sort();
    EXPECT_EQ(FileSystemItemName(list.GetPIDL(0)), "zdir");
}

TEST_F(ShellFolderTest, SpecialFoldersMapToXdgLocations)
{
    mkdirs(home + "/Papers");
    mkdirs(home + "/.config/qor/SendTo");
    // The comment line is skipped and $HOME is replaced by the test's home, so the documents
    // folder becomes Papers.
    touch(home + "/.config/user-dirs.dirs", "# written by a tool\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlPersonal), home + "/Papers");
    EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlSendTo), home + "/.config/qor/SendTo");
    EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlProfile), home);
    // A special folder with no counterpart here gives an empty path, not an error; asking for its
    // item list, as below, fails and leaves the list none.
    EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlWindows), "");
    EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlMyPictures), "");  // not made yet
    PItemIDList list;
    EXPECT_TRUE(FAILED(ShellGetSpecialFolderIdList(0, csidlProgramFiles, list)));
    EXPECT_TRUE(list.IsNone());

    // The way back, from a list to its special folder: root items, the empty list as the desktop,
    // and real paths such as Papers are recognised. /usr belongs to none of them and gives
    // csidlNone.
    EXPECT_EQ(ShellFindCSIDLFromIdList(MakeRootItem(RootItemComputer)), csidlDrives);
    EXPECT_EQ(ShellFindCSIDLFromIdList(PItemIDList::Empty()), csidlDesktop);
    ShellGetIdListFromPath(home + "/Papers", list);
    EXPECT_EQ(ShellFindCSIDLFromIdList(list), csidlPersonal);
    ShellGetIdListFromPath("/usr", list);
    EXPECT_EQ(ShellFindCSIDLFromIdList(list), csidlNone);
    EXPECT_TRUE(ShellCSIDLEqualsIdList(MakeRootItem(RootItemTrash), csidlBitBucket));
    // A special folder that cannot be resolved raises an error here; false would read as "a
    // different folder".
    EXPECT_THROW(ShellCSIDLEqualsIdList(list, csidlSystem), EOleError);
    EXPECT_THROW(ShellGetSpecialFolderIconIndex(csidlPrinters, SHGFI_SMALLICON), EOleError);

    EXPECT_EQ(ShellGetFriendlyNameForLastIdListElement(MakeRootItem(RootItemHome)), "Home");
    // Read again because list still holds /usr from above.
    ShellGetIdListFromPath(home + "/Papers", list);
    EXPECT_EQ(ShellGetFriendlyNameForLastIdListElement(list), "Papers");
    EXPECT_EQ(ShellGetFriendlyNameFromIdList(nullptr, list, ptfnForParsing), home + "/Papers");
    EXPECT_EQ(ShellGetDisplayPathName(home + "/./Papers/"), home + "/Papers");
}

TEST_F(ShellFolderTest, ShortcutsAreSymbolicLinks)
{
    mkdirs(home + "/target");
    ASSERT_TRUE(SUCCEEDED(CreateQuickShortcut(home + "/link", home + "/target")));
    TLinkData d;
    // The target comes back both as a path and as an item list, and the two must agree.
    ASSERT_TRUE(SUCCEEDED(ResolveShortcut(home + "/link", d, true)));
    EXPECT_EQ(d.Target, home + "/target");
    EXPECT_EQ(ShellGetPathFromIdList(d.ItemIdList), home + "/target");
    EXPECT_TRUE(FAILED(CreateQuickShortcut(home + "/link", home + "/target")));  // never replaced
    ::symlink("missing", (home + "/dangling").c_str());
    // The link exists but its target does not, which counts as a failure.
    EXPECT_TRUE(FAILED(ResolveShortcut(home + "/dangling", d, false)));
}

TEST(SxShellUtils, KeyTextsBothWays)
{
    struct Case {
        const char* text;
        TSxShortCut key;
    };
    // A key is the modifier bits joined with a key code: F1 is 112, so F24 is 112 + 23 = 135. Case
    // does not matter and ^ means Ctrl. A modifier without a key, or an unknown one, gives 0, the
    // same as no text.
    const Case cases[] = {
        {"Ctrl+A", scCtrl | 'A'},
        {"ctrl+a", scCtrl | 'A'},
        {"^A", scCtrl | 'A'},
        {"Shift+Del", scShift | 46},
        {"Ctrl+F1", scCtrl | 112},
        {"alt+shift+Down", scAlt | scShift | 40},
        {"F24", 135},
        {"BkSp", 8},
        {"Ctrl+", 0},
        {"Hyper+A", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SxTextToShortCut(c.text), c.key) << c.text;
    // Modifiers are written in a fixed order, whatever order they were joined in.
    EXPECT_EQ(SxShortCutToText(scShift | scCtrl | scAlt | 'Q'), "Shift+Ctrl+Alt+Q");
    EXPECT_EQ(SxShortCutToText(96), "0");  // the keypad's digits as digits
    // A key without a name is written as # and a decimal number, and that number is the whole
    // value, modifier bits included. Reading "#186" gives 0xBA back.
    EXPECT_EQ(SxShortCutToText(scCtrl | 0xBA), "Ctrl+#" + std::to_string(scCtrl | 0xBA));
    EXPECT_EQ(SxTextToShortCut("#186"), 0xBA);

    InitShellControlDefKeys();
    // Expected keys in table order; 116 is F5 and 113 is F2, counting from F1 = 112. The loop
    // below runs to SxShellControlDefKeyCount, so this array needs an entry for each key added to
    // the table.
    const TSxShortCut want[] = {TSxShortCut(scCtrl | 'A'),
                                46,
                                TSxShortCut(scCtrl | 'C'),
                                TSxShortCut(scCtrl | 'X'),
                                TSxShortCut(scCtrl | 'V'),
                                116,
                                113};
    for (int i = 0; i < SxShellControlDefKeyCount; ++i)
        EXPECT_EQ(SxShellControlDefKeys[i].ShortCut, want[i]) << i;
}

TEST_F(ShellFolderTest, NewFoldersAreNumbered)
{
    mkdirs(home + "/n/New Folder");
    mkdirs(home + "/n/New Folder (2)");
    std::string name;
    ASSERT_TRUE(SxShCreateNewFolder(home + "/n", name));
    EXPECT_EQ(name, "New Folder (3)");
    EXPECT_TRUE(fileExists(home + "/n/New Folder (3)"));
    // The folder just made takes number 3, so the next is 4; a trailing slash on the parent
    // changes nothing.
    ASSERT_TRUE(SxShCreateNewFolder(home + "/n/", name));
    EXPECT_EQ(name, "New Folder (4)");

    // Fifty taken: the second pass names them "fldr", "fldr2", ...
    mkdirs(home + "/full");
    // The first name has no number and the rest run from (2) to (50), which uses up the first
    // pass.
    for (int i = 1; i <= 50; ++i)
        mkdirs(home + "/full/New Folder" + (i > 1 ? " (" + std::to_string(i) + ")" : ""));
    mkdirs(home + "/full/fldr");
    ASSERT_TRUE(SxShCreateNewFolder(home + "/full", name));
    EXPECT_EQ(name, "fldr2");
}

TEST_F(ShellFolderTest, NewFolderWhereNoneCanBeMadeWarns)
{
    qor::platform::ScriptedUiService ui;
    // The service is global and ui is local, so it must be unset before the test returns.
    qor::platform::setUiService(&ui);
    // Holds a known value to show that a failed call leaves the name alone.
    std::string name = "unchanged";
    EXPECT_FALSE(SxShCreateNewFolder(home + "/no/such/place", name));
    qor::platform::setUiService(nullptr);
    EXPECT_EQ(name, "unchanged");
    // One warning, with the folder's own reason: other names would meet the same refusal.
    auto calls = ui.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text,
              "Unable to create the folder 'New Folder'\n\n" + std::string(std::strerror(ENOENT)));
    // The mask keeps only the button bits, so the icon flags do not affect the check.
    EXPECT_EQ(calls[0].flags & qor::platform::MB_TYPEMASK, unsigned(qor::platform::MB_OK));

    // Every name of both passes taken: one warning that the folder already exists.
    mkdirs(home + "/taken");
    for (int i = 1; i <= 50; ++i) {
        mkdirs(home + "/taken/New Folder" + (i > 1 ? " (" + std::to_string(i) + ")" : ""));
        mkdirs(home + "/taken/fldr" + (i > 1 ? std::to_string(i) : ""));
    }
    qor::platform::setUiService(&ui);
    EXPECT_FALSE(SxShCreateNewFolder(home + "/taken", name));
    qor::platform::setUiService(nullptr);
    calls = ui.calls();
    // ui was not cleared, so the first warning is still at index 0 and the new one is at 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text,
              "Unable to create the folder 'New Folder'\n\n" + std::string(std::strerror(EEXIST)));
}

TEST(SxShellUtils, TextHelpers)
{
    EXPECT_EQ(EnsureTrailingCharDB("/usr", '/'), "/usr/");
    EXPECT_EQ(EnsureTrailingCharDB("/usr/", '/'), "/usr/");
    // Empty text stays empty; adding the slash would turn "no path" into the root folder.
    EXPECT_EQ(EnsureTrailingCharDB("", '/'), "");
    EXPECT_EQ(EnsureTrailingCharDB("caf\xc3\xa9", '/'), "caf\xc3\xa9/");
    EXPECT_EQ(TrimRightDB("a b \t\r\n"), "a b");

    // Arguments are picked by number, so a text may use them in any order.
    EXPECT_EQ(FormatStrPos("Unable to create '%2'\n%1", {"denied", "x"}), "Unable to create 'x'\ndenied");
    EXPECT_EQ(FormatStrPos("100%% %1%n", {"done"}), "100% done\n");
    EXPECT_EQ(FormatStrPos("", {"a"}), "");
    // A number beyond the arguments is replaced by nothing.
    EXPECT_EQ(FormatStrPos("%3", {"a"}), "");
    std::vector<std::string> fifty(50, "s");
    // Both digits belong to the number: %50 gives the fiftieth "s" and %1 the first. Fifty is also
    // the limit, and the 51st argument throws although the text uses only %1.
    EXPECT_EQ(FormatStrPos("%50%1", fifty), "ss");
    fifty.push_back("s");
    EXPECT_THROW(FormatStrPos("%1", fifty), Exception);

    // Positions count bytes from 1. "caf" fills 1 to 3 and the two-byte letter 4 and 5, so the
    // whole letter is copied and pos moves on to 6.
    int pos = 4;
    std::string out;
    CopyCharDB(pos, "caf\xc3\xa9!", out);
    EXPECT_EQ(out, "\xc3\xa9");
    EXPECT_EQ(pos, 6);

    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // A quote ends the argument before it even without a space, so a"b c"d gives three. An
    // unclosed quote runs to the end of the line, less its trailing spaces, and an empty pair
    // gives no argument.
    const Case cases[] = {
        {"qor  -n\tfile.html", {"qor", "-n", "file.html"}},
        {"\"/my docs/a b.html\" next", {"/my docs/a b.html", "next"}},
        {"a\"b c\"d", {"a", "b c", "d"}},
        {"\"unterminated  ", {"unterminated"}},
        {"\"\"  ", {}},
        {"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        ParametizeCmdLineDB(c.line, &list);
        std::vector<std::string> got;
        for (int i = 0; i < list.Count(); ++i) got.push_back(list[i]);
        EXPECT_EQ(got, c.args) << c.line;
    }
}

TEST_F(ShellFolderTest, MountChangesAreBroadcastAfterTheChange)
{
    const std::string table = root + "/mountinfo";
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    ShellSetMountInfoPath(table);
    struct Listener : TObject {
        std::vector<WPARAM> codes;
        void Changed(TObject*, TMessage& M) { codes.push_back(M.WParam); }
    } first, second;
    TSxDeviceChangeHandler* h = SxDeviceChangeHandler();
    h->Add(TSxDeviceChangeEvent(&first, &Listener::Changed));
    h->Add(TSxDeviceChangeEvent(&second, &Listener::Changed));
    // Takes in the one-volume table first, so that the next check differs from it by /media/usb
    // alone.
    h->CheckMounts();
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n31 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n");
    h->CheckMounts();
    EXPECT_TRUE(first.codes.empty());  // delivered from the queue, not inside the check
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.codes.size() == 1; }, 5000));
    EXPECT_EQ(first.codes, std::vector<WPARAM>{DBT_DEVICEARRIVAL});
    // Removal matches a newly built event by its object and method; the original event need not be
    // kept.
    h->Remove(TSxDeviceChangeEvent(&first, &Listener::Changed));
    touch(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    h->CheckMounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.codes.size() == 2; }, 5000));
    EXPECT_EQ(second.codes.back(), DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(first.codes.size(), 1u);
    // second is still registered and is a local, so the handler is freed before it goes out of
    // scope.
    SxFreeDeviceChangeHandler();
    ShellSetMountInfoPath("");
}

TEST(SxShellUtils, FileMasks)
{
    // Both ; and , separate masks, and blank entries are dropped.
    EXPECT_EQ(SxSplitFileMasks("*.pl;*.pm,*.cgi; ;"), (std::vector<std::string>{"*.pl", "*.pm", "*.cgi"}));
    EXPECT_TRUE(SxSplitFileMasks("").empty());
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // Case counts in the name but not in the extension: index.HTML fits *.html, while Index.html
    // does not fit index.*. The mask *.* also takes names without a dot, and ? stands for exactly
    // one character, so page10 does not fit page?.
    const Case cases[] = {
        {"index.HTML", "*.html", true},     {"index.html", "*.htm*", true}, {"Index.html", "index.*", false},
        {"index.html", "index.*", true},    {"README", "*.*", true},        {"README", "*", true},
        {"README", "*.txt", false},         {"a.tar.GZ", "*.tar.gz", true}, {"page1.htm", "page?.HTM", true},
        {"page10.htm", "page?.htm", false}, {".bashrc", "*.BASHRC", true},  {"Makefile", "makefile", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SxMatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST_F(ShellFolderTest, OwnerWindowIsTheFormsAndErrorsSayWhatWentWrong)
{
    TForm* form = New<TForm>(nullptr);
    TPanel* panel = New<TPanel>(form);
    panel->SetParent(form);
    EXPECT_EQ(SxShellOwnerWindow(panel), form->Handle());
    // Without a form above it a control has no owner window, and 0 is returned, as for null.
    TPanel* loose = New<TPanel>(nullptr);
    EXPECT_EQ(SxShellOwnerWindow(loose), 0);
    EXPECT_EQ(SxShellOwnerWindow(nullptr), 0);
    delete loose;
    // The form owns the panel and deletes it too; loose has no owner and had to be deleted by
    // hand.
    delete form;
    try {
        SxRaiseSystemError(ENOENT);
        // Reached only if nothing was thrown; without it a silent return would pass.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, std::strerror(ENOENT));
    }
    SxHourglassWait(1);
    // The wait must leave the default cursor in place when it returns.
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}
