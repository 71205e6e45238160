// The shell list over a folder tree of the test's own: filters and sorts, opening through the
// launcher, going up, renaming in place (refused onto an existing name, "" and "a/b"), new
// folders left in edit mode, and the refresh after changes made by another process.
#include "shell/sxshelllist.h"

#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"
#include "shell/sximagecombo.h"
#include "tests/file_permissions.h"
#include "tests/shell/test_sxns_fixture.h"
#include "tests/xserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using qor::platform::ScriptedUiService;

// Tests a shell list over a real folder holding one subfolder and four small files, inside the
// HOME the base fixture makes for each test. SetUp creates the files, the form and an empty list;
// the list gets its folder in Show, so a test can add files before the first fill. The tests then
// drive the view with Qt mouse, key and wheel events and compare the rows, the list's folder and
// the files on disk. Opening a document goes to the scripted UI service, whose recorded calls the
// tests count.
struct ShellListTest : ShellFolderTest {
    std::unique_ptr<TForm> form;
    TSxShellList* list = nullptr;
    ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    std::string dir;

    void SetUp() override
    {
        ShellFolderTest::SetUp();
        // The previous service is kept so that TearDown can put it back; ui is a member and ends
        // with the fixture, so it must not stay installed after the test.
        oldUi = qor::platform::setUiService(&ui);
        dir = home + "/work";
        mkdirs(dir + "/sub");
        // The sizes matter to the sort tests: a.htm and b.HTML hold 3 bytes each, c.txt 16 and
        // d.png none, so sorting by size has a smallest file, a tie and a largest file. The
        // upper-case ending of b.HTML tests that masks ignore case.
        touch(dir + "/a.htm", "<p>");
        touch(dir + "/b.HTML", "<p>");
        touch(dir + "/c.txt", "some longer text");
        touch(dir + "/d.png");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(30, 30, 520, 300);
        list = new TSxShellList(form.get());
        list->SetName("Files");
        list->SetParent(form.get());
        list->SetBounds(0, 0, 520, 300);
        list->SetViewStyle(vsReport);
    }
    void TearDown() override
    {
        // The form goes first, while the scripted service is still installed and the folder still
        // exists. The base TearDown then deletes the tree, when no list is showing it.
        form.reset();
        qor::platform::setUiService(oldUi);
        ShellFolderTest::TearDown();
    }
    void Show()
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        list->GetFolder()->SetPathName(dir);
        // The rows may arrive through the event loop, so this waits for the first one; an empty
        // folder would time out here. A failed ASSERT leaves Show alone, not the test that called
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 5000));
        list->SetFocus();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->GetItemText(list->Item(i), 0));
        return out;
    }
    // Searches by the text of column 0 and gives null when no row has it, which the waits use to
    // see a file appear or go. Tests look items up again after a change instead of keeping the
    // pointer.
    TSxListItem* Find(const std::string& name)
    {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->GetItemText(list->Item(i), 0) == name) return list->Item(i);
        return nullptr;
    }
    // The widget is fetched on each call because another view style makes a new one, and a kept
    // pointer would then be stale.
    QAbstractItemView* View() { return static_cast<QAbstractItemView*>(list->Widget()); }
    void DoubleClick(TSxListItem* item)
    {
        const QRect r = View()->visualRect(View()->model()->index(item->GetIndex(), 0));
        // Qt's item view takes a double-click as a plain press unless the same row was the last
        // one pressed, so a single click comes first. The rectangle is in viewport coordinates,
        // hence the events go to the viewport.
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Renames through the in-place editor, as a person does with F2.
    void RenameWithF2(TSxListItem* item, const std::string& to)
    {
        // Clears the selection first so that the renamed item is the one selected and focused item
        // when F2 arrives, whatever the test selected before.
        list->ClearSelection();
        item->SetSelected(true);
        list->SetItemFocused(item);
        QTest::keyClick(list->Widget(), Qt::Key_F2);
        ASSERT_TRUE(list->IsEditing());
        auto* editor = list->Widget()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // Inserting replaces the selected text, so an empty string clears the editor; that is how
        // the refused empty name is typed.
        editor->insert(QString::fromStdString(to));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits for the editor to close, which happens for a refused name too. The caller has to
        // check the disk and the rows to learn whether the rename took place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->IsEditing(); }, 5000));
    }
};

