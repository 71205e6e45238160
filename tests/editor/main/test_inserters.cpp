// The inserter toolbars: the Tag Inserter's shipped file offers what the Tags menu offers,
// item for item and in both document forms; a toolbar is built from a file, its items insert,
// hide, open and reload, its close button and the View items keep the visibility bit, and a
// file that will not load is reported once per attempt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QTimer>
#include <string>

#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/inserteritems.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/main/mainform.h"
#include "editor/main/tagcmds.h"
#include "editor/main/tagcmds_table.h"
#include "platform/uiservice.h"
#include "platform/visual/screenshot.h"
#include "shell/sxsplitter.h"
#include "platform/folders.h"
#include "tests/editor/main/bare_form_test.h"
#include "tests/file_permissions.h"
#include "tests/foreign_links.h"
#include "tests/visual_app.h"
#include "tests/xserver.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_view.h"
#include "toolbars/BarToolWindow.h"
#include "toolbars/BarToolbar.h"

namespace {

using I = interfaceclass;

// Falls back to the current directory when QOR_INSTALL_DIR is unset. getenv then returns null,
// which a std::string must not be built from, so the pointer is tested first.
std::string installDir()
{
    const char* d = std::getenv("QOR_INSTALL_DIR");
    return d ? d : ".";
}

// The shipped file and the TagCommands table are walked side by side, one file item for each named
// row. Order therefore counts as much as content: an item added, dropped or moved in one of the
// two shifts the pairs after it, and the trace names the first command that no longer fits.
TEST(TagInserterFile, OffersEveryTagsMenuCommandInBothForms)
{
    PointerArrayManager* items = nullptr;
    ASSERT_EQ(LoadInserterConfiguration(items, (installDir() + "/taginsertercfg.txt").c_str()), 0);
    int index = 0;
    int matched = 0;
    // Returns the next item that is not a separator, or null at the end of the file. The index is
    // captured by reference, so each call goes on where the last one stopped.
    auto next = [&]() -> ticlass* {
        while (index < items->getCount()) {
            auto* t = static_cast<ticlass*>(items->getPointer(index++));
            if (!(t->Flags & ticlass::Separator)) return t;
        }
        return nullptr;
    };
    for (int i = 0; i < TagCommandCount; ++i) {
        const TagCommand& c = TagCommands[i];
        // Rows without a name have no item in the file to be compared with. They are passed over
        // before next() is called, since taking an item for them would put the two walks out of
        // step.
        if (!c.name) continue;
        SCOPED_TRACE(c.name);
        ticlass* t = next();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Caption.getString(), TagCaptionText(c.caption));
        EXPECT_EQ(t->Menu.getString(), *c.menu ? TagCaptionText(c.menu) : std::string("Tags"));
        for (bool xhtml : {false, true}) {
            // A command with no XHTML start of its own is expected to insert its HTML form in both
            // kinds of document, so such an item must give the same start, end and flags on both
            // passes.
            const TagInsertion& want = xhtml && c.xhtml.start ? c.xhtml : c.html;
            StrStore start, end;
            int flags = 0;
            t->GetInsertion(xhtml, start, end, flags);
            std::string expected = want.start;
            // A command of two insertions puts the Enter of the first between them.
            if (c.then) expected += std::string("\r") + c.then;
            EXPECT_EQ(start.getString(), expected) << xhtml;
            EXPECT_EQ(end.getString(), std::string(want.end)) << xhtml;
            EXPECT_EQ(flags, want.flags) << xhtml;
        }
        ++matched;
    }
    // The fixed count catches a command lost from the table and the file together, which the
    // pairwise comparison cannot see. Adding a named command to the table means raising it. The
    // line after it checks the other direction, that the file holds no item beyond the last
    // command.
    EXPECT_EQ(matched, 91);
    EXPECT_EQ(next(), nullptr);
    delete items;
}

// The example of a valid file: a bold pair, a separator, a line break closed in XHTML.
const char* const Example =
    "<qortaginserterconfiguration version=\"1\">\n"
    "<tag menu=\"Text\" caption=\"Bold\" inserttext=\"<b>|</b>\">\n"
    "<tag menu=\"Text\" flags=\"4\">\n"
    "<tag menu=\"Text\" caption=\"Break\" inserttext=\"&lt;br&gt;\" flags=\"65\">\n"
    "</qortaginserterconfiguration>\n";

