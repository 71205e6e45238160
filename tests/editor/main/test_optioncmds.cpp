// The Options, Help and Links commands on the main window: the option toggles, logging that
// follows the engine, the editor options command (OK applies and saves, Cancel leaves no
// trace, a second call while it is up only brings it forward, and on the X server the keys
// come back to the main window), the configuration editor's refusal, the program
// information, the about box, and the help pages and links through the desktop's opener.
#include "../app/document_test_util.h"
#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/dropwindow.h"
#include "editor/app/editoroptions.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/main/entry_startup.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "editor/main/optioncmds.h"
#include "platform/classes/modalresult.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/visual_app.h"
#include "toolbars/BarItem.h"

#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace {

using namespace qor::platform;

// The engine as these commands meet it: configuration handle 3, its logging word, its version
// texts and a configuration editor that is not there.
const int Configuration = 3;
// Starts at 0 in each test through SetUp. A test may also write it directly, to imitate a change
// in the engine that no menu command made.
int loggingWord = 0;
// Counts the attempts to open the configuration editor; SetUp sets it back to 0.
int configurationEditorCalls = 0;

// Answers 1 or 0 for the bits in the mask, and -1 for another handle or id, so a wrong request
// does not look like a cleared bit. With the word at 9, mask 8 gives 1 and mask 2 gives 0.
int32_t fakeGetFlag(int32_t handle, int32_t id, int32_t mask)
{
    return handle == Configuration && id == 1006 ? ((loggingWord & mask) ? 1 : 0) : -1;
}
int32_t fakeSetFlag(int32_t handle, int32_t id, int32_t mask, int32_t on)
{
    if (handle != Configuration || id != 1006) return -1;
    // Changes the bits of the mask and no others: with the word at 9, mask 8 switched off leaves
    // 1. The logging test relies on this to see that a neighbouring bit survives.
    loggingWord = on ? (loggingWord | mask) : (loggingWord & ~mask);
    return 0;
}
const char* fakeGetString3(int32_t id) { return id == 17000 ? "3.5000 test engine" : nullptr; }
// Gives null for another handle or id. The text it does give is a string literal, so the pointer
// stays valid after the return.
const char* fakeGetString(int32_t handle, int32_t id)
{
    return handle == Configuration && id == 7001 ? "3.5 test configuration" : nullptr;
}
int32_t fakeOpenConfigurationEditor(int32_t, int32_t handle, int32_t)
{
    // Counted before the handle is looked at, so an attempt with a wrong handle shows up in the
    // count too. The result then tells the two apart: -3 for the expected handle, -1 for another.
    ++configurationEditorCalls;
    return handle == Configuration ? -3 : -1;
}

// The program's main window at 1024 x 700, on the screen with its options applied.
void showMainWindow(interfaceclass* intf, TQorQEForm*& form)
{
    intf->MainFormLeft = 0;
    intf->MainFormTop = 0;
    intf->MainFormWidth = 1024;
    intf->MainFormHeight = 700;
    // Goes straight into the caller's pointer, before the assertion below can end this function,
    // so the fixture's TearDown can delete the form even when the window never shows up.
    form = new TQorQEForm(nullptr);
    FinishControlUpdate(form);  // as the program entry does after start-up
    QorQEForm = form;
    form->SetBounds(0, 0, 1024, 700);
    form->Show();
    // A failed ASSERT leaves this function but not its caller, which is why both fixtures wrap the
    // call in ASSERT_NO_FATAL_FAILURE. The options are applied after this point, to a window that
    // is already on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    form->ApplyInterfaceOptions(0);
}

// Runs the commands on a real main window over a scripted surrounding: the UI service records
// message boxes and opened documents instead of showing them, the engine's entries are the fakes
// above, and files go to a temporary folder of the test's own. Tests click items by name, then
// compare the recorded calls, the settings and the marks on the items.
struct OptionCommandsTest : VisualTest {
    ScriptedUiService ui;
    UiService* oldUi = nullptr;
    TQorQEForm* form = nullptr;
    // A copy of the whole table, not just of the entries replaced in SetUp, so a test may blank or
    // change any of it and TearDown still puts everything back.
    EngineApiTable savedApi;
    std::string folder;

