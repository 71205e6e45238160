// The road a person takes in the main window with the real engine: a page opened into a tab,
// F6, the Messages list with its counts and line marks, the caret on the message with its
// text marked, Alt+Down; and the file commands around it: the untitled placeholder, closing
// with its question, saving (also when it fails), Save As, the recent files, a file changed
// on disk, and dropped files.
#include "tool_test_util.h"

#include "components/design/zcgen.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/syntax/zcsyntax.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/recovery.h"
#include "editor/app/storehelpers.h"
#include "editor/main/entry_startup.h"
#include "editor/main/icons.h"
#include "editor/main/mainform.h"
#include "editor/main/validation.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/tabrow.h"
#include "scoped_env.h"
#include "toolbars/BarItem.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTreeView>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace qor::platform;

const char* const Page =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
    "<html><head><title>t</title></head>\n"
    "<body>\n"
    "<p>caf\xc3\xa9\t<bogus>x</bogus>\n"
    "<img src=\"a.png\">\n"
    "<p>\xe2\x82\xac <blink>y</blink>\n"
    "<!-- a comment -->\n"
    "</body></html>\n";

struct Road : MainWindowTest {
    Road()
    {
        formWidth = 1280;
        formHeight = 800;
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        form->SetBounds(0, 0, formWidth, formHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Widget()->width() == formWidth; }, 5000));
        // On an X server the keys reach the window's shortcuts only while it is the active one.
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
        form->ApplyInterfaceOptions(0);
    }
    std::string status() { return form->StatusBar->GetPanels()->Items(3)->GetText(); }
    int tabs() { return form->TabControl1->Tabs()->Count(); }
    TCustomMemoSource* shown() { return form->ZOVedu->GetSource(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        form->ZOVedu->SetFocus();
        QTest::keyClick(form->ZOVedu->Widget(), Qt::Key(k), m);
    }
};

}  // namespace

// A name with a right-to-left override shows it escaped wherever the name is shown (the tab,
// the caption, the status bar, the recent files), so that "invoice<U+202E>lmth.exe" does not
// read "invoiceexe.html"; the document keeps its real name.
TEST_F(Road, ControlCharactersOfANameShowEscaped)
{
    const std::string name = "invoice\xe2\x80\xaelmth.exe";
    const std::string shownName = "invoice\\u202elmth.exe";
    const std::string path = file(name, Page);
    ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0), 0);
    EXPECT_EQ(doc()->filename.getString(), path);
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), shownName);
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - " + dir + "/" + shownName);
    EXPECT_EQ(Application->GetTitle(), form->GetCaption());
    EXPECT_EQ(status(), "Opened \"" + shownName + "\".");
    TBarCustomItem* recent = form->Item("FileOpen");
    ASSERT_NE(recent, nullptr);
    ASSERT_GT(recent->Count(), 0);
    EXPECT_EQ(recent->Items(0)->GetCaption(), dir + "/" + shownName);
    SaveScreenshot(form, "TQorQEForm_name_with_a_right_to_left_override");

    // A page's override in a value reaches the Messages list escaped: the rest of the row
    // keeps its order.
    const std::string page = file("value.html",
                                  "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
                                  "<html><head><title>t</title></head>\n<body>\n"
                                  "<p align=\"\xe2\x80\xae"
                                  "abc\">x</p>\n</body></html>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, page.c_str(), 0), 0);
    key(Qt::Key_F6);
    ASSERT_GE(doc()->result, 0);
    auto* tree = dynamic_cast<QTreeView*>(form->ResultsListView->Widget());
    ASSERT_NE(tree, nullptr);
    std::string row;
    for (int i = 0; i < tree->model()->rowCount() && row.empty(); ++i)
        for (int c = 0; c < tree->model()->columnCount(); ++c) {
            const std::string text =
                tree->model()->index(i, c).data(Qt::DisplayRole).toString().toStdString();
            if (text.find("\"align\"") != std::string::npos) row = text;
        }
    EXPECT_NE(row.find("value \"\\u202eabc\"."), std::string::npos) << row;
    EXPECT_EQ(row.find("\xe2\x80\xae"), std::string::npos) << row;
}

TEST_F(Road, OpeningReplacesThePlaceholderAndSelectsAnOpenFileAgain)
{
    // The window starts with one untitled document so that the tabs are never empty.
    ASSERT_EQ(tabs(), 1);
    ASSERT_NE(doc(), nullptr);
    EXPECT_TRUE(doc()->state & StatePlaceholder);

    const std::string a = file("a.html", Page);
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0), 0);
    EXPECT_EQ(tabs(), 1);
    EXPECT_EQ(doc()->filename.getString(), a);
    EXPECT_EQ(shown(), doc()->source);
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - " + a);
    EXPECT_EQ(status(), "Opened \"a.html\".");
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), "a.html");

    // Another spelling of the same file selects its tab; the recent list keeps one entry.
    const std::string b = file("b.html", "<p>b</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, b.c_str(), 0), 0);
    EXPECT_EQ(tabs(), 2);
    ASSERT_EQ(form->AddNewFileTab(nullptr, (dir + "/./a.html").c_str(), 0), 0);
    EXPECT_EQ(tabs(), 2);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 0);
    EXPECT_EQ(shown(), doc()->source);
    ASSERT_EQ(root.intf->Reopen.getCount(), 2);
    EXPECT_STREQ(static_cast<StrStore*>(root.intf->Reopen.getPointer(0))->getString(), b.c_str());

    // Both tab controls show the one list.
    EXPECT_EQ(form->TabControl2->Tabs()->Count(), 2);

    // A file that cannot be read is refused with the reason, and nothing is added.
    EXPECT_EQ(form->AddNewFileTab(nullptr, dir.c_str(), 8), -6);
    EXPECT_EQ(tabs(), 2);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Error Opening File");

    // A modified placeholder stays beside a newly opened file.
    while (tabs() > 0 && form->CloseFileTab(nullptr, 0, 2) == 0 && doc() && doc()->hasfile) {}
    ASSERT_EQ(tabs(), 1);
    ASSERT_FALSE(doc()->hasfile);
    doc()->source->SetTextUtf8("typed\n");
    doc()->source->SetModified(true);
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0), 0);
    EXPECT_EQ(tabs(), 2);
}

// Opening a file that is open selects its tab: also after tabs before it closed and after a
// Save As gave a document another name; a closed file, or the old name, opens a tab of its own.
TEST_F(Road, AnOpenFileIsFoundByItsNameAfterClosesAndSaveAs)
{
    std::vector<std::string> pages;
    for (int i = 0; i < 6; ++i) {
        pages.push_back(file("p" + std::to_string(i) + ".html", Page));
        ASSERT_EQ(form->AddNewFileTab(nullptr, pages.back().c_str(), 0), 0);
    }
    ASSERT_EQ(tabs(), 6);
    ASSERT_EQ(form->CloseFileTab(nullptr, 1, 2), 0);
    ASSERT_EQ(form->CloseFileTab(nullptr, 0, 2), 0);
    ASSERT_EQ(tabs(), 4);
    ASSERT_EQ(form->AddNewFileTab(nullptr, pages[4].c_str(), 0), 0);
    EXPECT_EQ(tabs(), 4);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 2);
    EXPECT_EQ(doc()->filename.getString(), pages[4]);

    ASSERT_EQ(form->AddNewFileTab(nullptr, pages[0].c_str(), 0), 0);
    EXPECT_EQ(tabs(), 5);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 4);

    const std::string q = dir + "/q.html";
    ASSERT_EQ(form->AddNewFileTab(nullptr, pages[4].c_str(), 0), 0);
    saveNames = {q};
    form->FileSaveAsClick(nullptr);
    ASSERT_EQ(doc()->filename.getString(), q);
    form->SelectTab(nullptr, 0, 0);
    ASSERT_EQ(form->AddNewFileTab(nullptr, q.c_str(), 0), 0);
    EXPECT_EQ(tabs(), 5);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 2);
    ASSERT_EQ(form->AddNewFileTab(nullptr, pages[4].c_str(), 0), 0);
    EXPECT_EQ(tabs(), 6);
    EXPECT_EQ(doc()->filename.getString(), pages[4]);
    EXPECT_EQ(form->TabControl1->Tabs()->Get(2), "q.html");
}