// Each test gets a program object, a main window and a temporary install folder of its own, with
// message boxes recorded by ui instead of shown. No inserter file exists there at first: a test
// writes the file it needs and then clicks the View item, which is when the file is read.
struct Inserters : VisualTest {
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* oldUi = nullptr;
    TQorQEForm* form = nullptr;
    std::string dir;

    void SetUp() override
    {
        VisualTest::SetUp();
        // The service that was in place is kept so that TearDown can put it back. It is replaced
        // before the form is built, so a box raised during start-up is recorded too.
        oldUi = qor::platform::setUiService(&ui);
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp ? tmp : "/tmp") + "/inserters-XXXXXX";
        // mkdtemp replaces the six X characters in the buffer itself, so it gets the string's
        // writable data and dir holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        prg = new prgclass();
        prg->vol->InstallDir = dir.c_str();
        // The inserters take their file names from InstallDir, so the folder has to be set before
        // this call; otherwise the tests would not read the files that write() makes.
        UpdateInserters(prg->vol->inserters, InsertersFillFileNames, prg->vol->InstallDir);
        // Clearing the three visibility bits before the form is built makes each test start
        // without an inserter toolbar, so the first click on a View item shows one and does not
        // hide it.
        prg->intf->Flags2V45 &= ~(I::TagInserter | I::CSSInserter | I::UserInserter);
        prg->intf->MainFormLeft = 0;
        prg->intf->MainFormTop = 0;
        prg->intf->MainFormWidth = 1000;
        prg->intf->MainFormHeight = 700;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        form->SetBounds(0, 0, 1000, 700);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        // Inserter items act on the form's active control, so the editor is made active here. One
        // test moves this to the results view to see the insertion refused.
        form->SetActiveControl(form->ZOVedu);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the form goes while the program object still
        // exists, and the recording service is replaced last. The global is set to null so that it
        // does not keep pointing at freed memory.
        delete form;
        delete prg;
        prg = nullptr;
        qor::platform::setUiService(oldUi);
        std::filesystem::remove_all(dir);
        // A copy made by Edit would stand in for the next test's files.
        for (const char* name : {"taginsertercfg.txt", "cssinsertercfg.txt", "userinsertercfg.txt"})
            std::filesystem::remove(qor::platform::userDataDir() + "/" + name);
    }
    void write(const char* name, const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the next click reads it. Binary mode keeps the bytes as given, and
        // truncation lets a test replace a longer file with a shorter one.
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }
    // Looks the inserter up again at each call. Its toolbar member changes when the file is
    // reloaded or fails to load, so tests ask for user()->toolbar afresh after such a step.
    inserterclass* user() { return FindInserterByKind(prg->vol->inserters, I::UserInserter); }
    // Reads the saved visibility bit and not the toolbar's own state; the tests check the two
    // separately because hiding, closing and failed loads must keep them in agreement.
    bool shown(int kind) { return prg->intf->Flags2V45 & kind; }
    TBarCustomItem* submenu(TBarToolbar* bar, const std::string& caption)
    {
        for (int i = 0; i < bar->Items()->Count(); ++i)
            if (bar->Items()->Items(i)->GetCaption() == caption) return bar->Items()->Items(i);
        return nullptr;
    }
    // Finds an item by its submenu and caption, and gives null when either is missing; the loop
    // condition also covers a null submenu. The first match wins if captions repeat.
    TBarCustomItem* entry(TBarToolbar* bar, const std::string& menu, const std::string& caption)
    {
        TBarCustomItem* sub = submenu(bar, menu);
        for (int i = 0; sub && i < sub->Count(); ++i)
            if (sub->Items(i)->GetCaption() == caption) return sub->Items(i);
        return nullptr;
    }
    // The View item is a toggle: a click shows a hidden inserter, reading its file if there is no
    // toolbar yet, and the next click hides it.
    void view(const char* name) { form->Item(name)->Click(); }
    // Counts the boxes since the start of the test. Nothing resets it, so the expected values
    // within a test are running totals.
    int boxes() { return int(ui.callCount()); }
};