// A folder without read permission shows why it is empty where its files would be; a folder
// that can be read shows no such line.
TEST_F(ShellListTest, AFolderThatCannotBeReadSaysSo)
{
    Show();
    EXPECT_EQ(list->GetEmptyNote(), "");
    mkdirs(dir + "/locked");
    // The file goes in before the permissions are taken away, so the zero item count below comes
    // from the refusal and not from a folder that is really empty.
    touch(dir + "/locked/inside.html", "<p>");
    ::chmod((dir + "/locked").c_str(), 0);
    ASSERT_TRUE(PassFilePermissions(false));
    list->GetFolder()->SetPathName(dir + "/locked");
    // The result is kept and asserted after the permissions are back: a failed ASSERT returns at
    // once and would skip the lines that restore them.
    const bool noted = QTest::qWaitFor([&] { return !list->GetEmptyNote().empty(); }, 5000);
    SaveScreenshot(form.get(), "TSxShellList_unreadable");
    PassFilePermissions(true);
    ::chmod((dir + "/locked").c_str(), 0755);
    ASSERT_TRUE(noted);
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(list->GetEmptyNote(), "This folder cannot be read: Permission denied.");
    list->GetFolder()->SetPathName(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 5000));
    EXPECT_EQ(list->GetEmptyNote(), "");
}

// Resting the mouse on a name the Name column cuts short shows the whole name; a name that
// fits shows none.
TEST_F(ShellListTest, ACutNameShowsWholeWhereTheMouseRests)
{
    // Sixty letters make the name wider than the column, and the Japanese characters check that
    // the tip carries text beyond ASCII unchanged.
    const std::string longName = std::string(60, 'n') + " 日本語.html";
    touch(dir + "/" + longName);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(longName) != nullptr; }, 5000));
    auto tipAt = [&](const std::string& name) {
        // A tip left from an earlier call would be read as the answer for this name, so it must be
        // gone before the new event is sent.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        const QRect r = View()->visualRect(View()->model()->index(Find(name)->GetIndex(), 0));
        const QPoint at = r.center();
        // Sending the help event directly avoids waiting for the hover delay. Its position is
        // given twice, in the viewport for finding the row and on the screen for placing the tip.
        QHelpEvent help(QEvent::ToolTip, at, View()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(View()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(longName), longName);
    EXPECT_EQ(tipAt("a.htm"), "");
    QToolTip::hideText();
}

// A name with a right-to-left override shows it escaped (in the list, and in the tip of a cut
// name), so that "invoice<U+202E>lmth.exe" does not read "invoiceexe.html";
// renaming starts from the real name.
TEST_F(ShellListTest, ControlCharactersOfANameShowEscaped)
{
    // The three escaped bytes are U+202E in UTF-8. The last escape ends at "ae" because the next
    // letter, l, is not a hex digit; a name going on with a to f or a digit would need the literal
    // split there.
    const std::string name = "invoice\xe2\x80\xaelmth.exe";
    touch(dir + "/" + name);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(name) != nullptr; }, 5000));
    QAbstractItemModel* model = View()->model();
    const QModelIndex at = model->index(Find(name)->GetIndex(), 0);
    EXPECT_EQ(model->data(at, Qt::DisplayRole).toString().toStdString(), "invoice\\u202elmth.exe");
    EXPECT_EQ(model->data(at, Qt::EditRole).toString().toStdString(), name);
    SaveScreenshot(form.get(), "TSxShellList_names_with_controls");
}