TEST_F(Road, RecentFilesKeepFifteenNewestFirst)
{
    for (int i = 0; i < 16; ++i) {
        const std::string p = file("r" + std::to_string(i) + ".html", "<p>x</p>\n");
        ASSERT_EQ(form->AddNewFileTab(nullptr, p.c_str(), 0x40), 0);
    }
    ASSERT_EQ(root.intf->Reopen.getCount(), 15);
    EXPECT_STREQ(static_cast<StrStore*>(root.intf->Reopen.getPointer(0))->getString(),
                 (dir + "/r15.html").c_str());
    EXPECT_STREQ(static_cast<StrStore*>(root.intf->Reopen.getPointer(14))->getString(),
                 (dir + "/r1.html").c_str());
    // The Open submenu lists them with a separator and the clearing item.
    TBarCustomItem* open = form->Item("FileOpen");
    ASSERT_EQ(open->Count(), 17);
    EXPECT_EQ(open->Items(0)->GetCaption(), dir + "/r15.html");
    EXPECT_EQ(open->Items(16)->GetCaption(), "Clear Recent Files List");
    open->Items(16)->Click();
    EXPECT_EQ(root.intf->Reopen.getCount(), 0);
    EXPECT_EQ(open->Count(), 0);
}

TEST_F(Road, F6ListsTheMessagesAndAltDownSteps)
{
    const std::string a = file("page.html", Page);
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0), 0);
    fileinfoclass* f = doc();
    key(Qt::Key_F6);
    ASSERT_GE(f->result, 0);
    TListView* list = form->ResultsListView;
    ASSERT_GE(list->ItemCount(), 3);
    EXPECT_TRUE(list->GetVisible());
    EXPECT_FALSE(form->MessagesPanel->GetVisible());
    // The pages this system does not fill say what is true after a validation: neither
    // "Validating..." nor that the document must first be validated.
    for (const auto& [name, text] :
         {std::pair{"TreeViewPanel", "In this version the messages are listed on the Messages page only."},
          {"StylesPanel", "In this version the messages are listed on the Messages page only."},
          {"LinksPanel2", "In this version the links of a document are not extracted."},
          {"StructurePanel", "In this version the structure of a document is not shown."}})
        EXPECT_EQ(dynamic_cast<TPanel*>(form->FindComponent(name))->GetCaption(), text) << name;

    // The counts on the status bar.
    auto count = [&](int id) { return EngineApi.QorGetIntegerEZ(f->result, id); };
    EXPECT_EQ(status(), ResultCountsText(count(6000), count(6001), count(6007), count(6008)));

    // The first error or warning is selected and the caret stands on its text, marked.
    msginfoclass* m = ListedMessage(form->Results(), f, list->GetItemIndex());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsErrorOrWarning(1));
    TCustomMemoSource* s = shown();
    EXPECT_EQ(s->GetCurLine(), m->line - 1);
    if (m->charlength >= 1) {
        const TMemoRect r = s->FoundRect;
        EXPECT_EQ(r.Top, m->line - 1);
        EXPECT_GE(r.Right - r.Left, m->charlength);
    }
    // Each message line carries its kind's style.
    for (int i = 0; i < list->ItemCount(); ++i) {
        msginfoclass* row = ListedMessage(form->Results(), f, i);
        if (row->kind == MessageKindError) {
            EXPECT_EQ(s->GetLineTextStyle(row->line - 1), ErrorLineStyle);
        }
    }
    EXPECT_EQ(form->ResultsMessageMemo->GetSource()->GetTextUtf8(), std::string(m->text.getString()));
    form->Repaint();
    SaveScreenshot(form, "TQorQEForm_page_after_F6");

    // Alt+Down selects the next row and takes the caret there.
    const int first = list->GetItemIndex();
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(list->GetItemIndex(), (first + 1) % list->ItemCount());
    msginfoclass* next = ListedMessage(form->Results(), f, list->GetItemIndex());
    if (next->bookmark >= 0) {
        EXPECT_EQ(s->GetCurLine(), next->line - 1);
    }
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(list->GetItemIndex(), first);

    // A click on the Line header sorts by line, a second click reverses it.
    auto* tree = dynamic_cast<QTreeView*>(list->Widget());
    ASSERT_NE(tree, nullptr);
    auto lines = [&] {
        std::vector<int> r;
        for (int i = 0; i < list->ItemCount(); ++i)
            if (ListedMessage(form->Results(), f, i)->line >= 1)
                r.push_back(ListedMessage(form->Results(), f, i)->line);
        return r;
    };
    emit tree->header()->sectionClicked(1);
    const std::vector<int> up = lines();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    emit tree->header()->sectionClicked(1);
    const std::vector<int> down = lines();
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));

    // Choosing a row moves the caret to its message.
    int withLine = -1;
    for (int i = list->ItemCount() - 1; i >= 0 && withLine < 0; --i)
        if (ListedMessage(form->Results(), f, i)->bookmark >= 0 &&
            ListedMessage(form->Results(), f, i)->line > 1)
            withLine = i;
    ASSERT_GE(withLine, 0);
    msginfoclass* chosen = ListedMessage(form->Results(), f, withLine);
    s->JumpTo(0, 0);
    list->SetItemIndex(-1);
    tree->setCurrentIndex(tree->model()->index(withLine, 0));
    EXPECT_EQ(list->GetItemIndex(), withLine);
    EXPECT_EQ(s->GetCurLine(), chosen->line - 1);
    // Enter on a row of the focused list goes there too.
    s->JumpTo(0, 0);
    list->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GetActiveControl() == list; }));
    list->SetItemIndex(withLine);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(s->GetCurLine(), chosen->line - 1);

    // Another tab shows its own (empty) results; coming back shows these again.
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    EXPECT_TRUE(form->MessagesPanel->GetVisible());
    EXPECT_EQ(status(), "");
    const int rows = list->ItemCount();
    form->SelectTab(nullptr, 0, 0);
    EXPECT_GT(list->ItemCount(), rows);
    EXPECT_TRUE(list->GetVisible());
}