// A toolbar row taken by an inserter comes from the editor: the results pane keeps its height.
TEST_F(Inserters, ARowOfToolbarsIsTakenFromTheEditorNotTheResults)
{
    write("userinsertercfg.txt", Example);
    prg->intf->Flags40 |= I::ResultsWindow;
    // The saved position is the height of the results pane, not a distance from the top, as the
    // check of results() against 200 shows.
    prg->intf->HorzSplit1Position = 200;
    form->ApplyInterfaceOptions(0);
    TSxSplitter* split = form->HorzSplit1;
    // The splitter's position is measured from its top, so the results pane is what remains below
    // it. With a height of 600 and a position of 400, the pane is 200 high.
    auto results = [&] { return split->GetHeight() - split->GetPosition(); };
    ASSERT_EQ(results(), 200);
    const int before = split->GetHeight(), editor = split->GetPosition();
    view("ViewUserInserter");
    QApplication::processEvents();
    ASSERT_LT(split->GetHeight(), before) << "the toolbar took a row";
    EXPECT_EQ(results(), 200);
    // The editor must give up exactly what the toolbar row took. If the splitter shrinks from 600
    // to 574, its position has to go from 400 to 374, which leaves the results pane at 574 - 374 =
    // 200.
    EXPECT_EQ(split->GetPosition(), editor - (before - split->GetHeight()));
    SaveScreenshot(form, "TQorQEForm_user_inserter_with_results");
    view("ViewUserInserter");
    QApplication::processEvents();
    EXPECT_EQ(split->GetHeight(), before);
    EXPECT_EQ(results(), 200);
    // Moving the splitter for a toolbar must not rewrite the saved setting either, or the pane
    // would come back with another height.
    EXPECT_EQ(prg->intf->HorzSplit1Position, 200);
    // A hidden pane stays hidden as the row comes and goes.
    form->ViewResultsClick(nullptr);
    // The first pass shows the inserter and the second hides it. A position equal to the height
    // means that the results pane has no room, so it must follow the height both ways.
    for (int i = 0; i < 2; ++i) {
        view("ViewUserInserter");
        QApplication::processEvents();
        EXPECT_EQ(split->GetPosition(), split->GetHeight()) << i;
    }
    form->ViewResultsClick(nullptr);
    EXPECT_EQ(results(), 200);
}

TEST_F(Inserters, ToolbarFromTheExampleInsertsIntoTheEditor)
{
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    EXPECT_TRUE(shown(I::UserInserter));
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "UserInserterMenu");
    EXPECT_EQ(bar->GetCaption(), "User Inserter");
    EXPECT_TRUE(bar->GetVisible());
    EXPECT_TRUE(bar->GetCloseButton());
    EXPECT_EQ(bar->GetCurrentDock(), form->EditorToolbarDock);
    EXPECT_TRUE(form->Item("ViewUserInserter")->GetChecked());
    // The three lines of the example name the same menu, so the toolbar has one top item with
    // three entries under it: Bold, the separator and Break.
    ASSERT_EQ(bar->Items()->Count(), 1);
    TBarCustomItem* text = submenu(bar, "Text");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->Count(), 3);
    EXPECT_NE(dynamic_cast<TBarSeparatorItem*>(text->Items(1)), nullptr);
    // The example gives Break no hint, so its caption serves as one.
    EXPECT_EQ(text->Items(2)->GetHint(), "Break");
    SaveScreenshot(form, "TQorQEForm_user_inserter_example");

    // A stream selection wrapped; then in an XHTML document the line break is closed.
    form->ZOVedu->SetText("a word");
    TCustomMemoSource* s = form->ZOVedu->GetSource();
    // Columns count from 0: in \"a word\" the selection from 2 to 6 is the word itself, with the
    // caret at its end. The bar in the item's text splits it into what goes before the selection
    // and what goes after.
    s->JumpTo(6, 0);
    s->SetSelection(stStreamSel, 2, 0, 6, 0);
    entry(bar, "Text", "Bold")->Click();
    EXPECT_EQ(lines(form->ZOVedu->GetText()), "a <b>word</b>");
    const std::string doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">";
    form->ZOVedu->SetText(doctype);
    s->ClearSelection();
    // The caret stands behind the doctype, so the insertion joins that line. The file says <br>,
    // and the XHTML doctype of the document is what turns it into the closed form.
    s->JumpTo(int(doctype.size()), 0);
    entry(bar, "Text", "Break")->Click();
    EXPECT_EQ(lines(form->ZOVedu->GetText()), doctype + "<br />\n");
    EXPECT_EQ(boxes(), 0);

    // The read-only result view takes nothing and says so.
    form->ResultsMessageMemo->GetSource()->SetROnly(true);
    form->SetActiveControl(form->ResultsMessageMemo);
    entry(bar, "Text", "Bold")->Click();
    ASSERT_EQ(boxes(), 1);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Read Only");
}