TEST_F(ShellListTest, FiltersShowFoldersAndMatchingFiles)
{
    Show();
    // Folders first, then names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.htm", "b.HTML", "c.txt", "d.png"}));
    // Counts fills to show that setting an equal filter again does nothing: two calls with the
    // same masks raise the count by one.
    const int fills = list->FillCount();
    list->SetFileFilter("*.htm;*.html");
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.htm", "b.HTML"}));
    list->SetFileFilter("*.htm;*.html");
    EXPECT_EQ(list->FillCount(), fills + 1);
    // A comma separates masks too.
    list->SetFileFilter("*.txt,*.png");
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "c.txt", "d.png"}));
    for (const char* all : {"*", "*.*", ""}) {
        list->SetFileFilter(all);
        EXPECT_EQ(list->ItemCount(), 5) << all;
    }
    SaveScreenshot(list, "TSxShellList_mixed_types");
}

TEST_F(ShellListTest, HeaderClicksToggleTheSortDirection)
{
    Show();
    QHeaderView* header = static_cast<QTreeView*>(list->Widget())->header();
    auto click = [&](int column) {
        // Eight pixels in from the section's left edge keeps the click off the border between
        // sections, where a press would start a resize instead of a sort.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
    };
    // The sort column counts from 1 and its sign is the direction, so 1 is the name ascending and
    // -1 the name descending. The header's own column counts from 0: sort column 2 below is header
    // column 1.
    EXPECT_EQ(list->GetSortColumn(), 1);
    click(0);
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(Names().front(), "d.png");
    EXPECT_EQ(Names().back(), "sub");  // folders stay a group; the order turns over
    click(0);
    EXPECT_EQ(list->GetSortColumn(), 1);
    EXPECT_EQ(Names().front(), "sub");
    click(1);
    EXPECT_EQ(list->GetSortColumn(), 2);
    EXPECT_EQ(list->GetHeaderSortColumn(), 1);
    EXPECT_EQ(list->GetHeaderSortDirection(), ptsdAsc);
    const std::vector<std::string> bySize = Names();
    EXPECT_LT(std::find(bySize.begin(), bySize.end(), "d.png"),
              std::find(bySize.begin(), bySize.end(), "c.txt"));
}

// Every column in both directions: the list's order is the one the folder's own item
// comparison gives, ties (equal sizes, equal times) broken by name, folders first.
TEST_F(ShellListTest, EveryColumnSortsAsTheFolderComparesItems)
{
    touch(dir + "/e.htm", "<p>");  // the same size as a.htm and b.HTML
    mkdirs(dir + "/a-folder");
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to 1000000 seconds after the epoch, in January 1970, which makes c.txt the
    // oldest file.
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ::utimensat(AT_FDCWD, (dir + "/c.txt").c_str(), old, 0);
    Show();
    IShellFolderPtr desktop, folder;
    ASSERT_TRUE(SUCCEEDED(ShellGetDesktopFolder(desktop)));
    PItemIDList where;
    ASSERT_TRUE(SUCCEEDED(ShellIdListOfPath(dir, where)));
    // The folder object is reached from the desktop with the absolute list of dir. It can then
    // compare the relative lists of the rows, which are its direct children.
    ASSERT_TRUE(SUCCEEDED(desktop->BindToObject(where, folder)));
    // Each sort starts from the order the one before left, so a tie kept as it was shows.
    for (int column : {-1, 2, 3, -4, 4, -2, -3, 1}) {
        list->SetSortColumn(column);
        ASSERT_EQ(list->ItemCount(), 7);
        for (int i = 0; i + 1 < list->ItemCount(); ++i) {
            // CompareIDs counts columns from 0, so sort column -4 asks for column 3, the date.
            const HRESULT hr = folder->CompareIDs(std::abs(column) - 1,
                                                  list->GetShListData(i)->GetRelativeIdList(),
                                                  list->GetShListData(i + 1)->GetRelativeIdList());
            ASSERT_TRUE(SUCCEEDED(hr));
            // A descending sort flips the sign, so one test serves both directions. The result
            // must be strictly below 0: two neighbours that compare as equal fail, which is what
            // forces ties to be broken.
            EXPECT_LT((column < 0 ? -1 : 1) * CompareResultOrder(hr), 0)
                << "column " << column << " row " << i << ": " << Names()[size_t(i)];
        }
    }
    list->SetSortColumn(2);
    // By size the folders lead, ordered by name, then come 0 bytes, the three files of 3 bytes in
    // name order, and c.txt with 16.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a-folder", "sub", "d.png", "a.htm", "b.HTML", "e.htm", "c.txt"}));
    list->SetSortColumn(4);
    EXPECT_EQ(Names()[2], "c.txt");  // the oldest file
}