// Each fault after text that counts otherwise in bytes, cells or lines: F6, then the fault's
// row chosen takes the caret to its line and marks its name; the character column is the one
// qorvalidate prints for the same file, save that the editor neither shows nor counts a
// byte-order mark.
TEST_F(Road, AChosenFaultIsMarkedAfterHostileText)
{
    const std::string head =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n<body>\n";
    auto utf16 = [](const std::string& ascii) {
        std::string r = "\xff\xfe";
        for (char c : ascii) r += std::string{c, '\0'};
        return r;
    };
    const struct {
        const char* what;
        std::string bytes;
        int line, column;
    } cases[] = {
        {"tabs", head + "<p>\t\t<bogus>x</bogus>\n", 4, 7},
        {"wide characters", head + "<p>\xe6\xbc\xa2\xe5\xad\x97<bogus>\n", 4, 7},
        {"combining marks", head + "<p>e\xcc\x81" "e\xcc\x81<bogus>\n", 4, 9},
        {"emoji joined", head + "<p>\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9<bogus>\n", 4, 8},
        {"right to left", head + "<p>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d <bogus>\n", 4, 10},
        {"NUL", head + std::string("<p>a\0b<bogus>\n", 15), 4, 8},
        {"CRLF", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n<html><head><title>t</title></head>\r\n"
                 "<body>\r\n<p>a<bogus>\r\n",
         4, 6},
        {"lone CR", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r<html><head><title>t</title></head>\r"
                    "<body>\r<p>a<bogus>\r",
         4, 6},
        {"byte-order mark", "\xef\xbb\xbf<bogus>x</bogus>\n", 1, 2},
        {"UTF-16", utf16("<p>a<bogus>x</bogus>\n"), 1, 6},
        {"Latin-1 named in the page",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=iso-8859-1\"><title>t</title></head>\n<body>\n<p>caf\xe9 <bogus>\n",
         4, 10},
        {"a line of 100,000 characters", head + "<p>" + std::string(100000, 'x') + "<bogus>\n", 4, 100005},
    };
    TListView* list = form->ResultsListView;
    auto* tree = dynamic_cast<QTreeView*>(list->Widget());
    ASSERT_NE(tree, nullptr);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(form->AddNewFileTab(nullptr, file("hostile" + std::to_string(n++) + ".html", c.bytes).c_str(), 0),
                  0);
        key(Qt::Key_F6);
        ASSERT_GE(doc()->result, 0);
        int row = -1;
        for (int i = 0; i < list->ItemCount() && row < 0; ++i)
            if (std::strstr(ListedMessage(form->Results(), doc(), i)->text.getString(), "\"bogus\" element"))
                row = i;
        ASSERT_GE(row, 0);
        msginfoclass* m = ListedMessage(form->Results(), doc(), row);
        EXPECT_EQ(m->line, c.line);
        EXPECT_EQ(m->charpos, c.column);
        TCustomMemoSource* s = shown();
        s->JumpTo(0, 0);
        list->SetItemIndex(-1);
        tree->setCurrentIndex(tree->model()->index(row, 0));
        EXPECT_EQ(s->GetCurLine(), c.line - 1);
        const TMemoRect r = s->FoundRect;
        const TLineText& text = s->GetStoredText(r.Top);
        const int from = s->GetRealTabIndex(text, r.Left), to = s->GetRealTabIndex(text, r.Right);
        std::string marked;
        text.Sub(size_t(from), size_t(to - from)).AppendUtf8(marked);
        EXPECT_EQ(marked, "bogus");
        EXPECT_EQ(from, c.column - 1);
    }
}

// A start that reopens the last documents and validates them: the window opens with the
// Messages list and its first error chosen, the caret on it, as after F6; not with the
// panel's "Validating..." over the page until a key or a click.
TEST_F(Road, AStartThatValidatesShowsTheListAndItsFirstError)
{
    const std::string page = file("start.html", Page);
    StringArrayStore last;
    addString(last, page.c_str(), AddNoCut);
    ASSERT_EQ(saveToRegistry(last, HKEY_CURRENT_USER, LastOpenFilesKey, CountStored), 1);
    root.cfg->Flags40 |= prgconfigclass::OpenLast;
    root.intf->Flags2V45 |= interfaceclass::AutoValidateWhenOpened;
    // The window is built and hidden, as the program entry builds it before the last phase.
    form->Hide();
    QorQEForm = form;
    int failed = 1;
    StartupPhase3(failed);
    QorQEForm = nullptr;
    EXPECT_EQ(failed, 0);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    fileinfoclass* f = doc();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::string(f->filename.getString()), page);
    ASSERT_GE(f->result, 0);
    TListView* list = form->ResultsListView;
    EXPECT_TRUE(list->GetVisible());
    EXPECT_FALSE(form->MessagesPanel->GetVisible());
    msginfoclass* m = ListedMessage(form->Results(), f, list->GetItemIndex());
    ASSERT_NE(m, nullptr) << "a row is chosen";
    EXPECT_TRUE(m->IsErrorOrWarning(1));
    EXPECT_EQ(shown()->GetCurLine(), m->line - 1);
    EXPECT_EQ(form->ResultsMessageMemo->GetSource()->GetTextUtf8(), std::string(m->text.getString()));
    form->Repaint();
    SaveScreenshot(form, "TQorQEForm_after_a_validating_start");
}

// The boxes of opening files say the words the person is used to; the system's reason, where
// there is one, follows on its own line.
TEST_F(Road, OpeningBoxesSayTheirWords)
{
    const std::string missing = dir + "/gone.html";
    const std::string folder = dir + "/a folder.html";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string underAFile = file("plain.html", "<p>x\n") + "/inside.html";
    // A file there but too large: the box gives the reason alone, no guess that it is missing.
    const std::string large = file("large.html", "");
    ASSERT_EQ(::truncate(large.c_str(), 65ll * 1024 * 1024), 0);
    struct Row {
        const char* what;
        std::function<void()> act;
        const char* caption;
        std::string text;  // the whole text, or its start up to the reason
        bool whole;
    };
    const Row rows[] = {
        {"File > Open of a missing name",
         [&] {
             toOpen = {missing};
             ui.queueAnswer(IDNO);
             form->FileOpenClick(nullptr);
         },
         "ZEVE Rezevazev: Cannot Open File",
         "Cannot open the file \"" + missing + "\". The file may not exist. Do you want to create this file?",
         true},
        {"File > Open of a name under a file",
         [&] {
             toOpen = {underAFile};
             form->FileOpenClick(nullptr);
         },
         "ZEVE Rezevazev: Cannot Open File",
         "Cannot open the file \"" + underAFile + "\".\n\nNot a directory.", true},
        {"a remembered file that is gone", [&] { form->AddNewFileTab(nullptr, missing.c_str(), 8); },
         "ZEVE Rezevazev: Error Opening File",
         "An error occurred trying to open \"" + missing +
             "\". The file may not exist or it may have been renamed, deleted, or moved.",
         false},
        {"a folder by its name", [&] { form->AddNewFileTab(nullptr, folder.c_str(), 8); },
         "ZEVE Rezevazev: Error Opening File",
         "An error occurred trying to open \"" + folder + "\".\n\n\"" + folder + "\" is a folder, not a file.",
         true},
        {"a file too large to edit", [&] { form->AddNewFileTab(nullptr, large.c_str(), 8); },
         "ZEVE Rezevazev: Error Opening File",
         "An error occurred trying to open \"" + large + "\".\n\n\"" + large +
             "\" is too large to edit (65 MB; at most 64 MB).",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ui.clear();
        row.act();
        const auto boxes = callsOf("messageBox");
        ASSERT_EQ(boxes.size(), 1u) << dump();
        EXPECT_EQ(boxes[0].caption, row.caption);
        if (row.whole)
            EXPECT_EQ(boxes[0].text, row.text);
        else
            EXPECT_EQ(boxes[0].text.substr(0, row.text.size()), row.text) << boxes[0].text;
    }
    struct stat st;
    EXPECT_NE(::stat(missing.c_str(), &st), 0) << "No to the question creates nothing";
}

TEST_F(Road, F6OnALongPageGoesPastLineHundred)
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n<body>\n";
    for (int i = 4; i < 100; ++i) page += "<p>line " + std::to_string(i) + "\n";
    page += "<p><bogus>x</bogus>\n<img src=\"a.png\">\n<p><blink>y</blink>\n</body></html>\n";
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("long.html", page).c_str(), 0), 0);
    key(Qt::Key_F6);
    ASSERT_GE(doc()->result, 0);
    EXPECT_EQ(shown()->GetCurLine(), 99);  // the first error, on line 100
    form->Repaint();
    SaveScreenshot(form, "TQorQEForm_long_page_after_F6");
}