// After an inserter item, and after the View item that shows or hides an inserter, the keys go
// on into the document that had them: the form hands the focus to its active control.
TEST_F(Inserters, TheKeyboardStaysInTheDocumentAfterAnItem)
{
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    // Keyboard focus exists only in an active window. With an X server the window is focused
    // through it; otherwise Qt is told to activate it, and the test waits until that has happened.
    if (XServer* x = XServer::Get()) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    } else {
        QApplication::setActiveWindow(form->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }
    form->ZOVedu->SetText("");
    form->ZOVedu->SetFocus();
    // One action followed by one typed character; text is the whole document expected after both,
    // so the steps build on each other and cannot be reordered.
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* typed;
        const char* text;
    };
    // Bold leaves the caret between its two tags, so x lands inside them, and y and z follow it
    // there. A letter missing from the result means that the action before it took the focus away.
    const Step steps[] = {
        {"an inserter item", [&] { entry(bar, "Text", "Bold")->Click(); }, "x", "<b>x</b>"},
        {"hiding the inserter", [&] { view("ViewUserInserter"); }, "y", "<b>xy</b>"},
        {"showing the inserter", [&] { view("ViewUserInserter"); }, "z", "<b>xyz</b>"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), form->ZOVedu->Widget());
        QTest::keyClicks(QApplication::focusWidget(), s.typed);
        EXPECT_EQ(lines(form->ZOVedu->GetText()), s.text);
    }
}

TEST_F(Inserters, ItemsOfOneMenuShareTheirSubmenuAndHoverShowsTheHint)
{
    write("userinsertercfg.txt", "<qortaginserterconfiguration>\n"
                                 "<tag menu=\"A\" inserttext=\"1\" hint=\"first\">\n"
                                 "<tag menu=\"B\" inserttext=\"2\">\n"
                                 "<tag menu=\"A\" inserttext=\"3\">\n"
                                 "<tag menu=\"a\" inserttext=\"4\">\n"
                                 "</qortaginserterconfiguration>\n");
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    // Four items give three submenus: A with the first and third, B with the second, and a with
    // the fourth. Items without a caption are shown by their inserted text, which is why the entry
    // is looked up as 1 below.
    ASSERT_EQ(bar->Items()->Count(), 3);
    EXPECT_EQ(submenu(bar, "A")->Count(), 2);
    EXPECT_EQ(submenu(bar, "a")->Count(), 1) << "menu texts compare exactly";

    TBarCustomItem* first = entry(bar, "A", "1");
    ASSERT_NE(first, nullptr);
    // The handler is called directly, as if the pointer entered the item and then left it. The
    // hint replaces the toolbar's caption in between, and the inserter's own name must come back
    // afterwards.
    first->OnSelect(first, nullptr, true);
    EXPECT_EQ(bar->GetCaption(), "first");
    first->OnSelect(first, nullptr, false);
    EXPECT_EQ(bar->GetCaption(), "User Inserter");
}

TEST_F(Inserters, TenThousandItemsAndAMegabyteItemBuildAToolbar)
{
    std::string text = "<qortaginserterconfiguration>\n";
    for (int i = 0; i < 10000; ++i)
        text += "<tag menu=\"M" + std::to_string(i % 7) + "\" inserttext=\"&lt;x" + std::to_string(i) + "&gt;\">\n";
    text += "<tag menu=\"Big\" inserttext=\"" + std::string(1 << 20, 'y') + "|&#13;&#8;\">\n";
    text += "</qortaginserterconfiguration>\n";
    write("userinsertercfg.txt", text);
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    // The 10000 items are spread over M0 to M6, and Big is the eighth submenu. M0 gets the
    // multiples of 7 from 0 to 9996, which is 9996 / 7 + 1 = 1429 items.
    ASSERT_EQ(bar->Items()->Count(), 8);
    EXPECT_EQ(submenu(bar, "M0")->Count(), 1429);
    ASSERT_EQ(submenu(bar, "Big")->Count(), 1);
    EXPECT_EQ(submenu(bar, "Big")->Items(0)->GetCaption().size(), size_t(1 << 20) + 1);
    EXPECT_EQ(boxes(), 0);

    // The big item goes in whole; its Enter and Backspace act as keys.
    form->ZOVedu->SetText("");
    submenu(bar, "Big")->Items(0)->Click();
    const std::string t = lines(form->ZOVedu->GetText());
    // The Enter starts a new line and the Backspace joins it to the one before again, so only the
    // letters remain: 1048576 characters and no line end.
    EXPECT_EQ(t.size(), size_t(1 << 20));
    EXPECT_EQ(t.find('\n'), std::string::npos);
}