    void SetUp() override
    {
        VisualTest::SetUp();
        // Installed before the main window is made, so whatever the window asks of the service
        // from its construction on is recorded. The service that was there before is kept for
        // TearDown.
        oldUi = setUiService(&ui);
        savedApi = EngineApi;
        EngineApi.QorGetFlag = fakeGetFlag;
        EngineApi.QorSetFlag = fakeSetFlag;
        EngineApi.QorGetString3 = fakeGetString3;
        EngineApi.QorGetString = fakeGetString;
        EngineApi.QorOpenConfigurationEditor = fakeOpenConfigurationEditor;
        loggingWord = 0;
        configurationEditorCalls = 0;
        // mkdtemp replaces the X's in place, so it needs a writable string; afterwards pattern
        // holds the path of the new folder. On failure the folder name is empty and the assertion
        // below stops the set-up.
        std::string pattern = testTempDir() + "/optioncmds-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string();
        ASSERT_FALSE(folder.empty());
        prg = new prgclass();
        // Must be the handle the fakes answer to. With another one they return -1 or null and the
        // tests would meet a refusing engine.
        prg->vol->ConfigurationHandle = Configuration;
        prg->vol->DocumentationFolder = (folder + "/Documentation").c_str();
        std::filesystem::create_directories(folder + "/Documentation");
        ASSERT_NO_FATAL_FAILURE(showMainWindow(prg->intf, form));
    }
    void TearDown() override
    {
        // The global pointer is cleared first so that nothing can reach the form through it during
        // or after its deletion. The form goes before the prgclass whose settings it works with,
        // and the engine table and the UI service are put back once both are gone.
        QorQEForm = nullptr;
        delete form;
        delete prg;
        prg = nullptr;
        EngineApi = savedApi;
        setUiService(oldUi);
        std::filesystem::remove_all(folder);
    }
    // Goes through the item's own Click, as a menu or toolbar choice would. When the command opens
    // a modal dialog, this returns after the dialog has closed. An unknown name is reported here,
    // before the null item could be used.
    void click(const char* name)
    {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        item->Click();
    }
    // An item that does not exist reads as unchecked.
    bool checked(const char* name) { return form->Item(name) && form->Item(name)->GetChecked(); }
    // Returns copies in the order of the calls, so a result stays usable after ui.clear().
    std::vector<ScriptedUiService::Call> callsOf(const char* kind)
    {
        std::vector<ScriptedUiService::Call> out;
        for (const auto& c : ui.calls())
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // Runs the editor options command with `step` inside its dialog.
    void editorOptions(std::function<void(TEditorOptionsForm*)> step)
    {
        // Stays false if the dialog's event loop never ran, which the check at the end reports.
        bool ran = false;
        // The timer has to be set before the click, because the click does not return while the
        // dialog is up. With an interval of 0 it fires as soon as the dialog's own event loop
        // runs. Capturing locals by reference is fine here, as they live until the click returns.
        QTimer::singleShot(0, [&] {
            ran = true;
            ASSERT_NE(EditorOptionsForm, nullptr);
            step(EditorOptionsForm);
            // A step that neither accepts nor cancels would leave the dialog waiting for a person
            // and the test hanging. A dialog that already has a modal result is on its way out and
            // is left alone.
            if (EditorOptionsForm->GetVisible() && EditorOptionsForm->GetModalResult() == mrNone)
                EditorOptionsForm->CancelBtn->Click();
        });
        click("OptionsEditorOptions");
        EXPECT_TRUE(ran);
    }
};

// Splits at each line break and keeps what follows the last one, even when it is empty. So
// "a\nb\n" gives "a", "b" and "", and a text of seven ended lines gives eight entries.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

TEST_F(OptionCommandsTest, ProgramInfoIsSevenLinesOnTheClipboard)
{
    click("CopyProgramInfotoClipboard1");
    const std::vector<std::string> l = lines(Clipboard()->GetAsText());
    ASSERT_EQ(l.size(), 8u) << "seven lines, each ended by a line break";
    EXPECT_EQ(l[0], "PROGRAM NAME: Qor ZEVE Rezevazev Lite");
    EXPECT_EQ(l[1], "VERSIONSTRING: 3.50");
    EXPECT_EQ(l[2], "VERSIONINTERNALSTRING: 3.5000");
    EXPECT_EQ(l[3], "DLLVERSIONSTRING: 3.5000 test engine");
    EXPECT_EQ(l[4], "QORCFGVERSION: 3.5 test configuration");
    EXPECT_EQ(l[5],
              "DATE: " + QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat).toStdString());
    // The clock moves between the command and the check, so the time is checked for its label and
    // for having something after it, not for its value.
    EXPECT_EQ(l[6].rfind("TIME: ", 0), 0u);
    EXPECT_GT(l[6].size(), 6u);
    EXPECT_EQ(l[7], "");
    const auto boxes = callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZEVE Rezevazev: Information Copied");
    EXPECT_EQ(boxes[0].text,
              "Program information has been copied to the clipboard. You can now paste this information into "
              "emails that you send to Velmora.");
    // Masked down to the icon, so other flags of the box do not matter here.
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, unsigned(MB_ICONINFORMATION));

    // Without an engine the lines are there all the same, with empty versions.
    EngineApi = EngineApiTable{};
    // Takes the text from its builder directly, so neither the clipboard nor a second message box
    // is involved. The builder has to cope with an engine table that has no entries; TearDown puts
    // the table back.
    const std::vector<std::string> bare = lines(ProgramInfoText());
    ASSERT_EQ(bare.size(), 8u);
    EXPECT_EQ(bare[3], "DLLVERSIONSTRING: ");
    EXPECT_EQ(bare[4], "QORCFGVERSION: ");
}

