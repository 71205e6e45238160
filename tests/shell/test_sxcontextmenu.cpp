// The item context menu: its commands and verbs, the clipboard formats file managers share,
// the Send To folder and its entries, letters in the Send To submenu, the properties window,
// and the shell list's menu and keys.
#include "shell/sxcontextmenu.h"

#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "shell/sxcontextmenu_props.h"
#include "shell/sxdialogs.h"
#include "shell/sxfileops_ui.h"
#include "shell/sxshelllist.h"
#include "shell/sxshellutils.h"
#include "tests/menu_letters.h"
#include "tests/shell/shell_command_fixture.h"
#include "tests/special_files.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

namespace stdfs = std::filesystem;
using qor::platform::ScriptedUiService;

// The tests share a work folder of three entries (sub, a.txt and b.txt), an empty out folder
// beside it and a cleared clipboard. Menus are driven either straight through TSxContextMenu or
// through a TSxShellList on a shown form. In the second case the global hook SxTrackPopup is
// swapped to pick a command without a person at the mouse.
class ContextMenu : public ShellCommandTest {
protected:
    void SetUp() override
    {
        // The base runs first because the paths below are built on its home.
        ShellCommandTest::SetUp();
        dir = home + "/work";
        out = home + "/out";
        mkdirs(dir + "/sub");
        mkdirs(out);
        // The lengths matter: PropertiesWindow adds up these five bytes and the single one of
        // b.txt.
        touch(dir + "/a.txt", "hello");
        touch(dir + "/b.txt", "B");
        // The clipboard belongs to the whole process, so files left there by an earlier test would
        // enable Paste and break the checks for an empty clipboard.
        QGuiApplication::clipboard()->clear();
    }
    // Gives the item's ID list relative to f. A name that does not parse marks the test as failed
    // but does not stop it.
    PItemIDList item(const IShellFolderPtr& f, const std::string& name)
    {
        PItemIDList rel;
        EXPECT_TRUE(SUCCEEDED(f->ParseDisplayName(name, rel, nullptr)));
        return rel;
    }
    // With no names the menu stands for the folder itself, which is how the paste into out finds
    // its target.
    TSxContextMenu menuFor(const std::string& folderPath, std::vector<std::string> names)
    {
        IShellFolderPtr f = folder(folderPath);
        std::vector<PItemIDList> items;
        for (const std::string& n : names) items.push_back(item(f, n));
        return TSxContextMenu(f, items);
    }
    // Maps command id to caption, leaving out separators and submenus. Two actions with the same
    // id would fall together into one entry, the later caption winning, so a count of 1 does not
    // prove that an id is unique.
    static std::map<int, std::string> actions(QMenu* m)
    {
        std::map<int, std::string> out;
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu()) out[a->data().toInt()] = a->text().toStdString();
        return out;
    }
    // Fills Send To with one entry of each kind: a link to a folder, a desktop entry, a script, a
    // plain file and a broken link, plus two that the listing must leave out, the hidden file and
    // the real directory. Tests count on the five that remain and on their order.
    void sendTo()
    {
        sendto = home + "/.config/qor/SendTo";
        mkdirs(sendto);
        // Checked before the folder is filled, so that the entries surely land where the shell
        // code will look for them.
        EXPECT_EQ(ShellGetSpecialFolderPath(0, csidlSendTo), sendto);
        mkdirs(home + "/Backup");
        ::symlink((home + "/Backup").c_str(), (sendto + "/Backup").c_str());
        // The second Exec sits under another group and must be ignored: the launch is expected to
        // be viewer with --new and the files put in place of %F.
        touch(sendto + "/Viewer.desktop",
              "[Desktop Entry]\nName=Viewer\nExec=viewer --new %F\n[Other]\nExec=no\n");
        touch(sendto + "/mail.sh", "#!/bin/sh\n");
        ::chmod((sendto + "/mail.sh").c_str(), 0755);
        touch(sendto + "/notes.txt", "not a program");
        touch(sendto + "/.hidden", "");
        mkdirs(sendto + "/Real folder");
        ::symlink((home + "/nowhere").c_str(), (sendto + "/broken").c_str());
    }

    // A shell list on a shown form, in the work folder, with the named item selected and focused.
    TSxShellList* showList(TForm& form, const std::string& select)
    {
        form.SetBounds(30, 30, 420, 240);
        auto* list = new TSxShellList(&form);
        list->SetParent(&form);
        list->SetBounds(0, 0, 420, 240);
        list->SetViewStyle(vsReport);
        form.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        list->GetFolder()->SetPathName(dir);
        // The listing may arrive after SetPathName returns, so wait for it. The count of 3 means
        // that the work folder must still hold just sub, a.txt and b.txt when a test calls this.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() == 3; }, 5000));
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->GetItemText(list->Item(i), 0) == select) {
                // Selection decides what the commands act on, and focus decides where the keyboard
                // opens the menu, so both are set. If no row has the wanted name, nothing is
                // selected and no failure is raised here.
                list->Item(i)->SetSelected(true);
                list->SetItemFocused(list->Item(i));
            }
        list->SetFocus();
        return list;
    }
    // Opens the list's menu, shows its Send To submenu, notes the entries' captions and chooses
    // the one captioned Choose.
    std::vector<std::string> sendFromList(TSxShellList* list, const std::string& choose)
    {
        std::vector<std::string> shown;
        // The hook is global and its replacement captures locals of this call by reference, so the
        // old one must be back before this method ends, also when the chosen command throws.
        auto oldTrack = SxTrackPopup;
        // Takes the place of the blocking menu call: it shows the popup, looks through it and
        // returns the id of the command to run, or 0 for none.
        SxTrackPopup = [&](QMenu* popup, QPoint at) {
            popup->popup(at);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
            QMenu* sub = nullptr;
            for (QAction* act : popup->actions())
                if (act->menu()) sub = act->menu();
            // Without a submenu the list of captions stays empty, which the caller's comparison
            // then reports.
            if (!sub) return 0;
            // Making the submenu's action the active one opens it as hovering would, and its
            // entries are filled in as it opens.
            popup->setActiveAction(sub->menuAction());
            EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 3000));
            int chosen = 0;
            for (QAction* act : sub->actions()) {
                shown.push_back(act->text().toStdString());
                // An action's data is its id in the Send To range, counted from 1. A disabled
                // entry is noted but not chosen, so the result stays 0 and nothing runs.
                if (act->text().toStdString() == choose && act->isEnabled()) chosen = act->data().toInt();
            }
            // Taken while the submenu is still on screen, before the popup closes.
            SaveScreenshot(sub, "sxcontextmenu-sendto-" + choose);
            popup->close();
            return chosen;
        };
        // An entry that cannot be used raises EOleError through the list. The error is passed on
        // after the hook is restored, since callers test for it.
        try {
            list->ProcessMenuForAllSelected(TPoint{20, 20});
        } catch (...) {
            SxTrackPopup = oldTrack;
            throw;
        }
        SxTrackPopup = oldTrack;
        return shown;
    }

    // sendto stays empty until sendTo() or the test itself sets it.
    std::string dir, out, sendto;
};