TEST_F(ShellListTest, DoubleClickOpensFilesThroughTheLauncherAndFoldersInPlace)
{
    Show();
    DoubleClick(Find("a.htm"));
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, "openDocument");
    EXPECT_EQ(ui.calls()[0].caption, dir + "/a.htm");
    // An application that opens the file itself stops the launcher.
    struct Handler : TObject {
        void Open(TObject*, bool& handled) { handled = true; }
    } h;
    list->OnDblClickOpen = TSxShDblClickOpenEvent(&h, &Handler::Open);
    DoubleClick(Find("c.txt"));
    EXPECT_EQ(ui.callCount(), 1u);
    // A link to a folder shows that folder under the link's name; Backspace goes back up.
    fs::create_directory_symlink(dir + "/sub", dir + "/to-sub");
    // Refreshes at once so that the new link has a row for the double-click, without waiting for
    // the folder watch to report it.
    list->RefreshItems();
    touch(dir + "/sub/inner.txt");
    DoubleClick(Find("to-sub"));
    EXPECT_EQ(list->GetFolder()->GetPathName(), dir + "/to-sub");
    EXPECT_EQ(Names(), std::vector<std::string>{"inner.txt"});
    QTest::keyClick(list->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(list->GetFolder()->GetPathName(), dir);
    DoubleClick(Find("sub"));
    EXPECT_EQ(list->GetFolder()->GetPathName(), dir + "/sub");
    // With the folder fixed, nothing moves.
    list->SetOptions(list->GetOptions() | SxListOption(ptsloDontChangeFolder));
    QTest::keyClick(list->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(list->GetFolder()->GetPathName(), dir + "/sub");
    EXPECT_EQ(ui.callCount(), 1u);
}

TEST_F(ShellListTest, RenameInPlaceRefusesWhatWouldLoseOrMisplaceAFile)
{
    Show();
    RenameWithF2(Find("c.txt"), "notes.txt");
    EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
    EXPECT_FALSE(fs::exists(dir + "/c.txt"));
    EXPECT_NE(Find("notes.txt"), nullptr);
    // The three names are one that exists, an empty one, and one that would point into another
    // folder. The same item is looked up for each, so a refused rename must leave it under its old
    // name.
    for (const char* bad : {"a.htm", "", "x/y"}) {
        SCOPED_TRACE(bad);
        RenameWithF2(Find("notes.txt"), bad);
        EXPECT_TRUE(fs::exists(dir + "/notes.txt"));
        EXPECT_NE(Find("notes.txt"), nullptr);
        // A plain rename on this platform replaces an existing file without asking, so the
        // contents of a.htm are read to prove that it was not overwritten.
        EXPECT_EQ(readFile(dir + "/a.htm"), "<p>");
    }
    EXPECT_FALSE(fs::exists(dir + "/x"));
}

TEST_F(ShellListTest, NewFolderIsLeftInEditMode)
{
    Show();
    ASSERT_TRUE(list->CreateNewFolder(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->IsEditing(); }, 5000));
    TSxListItem* f = list->GetItemFocused();
    ASSERT_NE(f, nullptr);
    // The folder is already on disk while its name is being edited, so the Escape below ends the
    // edit of a real folder.
    EXPECT_TRUE(fs::is_directory(dir + "/" + list->GetItemText(f, 0)));
    // The editor starts with the folder's name.
    EXPECT_EQ(list->Widget()->findChild<QLineEdit*>()->text().toStdString(), list->GetItemText(f, 0));
    SaveScreenshot(list, "TSxShellList_rename_in_progress");
    QTest::keyClick(list->Widget()->findChild<QLineEdit*>(), Qt::Key_Escape);
}