TEST_F(OptionCommandsTest, AboutBoxIsOwnedByTheMainWindow)
{
    click("HelpAboutQor");
    const auto boxes = callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZEVE Rezevazev: About Qor ZEVE Rezevazev Lite...");
    // rfind with position 0 can match at the very start and nowhere else, so comparing it with 0
    // tests how the text begins. What follows the first line is left open.
    EXPECT_EQ(boxes[0].text.rfind("Qor ZEVE Rezevazev Lite v3.50 (v3.5000, DLL v3.5000 test engine)\n", 0),
              0u);
    // The box has to name the main window as its owner, so that it belongs to that window and not
    // to the desktop.
    EXPECT_EQ(boxes[0].owner, uint32_t(form->GetHandle()));
    EXPECT_EQ(boxes[0].flags & (MB_ICONMASK | MB_SETFOREGROUND),
              unsigned(MB_ICONINFORMATION | MB_SETFOREGROUND));
}

TEST_F(OptionCommandsTest, LinksOpenTheirAddressesThroughTheOpener)
{
    const char* const items[] = {"LinksQorHome",
                                 "LinksDownload",
                                 "LinksSupport",
                                 "LinksInternetContentRatingAssociation",
                                 "LinksSection508Accessibility",
                                 "LinksWPForum",
                                 "LinksWorldWideWebConsortium",
                                 "LinksSpecsCSS1",
                                 "LinksSpecsCSS2",
                                 "LinksSpecsHTML401",
                                 "LinksSpecsXHTML10",
                                 "LinksSpecsXHTML11",
                                 "HelpOnline"};
    // Collects the addresses without duplicates. If two of the 13 items led to the same page, the
    // set would hold 12 and the size check after the loop would fail.
    std::set<std::string> seen;
    for (const char* item : items) {
        // Forgets the calls of the item before, so that exactly one opened document can be asked
        // for.
        ui.clear();
        click(item);
        const auto opened = callsOf("openDocument");
        ASSERT_EQ(opened.size(), 1u) << item;
        // Comparing with LinkAddress shows that the click passes on the address listed for its
        // item. The https check and the set catch mistakes in the list itself, which this
        // comparison would not.
        EXPECT_EQ(opened[0].caption, LinkAddress(item)) << item;
        EXPECT_EQ(opened[0].caption.rfind("https://", 0), 0u) << item;
        seen.insert(opened[0].caption);
    }
    EXPECT_EQ(seen.size(), std::size(items)) << "every item has its own page";
    // An opener that refuses says so.
    ui.clear();
    // From here the scripted opener reports failure, and the command has to turn that into a
    // message box.
    ui.setLaunchResult(false);
    click("LinksQorHome");
    ASSERT_EQ(callsOf("messageBox").size(), 1u);
    EXPECT_EQ(callsOf("messageBox")[0].caption, "ZEVE Rezevazev: Could Not Open Document");
}