TEST_F(Inserters, FailedLoadIsReportedAndTriedAgainOnlyWhenAsked)
{
    write("userinsertercfg.txt", "<qortaginserterconfiguration>\nplain text\n</qortaginserterconfiguration>\n");
    view("ViewUserInserter");
    EXPECT_EQ(user()->toolbar, nullptr);
    // A failed load must also take back the visibility bit and the check mark, or the menu would
    // claim a toolbar that does not exist.
    EXPECT_FALSE(shown(I::UserInserter));
    EXPECT_FALSE(form->Item("ViewUserInserter")->GetChecked());
    ASSERT_EQ(boxes(), 1);
    EXPECT_EQ(ui.calls()[0].caption, "ZEVE Rezevazev: Failed to Load Inserter Configuration");
    EXPECT_EQ(ui.calls()[0].text,
              "Failed to load inserter configuration file \"" + dir +
                  "/userinsertercfg.txt\". Make sure that the file exists and that it is in "
                  "the correct format.\n\nA line holds text outside of any element.");
    // The idle pass does not try again; the View item does.
    StartInserters();
    KeepInsertersInStep();
    EXPECT_EQ(boxes(), 1);
    view("ViewUserInserter");
    EXPECT_EQ(boxes(), 2);
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    EXPECT_EQ(boxes(), 2);
    EXPECT_NE(user()->toolbar, nullptr);

    // A file beyond the size limit is refused with its reason, unread.
    ASSERT_EQ(::truncate((dir + "/userinsertercfg.txt").c_str(), 20 << 20), 0);
    // truncate has just grown the file to 20 MB without writing that much. The toolbar built from
    // the good file a moment ago goes as well, so a failed reload leaves none of the old items
    // behind.
    RunInserterCommand(form, I::UserInserter, ticlass::Reload);
    EXPECT_EQ(user()->toolbar, nullptr);
    ASSERT_EQ(boxes(), 3);
    EXPECT_NE(ui.calls()[2].text.find("larger than 4 MB"), std::string::npos) << ui.calls()[2].text;
}

// The dock's popup offers "Hide Toolbar", which hides the main toolbar: a right click on an
// inserter must not offer it, or the toolbar the person pointed at stays and another goes.
TEST_F(Inserters, RightClickOnAnInserterDoesNotOfferToHideTheMainToolbar)
{
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    struct Recorder : TObject {
        int asked = 0;
        void Popup(TObject*, TPoint, bool& Handled)
        {
            ++asked;
            Handled = true;  // recorded, not shown
        }
    } dock;
    form->EditorToolbarDock->OnContextPopup = TContextPopupEvent(&dock, &Recorder::Popup);
    // WM_CONTEXTMENU carries screen coordinates, so a point just inside the toolbar's corner is
    // converted first.
    const TPoint at = bar->ClientToScreen({4, 4});
    bar->Perform(WM_CONTEXTMENU, WPARAM(bar->GetHandle()), MAKELPARAM(at.X, at.Y));
    EXPECT_EQ(dock.asked, 0);
    // The dock itself still offers it.
    form->EditorToolbarDock->Perform(WM_CONTEXTMENU, WPARAM(form->EditorToolbarDock->GetHandle()),
                                     MAKELPARAM(at.X, at.Y));
    EXPECT_EQ(dock.asked, 1);
    // The recorder is a local of this test while the form lives until TearDown, so the handler is
    // removed before it could be called on an object that is gone.
    form->EditorToolbarDock->OnContextPopup = {};
}

TEST_F(Inserters, HideCloseAndShowKeepTheBit)
{
    write("userinsertercfg.txt", "<qortaginserterconfiguration>\n"
                                 "<tag menu=\"M\" caption=\"Hide\" flags=\"8\">\n"
                                 "</qortaginserterconfiguration>\n");
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    entry(bar, "M", "Hide")->Click();
    EXPECT_FALSE(shown(I::UserInserter));
    EXPECT_FALSE(bar->GetVisible());
    // The same pointer shows that hiding keeps the toolbar, which is what allows the next click to
    // show it without a load.
    EXPECT_EQ(user()->toolbar, bar) << "hidden, not freed";

    // Shown again without reading the file, which no longer loads.
    write("userinsertercfg.txt", "broken\n");
    view("ViewUserInserter");
    EXPECT_TRUE(shown(I::UserInserter));
    EXPECT_TRUE(bar->GetVisible());
    // Reading the broken file would have raised a box, so a count of 0 proves that the file was
    // left alone.
    EXPECT_EQ(boxes(), 0);

    // The close button hides it for good.
    bar->Close();
    EXPECT_FALSE(bar->GetVisible());
    EXPECT_FALSE(shown(I::UserInserter));
    EXPECT_FALSE(form->Item("ViewUserInserter")->GetChecked());
}