TEST_F(Road, ClosingAsksAndLeavesAnUntitledDocument)
{
    const std::string a = file("a.html", "<p>a</p>\n");
    const std::string b = file("b.html", "<p>b</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x40), 0);
    ASSERT_EQ(form->AddNewFileTab(nullptr, b.c_str(), 0x40), 0);
    ASSERT_EQ(tabs(), 2);

    // Close All: Cancel at the modified second document stops before the first.
    form->SelectTab(nullptr, 1, 0);
    doc()->source->SetTextUtf8("<p>changed</p>\n");
    doc()->source->SetModified(true);
    ui.queueAnswer(IDCANCEL);
    EXPECT_EQ(form->CloseALLFiles(0), 1);
    EXPECT_EQ(tabs(), 2);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Save Changes?");
    EXPECT_EQ(ui.calls().back().text, "Save changes to \"" + b + "\"?");

    // At shut-down No discards the change, and the files go to the last-open list.
    ui.queueAnswer(IDNO);
    EXPECT_EQ(form->CloseALLFiles(1), 0);
    EXPECT_EQ(readFile(b), "<p>b</p>\n");
    ASSERT_EQ(root.vol->lastopenfiles.getCount(), 2);
    // The last tab closes first, so its file is recorded first.
    EXPECT_STREQ(static_cast<StrStore*>(root.vol->lastopenfiles.getPointer(1))->getString(), b.c_str());

    // The last document closed leaves one untitled document.
    EXPECT_EQ(tabs(), 1);
    EXPECT_FALSE(doc()->hasfile);
    EXPECT_EQ(shown(), doc()->source);
}

TEST_F(Road, ACancelledExitClosesNothingAndKeepsTheStoredList)
{
    // The list the last session left.
    StringArrayStore before;
    addString(before, "/earlier/session.html", AddNoCut);
    ASSERT_EQ(saveToRegistry(before, HKEY_CURRENT_USER, LastOpenFilesKey, CountStored), 1);
    auto stored = [] {
        StringArrayStore list;
        loadFromRegistry(list, HKEY_CURRENT_USER, LastOpenFilesKey, CountStored);
        std::vector<std::string> names;
        for (int i = 0; i < list.getCount(); ++i)
            names.push_back(static_cast<StrStore*>(list.getPointer(i))->getString());
        return names;
    };
    // Five documents; the second and fourth are modified, so the fifth (unmodified) comes
    // before the first question.
    std::vector<std::string> paths;
    for (const char* name : {"a.html", "b.html", "c.html", "d.html", "e.html"}) {
        paths.push_back(file(name, std::string("<p>") + name + "</p>\n"));
        ASSERT_EQ(form->AddNewFileTab(nullptr, paths.back().c_str(), 0x40), 0);
    }
    for (int i : {1, 3}) {
        form->SelectTab(nullptr, i, 0);
        doc()->source->SetTextUtf8("<p>changed</p>\n");
        doc()->source->SetModified(true);
    }
    ASSERT_NE(root.cfg->Flags40 & prgconfigclass::OpenLast, 0);
    const size_t boxesBefore = boxCaptions().size();

    ui.queueAnswer(IDCANCEL);
    EXPECT_EQ(SaveSessionOnExit(), 0);
    EXPECT_EQ(boxCaptions().size(), boxesBefore + 1) << "one question, then nothing more";
    EXPECT_EQ(ui.calls().back().text, "Save changes to \"" + paths[3] + "\"?");
    ASSERT_EQ(tabs(), 5);
    std::vector<std::string> shownTabs;
    for (int i = 0; i < tabs(); ++i) shownTabs.push_back(form->TabControl1->Tabs()->Get(i));
    EXPECT_EQ(shownTabs, (std::vector<std::string>{"a.html", "b.html**", "c.html", "d.html**", "e.html"}));
    EXPECT_EQ(stored(), std::vector<std::string>{"/earlier/session.html"});

    // The next Exit, with No to both questions, stores all five for the next start.
    ui.queueAnswer(IDNO);
    ui.queueAnswer(IDNO);
    EXPECT_EQ(SaveSessionOnExit(), 1);
    std::vector<std::string> reopened = stored();
    std::sort(reopened.begin(), reopened.end());
    EXPECT_EQ(reopened, paths);
    EXPECT_EQ(readFile(paths[1]), "<p>b.html</p>\n");
}

TEST_F(Road, SavingWritesAndAFailedSaveKeepsTheDocumentModified)
{
    const std::string a = file("a.html", "<p>a</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x40), 0);
    doc()->source->SetTextUtf8("<p>new</p>\n");
    doc()->source->SetModified(true);
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), "a.html**");
    form->FileSaveClick(nullptr);
    EXPECT_EQ(readFile(a), "<p>new</p>\n");
    EXPECT_FALSE(doc()->source->GetModified());
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), "a.html");
    EXPECT_EQ(status(), "Saved \"a.html\".");

    // Save As into a folder that does not exist: the box says why, the document keeps its
    // name and stays modified.
    doc()->source->SetTextUtf8("<p>newer</p>\n");
    doc()->source->SetModified(true);
    saveNames = {dir + "/missing/x.html"};
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), -6);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Error");
    EXPECT_EQ(ui.calls().back().text, "Error saving \"x.html\".\n\nCannot save " + dir +
                                          "/missing/x.html: it cannot be reached: the folder \"" + dir +
                                          "/missing\" does not exist.");
    EXPECT_STREQ(doc()->filename.getString(), a.c_str());
    EXPECT_TRUE(doc()->source->GetModified());
    EXPECT_EQ(readFile(a), "<p>new</p>\n");

    // Save As the name of another open document: refused, the chooser comes again; then an
    // existing file asks before it is overwritten. The name without extension gets "html".
    const std::string b = file("b.html", "<p>b</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, b.c_str(), 0x40), 0);
    form->SelectTab(nullptr, 0, 0);
    const std::string c = file("c.html", "old c\n");
    saveNames = {b, dir + "/c"};
    ui.queueAnswer(IDYES);
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), 0);
    const auto captions = boxCaptions();
    ASSERT_GE(captions.size(), 2u);
    EXPECT_EQ(captions[captions.size() - 2], "ZEVE Rezevazev: Cannot Save");
    EXPECT_EQ(captions.back(), "ZEVE Rezevazev: File Already Exists");
    EXPECT_STREQ(doc()->filename.getString(), c.c_str());
    EXPECT_EQ(readFile(c), "<p>newer</p>\n");
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - " + c);

    // Save All asks for a name for an untitled document.
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    saveNames = {dir + "/untitled.html"};
    EXPECT_EQ(form->SaveALLFiles(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/untitled.html"));
}

TEST_F(Road, AFileChangedOnDiskIsOfferedForReloadOnActivation)
{
    const std::string a = file("a.html", "<p>a</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x40), 0);
    // A different size is a change whatever the clock's resolution.
    writeFile(a, "<p>changed on disk</p>\n");
    ui.queueAnswer(IDYES);
    form->AppActivate(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Reload?");
    EXPECT_EQ(doc()->source->GetTextUtf8().rfind("<p>changed on disk</p>", 0), 0u);
    EXPECT_EQ(status(), "Reloaded \"" + a + "\".");
    // Asked once: the next activation says nothing.
    const size_t calls = ui.callCount();
    form->AppActivate(nullptr);
    EXPECT_EQ(ui.callCount(), calls);

    // Deleted: a warning, once.
    ::unlink(a.c_str());
    form->AppActivate(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Warning");
    EXPECT_TRUE(doc()->source->GetModified());
    const size_t after = ui.callCount();
    form->AppActivate(nullptr);
    EXPECT_EQ(ui.callCount(), after);

    // Reloading an untitled document is refused.
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    form->FileReloadClick(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Can't Reload");
}

// No to "Reload?" keeps the editor's text, and the file then holds bytes the person has not
// seen: a later save asks before it replaces them, until the person has said Yes once.
TEST_F(Road, ASaveAfterNoToReloadAsksBeforeItReplacesTheOtherSave)
{
    const std::string a = file("a.html", "<p>a</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x40), 0);
    writeFile(a, "<p>the other program's save</p>\n");
    ui.queueAnswer(IDNO);
    form->AppActivate(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Reload?");
    const size_t calls = ui.callCount();
    form->AppActivate(nullptr);
    EXPECT_EQ(ui.callCount(), calls) << "asked once per change";

    doc()->source->SetTextUtf8("<p>mine</p>\n");
    doc()->source->SetModified(true);
    ui.queueAnswer(IDNO);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Overwrite Changes?");
    EXPECT_EQ(readFile(a), "<p>the other program's save</p>\n");
    EXPECT_TRUE(doc()->source->GetModified());

    ui.queueAnswer(IDYES);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(readFile(a), "<p>mine</p>\n");
    // The file is now the editor's own: the next save asks nothing.
    doc()->source->SetTextUtf8("<p>mine again</p>\n");
    doc()->source->SetModified(true);
    const size_t before = ui.callCount();
    form->FileSaveClick(nullptr);
    EXPECT_EQ(ui.callCount(), before);
    EXPECT_EQ(readFile(a), "<p>mine again</p>\n");
}

// Told to end by a signal, the editor keeps a changed document and a changed scratch pad and ends
// by that signal; the next start's Yes puts each back, the pad's text into its pad, and each
// kept copy stays until its text is saved. (The ending runs in a child, which the signal ends.)
TEST_F(Road, ASignalKeepsDocumentsAndScratchPadsForTheNextStart)
{
    ScopedEnv data("XDG_DATA_HOME", dir + "/data");
    const std::string a = file("a.html", "<p>a</p>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x40), 0);
    doc()->source->SetTextUtf8("<p>typed</p>\n");
    doc()->source->SetModified(true);
    TMySource* pad = root.vol->ScratchPad1Source;
    ASSERT_NE(pad, nullptr);
    pad->SetTextUtf8("notes\n");
    pad->SetModified(true);
    const pid_t child = ::fork();
    if (child == 0) KeepTextsAndEnd(SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    ASSERT_EQ(RecoveredTexts().size(), 2u);

    // As the next start finds them: the page reopened with its file's text, the pad empty.
    doc()->source->SetTextUtf8("<p>a</p>\n");
    doc()->source->SetModified(false);
    pad->SetTextUtf8("");
    pad->SetModified(false);
    ui.queueAnswer(IDYES);
    ui.queueAnswer(IDYES);
    OfferRecoveredTexts(form);
    EXPECT_EQ(boxCaptions().back(), RecoveredTextCaption);
    EXPECT_EQ(pad->GetTextUtf8().rfind("notes", 0), 0u);
    EXPECT_TRUE(pad->GetModified());
    fileinfoclass* back = form->FindOpenDocument(a.c_str(), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->source->GetTextUtf8().rfind("<p>typed</p>", 0), 0u);
    EXPECT_TRUE(back->source->GetModified());
    EXPECT_EQ(readFile(a), "<p>a</p>\n");
    // Both kept copies stay until their texts are saved: the page's goes with its save.
    EXPECT_EQ(RecoveredTexts().size(), 2u);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(readFile(a).rfind("<p>typed</p>", 0), 0u);
    ASSERT_EQ(RecoveredTexts().size(), 1u);
    EXPECT_EQ(RecoveredTexts()[0].ScratchPad, 1);
}

TEST_F(Road, DroppedFilesOpenAndFoldersAreSkipped)
{
    const std::string a = file("a.html", "<p>a</p>\n");
    const std::string b = file("b.css", "p { color: red }\n");
    form->Perform(WM_DROPFILES, MakeDropFiles({a, dir, b}, TPoint{5, 5}), 0);
    ASSERT_EQ(tabs(), 2);
    EXPECT_STREQ(static_cast<fileinfoclass*>(root.vol->filearray->getPointer(0))->filename.getString(),
                 a.c_str());
    EXPECT_STREQ(static_cast<fileinfoclass*>(root.vol->filearray->getPointer(1))->filename.getString(),
                 b.c_str());
    EXPECT_EQ(form->GetCaption(), "Qor ZEVE Rezevazev Lite v3.50 - " + b);

    // Open through the chooser: a missing name is offered for creation.
    toOpen = {dir + "/new"};
    ui.queueAnswer(IDYES);
    form->FileOpenClick(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Cannot Open File");
    EXPECT_TRUE(std::filesystem::exists(dir + "/new.html"));
    EXPECT_STREQ(doc()->filename.getString(), (dir + "/new.html").c_str());

    // Ctrl+O opens the chooser too.
    toOpen = {a};
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_STREQ(doc()->filename.getString(), a.c_str());
}

TEST_F(Road, ValidateAllAndTheDocumentCommandsFollowTheDocuments)
{
    std::vector<std::string> names;
    for (const char* n : {"a.html", "b.htm", "c.css", "d.txt", "e.html"})
        names.push_back(
            file(n, std::string(n).find(".css") != std::string::npos ? "p { color: red }\n" : Page));
    for (const std::string& n : names) ASSERT_EQ(form->AddNewFileTab(nullptr, n.c_str(), 0x48), 0);
    ASSERT_EQ(tabs(), 5);

    // Validate All (here from the Opened page's popup) validates the HTML and CSS documents
    // and leaves the text alone.
    form->SelectTab(nullptr, 1, 0);
    ASSERT_NE(form->Item("OpenedValidateAll"), nullptr);
    form->Item("OpenedValidateAll")->Click();
    for (int i = 0; i < 5; ++i) {
        auto* f = static_cast<fileinfoclass*>(root.vol->filearray->getPointer(i));
        EXPECT_EQ(f->result >= 0, i != 3) << f->filename.getString();
    }
    // The current document's messages are listed.
    EXPECT_GT(form->ResultsListView->ItemCount(), 0);

    // Next and Previous Document go round the tabs.
    form->ViewNextDocumentClick(nullptr);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 2);
    form->SelectTab(nullptr, 4, 0);
    form->ViewNextDocumentClick(nullptr);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 0);
    form->ViewPreviousDocumentClick(nullptr);
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 4);
    EXPECT_EQ(shown(), doc()->source);

    // The idle pass enables by the current document: Reload only with a file, Validate only
    // with text, Save All only with a change somewhere.
    auto enabled = [&](const char* name) { return form->Item(name)->GetEnabled(); };
    bool done = false;
    form->ZOVedu->SetFocus();
    form->UpdateCommandStates(form, done);
    EXPECT_TRUE(enabled("FileReload"));
    EXPECT_TRUE(enabled("ToolsValidate"));
    EXPECT_FALSE(enabled("FileSaveAll"));
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    form->UpdateCommandStates(form, done);
    EXPECT_FALSE(enabled("FileReload"));
    EXPECT_FALSE(enabled("ToolsValidate"));
    doc()->source->SetTextUtf8("x\n");
    doc()->source->SetModified(true);
    form->UpdateCommandStates(form, done);
    EXPECT_TRUE(enabled("ToolsValidate"));
    EXPECT_TRUE(enabled("FileSaveAll"));
}

// Validate All, then the results pane hidden: another validated document chosen has its
// message lines marked and kept by bookmarks, and Alt+Down still goes to its messages.
TEST_F(Road, WithTheResultsHiddenAValidatedDocumentIsMarkedAndAltDownSteps)
{
    const std::string a = file("a.html", Page), b = file("b.html", Page);
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0x48), 0);
    ASSERT_EQ(form->AddNewFileTab(nullptr, b.c_str(), 0x48), 0);
    form->SelectTab(nullptr, 0, 0);
    form->ToolsValidateAllClick(nullptr);
    ASSERT_TRUE(form->ResultsShown());
    form->ViewResultsClick(nullptr);
    ASSERT_FALSE(form->ResultsShown());
    form->SelectTab(nullptr, 1, 0);
    fileinfoclass* f = doc();
    ASSERT_GE(f->result, 0);
    TCustomMemoSource* s = shown();
    EXPECT_EQ(s->GetLineTextStyle(3), ErrorLineStyle) << "the error line is not marked";

    // Lines put in above are followed; Alt+Down goes to the first message's place.
    s->JumpTo(0, 0);
    s->PressEnter();
    s->JumpTo(0, 0);
    key(Qt::Key_Down, Qt::AltModifier);
    msginfoclass* m = ListedMessage(form->Results(), f, form->ResultsListView->GetItemIndex());
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->line, 1);
    EXPECT_EQ(s->GetCurLine(), m->line);
    EXPECT_FALSE(form->ResultsShown());
}

// A save writes the document it was asked for into the file chosen for it, whatever the other
// tabs hold: a new document saved beside an open file without an extension stays itself.
TEST_F(Road, SavingAnUntitledDocumentNeverTakesAnotherTabsFile)
{
    const std::string readme = file("README", "read me\n");
    ui.queueAnswer(IDYES);  // opened although its type is not recognised
    toOpen = {readme};
    form->FileOpenClick(nullptr);
    ASSERT_STREQ(doc()->filename.getString(), readme.c_str());
    ASSERT_EQ(tabs(), 1);

    form->FileNewClick(nullptr);
    ASSERT_EQ(tabs(), 2);
    fileinfoclass* fresh = doc();
    ASSERT_FALSE(fresh->hasfile);
    fresh->source->SetTextUtf8("new text\n");
    fresh->source->SetModified(true);
    // Marking the last tab modified renames it in place: its selection stays.
    EXPECT_EQ(form->TabControl1->Tabs()->Get(1), "[Untitled]**");
    EXPECT_EQ(form->TabControl1->GetTabIndex(), 1);

    saveNames = {dir + "/new.html"};
    form->FileSaveClick(nullptr);
    EXPECT_EQ(doc(), fresh) << "the saved document stays the current one";
    EXPECT_EQ(readFile(readme), "read me\n");
    EXPECT_EQ(readFile(dir + "/new.html"), "new text\n");
    EXPECT_STREQ(fresh->filename.getString(), (dir + "/new.html").c_str());
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), "README");
    EXPECT_EQ(form->TabControl1->Tabs()->Get(1), "new.html");
}

// Files a save must not tidy up: a page with mixed line ends, a binary after "open anyway?",
// each saved after an edit of one line; every other byte stays. Then the refusals, each with
// its own reason.
TEST_F(Road, SavingKeepsEveryUneditedByteAndRefusalsSayWhy)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes, after, note;
    } cases[] = {
        {"mixed.html", "<p>a\r\n<p>b\n<p>c\r<p>d\r\n"s, "<p>a\r\nx<p>b\n<p>c\r<p>d\r\n"s,
         " Its line ends are of mixed styles: every line keeps its own line end when saved."},
        {"program", "\x7F" "ELF\x02\x01\0\0\r\n\xFF\n\r\x90\0\n"s, "\x7F" "ELF\x02\x01\0\0\r\nx\xFF\n\r\x90\0\n"s,
         " It holds NUL bytes (a binary file) with line ends of mixed styles: every line keeps its own line end "
         "when saved."},
    };
    for (const auto& c : cases) {
        const std::string path = file(c.name, c.bytes);
        if (!std::strchr(c.name, '.')) ui.queueAnswer(IDYES);  // the binary's "open anyway?"
        ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0x40), 0) << c.name;
        EXPECT_EQ(status(), "Opened \"" + std::string(c.name) + "\"." + c.note);
        doc()->source->JumpTo(0, 1);
        doc()->source->Insert(U"x");
        const size_t boxes = boxCaptions().size();
        form->FileSaveClick(nullptr);
        EXPECT_EQ(readFile(path), c.after) << c.name;
        EXPECT_EQ(boxCaptions().size(), boxes) << "nothing to ask: every line keeps its end";
    }

    // A character Windows-1252 lacks in the binary would turn the whole file into UTF-8: asked
    // first, and "No" leaves the file alone.
    doc()->source->Insert(U"\u0105");
    ui.queueAnswer(IDNO);
    form->FileSaveClick(nullptr);
    EXPECT_EQ(boxCaptions().back(), "ZEVE Rezevazev: Save Unedited Changes?");
    EXPECT_EQ(readFile(dir + "/program"), cases[1].after);
    EXPECT_TRUE(doc()->source->GetModified());

    // Save As under a 300-byte name says why it failed.
    saveNames = {dir + "/" + std::string(300, 'n') + ".html"};
    EXPECT_EQ(form->SaveFileTab(nullptr, -1, 1), -6);
    EXPECT_NE(ui.calls().back().text.find("File name too long"), std::string::npos) << ui.calls().back().text;

    // Opening a folder or a file too long to name gives the reason on a line of its own.
    for (const std::string& path : {dir, dir + "/" + std::string(300, 'n')}) {
        form->AddNewFileTab(nullptr, path.c_str(), 0x48);
        const std::string text = ui.calls().back().text;
        const size_t reason = text.find("\n\n");
        ASSERT_NE(reason, std::string::npos) << text;
        EXPECT_NE(text.find(path.size() > 255 ? "File name too long" : "is a folder", reason),
                  std::string::npos)
            << text;
    }
}