TEST_F(OptionCommandsTest, HelpPagesOpenAsFileAddresses)
{
    const std::string docs = folder + "/Documentation";
    for (const char* page : {"contents.html", "usingthetools.html"})
        std::ofstream(docs + "/" + page) << "<p>x</p>";
    struct Case {
        const char* item;
        const char* page;
    };
    // Several items may share a page: three lead to the contents and one to the page about the
    // tools. Each is clicked by its own name, since each is wired separately.
    const Case cases[] = {{"HelpContents", "contents.html"},
                          {"HelpContentsBtn", "contents.html"},
                          {"TBItem2", "contents.html"},
                          {"ToolsHelp", "usingthetools.html"}};
    for (const Case& c : cases) {
        ui.clear();
        click(c.item);
        const auto opened = callsOf("openDocument");
        ASSERT_EQ(opened.size(), 1u) << c.item;
        EXPECT_EQ(opened[0].caption, "file://" + docs + "/" + c.page) << c.item;
    }
    EXPECT_EQ(form->Item("HelpContents")->GetShortCut(), ShortCut(VK_F1, 0));
}

TEST_F(OptionCommandsTest, TheShippedHelpPagesAreEveryPageTheProgramOpens)
{
    const char* data = std::getenv("QOR_TEST_DATA");
    ASSERT_NE(data, nullptr);
    // Found relative to the test data folder: two levels up, then data/help. These are the pages
    // from the source tree, not the small ones the test above writes.
    const std::filesystem::path help = std::filesystem::path(data) / "../../data/help";
    // Written out by hand, so a help page the program newly opens has to be added here to be
    // covered.
    const char* const pages[] = {"contents.html",
                                 "gettingstarted.html",
                                 "usingthetools.html",
                                 "findreplacedialog.html",
                                 "resultswindowlinkstab.html",
                                 "draganddropdefaulttoolselectdialogbox.html",
                                 "configuration.html",
                                 "editorgeneraltab.html",
                                 "editoreditortab.html",
                                 "editorhtmltab.html",
                                 "editorfiletypestab.html",
                                 "valenginegeneraltab.html",
                                 "valengineclassictab.html",
                                 "valenginevalidatortab.html",
                                 "valenginestylestab.html",
                                 "valenginetagnameprogramtab.html",
                                 "valengineloggingtab.html",
                                 "valenginetoolstab.html",
                                 "valenginenetworktab.html"};
    for (const char* page : pages) {
        std::ifstream in(help / page);
        ASSERT_TRUE(in.good()) << page;
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("<title>"), std::string::npos) << page;
        EXPECT_NE(text.find("</html>"), std::string::npos) << page;
        // Links between pages lead to pages that are there.
        for (size_t at = 0; (at = text.find("href=\"", at)) != std::string::npos;) {
            // Steps over the six characters of href=" so that the position is the first character
            // of the target. The next search starts from there, which is also what moves the loop
            // on.
            at += 6;
            const std::string target = text.substr(at, text.find('"', at) - at);
            // The target is taken as a file name relative to the help folder, just as it stands. A
            // link with a fragment such as "a.html#part", or a web address, would be looked up as
            // a file and reported as absent.
            EXPECT_TRUE(std::filesystem::exists(help / target)) << page << " -> " << target;
        }
    }
}