TEST_F(ShellListTest, ChangesByAnotherProcessAppearAndKeepTheSelection)
{
    Show();
    TSxListItem* sel = Find("c.txt");
    sel->SetSelected(true);
    list->SetItemFocused(sel);
    const int fills = list->FillCount();
    ASSERT_EQ(QProcess::execute("touch", {QString::fromStdString(dir + "/made-outside.txt")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find("made-outside.txt") != nullptr; }, 10000));
    EXPECT_EQ(list->FillCount(), fills);  // refreshed in place, not refilled
    // Compares the item pointer itself: the refresh kept the same item object, and did not just
    // select a new row with the same name.
    EXPECT_EQ(list->SelectedItems(), std::vector<TSxListItem*>{sel});
    // A selected folder removed from outside goes from the list.
    list->ClearSelection();
    Find("sub")->SetSelected(true);
    ASSERT_EQ(QProcess::execute("rmdir", {QString::fromStdString(dir + "/sub")}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find("sub") == nullptr; }, 10000));
    EXPECT_EQ(list->SelCount(), 0);
}

// Another view style makes the window anew; it watches the folder again (the old watch
// posted to the old window).
TEST_F(ShellListTest, AnotherViewStyleStillSeesChangesFromOutside)
{
    Show();
    list->SetViewStyle(vsList);
    // Waits until the new window has its rows before the other process runs. Otherwise the first
    // fill could pick up the new file and hide a missing watch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find("c.txt") != nullptr; }, 5000));
    ASSERT_EQ(QProcess::execute("touch", {QString::fromStdString(dir + "/after-recreate.txt")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find("after-recreate.txt") != nullptr; }, 5000));
    SaveScreenshot(list, "TSxShellList_list_style_change_from_outside");
}

TEST_F(ShellListTest, ColumnWidthsCarryOverToTheNextFolderAndList)
{
    Show();
    list->SetColumnWidth(0, 333);
    list->GetFolder()->SetPathName(dir + "/sub");
    EXPECT_EQ(list->ColumnWidth(0), 333);
    delete list;
    list = new TSxShellList(form.get());
    list->SetParent(form.get());
    list->SetBounds(0, 0, 520, 300);
    list->SetViewStyle(vsReport);
    list->GetFolder()->SetPathName(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 5000));
    // The first list is deleted by now, so the width must be held outside the list object. Column
    // 1 was not resized and has 60.
    EXPECT_EQ(list->ColumnWidth(0), 333);
    EXPECT_EQ(list->ColumnWidth(1), 60);
}