// A wide page with a unit that is no character opens as its encoding, not as bytes full of
// NULs: the unit reads as U+FFFD and the status bar says what and where.
TEST_F(Road, AWidePageWithABadUnitOpensInItsEncodingAndSaysWhere)
{
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        TTextEncoding encoding;
        std::string note;
    } cases[] = {
        {"le16.html", "\xFF\xFE<\0p\0>\0\n\0a\0\x00\xD8z\0\n\0"s, teUtf16LE,
         " It holds an invalid UTF-16 unit (no character) at line 2, column 2: it reads as the replacement "
         "character U+FFFD and is saved as one."},
        {"be32.html", "\0\0\xFE\xFF\0\0\0a\0\x11\0\0\0\0\0\n"s, teUtf32BE,
         " It holds an invalid UTF-32 unit (no character) at line 1, column 2: it reads as the replacement "
         "character U+FFFD and is saved as one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(form->AddNewFileTab(nullptr, file(c.name, c.bytes).c_str(), 0x40), 0);
        EXPECT_EQ(status(), "Opened \"" + std::string(c.name) + "\"." + c.note);
        EXPECT_EQ(doc()->source->Encoding, c.encoding);
        EXPECT_FALSE(doc()->source->BinaryContent) << "no NUL characters";
        const std::u32string text = doc()->source->GetStoredLine(c.encoding == teUtf16LE ? 1 : 0);
        EXPECT_EQ(text, c.encoding == teUtf16LE ? U"a\uFFFDz" : U"a\uFFFD");
    }
}