// The hint event is bound to an object and one of its methods, so a lambda will not do and this
// small TObject collects the hints.
struct HintSink : TObject {
    std::vector<std::string> hints;
    void Hint(TObject*, const std::string& H) { hints.push_back(H); }
};

}  // namespace

// A menu id is the first id plus the command's offset: with 1000 as the first, rename at offset 18
// becomes 1018.
TEST_F(ContextMenu, ItemMenuCommandsFromOneThousandWithRenameAtEighteen)
{
    IShellFolderPtr f = folder(dir);
    // Two rounds that differ in the rename flag alone, so the presence of 1018 can depend on
    // nothing else.
    for (uint32_t flags : {SxCmfExplore, SxCmfExplore | SxCmfCanRename}) {
        std::unique_ptr<TSxContextMenu> menu;
        std::unique_ptr<QMenu> popup;
        ASSERT_EQ(CreateItemContextMenu(f, {item(f, "a.txt")}, flags, 1000, menu, popup), S_OK);
        const auto items = actions(popup.get());
        EXPECT_EQ(items.count(1000), 1u);
        EXPECT_EQ(items.count(1001), 0u) << "explore is for folders";
        EXPECT_EQ(items.count(1018), (flags & SxCmfCanRename) ? 1u : 0u);
        for (int id : {1008, 1009, 1010, 1016, 1017, 1019}) EXPECT_EQ(items.count(id), 1u) << id;
        // The default action, the one a menu shows in bold, is open at offset 0.
        EXPECT_EQ(popup->defaultAction()->data().toInt(), 1000);
        for (QAction* a : popup->actions())
            if (a->data().toInt() == 1010) {
                // Paste is in the menu even when it cannot run. It is greyed here because SetUp
                // emptied the clipboard.
                EXPECT_FALSE(a->isEnabled()) << "nothing to paste";
            }
        // The first entry has to be a plain command and not the Send To submenu.
        EXPECT_FALSE(popup->actions()[0]->menu());
        bool hasSendTo = false;
        for (QAction* a : popup->actions()) hasSendTo = hasSendTo || (a->menu() && a->text() == "Se&nd To");
        EXPECT_TRUE(hasSendTo);
    }
    TSxContextMenu m = menuFor(dir, {"sub"});
    QMenu folderMenu;
    m.QueryContextMenu(&folderMenu, 1000, SxCmfExplore);
    EXPECT_EQ(actions(&folderMenu).count(1001), 1u);
    // These offsets tie the menu ids, the verbs and the help texts together. Cut, for example, is
    // offset 8, so its menu id is 1008 and its verb "cut"; moving one means moving it in the three
    // places at once.
    struct Case {
        int offset;
        const char* verb;
    } verbs[] = {{0, "open"},  {8, "cut"},     {9, "copy"},    {10, "paste"},
                 {16, "link"}, {17, "delete"}, {18, "rename"}, {19, "properties"}};
    for (const Case& c : verbs) {
        std::string verb, help;
        ASSERT_TRUE(m.GetCommandString(c.offset, false, verb));
        EXPECT_EQ(verb, c.verb);
        // The flag picks the answer: false gives the verb, true the help text. GetCommandString
        // takes the offset while SxMenuHint takes the menu id, hence the 1000 added below.
        EXPECT_TRUE(m.GetCommandString(c.offset, true, help));
        EXPECT_FALSE(help.empty());
        EXPECT_EQ(SxMenuHint(m, 1000 + c.offset), help);
    }
    EXPECT_EQ(SxMenuHint(m, 3), "");     // a Send To item
    EXPECT_EQ(SxMenuHint(m, 1005), "");  // no command there
    // A virtual item has no file commands.
    IShellFolderPtr desktop;
    ShellGetDesktopFolder(desktop);
    std::unique_ptr<TSxContextMenu> none;
    std::unique_ptr<QMenu> nopopup;
    EXPECT_EQ(CreateItemContextMenu(desktop, {MakeRootItem(RootItemComputer)}, 4, 1000, none, nopopup),
              E_FAIL);
    // A failed call must leave the caller's popup pointer null, so that nobody shows a menu
    // without commands.
    EXPECT_FALSE(nopopup);
}