TEST_F(OptionCommandsTest, LoggingFollowsTheEnginesBit)
{
    EXPECT_FALSE(checked("OptionsLoggingEnable"));
    click("OptionsLoggingEnable");
    EXPECT_EQ(loggingWord, 8);
    EXPECT_TRUE(checked("OptionsLoggingEnable"));
    click("OptionsLoggingEnable");
    EXPECT_EQ(loggingWord, 0) << "twice leaves the engine's bit as it was";
    EXPECT_FALSE(checked("OptionsLoggingEnable"));
    // The mark shows the engine's value, however it changed.
    loggingWord = 8 | 1;
    // The word was changed behind the form's back, so the mark has to be brought up to date by
    // hand before it is read.
    form->UpdateViewChecks();
    EXPECT_TRUE(checked("OptionsLoggingEnable"));
    click("OptionsLoggingEnable");
    // The word was 9; switching bit 8 off must leave 1, so the command may touch no bit but its
    // own.
    EXPECT_EQ(loggingWord, 1);
}

TEST_F(OptionCommandsTest, WordWrapAndSyntaxHighlightingToggleTheirBits)
{
    // Either 0 or the WordWrap bit. The checks below compare with this starting value, so they
    // hold whichever way the option starts.
    const int wrap = prg->intf->Flags40 & interfaceclass::WordWrap;
    // Switched by the toolbar button first and by the menu item further down. Both work on the
    // same setting, so the marks of both, and the editor itself, must follow either one.
    click("OptionsWordWrapBtn");
    EXPECT_NE(prg->intf->Flags40 & interfaceclass::WordWrap, wrap);
    EXPECT_EQ(checked("OptionsWordWrap"), wrap == 0);
    EXPECT_EQ(checked("OptionsWordWrapBtn"), wrap == 0);
    EXPECT_EQ(form->ZOVedu->GetWordWrap(), wrap == 0);
    click("OptionsWordWrap");
    EXPECT_EQ(prg->intf->Flags40 & interfaceclass::WordWrap, wrap);
    EXPECT_EQ(form->ZOVedu->GetWordWrap(), wrap != 0);

    const int syntax = prg->cfg->Flags40 & prgconfigclass::SyntaxHighlighting;
    // Left switched; the next test gets a new prgclass with settings of its own.
    click("OptionsSyntaxHighlighting");
    EXPECT_NE(prg->cfg->Flags40 & prgconfigclass::SyntaxHighlighting, syntax);
    EXPECT_EQ(checked("OptionsSyntaxHighlighting"), syntax == 0);
}

// The engine has no configuration editor: every way to it says so plainly, sending nobody to
// support for it.
TEST_F(OptionCommandsTest, ConfigurationEditorSaysTheEngineHasNone)
{
    click("OptionsHTMLConfigurationEditor");
    EditorRemoteCommands().ConfigurationEditor();  // the remote command "-2"
    ASSERT_NE(DragDropForm, nullptr);
    DragDropForm->ConfigurationEditorClick(nullptr);  // the drag-and-drop window's item
    // One call for each way in. The count comes from the fake engine, so it shows that every way
    // really asked the engine before the message came up.
    EXPECT_EQ(configurationEditorCalls, 3);
    const auto boxes = callsOf("messageBox");
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.caption, "ZEVE Rezevazev: Error Opening Configuration Editor");
        EXPECT_EQ(b.text,
                  "The Configuration Editor could not be opened. This validator engine has no Configuration "
                  "Editor.");
    }
}

TEST_F(OptionCommandsTest, EditorOptionsOkSavesAndAppliesCancelDoesNothing)
{
    const int margin = prg->cfg->RightMargin;
    editorOptions([](TEditorOptionsForm* d) {
        d->RightMarginEdit->SetText("100");
        d->CancelBtn->Click();
    });
    // The typed 100 went no further than the dialog: neither the stored setting nor the open
    // editor has moved.
    EXPECT_EQ(prg->cfg->RightMargin, margin);
    EXPECT_EQ(form->ZOVedu->GetMarginPos(), margin);

    bool secondReturned = false;
    editorOptions([&](TEditorOptionsForm* d) {
        // Reached again while it is up (the remote command "-4"): it only comes forward.
        EditorRemoteCommands().EditorOptions();
        // Reached while the dialog is still up, which shows that the second call returned at once
        // instead of waiting in a dialog loop of its own.
        secondReturned = true;
        EXPECT_TRUE(d->GetVisible());
        d->RightMarginEdit->SetText("100");
        d->CheckBoxNamed("DoubleClickLineCheckBox")->SetChecked(true);
        d->OKBtn->Click();
    });
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(prg->cfg->RightMargin, 100);
    EXPECT_NE(prg->intf->Flags40 & interfaceclass::DoubleClickLine, 0);
    EXPECT_EQ(form->ZOVedu->GetMarginPos(), 100) << "applied to the open editors";
    // Reads the value back through a registry object of its own, so it sees what was stored and
    // not what the program holds in memory.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(InterfaceKey));
    EXPECT_EQ(reg.ReadInteger("RightMargin"), 100) << "saved at once";
}