TEST_F(Inserters, ReloadEditAndTheItemCommands)
{
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    ASSERT_NE(user()->toolbar, nullptr);

    write("userinsertercfg.txt", "<qortaginserterconfiguration>\n"
                                 "<tag menu=\"New\" caption=\"Reload\" command=\"2\">\n"
                                 "<tag menu=\"New\" caption=\"Edit\" command=\"1\">\n"
                                 "<tag menu=\"New\" caption=\"Nothing\" command=\"3\" inserttext=\"x\">\n"
                                 "</qortaginserterconfiguration>\n");
    form->Item("OptionsUserInserterReload")->Click();
    // Fetched again because the reload built a new toolbar; the pointer from before it must not be
    // used.
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(submenu(bar, "New"), nullptr);
    EXPECT_EQ(submenu(bar, "Text"), nullptr);
    EXPECT_TRUE(shown(I::UserInserter));

    form->ZOVedu->SetText("");
    // The item has text to insert, but its command is neither Edit (1) nor Reload (2). Such an
    // item does nothing, so the editor stays empty.
    entry(bar, "New", "Nothing")->Click();
    EXPECT_EQ(lines(form->ZOVedu->GetText()), "");

    // The Reload item frees its own toolbar once its click has returned.
    write("userinsertercfg.txt", "<qortaginserterconfiguration>\n<tag menu=\"Newer\" inserttext=\"y\">\n"
                                 "</qortaginserterconfiguration>\n");
    entry(bar, "New", "Reload")->Click();
    // The reload happens after the click, so the test waits for it. The condition asks for the
    // toolbar each time and allows for null, since bar may already be freed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return user()->toolbar && submenu(user()->toolbar, "Newer"); }, 2000));

    // A file broken since is reported and its toolbar goes.
    write("userinsertercfg.txt", "broken\n");
    form->Item("OptionsUserInserterReload")->Click();
    EXPECT_EQ(user()->toolbar, nullptr);
    EXPECT_EQ(boxes(), 1);
    EXPECT_FALSE(shown(I::UserInserter));

    // Edit opens the file as a document.
    form->Item("OptionsUserInserterEdit")->Click();
    fileinfoclass* doc = form->GetCurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(std::string(doc->filename.getString()), dir + "/userinsertercfg.txt");
}