// Every menu of the shell's: the item menus of a file, of a folder, of several items (each with
// and without rename, the Send To submenu filled), the folder's own menu with something to
// paste, and the file dialog's list popup.
TEST_F(ContextMenu, NoTwoItemsOfAShellMenuShareAnAccessLetter)
{
    sendTo();
    SxSetClipboardFiles({dir + "/a.txt"}, false);
    IShellFolderPtr f = folder(dir);
    // Clashes are gathered over the menus and reported together at the end, so that one run names
    // them with their menu.
    std::vector<std::string> shared;
    struct Case {
        const char* name;
        // An empty list asks for the folder's own menu, the "background" case.
        std::vector<std::string> items;
    } cases[] = {{"file", {"a.txt"}}, {"folder", {"sub"}}, {"several", {"a.txt", "sub"}}, {"background", {}}};
    for (const Case& c : cases)
        for (uint32_t flags : {SxCmfExplore, SxCmfExplore | SxCmfCanRename}) {
            std::vector<PItemIDList> items;
            for (const std::string& n : c.items) items.push_back(item(f, n));
            std::unique_ptr<TSxContextMenu> menu;
            std::unique_ptr<QMenu> popup;
            ASSERT_EQ(CreateItemContextMenu(f, items, flags, 1000, menu, popup), S_OK) << c.name;
            for (QAction* a : popup->actions())
                if (a->menu()) emit a->menu()->aboutToShow();  // Send To lists its folder as it opens
            for (const std::string& s : SharedAccessLetters(popup.get(), c.name)) shared.push_back(s);
        }
    // The dialog is built but not shown; its list popup can be read without a window.
    TSxFrmOpenDlg dialog(nullptr);
    for (const std::string& s : SharedAccessLetters(dialog.LvPopup->GetItems(), "file dialog list"))
        shared.push_back(s);
    // The lambda joins the clashes into one message. It is called at once, but the message is
    // streamed only when the expectation fails.
    EXPECT_TRUE(shared.empty()) << [&] {
        std::string text;
        for (const std::string& s : shared) text += s + "\n";
        return text;
    }();
}

TEST_F(ContextMenu, CopyCutAndPasteThroughTheClipboardFormats)
{
    TSxContextMenu files = menuFor(dir, {"a.txt", "b.txt"});
    EXPECT_EQ(DoContextMenuCommand(files, "COPY"), S_OK);  // verbs ignore case
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls().size(), 2);
    // This format starts with a line holding the verb, copy or cut, then has one file URL to a
    // line, with no line break after the last.
    EXPECT_EQ(data->data("x-special/gnome-copied-files").toStdString(),
              "copy\nfile://" + dir + "/a.txt\nfile://" + dir + "/b.txt");

    // A menu without items pastes into its folder. The source is read again below because a copy
    // must leave it in place.
    TSxContextMenu target = menuFor(out, {});
    EXPECT_EQ(DoContextMenuCommand(target, "paste"), S_OK);
    EXPECT_EQ(readFile(out + "/a.txt"), "hello");
    EXPECT_EQ(readFile(dir + "/a.txt"), "hello");

    // Cut, then paste onto a folder item: the files move there and the clipboard empties.
    TSxContextMenu one = menuFor(dir, {"a.txt"});
    // This replaces the two files copied before, so the next paste concerns a.txt alone.
    EXPECT_EQ(DoContextMenuCommand(one, "cut"), S_OK);
    TSxContextMenu onSub = menuFor(dir, {"sub"});
    EXPECT_EQ(DoContextMenuCommand(onSub, "paste"), S_OK);
    EXPECT_EQ(readFile(dir + "/sub/a.txt"), "hello");
    EXPECT_FALSE(stdfs::exists(dir + "/a.txt"));
    std::vector<std::string> paths;
    bool cut = false;
    // After a move the old path leads nowhere, so leaving it on the clipboard would offer a paste
    // that cannot work.
    EXPECT_FALSE(SxClipboardFiles(paths, cut));

    // Nothing on the clipboard, or a verb the menu lacks: nothing runs.
    EXPECT_EQ(DoContextMenuCommand(target, "paste"), S_FALSE);
    // S_FALSE tells "nothing was run" apart from an error, so a caller can go on quietly.
    EXPECT_EQ(DoContextMenuCommand(files, "frobnicate"), S_FALSE);

    // What other programs put there: a plain uri-list, a gnome cut, text and web addresses.
    struct Case {
        const char* format;
        std::string bytes;
        std::vector<std::string> paths;
        bool cut;
    } cases[] = {
        {"text/uri-list", "file://" + dir + "/b.txt\r\nhttps://example.org/x\r\n", {dir + "/b.txt"}, false},
        {"x-special/gnome-copied-files", "cut\nfile://" + dir + "/b%20c.txt", {dir + "/b c.txt"}, true},
        {"text/plain", dir + "/b.txt", {}, false},
        {"text/uri-list", "https://example.org/only\r\n", {}, false},
    };
    // From the first case one path remains, as the web address is skipped. In the second, %20
    // becomes a space, and the file "b c.txt" need not exist: the paths are taken from the text
    // without looking at the disk.
    for (const Case& c : cases) {
        QMimeData m;
        m.setData(c.format, QByteArray::fromStdString(c.bytes));
        EXPECT_EQ(SxFilesFromMimeData(&m, paths, cut), !c.paths.empty()) << c.bytes;
        // paths and cut are reused from round to round. The third case follows one that left a
        // path and cut set to true, so the function has to reset both even when it returns false.
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(cut, c.cut);
    }
    // This data is not handed to the clipboard, which would take ownership of it, so the test
    // deletes it itself. The round trip also covers a space in the name and the cut flag.
    QMimeData* mine = SxFilesMimeData({dir + "/b c.txt"}, true);
    EXPECT_TRUE(SxFilesFromMimeData(mine, paths, cut));
    EXPECT_EQ(paths, std::vector<std::string>{dir + "/b c.txt"});
    EXPECT_TRUE(cut);
    delete mine;
}