// "-4" handed over by another start while the dialog is up: it comes forward (on the X server
// it takes the keys from the program the person was in), and it does not open a second time
// once it is closed.
TEST_F(OptionCommandsTest, RemoteEditorOptionsWhileTheDialogIsUpOnlyBringItForward)
{
    XServer* x = XServer::Get();
    std::unique_ptr<XClient> other;
    if (x) {
        ASSERT_TRUE(x->Focus(form->Widget()));
        // A second X client plays the program the person was in. Without an X server there is
        // none, and the check for the front window is left out.
        other = std::make_unique<XClient>();
    }
    const std::string page = folder + "/handed.html";
    std::ofstream(page) << "<p>handed over\n";
    ConnectMainWindow(form);
    prg->vol->IdleStarted = 1;
    int shows = 0;
    bool wasVisible = false, handedOver = false, broughtForward = false;
    QElapsedTimer sinceHandOver;
    QTimer poll;
    poll.setInterval(20);
    // Runs inside the dialog's event loop and takes one step per tick: it counts the opening,
    // hands over the two commands, then waits until the first has run and the dialog is in front
    // before pressing OK. It also runs in the idle loop after the dialog, where it would catch a
    // second opening.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TEditorOptionsForm* d = EditorOptionsForm;
        // A dialog with a modal result counts as closed even if it is still on the screen, since
        // it is already on its way out.
        const bool visible = d && d->GetVisible() && d->GetModalResult() == mrNone;
        // Counts changes from hidden to shown, not ticks, so a dialog that stays up for many ticks
        // is one opening.
        if (visible && !wasVisible) ++shows;
        wasVisible = visible;
        if (!visible) return;
        // A second opening is a fault: closed at once so that the test goes on.
        if (shows > 1) {
            d->CancelBtn->Click();
            // Reset by hand after closing, so that a dialog opened again before the next tick is
            // still counted as a new opening.
            wasVisible = false;
            return;
        }
        if (!handedOver && shows == 1) {
            handedOver = true;
            if (other) other->Focus();
            // Order matters: the option command comes first and the page second. Once "-4" has
            // been taken the queue holds one entry, and that count is what tells the later ticks
            // that the command ran.
            prg->vol->commandqueue.addPointer(new StrStore("-4"), nullptr);
            prg->vol->commandqueue.addPointer(new StrStore(page.c_str()), nullptr);
            sinceHandOver.start();
            return;
        }
        // The document waits for the main loop, where no dialog is at work.
        const bool ran = prg->vol->commandqueue.getCount() == 1;
        const bool inFront = !x || QApplication::activeWindow() == d->Widget();
        if (ran && inFront) {
            broughtForward = true;
            d->OKBtn->Click();
            wasVisible = false;
        } else if (sinceHandOver.elapsed() > 10000) {
            d->OKBtn->Click();  // never run inside the dialog: the failure shows below
            wasVisible = false;
        }
    });
    poll.start();
    click("OptionsEditorOptions");
    EXPECT_TRUE(broughtForward) << "the queued command ran while the dialog was up and raised it";
    // The main loop's idle passes run whatever is still queued.
    const int before = IdlePassCount();
    // Ends after three idle passes or 250 rounds of about 20 ms, some 5 seconds, so a program that
    // never becomes idle fails the check below instead of hanging.
    for (int i = 0; i < 250 && IdlePassCount() < before + 3; ++i) {
        QEventLoop loop;  // a loop that waits, so that the queue empties and idle passes run
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_GE(IdlePassCount(), before + 3);
    poll.stop();
    // A "-4" left in the queue, or run a second time, would have opened the dialog again during
    // the idle passes and made this 2.
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(prg->vol->commandqueue.getCount(), 0);
    ASSERT_NE(form->GetCurrentDocument(), nullptr);
    EXPECT_EQ(std::string(form->GetCurrentDocument()->filename.getString()), page);
    // Taken off before TearDown deletes the form, so that no idle pass of a later test works on a
    // window that is gone.
    Application->OnIdle = nullptr;
}