// Edit on a program folder the user may not write (an installed program): the file opened is a
// copy in the user's own data folder, which Reload and the next start read; the program's file
// stays as it was.
TEST_F(Inserters, EditOfAReadOnlyFileOpensTheUsersOwnCopy)
{
    write("userinsertercfg.txt", Example);
    ::chmod(dir.c_str(), 0555);
    {
        // Root passes permission bits, so the read-only folder would not stop a test run as root.
        // The privilege is lowered for this block alone and is back when the folder is made
        // writable again.
        WithoutPassingFilePermissions asAnyone;
        ASSERT_TRUE(asAnyone.lowered);
        form->Item("OptionsUserInserterEdit")->Click();
    }
    ::chmod(dir.c_str(), 0755);
    const std::string copy = qor::platform::userDataDir() + "/userinsertercfg.txt";
    fileinfoclass* doc = form->GetCurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(std::string(doc->filename.getString()), copy);
    EXPECT_EQ(std::string(user()->ConfigFile.getString()), copy);
    EXPECT_EQ(boxes(), 0);

    // The copy gets a menu that the program's file does not have, so finding Mine on the toolbar
    // shows which of the two was read.
    std::ofstream(copy, std::ios::binary | std::ios::trunc)
        << "<qortaginserterconfiguration>\n<tag menu=\"Mine\" inserttext=\"m\">\n</qortaginserterconfiguration>\n";
    view("ViewUserInserter");
    ASSERT_NE(user()->toolbar, nullptr);
    EXPECT_NE(submenu(user()->toolbar, "Mine"), nullptr);

    // The next start reads the copy; the program's own file is untouched.
    user()->ConfigFile.setString("");
    // With both files present, the lookup that SetUp also makes must now prefer the user's copy to
    // the one in InstallDir.
    UpdateInserters(prg->vol->inserters, InsertersFillFileNames, prg->vol->InstallDir);
    EXPECT_EQ(std::string(user()->ConfigFile.getString()), copy);
    std::ifstream original(dir + "/userinsertercfg.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}), Example);
}

// Edit of an inserter file that another user turned into a link in a shared folder: nothing of
// the person's is opened or copied, and the notice says whose link stopped it; the person's own
// link is edited where it stands.
TEST_F(Inserters, EditOfAnotherUsersLinkOpensNothingAndSaysWhose)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string theirs = fl.plant("usercfg.txt", fl.personFile());
    ASSERT_FALSE(theirs.empty());
    user()->ConfigFile.setString(theirs.c_str());
    // Kept to compare with afterwards: the same current document means that the refused Edit
    // opened nothing.
    fileinfoclass* before = form->GetCurrentDocument();
    form->Item("OptionsUserInserterEdit")->Click();
    EXPECT_EQ(form->GetCurrentDocument(), before);
    EXPECT_EQ(std::string(user()->ConfigFile.getString()), theirs);
    // A copy here would carry the contents of the person's file, read through the link, into the
    // data folder.
    EXPECT_FALSE(ForeignLinks::exists(qor::platform::userDataDir() + "/userinsertercfg.txt"));
    ASSERT_EQ(boxes(), 1);
    EXPECT_NE(ui.calls()[0].text.find("\"" + theirs + "\" is a symbolic link of user nobody"), std::string::npos)
        << ui.calls()[0].text;
    EXPECT_TRUE(fl.personFileKept());

    ForeignLinks::put(fl.home() + "/cfg.txt", Example);
    // The last argument makes the link the person's own. The box count then stays at 1, and the
    // configured name remains the link and not its target.
    const std::string mine = fl.plant("mycfg.txt", fl.home() + "/cfg.txt", false);
    user()->ConfigFile.setString(mine.c_str());
    form->Item("OptionsUserInserterEdit")->Click();
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(std::string(user()->ConfigFile.getString()), mine);
    ASSERT_NE(form->GetCurrentDocument(), before);
}

// A reload that fails takes the inserter's row with its toolbar: the dock gives the band back
// to the editor.
TEST_F(Inserters, AFailedReloadLeavesNoEmptyRow)
{
    TBarDock* dock = form->EditorToolbarDock;
    // The pending layout has to run before the height and the editor's top are measured, as they
    // are the values the window must return to.
    ProcessMessages();
    const int empty = dock->GetHeight();
    const int editorTop = form->HorzSplit1->Widget()->mapTo(form->Widget(), QPoint(0, 0)).y();
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    ASSERT_NE(user()->toolbar, nullptr);
    ProcessMessages();
    // Makes sure that the toolbar really took a row; without it the final comparison would also
    // pass if nothing had ever moved.
    ASSERT_GT(dock->GetHeight(), empty);
    write("userinsertercfg.txt", "broken\n");
    form->Item("OptionsUserInserterReload")->Click();
    ASSERT_EQ(user()->toolbar, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock->GetHeight() == empty; }, 2000)) << dock->GetHeight();
    EXPECT_EQ(form->HorzSplit1->Widget()->mapTo(form->Widget(), QPoint(0, 0)).y(), editorTop);
    SaveScreenshot(form, "TQorQEForm_after_failed_inserter_reload");
}