TEST_F(Road, OpenFileOfTheEditorPopupOpensTheSelectedName)
{
    std::filesystem::create_directories(dir + "/sub");
    const std::string relative = file("sub/b.html", "<p>b</p>\n");
    const std::string absolute = file("c.html", "<p>c</p>\n");
    const std::string page = file("a.html", "sub/b.html\n" + absolute + "\nnone.html\nsub/b.html\nc.html\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, page.c_str(), 0), 0);
    fileinfoclass* pageDoc = doc();
    struct Case {
        const char* what;
        int fromLine, fromChar, toLine, toChar;
        std::string opens;  // empty: the error box, no new tab
    };
    const int absoluteEnd = int(absolute.size());
    const Case cases[] = {
        {"relative to the page's folder", 0, 0, 0, 10, relative},
        {"absolute", 1, 0, 1, absoluteEnd, absolute},
        {"no such file", 2, 0, 2, 9, ""},
        {"two lines: the first is the name", 3, 0, 4, 6, relative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->SelectTab(nullptr, 0, 0);
        ASSERT_EQ(doc(), pageDoc);
        const int before = tabs();
        ui.clear();
        shown()->SetSelection(stStreamSel, c.fromChar, c.fromLine, c.toChar, c.toLine);
        form->Item("EditorPopupOpenFile")->Click();
        if (c.opens.empty()) {
            EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Error Opening File"});
            EXPECT_NE(ui.calls().back().text.find("\"" + dir + "/none.html\""), std::string::npos);
            EXPECT_EQ(tabs(), before);
        } else {
            EXPECT_EQ(doc()->filename.getString(), c.opens);
            EXPECT_TRUE(boxCaptions().empty());
        }
    }

    // A document without a file takes the name as it stands.
    ASSERT_EQ(form->AddNewFileTab(nullptr, nullptr, 0), 0);
    shown()->SetTextUtf8(absolute);
    shown()->SetSelection(stStreamSel, 0, 0, absoluteEnd, 0);
    form->Item("EditorPopupOpenFile")->Click();
    EXPECT_EQ(doc()->filename.getString(), absolute);
}

TEST_F(Road, F6MovesTheCaretToTheFirstErrorOnlyWithAutoJump)
{
    // The option is on unless the person turned it off.
    EXPECT_NE(root.intf->Flags2V45 & interfaceclass::AutoJump, 0);
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>t</title></head>\n<body>\n";
    for (int i = 4; i < 20; ++i) page += "<p>line " + std::to_string(i) + "\n";
    page += "<p><bogus>x</bogus>\n</body></html>\n";
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("jump.html", page).c_str(), 0), 0);
    for (const bool jump : {false, true}) {
        SCOPED_TRACE(jump ? "on" : "off");
        if (jump)
            root.intf->Flags2V45 |= interfaceclass::AutoJump;
        else
            root.intf->Flags2V45 &= ~interfaceclass::AutoJump;
        form->ResultsPageControl->SetActivePage(form->StructureTabSheet);
        shown()->JumpTo(2, 5);
        key(Qt::Key_F6);
        ASSERT_GE(doc()->result, 0);
        // Either way the Messages page shows the filled list.
        EXPECT_EQ(form->ResultsPageControl->GetActivePage(), form->MessagesTabSheet);
        EXPECT_GE(form->ResultsListView->ItemCount(), 1);
        EXPECT_TRUE(form->ResultsListView->GetVisible());
        EXPECT_EQ(shown()->GetCurLine(), jump ? 19 : 5);
        EXPECT_EQ(form->ResultsListView->GetItemIndex() >= 0, jump);
        EXPECT_EQ(form->GetActiveControl(), form->ZOVedu);
    }
}