TEST_F(ContextMenu, OpenLinkTrashAndProperties)
{
    std::vector<std::string> shown;
    // The hook is replaced so that no properties window opens, and the paths it would show are
    // kept for comparison.
    auto oldShow = SxShowProperties;
    SxShowProperties = [&](const std::vector<std::string>& p) { shown = p; };
    std::string opened;
    TSxContextMenu m = menuFor(dir, {"b.txt", "sub"});
    // Opening splits by kind: a folder goes to this callback and a file to the UI service.
    m.OnOpenFolder = [&](const std::string& p) { opened = p; };
    EXPECT_EQ(DoContextMenuCommand(m, "open"), S_OK);
    EXPECT_EQ(opened, dir + "/sub");
    // Two items were opened but the service is asked once, because sub went to OnOpenFolder.
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, "openDocument");
    EXPECT_EQ(ui.calls()[0].caption, dir + "/b.txt");
    EXPECT_EQ(DoContextMenuCommand(m, "properties"), S_OK);
    // The paths come in the order in which the items were given to the menu.
    EXPECT_EQ(shown, (std::vector<std::string>{dir + "/b.txt", dir + "/sub"}));
    SxShowProperties = oldShow;

    EXPECT_EQ(DoContextMenuCommand(m, "link"), S_OK);
    // The link is made beside its target, where the name b.txt is taken, so it gets "(copy)"
    // before the extension. It stores the absolute path.
    EXPECT_EQ(stdfs::read_symlink(dir + "/b (copy).txt"), dir + "/b.txt");
    EXPECT_EQ(DoContextMenuCommand(m, "rename"), S_FALSE);  // the control edits the label
    // Deleting moves the items to the trash of the home folder: the contents go under files, and a
    // .trashinfo record with the item's name goes under info.
    EXPECT_EQ(DoContextMenuCommand(m, "delete"), S_OK);
    EXPECT_FALSE(stdfs::exists(dir + "/sub"));
    EXPECT_EQ(readFile(home + "/.local/share/Trash/files/b.txt"), "B");
    EXPECT_TRUE(stdfs::exists(home + "/.local/share/Trash/info/sub.trashinfo"));
}

// An entry's number is its place in the latest listing, so a menu must be filled again after the
// folder changes.
TEST_F(ContextMenu, SendToListsItsFolderAfreshEveryTime)
{
    sendTo();
    // The order ignores case: by plain byte values "Viewer.desktop" would come before "broken".
    // The hidden file and the real directory are left out, while the broken link is listed and
    // fails only when it is used.
    EXPECT_EQ(SxListSendTo(),
              (std::vector<std::string>{"Backup", "broken", "mail.sh", "notes.txt", "Viewer.desktop"}));
    QMenu sub;
    SxFillSendToMenu(&sub);
    std::vector<std::string> shown;
    for (QAction* a : sub.actions())
        shown.push_back(a->text().toStdString() + "=" + std::to_string(a->data().toInt()));
    // Captions drop the extension and ids count from 1, which keeps them below the item commands
    // that start at 1000.
    EXPECT_EQ(shown, (std::vector<std::string>{"Backup=1", "broken=2", "mail=3", "notes=4", "Viewer=5"}));
    stdfs::remove(sendto + "/notes.txt");
    // Filling the same menu again must replace its entries: it has 4 afterwards, not 5 + 4 = 9.
    SxFillSendToMenu(&sub);
    EXPECT_EQ(sub.actions().size(), 4);
    // The index counts from 0, one less than the menu id. With notes.txt gone, Viewer.desktop
    // moves from index 4 to 3.
    EXPECT_EQ(SxSendToItemAt(3), "Viewer.desktop");
    EXPECT_EQ(SxSendToItemAt(4), "");

    // Each kind of entry.
    SxSendToItem("Backup", {dir + "/a.txt"});
    EXPECT_EQ(readFile(home + "/Backup/a.txt"), "hello");
    SxSendToItem("Viewer.desktop", {dir + "/a.txt", dir + "/b.txt"});
    SxSendToItem("mail.sh", {dir + "/a.txt"});
    const auto calls = ui.calls();
    // Three sends but two launches, since the folder link is served by a file operation and starts
    // no program.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].caption, "viewer");
    // %F turns into one argument for each file, so paths need no quoting.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"--new", dir + "/a.txt", dir + "/b.txt"}));
    EXPECT_EQ(calls[1].caption, sendto + "/mail.sh");
    EXPECT_EQ(calls[1].args, std::vector<std::string>{dir + "/a.txt"});
    // Put back after its removal above, so that it is refused for being no program and not for
    // being absent.
    touch(sendto + "/notes.txt", "not a program");
    for (const char* bad : {"broken", "notes.txt", "gone", ""})
        EXPECT_THROW(SxSendToItem(bad, {dir + "/a.txt"}), EOleError) << bad;
}