// The date column holds a date and time of the current locale whole: a person reads the time
// of a file, not "28 Nov 2026 23:5...".
TEST_F(ShellListTest, ModifiedColumnShowsTheWholeDateAndTime)
{
    const QDateTime t(QDate(2026, 11, 28), QTime(23, 58));
    const timespec times[2] = {{t.toSecsSinceEpoch(), 0}, {t.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/a.htm").c_str(), times, 0), 0);
    Show();
    TSxListItem* item = Find("a.htm");
    ASSERT_NE(item, nullptr);
    // Column 3 is the date. "23" occurs nowhere in 28, 11 or 2026, so finding it shows that the
    // hour is in the text.
    const QString text = QString::fromStdString(list->GetItemText(item, 3));
    ASSERT_TRUE(text.contains(QStringLiteral("23"))) << text.toStdString();
    // Qt's item delegate leaves the focus frame margin plus one pixel on each side of the text, so
    // a column only as wide as the text itself would still cut it.
    const int margins = 2 * (View()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, View()) + 1);
    EXPECT_GE(list->ColumnWidth(3), QFontMetrics(View()->font()).horizontalAdvance(text) + margins)
        << text.toStdString();
}

TEST_F(ShellListTest, ViewStyles)
{
    Show();
    // Indexed by the view style's value in the file name below, so the order here must follow the
    // enum.
    const char* names[] = {"icon", "smallicon", "list", "report"};
    for (TSxViewStyle s : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        list->SetViewStyle(s);
        list->Widget()->show();
        QApplication::processEvents();
        EXPECT_EQ(list->ItemCount(), 5);
        SaveScreenshot(list, std::string("TSxShellList_") + names[s]);
    }
}

// OnAddItem decides after the filter, with the item's own absolute list; a refresh asks again.
TEST_F(ShellListTest, AddItemEventDecidesAfterTheFilter)
{
    struct Filter : TObject {
        std::vector<std::string> offered;
        bool listsRight = true;
        TSxShellList* list = nullptr;
        void Add(TObject*, const IShellFolderPtr& Folder, const PItemIDList& Absolute, const PItemIDList& Item,
                 uint32_t, bool& Allow)
        {
            offered.push_back(FileSystemItemName(Item));
            // Folds the check over every offered item, so one wrong call is enough to leave it
            // false. The absolute list must equal the folder's list with the item's own appended.
            listsRight = listsRight && Folder && Absolute == list->ShellListFolderIdList() + Item;
            if (FileSystemItemName(Item)[0] == 'c') Allow = false;
        }
    } filter;
    filter.list = list;
    Show();
    // Set after Show, so the first fill is not recorded; the filter change on the next line fills
    // again and offers each match once. That is why exactly three names are expected.
    list->OnAddItem = TSxShAddItemEvent(&filter, &Filter::Add);
    list->SetFileFilter("*.htm;*.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.htm"}));
    // What the filter took out was never offered.
    std::sort(filter.offered.begin(), filter.offered.end());
    EXPECT_EQ(filter.offered, (std::vector<std::string>{"a.htm", "c.txt", "sub"}));
    EXPECT_TRUE(filter.listsRight);
    touch(dir + "/cc.htm");
    touch(dir + "/e.htm");
    list->RefreshItems();
    // cc.htm passes the masks but starts with c, so the event keeps it out; e.htm passes both.
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.htm", "e.htm"}));
}