TEST_F(Road, TheLineAndColumnPanelShowsTheShownDocumentsPlace)
{
    auto panel = [&](int i) { return form->StatusBar->GetPanels()->Items(i)->GetText(); };
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("p.txt", "one\ntwo\nthree\n").c_str(), 0), 0);
    shown()->JumpTo(2, 1);
    EXPECT_EQ(panel(0), "2: 3");
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(tabs(), 2);
    EXPECT_EQ(panel(0), "1: 1");
    form->SelectTab(nullptr, 0, 0);
    EXPECT_EQ(panel(0), "2: 3");
}

namespace {

// Pixels of an image that are near a colour (each channel within 60).
int pixelsNear(const QImage& Image, QColor Color, QRect Area = QRect())
{
    const QRect r = Area.isNull() ? Image.rect() : Area.intersected(Image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            if (std::abs(c.red() - Color.red()) < 60 && std::abs(c.green() - Color.green()) < 60 &&
                std::abs(c.blue() - Color.blue()) < 60)
                ++n;
        }
    return n;
}

}  // namespace

// Each kind of document gets its kind's parser, a style sheet the window's own scheme; a kind
// whose colouring is switched off, and the kinds without colouring, get none.
TEST_F(Road, EachKindOfDocumentIsColouredByItsParser)
{
    volatileclass& v = *root.vol;
    ASSERT_NE(form->CSSParser, nullptr);
    const std::pair<const char*, TSimpleParser*> kinds[] = {
        {"a.html", v.HTMLParser}, {"a.cpp", v.CParser},         {"a.pas", v.DelphiParser},
        {"a.pl", v.PerlParser},   {"a.js", v.JavaScriptParser}, {"a.vbs", v.VBScriptParser},
        {"a.sql", v.SqlParser},   {"a.css", form->CSSParser},   {"a.txt", nullptr},
        {"a.unknown", nullptr},   {"noextension", nullptr}};
    for (const auto& [name, parser] : kinds) {
        SCOPED_TRACE(name);
        ASSERT_EQ(form->AddNewFileTab(nullptr, file(name, "x\n").c_str(), 0x40), 0);
        EXPECT_EQ(doc()->source->GetSyntaxParser(), parser);
    }
    root.cfg->Flags40 &= ~prgconfigclass::CSSSyntaxHighlight;
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("a.css", "x\n").c_str(), 0x40), 0);
    doc()->UpdateFileType();
    EXPECT_EQ(doc()->source->GetSyntaxParser(), nullptr) << "style sheets not coloured";
}