TEST_F(Inserters, ShippedInsertersDockedAndFloating)
{
    const char* install = std::getenv("QOR_INSTALL_DIR");
    ASSERT_NE(install, nullptr);
    PointerArrayManager* list = prg->vol->inserters;
    for (int i = 0; i < list->getCount(); ++i) static_cast<inserterclass*>(list->getPointer(i))->ConfigFile = "";
    prg->vol->InstallDir = install;
    UpdateInserters(list, InsertersFillFileNames, prg->vol->InstallDir);
    // StartInserters builds toolbars for the inserters whose bits are set, so the bits come first.
    // The file names have to be filled in from the new InstallDir before that, too.
    prg->intf->Flags2V45 |= I::TagInserter | I::CSSInserter | I::UserInserter;
    StartInserters();
    EXPECT_EQ(boxes(), 0);
    std::vector<TBarToolbar*> bars;
    for (int i = 0; i < list->getCount(); ++i) {
        TBarToolbar* bar = static_cast<inserterclass*>(list->getPointer(i))->toolbar;
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->GetVisible());
        EXPECT_EQ(bar->GetCurrentDock(), form->EditorToolbarDock);
        bars.push_back(bar);
    }
    EXPECT_EQ(submenu(bars[0], "Declarations")->Count(), 13);
    EXPECT_NE(submenu(bars[1], "Font"), nullptr);
    EXPECT_NE(entry(bars[2], "Inserter", "Hide"), nullptr);
    QCoreApplication::sendPostedEvents();  // the docks' layout, before the picture
    SaveScreenshot(form, "TQorQEForm_inserters_docked");

    // The floating windows are placed at 60, 360 and 660, side by side. Hiding when inactive is
    // switched off so that they stay on screen for the pictures whichever window is active.
    int x = 60;
    for (TBarToolbar* bar : bars) {
        bar->SetHideWhenInactive(false);
        bar->SetFloatingPosition(Point(x, 420));
        bar->SetFloating(true);
        EXPECT_TRUE(bar->GetFloating());
        x += 300;
    }
    for (TBarToolbar* bar : bars) EXPECT_TRUE(QTest::qWaitForWindowExposed(bar->FloatingParent()->Widget()));
    const char* names[] = {"TBarToolbar_tag_inserter_floating", "TBarToolbar_css_inserter_floating",
                           "TBarToolbar_user_inserter_floating"};
    for (size_t i = 0; i < bars.size(); ++i)
        SaveScreenshot(bars[i]->FloatingParent()->Widget(), names[i]);
    SaveScreenshot(form, "TQorQEForm_inserters_floating");

    // Reloading keeps the floating place through the saved positions.
    form->Item("OptionsCSSInserterReload")->Click();
    // Index 1 is the CSS inserter. Its toolbar is taken from the list again because the reload
    // replaced the one that bars[1] still points to.
    ASSERT_NE(static_cast<inserterclass*>(list->getPointer(1))->toolbar, nullptr);
    EXPECT_TRUE(static_cast<inserterclass*>(list->getPointer(1))->toolbar->GetFloating());
}

TEST_F(Inserters, ClickThroughTheDropDownOnTheXServer)
{
    QOR_REQUIRE_XSERVER(x);
    write("userinsertercfg.txt", Example);
    view("ViewUserInserter");
    TBarToolbar* bar = user()->toolbar;
    ASSERT_NE(bar, nullptr);
    form->ZOVedu->SetText("");
    ASSERT_TRUE(x->Focus(form->Widget()));
    form->SetActiveControl(form->ZOVedu);
    x->Settle();

    TBarCustomItem* text = submenu(bar, "Text");
    TBarCustomItem* bold = entry(bar, "Text", "Bold");
    const TRect r = bar->View()->Find(text)->BoundsRect;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(20);
    // The open drop-down runs a menu loop of its own, so the second click comes from a timer that
    // fires inside that loop. Ticks are ignored until the popup is open and holds the Bold item,
    // and after the one click has been made.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TBarView* root = MenuLoopRootView();
        if (clicked || !root || !root->OpenPopupView || !root->OpenPopupView->Find(bold)) return;
        clicked = true;
        TBarView* popup = root->OpenPopupView;
        const TRect b = popup->Find(bold)->BoundsRect;
        x->Click(popup->Window->Widget(), QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    });
    poll.start();
    x->Click(bar->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines(form->ZOVedu->GetText()) == "<b></b>"; }, 5000))
        << lines(form->ZOVedu->GetText());
    poll.stop();
    // Shows that the text came through the popup's item and not by another way.
    EXPECT_TRUE(clicked);
    EXPECT_EQ(form->GetActiveControl(), form->ZOVedu) << "the toolbar and its dock took no focus";
    EXPECT_FALSE(MenuLoopRunning());
    // Column 3 lies just behind <b>, between the tags, so the k typed next has to appear inside
    // them.
    EXPECT_EQ(form->ZOVedu->GetSource()->GetCurChar(), 3);
    // The keys go on into the document.
    EXPECT_EQ(QApplication::focusWidget(), form->ZOVedu->Widget());
    x->Type("k");
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines(form->ZOVedu->GetText()) == "<b>k</b>"; }, 5000))
        << lines(form->ZOVedu->GetText());
}

}  // namespace