// The shell events draw the items; the base view's events stay silent on a shell list.
TEST_F(ShellListTest, CustomDrawGoesThroughTheShellEvents)
{
    struct Draw : TObject {
        int ex = 0, base = 0;
        std::vector<std::string> names;
        void Ex(TObject*, TSxCustomDraw*, TSxListItem*, TSxShListData*) { ++ex; }
        void Item(TObject*, TSxCustomDraw* CD, TSxListItem*, TSxShListData* Data)
        {
            // An entry is added even without data, so that back() below has something to read.
            names.push_back(Data ? Data->GetFilename() : std::string());
            if (!names.back().empty() && names.back() == "c.txt") CD->GetFont()->SetColor(clRed);
            if (names.back() == "d.png") CD->SkipDefault = true;
        }
        void Base(TObject*, TSxCustomDraw*, TSxListItem*) { ++base; }
    } draw;
    Show();
    list->OnCustomDrawShEx = TSxShLvCustomDrawEvent(&draw, &Draw::Ex);
    list->OnCustomDrawSh = TSxShLvCustomDrawEvent(&draw, &Draw::Item);
    list->OnSxCustomDraw = TSxLvCustomDrawEvent(&draw, &Draw::Base);
    list->OnSxCustomDrawEx = TSxLvCustomDrawEvent(&draw, &Draw::Base);
    TSxNMCustomDraw item;
    item.DrawStage = CDDS_ITEMPREPAINT;
    item.ItemSpec = uintptr_t(Find("d.png")->GetIndex());
    // Calls the handler directly for one row, before the event loop can paint, so the single Ex
    // call counted below is this one. SkipDefault set by the event comes back as the skip flag.
    EXPECT_EQ(list->CustomDrawNotify(item), CDRF_SKIPDEFAULT | CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(draw.names.back(), "d.png");
    EXPECT_EQ(draw.ex, 1);

    list->Invalidate();
    const QImage shown = ShownOnScreen(list->Widget());
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(draw.base, 0);
    auto* view = static_cast<QAbstractItemView*>(list->Widget());
    auto count = [&](const char* name, auto test) {
        const QRect row = view->visualRect(view->model()->index(Find(name)->GetIndex(), 0));
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left() + 20; x <= row.right(); ++x) {
                // Row rectangles are in viewport coordinates while the picture covers the whole
                // widget with its header, so each point is mapped before it is read. The first 20
                // pixels of a row are left out to keep the icon's colours from counting.
                const QPoint at = view->viewport()->mapTo(view, QPoint(x, y));
                if (shown.rect().contains(at) && test(shown.pixelColor(at))) ++n;
            }
        return n;
    };
    auto red = [](const QColor& c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto dark = [](const QColor& c) { return c.lightness() < 100; };
    EXPECT_GT(count("c.txt", red), 5);
    EXPECT_EQ(count("a.htm", red), 0);
    EXPECT_GT(count("a.htm", dark), 5);
    EXPECT_EQ(count("d.png", dark), 0);  // skipped: its text is not drawn
    SaveScreenshot(list, "TSxShellList_custom_draw");
}

// The wheel over one shell list while another has it goes to the one under the mouse; in the
// list style a list scrolls sideways.
TEST_F(ShellListTest, WheelGoesToTheListUnderTheMouse)
{
    // Eighty more files, many100 to many179, make 85 rows with those of SetUp, far more than a
    // list 300 pixels high can show, so both lists have something to scroll.
    for (int i = 0; i < 80; ++i) touch(dir + "/many" + std::to_string(100 + i) + ".txt");
    auto* other = new TSxShellList(form.get());
    other->SetParent(form.get());
    other->SetBounds(260, 0, 260, 300);
    other->SetViewStyle(vsReport);
    list->SetBounds(0, 0, 260, 300);
    Show();
    other->GetFolder()->SetPathName(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->ItemCount() > 80; }, 5000));
    auto* mine = static_cast<QAbstractItemView*>(list->Widget());
    auto* theirs = static_cast<QAbstractItemView*>(other->Widget());
    QApplication::processEvents();
    ASSERT_GT(theirs->verticalScrollBar()->maximum(), 0);
    const QPoint overOther = theirs->viewport()->mapToGlobal(theirs->viewport()->rect().center());
    const QPoint local = mine->viewport()->mapFromGlobal(overOther);
    // A delta of -120 is one wheel notch down. The event is sent to the first list but its screen
    // position lies over the second, so the list must go by the position and pass it on.
    QWheelEvent down(local, overOther, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(mine->viewport(), &down);
    // The vertical bar counts rows here, so one notch moves it by the number of lines set for the
    // wheel.
    EXPECT_EQ(theirs->verticalScrollBar()->value(), QApplication::wheelScrollLines());
    EXPECT_EQ(mine->verticalScrollBar()->value(), 0);

    list->SetViewStyle(vsList);
    // Fetched again because the new style made a new widget.
    mine = static_cast<QAbstractItemView*>(list->Widget());
    QApplication::processEvents();
    ASSERT_GT(mine->horizontalScrollBar()->maximum(), 0);
    const QPoint inside = mine->viewport()->rect().center();
    QWheelEvent sideways(inside, mine->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(mine->viewport(), &sideways);
    EXPECT_GT(mine->horizontalScrollBar()->value(), 0);
}

}  // namespace