namespace {

// Starts programs for real, after `between` ran: the step between a program's check and its
// start, in which another user may swap it.
struct StartsAfterASwap : qor::platform::NonInteractiveUiService {
    // Set anew by the test for each start. It is found empty again once a launch has been asked
    // for.
    std::function<void()> between;

protected:
    bool launchProgram(const std::string& program, const std::vector<std::string>& args) override
    {
        // The exchange empties the member before the call, so the swap happens once for each time
        // it is set, whichever of the two launch methods is reached.
        if (auto now = std::exchange(between, nullptr)) now();
        return NonInteractiveUiService::launchProgram(program, args);
    }
    // Both ways of starting are overridden, so the swap comes in between no matter which one the
    // shell code uses. The program object is handed on as it was received.
    bool launchHeldProgram(const qor::platform::HeldProgram& program,
                           const std::vector<std::string>& args) override
    {
        if (auto now = std::exchange(between, nullptr)) now();
        return NonInteractiveUiService::launchHeldProgram(program, args);
    }
};

}  // namespace

// A program of Send To (the person's link to it, or a desktop entry naming it by its path) or
// one a file is dropped on, swapped for another program between its check and its start (as
// another user who may write its folder would): the program checked is the one that runs, with
// the files it was given. A script (read again by its interpreter) and a compiled program.
TEST_F(ContextMenu, AProgramSwappedBetweenItsCheckAndItsStartIsNotRun)
{
    sendTo();
    const std::string tools = home + "/tools", tool = tools + "/tool", marks = home + "/marks";
    mkdirs(tools);
    mkdirs(marks);
    touch(sendto + "/Tool.desktop", "[Desktop Entry]\nType=Application\nExec=" + tool + " %F\n");
    ASSERT_EQ(::symlink(tool.c_str(), (sendto + "/Tool").c_str()), 0);
    // ASSERT_EQ returns from the function it stands in and so needs one that returns void, as this
    // lambda does.
    const auto program = [](const std::string& path, const std::string& text) {
        touch(path, text);
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    };
    StartsAfterASwap real;
    // The former service is kept and put back at the end, because real is a local and must not
    // stay installed after the test.
    qor::platform::UiService* scripted = qor::platform::setUiService(&real);
    struct Road {
        const char* what;
        std::function<void(const std::string& sent)> start;
    };
    // Three ways to reach the same file: through a link, through the path in an Exec line, and by
    // the path itself.
    const Road roads[] = {
        {"Send To, a link to the program", [](const std::string& sent) { SxSendToItem("Tool", {sent}); }},
        {"Send To, a desktop entry", [](const std::string& sent) { SxSendToItem("Tool.desktop", {sent}); }},
        {"a drop on the program", [&](const std::string& sent) { SxOpenWithApplication(tool, {sent}); }},
    };
    for (const Road& road : roads)
        for (const bool script : {true, false}) {
            SCOPED_TRACE(std::string(road.what) + (script ? ", a script" : ", a compiled program"));
            // Marks from the last round would pass for results of this one, so the folder starts
            // empty.
            stdfs::remove_all(marks);
            mkdirs(marks);
            stdfs::remove(tool + ".aside");
            // The program checked marks the file it is sent with: the script writes its
            // arguments into it, the compiled one (a copy of the system's touch) makes it.
            if (script) {
                // The script loops over its arguments and writes into each file named, so the
                // content proves both which program ran and what it was given.
                program(tool, "#!/bin/sh\nfor f; do echo \"checked $f\" > \"$f\"; done\n");
            } else {
                // copy_file refuses an existing target, and the round before left the swapped
                // script under this name.
                stdfs::remove(tool);
                ASSERT_TRUE(stdfs::copy_file("/usr/bin/touch", tool));
            }
            // The rename keeps the checked file alive under another name while a new one takes its
            // path. A start that looked the path up again would run the new one and leave the mark
            // "swapped".
            real.between = [&] {
                ASSERT_EQ(::rename(tool.c_str(), (tool + ".aside").c_str()), 0);
                program(tool, "#!/bin/sh\necho swapped > '" + marks + "/swapped'\n");
            };
            const std::string sent = marks + "/sent";
            road.start(sent);
            EXPECT_FALSE(real.between) << "the start was not asked for";
            // The program runs as a process of its own, so its mark may come some time after the
            // call returns.
            EXPECT_TRUE(QTest::qWaitFor([&] { return stdfs::exists(sent); }, 5000))
                << "the checked program did not run";
            if (script) {
                // The shell creates the file before echo writes to it, so the file's existence is
                // not enough and the content is waited for too.
                EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(sent) == "checked " + sent + "\n"; }, 5000))
                    << readFile(sent);
            }
            EXPECT_FALSE(stdfs::exists(marks + "/swapped"));
        }
    qor::platform::setUiService(scripted);
}