TEST_F(OptionCommandsTest, EditorOptionsByKeysGiveTheKeysBack)
{
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    }
    // On the X server the key goes to whichever window has the focus, which is what the test is
    // about. Without it the key is sent to the modal dialog if there is one, otherwise to the
    // editor.
    auto press = [&](const char* xName, Qt::Key key) {
        if (x) {
            x->Key(xName);
            return;
        }
        // To the dialog's window, which hands it to its focused control as a person's key.
        QWidget* active = QApplication::activeModalWidget();
        // A widget has no window handle until its native window exists.
        if (active && active->windowHandle())
            QTest::keyClick(active->windowHandle(), key);
        else
            QTest::keyClick(form->ZOVedu->Widget(), key);
    };
    const int openLast = prg->cfg->Flags40 & prgconfigclass::OpenLast;
    // Cancel comes first because it must leave the setting alone, so the round with OK starts from
    // the same value of openLast.
    for (bool ok : {false, true}) {
        bool shown = false, stepped = false;
        // The step runs once the dialog is up: a key sent to the X server is handled only
        // when the application next looks at its input, which may be inside the step.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TEditorOptionsForm* d = EditorOptionsForm;
            if (stepped || !d || !d->GetVisible()) return;
            // Set before the wait below: the wait processes events, so the timer fires again
            // during it and would otherwise start the step a second time.
            stepped = true;
            shown = QTest::qWaitFor([d] { return QApplication::activeWindow() == d->Widget(); }, 5000);
            SaveScreenshot(d, ok ? "TEditorOptionsForm_keysOK" : "TEditorOptionsForm_keysCancel");
            TCheckBox* box = d->CheckBoxNamed("OpenLastCheckBox");
            if (x)
                x->Click(box->Widget(), QPoint(8, box->GetHeight() / 2));
            else
                box->SetChecked(!box->GetChecked());
            // The tick is already in the dialog's working copy, while the program's own setting is
            // compared after the dialog has closed.
            EXPECT_NE(d->WorkingConfig().Flags40 & prgconfigclass::OpenLast, openLast);
            press(ok ? "Return" : "Escape", ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        poll.start();
        form->ZOVedu->SetFocus();
        press("F4", Qt::Key_F4);
        poll.stop();
        EXPECT_TRUE(shown);
        EXPECT_FALSE(EditorOptionsForm->GetVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // OK must have flipped the bit, Cancel must have left it as it was.
        EXPECT_EQ(prg->cfg->Flags40 & prgconfigclass::OpenLast,
                  ok ? (openLast ^ prgconfigclass::OpenLast) : openLast);
        // The window system reports the change of the active window some time after the dialog
        // closes, so this waits instead of looking once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form->Widget(); }, 5000))
            << "the main window has the keys again";
    }
}

TEST_F(OptionCommandsTest, AboutBoxShowsItsTextWholeAndGivesTheKeysBack)
{
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    }
    // The scripted service shows no window, so this test puts in the real one to measure and
    // operate an actual box.
    QtUiService real;
    setUiService(&real);
    std::string caption, text;
    bool stepped = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Gives null both when nothing modal is up and when the modal window is not a message box.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (stepped || !box || !box->isVisible()) return;
        // Set first because the wait for the active window below lets the timer fire again.
        stepped = true;
        caption = box->windowTitle().toStdString();
        text = box->text().toStdString();
        SaveScreenshot(box, "AboutQorBox");
        // Every label of the box shows its text whole.
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty()) {
                // A label narrower than its preferred width, or lower than its text needs at the
                // width it got, would cut the text off.
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            }
        if (x) {
            EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000));
            x->Key("Return");
        } else {
            box->buttons().front()->click();
        }
    });
    poll.start();
    click("HelpAboutQor");
    poll.stop();
    // The real service is a local object, so it has to be replaced before the test ends; TearDown
    // then puts back the one from before the test.
    setUiService(&ui);
    EXPECT_TRUE(stepped);
    EXPECT_EQ(caption, "ZEVE Rezevazev: About Qor ZEVE Rezevazev Lite...");
    EXPECT_EQ(text, AboutText());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (x) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form->Widget(); }, 5000));
    }
}