TEST_F(ShellListTest, TheFirstDoubleClickAfterTheFilterChangedOpens)
{
    // As in the file browser and the dialogs: a drop-down list of filters under the list sets
    // its filter, chosen with the mouse; the next double-click on a file opens it.
    list->SetBounds(0, 0, 520, 260);
    auto* browser = new TComboBox(form.get());
    auto* types = new TSxCombobox(form.get());
    browser->SetParent(form.get());
    browser->SetBounds(0, 266, 250, 26);
    browser->Style = csDropDownList;
    types->SetParent(form.get());
    types->SetBounds(260, 266, 250, 26);
    types->Style = csDropDownList;
    // Static because the methods of the local struct Link use it, which they could not do with an
    // ordinary local variable. The order matches the entries added below, as the chosen index
    // picks the mask.
    static const char* masks[] = {"*", "*.htm;*.html", "*.txt"};
    for (const char* f : {"All files (*)", "Pages (*.htm;*.html)", "Text (*.txt)"}) {
        browser->Items()->Add(f);
        types->Items()->Add(f);
    }
    struct Link : TObject {
        TSxShellList* list;
        TComboBox* browser;
        TSxCombobox* types;
        void Browser(TObject*) { list->SetFileFilter(masks[browser->GetItemIndex()]); }
        void Types(TObject*) { list->SetFileFilter(masks[types->GetItemIndex()]); }
    } link;
    link.list = list;
    link.browser = browser;
    link.types = types;
    browser->OnChange = TNotifyEvent(&link, &Link::Browser);
    types->OnSelEndOk = TNotifyEvent(&link, &Link::Types);
    // With an X server the clicks go through it; when this is null the test falls back to events
    // made by QTest.
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Show(form->Widget()));
        list->GetFolder()->SetPathName(dir);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->ItemCount() > 0; }, 5000));
    } else {
        Show();
    }
    struct Case {
        QComboBox* box;
        int choice;
        // Each case picks a different mask from the one before (*.txt, pages, *.txt, pages), and
        // its file is hidden under the previous mask. So every double-click follows a real change
        // of the rows.
        const char* file;
    } cases[] = {{browser->Q(), 2, "c.txt"}, {browser->Q(), 1, "a.htm"}, {types->Q(), 2, "c.txt"}, {types->Q(), 1, "b.HTML"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QComboBox* box = c.box;
        if (x) {
            x->Click(box, box->rect().center());
            ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }, 3000));
            QAbstractItemView* popup = box->view();
            x->Click(popup->viewport(), popup->visualRect(popup->model()->index(c.choice, 0)).center());
        } else {
            box->showPopup();
            QAbstractItemView* popup = box->view();
            const QPoint at = popup->visualRect(popup->model()->index(c.choice, 0)).center();
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
        }
        // The drop-down must be closed before the list is clicked, or the first click could go to
        // closing it.
        ASSERT_TRUE(QTest::qWaitFor([box] { return !box->view()->isVisible(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetFileFilter() == masks[c.choice]; }, 3000));
        ASSERT_TRUE(Find(c.file));
        const size_t before = ui.callCount();
        // Measured after the filter has taken effect, since the row moves when the list is filled
        // again.
        const QRect r = View()->visualRect(View()->model()->index(Find(c.file)->GetIndex(), 0));
        if (x) {
            // Two clicks at the same point, close together, arrive as a double-click, the way a
            // real mouse makes one.
            x->Click(View()->viewport(), r.center());
            x->Click(View()->viewport(), r.center());
        } else {
            DoubleClick(Find(c.file));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui.callCount() > before; }, 2000)) << "the double-click was lost";
        EXPECT_EQ(ui.calls().back().caption, dir + "/" + c.file);
        EXPECT_FALSE(box->view()->isVisible()) << "the click opened the drop-down list again";
    }
}