TEST_F(ContextMenu, SendToLinkEntriesPlainFilesAndBrokenEntries)
{
    sendto = home + "/.config/qor/SendTo";
    mkdirs(sendto);
    mkdirs(home + "/Backup");
    mkdirs(home + "/Spare");
    touch(sendto + "/Backup.desktop",
          "[Desktop Entry]\r\nType=Link\r\nName=Backup\r\nURL=file://" + home + "/Backup\r\n");
    touch(sendto + "/Spare.desktop", "[Desktop Entry]\nType = Link\nURL=" + home + "/Spare\n");
    TForm form(nullptr);
    TSxShellList* list = showList(form, "a.txt");

    // A link entry whose address is a local folder is a folder target, as a folder link is.
    const auto shown = sendFromList(list, "Backup");
    // Spare has no Name line and still gets a caption, taken from its file name.
    EXPECT_EQ(shown, (std::vector<std::string>{"Backup", "Spare"}));
    EXPECT_EQ(readFile(home + "/Backup/a.txt"), "hello");
    // Sent directly, without the menu, under the entry's full file name.
    SxSendToItem("Spare.desktop", {dir + "/b.txt"});
    EXPECT_EQ(readFile(home + "/Spare/b.txt"), "B");

    // Entries that lead to no folder and no program: their message, and nothing done.
    touch(sendto + "/Notes.txt", "not a program");
    touch(sendto + "/NoExec.desktop", "[Desktop Entry]\nType=Application\nName=Nothing\n");
    touch(sendto + "/Web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    touch(sendto + "/Gone.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + home + "/gone\n");
    // The entry calls itself a link, so its Exec line must not be run in place of the missing
    // address.
    touch(sendto + "/NoUrl.desktop", "[Desktop Entry]\nType=Link\nExec=cp %F /tmp\n");
    // Entries that are no small text files are refused unread, with their reason: a named pipe
    // (read as it was, it held the editor until a writer came) and a sparse gigabyte.
    IdlePipe pipe(sendto + "/Pipe.desktop");
    ASSERT_TRUE(pipe.made());
    // Sparse files claim their size without filling the disk. No size is given here, and the
    // message below shows what it comes to: 1,073,741,824 bytes.
    ASSERT_TRUE(makeSparseFile(sendto + "/Huge.desktop", "[Desktop Entry]\nExec=cp %F /tmp\n"));
    // This one is just large enough to be refused: 2,000,067 / 1,048,576 is about 1.9, against the
    // 1 MB allowed.
    ASSERT_TRUE(makeSparseFile(sendto + "/Over.desktop", "[Desktop Entry]\nExec=cp %F /tmp\n", 2000067));
    {
        QMenu sub;
        // Filling the menu while the pipe and the huge file are in the folder shows that a bad
        // entry does not spoil the listing; it is refused when it is chosen.
        SxFillSendToMenu(&sub);  // the listing with its icons reads no entry
    }
    struct Case {
        const char* entry;
        std::string message;
    } cases[] = {
        {"Notes.txt", "\"" + sendto + "/Notes.txt\" is not a program."},
        {"NoExec.desktop", "\"" + sendto + "/NoExec.desktop\" names no program."},
        {"Web.desktop", "\"" + sendto + "/Web.desktop\" is no link to a folder."},
        {"Gone.desktop", "\"" + sendto + "/Gone.desktop\" is no link to a folder."},
        {"NoUrl.desktop", "\"" + sendto + "/NoUrl.desktop\" is no link to a folder."},
        {"Pipe.desktop",
         "\"" + sendto + "/Pipe.desktop\" cannot be used: it is a named pipe, not a regular file."},
        {"Huge.desktop",
         "\"" + sendto +
             "/Huge.desktop\" cannot be used: it is 1 GB (1,073,741,824 bytes), more than the 1 MB "
             "such a file may hold."},
        {"Over.desktop",
         "\"" + sendto +
             "/Over.desktop\" cannot be used: it is 1.9 MB (2,000,067 bytes), more than the 1 MB "
             "such a file may hold."},
    };
    for (const Case& c : cases) {
        // The exception is caught by hand because its text is compared as well as its type. An
        // exception of another type would leave the loop and fail the test.
        try {
            SxSendToItem(c.entry, {dir + "/b.txt"});
            ADD_FAILURE() << c.entry << " raised nothing";
        } catch (const EOleError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Chosen from the menu, the error reaches the caller before anything is done.
    EXPECT_THROW(sendFromList(list, "Notes"), EOleError);
    // This covers the whole test: the folder targets need no program, and the refused entries must
    // not have started one.
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_FALSE(stdfs::exists(home + "/Backup/b.txt"));
    // Asks the pipe whether somebody opened it and waited, which a refusal made before reading
    // does not do.
    EXPECT_FALSE(pipe.waitedOn());
    // A drop on the entry takes the same road.
    EXPECT_THROW(SxOpenWithApplication(pipe.path(), {dir + "/b.txt"}), EOleError);
    EXPECT_FALSE(pipe.waitedOn());
    ::unlink((sendto + "/Huge.desktop").c_str());
    ::unlink((sendto + "/Over.desktop").c_str());
}

TEST_F(ContextMenu, SendToOnAFreshAccountOffersTheDesktop)
{
    // Without user folders the desktop is ~/Desktop; a localised one keeps its own name.
    struct Case {
        const char* userDirs;
        std::string desktop;
    } cases[] = {
        {"", "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        // With the program's settings gone, the next listing is a first use again, so each round
        // starts as a new account.
        stdfs::remove_all(home + "/.config/qor");
        stdfs::remove(home + "/.config/user-dirs.dirs");
        if (*c.userDirs) touch(home + "/.config/user-dirs.dirs", c.userDirs);
        // The desktop folder must be absent, so that finding the file in it later proves it was
        // made on the way.
        ASSERT_FALSE(stdfs::exists(home + "/" + c.desktop));
        TForm form(nullptr);
        // In the second round the list again has to reach three entries, which holds because
        // sending to a folder copies a.txt and leaves the original in place.
        TSxShellList* list = showList(form, "a.txt");
        EXPECT_EQ(sendFromList(list, c.desktop), std::vector<std::string>{c.desktop});
        EXPECT_EQ(readFile(home + "/" + c.desktop + "/a.txt"), "hello");
        // The offered entry is an ordinary link in the Send To folder, so the user can remove it
        // like the others.
        EXPECT_EQ(stdfs::read_symlink(home + "/.config/qor/SendTo/" + c.desktop), home + "/" + c.desktop);
    }
    // Only the first use makes it: an emptied Send To folder stays empty.
    stdfs::remove(home + "/.config/qor/SendTo/Schreibtisch");
    // The folder is still there and only its entry has gone, so the listing must not put the
    // desktop back.
    EXPECT_TRUE(SxListSendTo().empty());
}

TEST_F(ContextMenu, LettersInTheSendToSubmenu)
{
    // The names are in menu order, and the expected indexes below count from 0 in this list.
    const std::vector<std::string> names = {"Alpha", "beta", "Bravo", "charlie", "Ärger"};
    struct Case {
        int highlighted;
        char32_t ch;
        // Code 3 selects the entry, 2 runs it and 1 means that no entry matches, with -1 as the
        // index.
        int index, code;
    } cases[] = {
        {0, 'b', 1, 3},  {1, 'B', 2, 3},  {2, 'b', 1, 3},  // two entries: select the next, wrapping
        {0, 'C', 3, 2},  {3, 'c', 3, 2},                   // one entry: run it
        {0, 'a', 0, 2},  {0, U'ä', 4, 2},                  // any case, beyond ASCII too
        {0, 'z', -1, 1}, {-1, 'b', 1, 3},
    };
    for (const Case& c : cases) {
        // The search starts after the highlighted entry. With "beta" (1) highlighted, B finds
        // "Bravo" (2); from there it wraps round to "beta". A highlight of -1 starts at the top. A
        // letter with a single entry runs it even if it is highlighted already, and "a" does not
        // match "Ärger".
        TSxMenuCharAnswer a = SxSendToMenuChar(names, c.highlighted, c.ch);
        EXPECT_EQ(a.Index, c.index) << char(c.ch) << c.highlighted;
        EXPECT_EQ(a.Code, c.code) << char(c.ch) << c.highlighted;
    }
    EXPECT_EQ(SxSendToMenuChar({}, 0, 'a').Code, 1);
}

TEST_F(ContextMenu, TheListShowsTheMenuWithSendToAndRunsTheChoice)
{
    sendTo();
    TForm form(nullptr);
    TSxShellList* list = showList(form, "a.txt");
    // The menu is built for the selection, so without one the rest of the test has nothing to
    // show.
    ASSERT_FALSE(list->SelectedItems().empty());

    HintSink sink;
    std::vector<std::string>& hints = sink.hints;
    list->OnPopupHint = TSxShPopupHintEvent(&sink, &HintSink::Hint);
    auto oldTrack = SxTrackPopup;
    // Held by reference in the hook, so the second opening can return another command. 1009 is
    // copy, offset 9.
    int choice = 1009;
    // Tries the submenu with real key events while it is open, then returns the prepared choice as
    // if the user had picked it.
    SxTrackPopup = [&](QMenu* popup, QPoint at) {
        popup->popup(at);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        QMenu* sub = nullptr;
        for (QAction* act : popup->actions())
            if (act->menu()) sub = act->menu();
        EXPECT_TRUE(sub);
        if (!sub) return 0;
        popup->setActiveAction(sub->menuAction());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 3000));
        // Lets pending paint events run, so that the pictures show finished menus.
        QApplication::processEvents();
        SaveScreenshot(popup, "sxcontextmenu-item");
        SaveScreenshot(sub, "sxcontextmenu-sendto");
        EXPECT_EQ(sub->actions().size(), 5);
        std::string ran;
        // Notes what a key triggers inside the submenu, separately from the id that the hook
        // returns.
        QObject::connect(sub, &QMenu::triggered, sub, [&](QAction* act) { ran = act->text().toStdString(); });
        // "b" starts two entries: the next is selected only; "v" starts one: it runs.
        QTest::keyClick(sub, Qt::Key_B);
        // Backup and broken both start with b, so the key moves the highlight on from the first to
        // the second and nothing runs yet.
        EXPECT_EQ(sub->activeAction() ? sub->activeAction()->text().toStdString() : "", "broken");
        EXPECT_EQ(ran, "");
        QTest::keyClick(sub, Qt::Key_V);
        EXPECT_EQ(ran, "Viewer");
        // No pointer moves in this test, so the signal is sent by hand to make the list pass a
        // hint to OnPopupHint.
        emit popup->hovered(popup->actions()[0]);
        popup->close();
        return choice;
    };
    list->ProcessMenuForAllSelected(TPoint{20, 20});
    std::vector<std::string> paths;
    bool cut = false;
    EXPECT_TRUE(SxClipboardFiles(paths, cut));
    EXPECT_EQ(paths, std::vector<std::string>{dir + "/a.txt"});
    EXPECT_FALSE(hints.empty());

    // A Send To choice goes to the entry, and the keys run their verbs.
    choice = 5;
    // Ids below 1000 belong to Send To, and 5 is the fifth entry, Viewer.
    list->ProcessMenuForAllSelected(TPoint{20, 20});
    ASSERT_FALSE(ui.calls().empty());
    EXPECT_EQ(ui.calls().back().caption, "viewer");
    SxTrackPopup = oldTrack;

    // The copy made from the menu is still there; unless it is cleared, the check after Ctrl+C
    // would pass without the key doing anything.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list->Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(SxClipboardFiles(paths, cut));
    EXPECT_FALSE(cut);
    QTest::keyClick(list->Widget(), Qt::Key_Delete);
    // The Delete key takes the same way as the delete verb: the file leaves its folder and turns
    // up in the trash.
    EXPECT_FALSE(stdfs::exists(dir + "/a.txt"));
    EXPECT_TRUE(stdfs::exists(home + "/.local/share/Trash/files/a.txt"));
}

TEST_F(ContextMenu, AClickOpensTheMenuAtThePointerTheKeyboardAtTheItem)
{
    TForm form(nullptr);
    TSxShellList* list = showList(form, "a.txt");
    auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
    ASSERT_TRUE(view);
    QPoint row;
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->GetItemText(list->Item(i), 0) == "b.txt")
            row = view->visualRect(view->model()->index(i, 0)).center();
    // Far to the right of the name, so that the pointer's place and the icon's place cannot be
    // mistaken for each other.
    row.setX(300);
    auto oldTrack = SxTrackPopup;
    QPoint at;
    // Keeps the screen position asked for and returns 0, so no menu appears and no command runs.
    SxTrackPopup = [&](QMenu*, QPoint Screen) {
        at = Screen;
        return 0;
    };
    // Row rectangles are in viewport coordinates, so both the click and the conversion to screen
    // coordinates go through the viewport. The click also moves the focus from a.txt to b.txt.
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, row);
    EXPECT_EQ(at, view->viewport()->mapToGlobal(row));
    EXPECT_EQ(list->GetItemText(list->GetItemFocused(), 0), "b.txt");
    // The menu key: at the focused item's icon, left of the pointer's place.
    at = QPoint();
    QTest::keyClick(view, Qt::Key_Menu);
    // The same row as before, but at least 100 pixels left of the click. The height may differ by
    // up to 4 pixels, as the icon's point need not be the row's exact middle.
    EXPECT_LT(at.x(), view->viewport()->mapToGlobal(row).x() - 100);
    EXPECT_NEAR(at.y(), view->viewport()->mapToGlobal(row).y(), 4);
    SxTrackPopup = oldTrack;
}