// A style sheet shows its scheme's colours in the window (properties in blue); the same text
// in a text document is all in the editor's font colour.
TEST_F(Road, AStyleSheetIsColouredInTheWindow)
{
    const std::string text = "p { color: red; margin: 0 }\n";
    auto blueIn = [&](const char* name) {
        EXPECT_EQ(form->AddNewFileTab(nullptr, file(name, text).c_str(), 0x40), 0);
        form->ZOVedu->Repaint();
        const QImage shown = ShownOnScreen(form->ZOVedu->Widget());
        SaveScreenshot(form->ZOVedu, std::string("TQorQEForm_colours_of_") + name);
        return pixelsNear(shown, QColor(0, 0, 255));
    };
    EXPECT_GT(blueIn("sheet.css"), 20);
    EXPECT_EQ(blueIn("sheet.txt"), 0);
}

// The editor font colour of the options is the colour of a document's text where nothing
// colours it.
TEST_F(Road, TheEditorFontColourReachesTheText)
{
    root.cfg->EditorFontColor = 0x0000C0;  // dark red (0x00BBGGRR)
    form->ApplySettings(8);
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("plain.txt", "WWWW MMMM WWWW\n").c_str(), 0x40), 0);
    form->ZOVedu->Repaint();
    const QImage shown = ShownOnScreen(form->ZOVedu->Widget());
    SaveScreenshot(form->ZOVedu, "TQorQEForm_editor_font_colour");
    EXPECT_GT(pixelsNear(shown, QColor(0xC0, 0, 0)), 20);
}

// After F6 each row of the Messages list shows the image of its kind, and the Messages tab the
// image of the worst kind it lists; the Links tab keeps the image of none.
TEST_F(Road, F6ShowsTheImagesOfTheKindsOnTheRowsAndTheTab)
{
    ASSERT_EQ(form->AddNewFileTab(nullptr, file("page.html", Page).c_str(), 0), 0);
    fileinfoclass* f = doc();
    key(Qt::Key_F6);
    ASSERT_GE(f->result, 0);
    TListView* list = form->ResultsListView;
    list->SetItemIndex(-1);  // no row in the selection's colours
    auto* tree = dynamic_cast<QTreeView*>(list->Widget());
    ASSERT_NE(tree, nullptr);
    form->Repaint();
    if (XServer* x = XServer::Get()) x->Settle();
    const QImage rows = ShownOnScreen(tree->viewport());
    SaveScreenshot(form, "TQorQEForm_result_images");
    const QColor error = ResultImageColors[0], warning = ResultImageColors[1];
    int errors = 0;
    for (int i = 0; i < list->ItemCount(); ++i) {
        const QRect r = tree->visualRect(tree->model()->index(i, 0));
        if (r.bottom() >= rows.height()) break;
        const QRect image(r.left(), r.top(), 16, r.height());
        const msginfoclass* m = ListedMessage(form->Results(), f, i);
        SCOPED_TRACE("row " + std::to_string(i) + ", image " + std::to_string(m->image));
        if (m->image < 0 || m->image > 2) continue;  // the grey of comments is also the text's
        if (m->image == 0) ++errors;
        EXPECT_GT(pixelsNear(rows, ResultImageColors[m->image], image), 20);
        for (int k = 0; k <= 2; ++k) {
            if (k == m->image) continue;
            EXPECT_EQ(pixelsNear(rows, ResultImageColors[k], image), 0) << k;
        }
    }
    EXPECT_GT(errors, 0);

    auto* bar = form->ResultsPageControl->Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    const QImage tabs = ShownOnScreen(bar);
    auto tabOf = [&](TTabSheet* Page) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).toStdString() == Page->GetCaption()) return bar->tabRect(i);
        return QRect();
    };
    EXPECT_GT(pixelsNear(tabs, error, tabOf(form->MessagesTabSheet)), 8) << "errors on the Messages page";
    EXPECT_EQ(pixelsNear(tabs, error, tabOf(form->LinksTabSheet)), 0);
    EXPECT_EQ(pixelsNear(tabs, warning, tabOf(form->LinksTabSheet)), 0);
}

TEST_F(Road, AFileNameWithANewlineStaysOnOneLineInTheTabAndTheTitle)
{
    const std::string name = file("new\nline.html", Page);
    ASSERT_EQ(form->AddNewFileTab(nullptr, name.c_str(), 0), 0);
    // The program keeps the real name; what is drawn shows the newline as a blank, as the status line does.
    EXPECT_EQ(form->TabControl1->Tabs()->Get(0), "new\nline.html");
    auto* row = form->TabControl1->Widget()->findChild<TabRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->tabText(0), QString("new line.html"));
    EXPECT_FALSE(form->Widget()->windowTitle().contains(QChar('\n')));
    EXPECT_TRUE(form->Widget()->windowTitle().contains(QString("new line.html")));
    SaveScreenshot(form, "TQorQEForm_newline_in_a_file_name");
}

// The message view beside the Messages list shows a message of the list in front: after a
// switch to another document (Next Document, a tab, the other editor of the split view) it
// shows nothing until a message of that document is chosen.
TEST_F(Road, TheMessageViewShowsOnlyAMessageOfTheDocumentInFront)
{
    const std::string a = file("a.html", Page);
    const std::string b = file("b.html", "<p><bogus>b</bogus><blink>c</blink>\n");
    ASSERT_EQ(form->AddNewFileTab(nullptr, a.c_str(), 0), 0);
    fileinfoclass* fa = doc();
    key(Qt::Key_F6);
    ASSERT_EQ(form->AddNewFileTab(nullptr, b.c_str(), 0), 0);
    fileinfoclass* fb = doc();
    key(Qt::Key_F6);
    ASSERT_GE(fa->result, 0);
    ASSERT_GE(fb->result, 0);
    TListView* list = form->ResultsListView;
    auto view = [&] { return form->ResultsMessageMemo->GetSource()->GetTextUtf8(); };
    auto chosen = [&](fileinfoclass* d) { return ListedMessage(form->Results(), d, list->GetItemIndex()); };
    ASSERT_NE(chosen(fb), nullptr);
    ASSERT_EQ(view(), std::string(chosen(fb)->text.getString()));

    const std::vector<std::pair<const char*, std::function<void()>>> switches = {
        {"Next Document", [&] { form->ViewNextDocumentClick(nullptr); }},
        {"a tab",
         [&] { form->SelectTab(form->TabControl1, form->TabControl1->GetTabIndex() == 0 ? 1 : 0, 0); }},
    };
    for (const auto& [how, to] : switches) {
        SCOPED_TRACE(how);
        fileinfoclass* before = doc();
        ASSERT_NE(chosen(before), nullptr);
        to();
        fileinfoclass* now = doc();
        ASSERT_NE(now, before);
        EXPECT_NE(ListedMessage(form->Results(), now, 0), nullptr) << "the list is the document's";
        EXPECT_EQ(list->GetItemIndex(), -1);
        EXPECT_EQ(view(), "");
        key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_NE(chosen(now), nullptr);
        EXPECT_EQ(view(), std::string(chosen(now)->text.getString()));
    }

    // The split view: the other editor taking the keyboard brings its document to the front.
    form->ViewSplitViewClick(nullptr);
    TTabControl* second = form->TabControl2;
    ASSERT_GE(second->Tabs()->Count(), 2);
    fileinfoclass* front = doc();
    ASSERT_NE(chosen(front), nullptr);
    form->SelectTab(second, root.vol->filearray->getPointerIndex(front == fa ? fb : fa), 0);
    QApplication::setActiveWindow(form->Widget());
    form->ZOVedu2->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc() != front; }, 5000));
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(view(), "");
    form->Repaint();
    SaveScreenshot(form, "TQorQEForm_message_view_after_a_switch");
}