namespace {

// The real engine behind the commands: its options dialog and its logging bit.
struct EngineOptionsTest : DocumentTest {
    TQorQEForm* form = nullptr;
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Done before the main window is made, so the window finds a working engine from the
        // start. No entry of the engine table is replaced in this fixture.
        openEngine();
        ASSERT_NO_FATAL_FAILURE(showMainWindow(root.intf, form));
    }
    void TearDown() override
    {
        QorQEForm = nullptr;
        delete form;
        DocumentTest::TearDown();
    }
};

// Looks for a visible top-level window by its title, since the program has no pointer of its own
// here to the engine's dialog. Null means that it is not up, which the test also uses to see that
// it has closed. The title must match exactly.
QWidget* engineOptionsDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            w->windowTitle() == "Validator Engine Options (Validator/Logging/Tools/Network)")
            return w;
    return nullptr;
}

}  // namespace

TEST_F(EngineOptionsTest, EnginesDialogSwitchesLoggingAndTheMarkFollows)
{
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Focus(form->Widget()));
    }
    auto key = [&](const char* xName, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        if (x) {
            x->Key(xName);
            return;
        }
        // To the dialog's window, which hands it to its focused control as a person's key.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->windowHandle())
            QTest::keyClick(modal->windowHandle(), k, m);
        else
            QTest::keyClick(form->ZOVedu->Widget(), k, m);
    };
    auto marked = [&] { return form->Item("OptionsLoggingEnable")->GetChecked(); };
    // Read from the state as it is, so the test works whether logging starts on or off; later
    // checks compare with this value or its opposite.
    const bool before = marked();
    ASSERT_EQ(before, EngineLoggingEnabled());

    // Ctrl+F4: the engine's dialog; its logging box ticked the other way and OK.
    bool stepped = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* d = engineOptionsDialog();
        if (stepped || !d) return;
        // Set before the wait, which processes events and so lets this timer fire again.
        stepped = true;
        EXPECT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }, 5000));
        // Found by its object name, so the wording of its label does not matter.
        auto* box = d->findChild<QCheckBox*>("EnableLogging");
        ASSERT_NE(box, nullptr);
        box->click();
        key("Return", Qt::Key_Return);
    });
    poll.start();
    form->ZOVedu->SetFocus();
    key("ctrl+F4", Qt::Key_F4, Qt::ControlModifier);
    poll.stop();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(engineOptionsDialog(), nullptr);
    // Asks the engine itself, apart from the mark, so that a mark that moved while the engine did
    // not would be noticed.
    EXPECT_EQ(EngineLoggingEnabled(), !before);
    EXPECT_EQ(marked(), !before) << "the mark shows the engine's bit";
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form->Widget(); }, 5000));

    // Alt+F5 switches it back in the engine.
    form->ZOVedu->SetFocus();
    // The same switch from the other side: the program's command changes the engine's bit back,
    // which also leaves logging as the test found it.
    key("alt+F5", Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(EngineLoggingEnabled(), before);
    EXPECT_EQ(marked(), before);

    // The program information names the real engine's version and the configuration's.
    const std::vector<std::string> info = lines(ProgramInfoText());
    ASSERT_EQ(info.size(), 8u);
    // The real version is not known to the test, so it checks that something follows the label. A
    // bare label is what an engine without version texts would give.
    EXPECT_GT(info[3].size(), std::string("DLLVERSIONSTRING: ").size()) << info[3];
    EXPECT_GT(info[4].size(), std::string("QORCFGVERSION: ").size()) << info[4];
}