TEST_F(ContextMenu, PropertiesWindow)
{
    ::chmod((dir + "/a.txt").c_str(), 0640);
    TSxPropertiesForm form(nullptr);
    form.SetPaths({dir + "/a.txt"});
    form.Show();
    SaveScreenshot(&form, "sxcontextmenu-properties");
    EXPECT_EQ(form.GetCaption(), "a.txt Properties");
    EXPECT_EQ(form.Value("Size:"), "5 bytes");
    EXPECT_EQ(form.Value("Location:"), dir);
    // In 0640 the 6 gives the owner rw-, the 4 gives the group r-- and the 0 gives others nothing.
    EXPECT_EQ(form.Value("Permissions:"), "-rw-r----- (0640)");
    // Folders count with their contents: a.txt has 5 bytes, sub has 0 and dir has 5 + 1 = 6,
    // together 11. a.txt counts twice, once by itself and once inside dir.
    form.SetPaths({dir + "/a.txt", dir + "/sub", dir});
    EXPECT_EQ(form.Value("Items:"), "3 items");
    // Compares just the first nine characters, up to the comma, and leaves the rest of the text
    // open.
    EXPECT_EQ(form.Value("Size:").substr(0, 9), "11 bytes,");
    EXPECT_EQ(form.Value("Permissions:"), "");
}

// Here the hook stays as it is and the real menu runs, with clicks and keys coming from an X
// server, because grabs and focus cannot be checked with events sent inside the program.
TEST_F(ContextMenu, RealRightClickMenuClosesAndGivesInputBack)
{
    QOR_REQUIRE_XSERVER(x);
    TForm form(nullptr);
    form.SetBounds(30, 30, 420, 240);
    auto* list = new TSxShellList(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 420, 240);
    list->SetViewStyle(vsReport);
    // The steps are those of showList, except that the X server helper shows the window.
    ASSERT_TRUE(x->Show(form.Widget()));
    list->GetFolder()->SetPathName(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() == 3; }, 5000));
    auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
    ASSERT_TRUE(view);
    QPoint row;
    for (int i = 0; i < list->ItemCount(); ++i)
        if (list->GetItemText(list->Item(i), 0) == "a.txt")
            row = view->visualRect(view->model()->index(i, 0)).center();
    // A left click selects a.txt the way a user would, so the menu below has an item to act on.
    x->Click(view->viewport(), row);

    // A click well right of the name: the menu opens at the pointer, not at the item's icon.
    // Escape closes it and nothing runs; the form has the input again.
    row.setX(300);
    // A place that the menu cannot match by chance, so the comparison fails if no menu comes up.
    QPoint menuAt(-1, -1);
    // Armed before the click, because the lambda has to act on the menu while it is open: it reads
    // the position and then closes it with Escape.
    WhenShown(QApplication::activePopupWidget, [&](QWidget* menu) {
        menuAt = menu->geometry().topLeft();
        x->Key("Escape");
    });
    // Button 3 is the right button in X.
    x->Click(view->viewport(), row, 3);
    EXPECT_EQ(menuAt, view->viewport()->mapToGlobal(row));
    x->Settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    std::vector<std::string> paths;
    bool cut = false;
    // The clipboard has been empty since SetUp, so finding no files shows that Escape ran no
    // command.
    EXPECT_FALSE(SxClipboardFiles(paths, cut));
    EXPECT_EQ(x->Focused(), form.Widget());

    // The menu's own letter runs its command.
    WhenShown(QApplication::activePopupWidget, [&](QWidget*) { x->Key("c"); });
    // The same click again, this time answered with the letter c, which is Copy's.
    x->Click(view->viewport(), row, 3);
    x->Settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(SxClipboardFiles(paths, cut));
    EXPECT_EQ(paths, std::vector<std::string>{dir + "/a.txt"});
    // The input must come back to the form after a command as well as after Escape.
    EXPECT_EQ(x->Focused(), form.Widget());
}
