// The tool commands of the main window over the real engine: each text tool replaces the
// document and Undo Last Major Change puts it back (asking first while the output is unsaved),
// the text-file conversion of a chosen file, the log commands, the external viewer, the
// style-sheet checker, and the developer item that lists code-point ranges.
#include "tool_test_util.h"

#include "components/editor/view/zovedu_print.h"
#include "components/editor/view/zovedu_session.h"
#include "editor/main/toolcmds.h"
#include "foundation/tolvregistryex.h"
#include "platform/registry.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/foreign_links.h"
#include "tests/xserver.h"

#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using namespace qor::platform;

const char UndoCaption[] = "ZEVE Rezevazev: Undo?";

struct ToolCommands : MainWindowTest {
    int undoKept()
    {
        int kept = 0;
        for (int i = 0; i < root.vol->undofiles->getCapacity(); ++i)
            if (root.vol->undofiles->getPointer(i)) ++kept;
        return kept;
    }
    void setLogFile(const std::string& path)
    {
        EngineApi.QorSetString(root.vol->ConfigurationHandle, 7008, path.c_str());
    }
};

// The engine's boxes as the person meets them: windows of this program, shown by the program's
// own box service and answered there with the keyboard (on the X server through the server).
struct EngineBoxes : ToolCommands {
    // The program's boxes and choosers; the programs and documents it would start are noted.
    struct Service : QtUiService {
        std::vector<std::vector<std::string>> started;

    protected:
        bool launchProgram(const std::string& program, const std::vector<std::string>& args) override
        {
            started.push_back({program});
            started.back().insert(started.back().end(), args.begin(), args.end());
            return true;
        }
        bool launchDocument(const std::string& target) override
        {
            started.push_back({target});
            return true;
        }
    } real;
    struct Seen {
        std::string caption, text;
        std::string status;  // the status bar's message while the box was up
    };
    std::vector<Seen> seen;
    // Each box is also shot with the window under it (its status bar).
    bool shootWindow = false;

    void SetUp() override
    {
        ToolCommands::SetUp();
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
        setUiService(&real);
    }
    void TearDown() override
    {
        setUiService(&ui);
        ToolCommands::TearDown();
    }
    // Runs `command`, answering each box that comes up with the key `answer` gives for its
    // caption ("n", "y", "Return").
    void answering(const std::function<std::string(const std::string&)>& answer,
                   const std::function<void()>& command)
    {
        XServer* x = XServer::Get();
        QPointer<QMessageBox> answered;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered) return;
            answered = box;
            const std::string caption = box->windowTitle().toStdString();
            seen.push_back({caption, box->text().toStdString(), form->StatusBar->GetPanels()->Items(3)->GetText()});
            const size_t colon = caption.find(':');
            std::string shot = "EngineBox_" + (colon == std::string::npos ? caption : caption.substr(colon + 2));
            for (char& c : shot)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
            SaveScreenshot(box, shot);
            if (shootWindow) SaveScreenshot(form, shot + "_window");
            const std::string key = answer(caption);
            if (x) {
                EXPECT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000));
                x->Key(key);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                const std::string text = b->text().remove('&').toLower().toStdString();
                if ((key == "Return" && b == box->defaultButton()) ||
                    (key.size() == 1 && text[0] == key[0])) {
                    b->click();
                    return;
                }
            }
        });
        poll.start();
        command();
        poll.stop();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
};

TEST_F(EngineBoxes, CleanAsksInAWindowOfTheProgramAndIsAnsweredThere)
{
    // No: the question was all.
    answering([](const std::string&) { return "n"; }, [&] { click("SettingsHTMLConfigClean1"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "ZEVE Rezevazev: Clean Configuration?");
    EXPECT_NE(seen[0].text.find("Are you sure you wish to clean the configuration?"), std::string::npos);

    // Yes: the cleaning runs and says what it did, in a box of the program again.
    seen.clear();
    answering(
        [](const std::string& caption) { return caption.find('?') != std::string::npos ? "y" : "Return"; },
        [&] { click("SettingsHTMLConfigClean1"); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].caption, "ZEVE Rezevazev: Cleaning Results");
    EXPECT_NE(seen[1].text.find("tag names deleted"), std::string::npos);
}

// Also for a page whose line of 4 MB is followed by another, which the engine reads from its
// file a piece at a time.
TEST_F(EngineBoxes, RevalidateLastDocumentShowsItsResult)
{
    const std::string pages[] = {
        file("last.html", "<html><head><title>t</title></head><body><blink>x</blink></body></html>\n"),
        file("long.html", "<p>" + std::string(4u << 20, 'a') + "</p>\n<p>b</p>\n"),
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        real.started.clear();
        root.tools->LastValidateToolFilename = page.c_str();
        // As set up: the viewer opens the report written beside the page (before, nobody was
        // taken to be at the screen and no viewer was started).
        answering([](const std::string&) { return "Return"; },
                  [&] {
                      if (XServer* x = XServer::Get())
                          x->Key("F12");
                      else
                          click("RevalidateLastDocument1");
                      (void)QTest::qWaitFor([this] { return !seen.empty() || !real.started.empty(); }, 10000);
                  });
        ASSERT_EQ(real.started.size(), 1u);
        ASSERT_EQ(real.started[0].size(), 2u);
        EXPECT_EQ(real.started[0][1], page + ".val");
        EXPECT_TRUE(seen.empty());
    }
}

// F12 before any file was validated says there is none to validate again, rather than that an
// engine call failed and support should hear of it.
TEST_F(EngineBoxes, RevalidateBeforeAnyValidationSaysThereIsNone)
{
    root.tools->LastValidateToolFilename = "";
    answering([](const std::string&) { return "Return"; },
              [&] {
                  if (XServer* x = XServer::Get())
                      x->Key("F12");
                  else
                      click("RevalidateLastDocument1");
                  (void)QTest::qWaitFor([this] { return !seen.empty(); }, 10000);
              });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "ZEVE Rezevazev: Revalidate Last Document");
    EXPECT_EQ(seen[0].text,
              "No document file has been validated yet, so there is no last document to validate again.");
    EXPECT_TRUE(real.started.empty());
}

// A validation that fails, with the box of the editor's engine call or one of the engine's
// own: while the box is up the status bar never says the document is still being validated, and
// once it is answered the bar says the validation failed.
int32_t refuseRun(int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t boxAndNoTagNames(int32_t, int32_t, int32_t, int32_t)
{
    qor::platform::uiService().messageBox(0, "ZEVE Rezevazev: Cannot Validate", "No tag names.",
                                          qor::platform::MB_ICONERROR);
    return -19;
}

TEST_F(EngineBoxes, AFailedValidationIsOnTheStatusBarUnderItsBox)
{
    open(file("page.html", "<p>one</p>\n"));
    const auto run = EngineApi.QorRunJob;
    shootWindow = true;
    for (auto failing : {refuseRun, boxAndNoTagNames}) {
        EngineApi.QorRunJob = failing;
        seen.clear();
        answering([](const std::string&) { return "Return"; },
                  [&] {
                      if (XServer* x = XServer::Get())
                          x->Key("F6");
                      else
                          click("ToolsValidate");
                      (void)QTest::qWaitFor([this] { return !seen.empty(); }, 10000);
                  });
        ASSERT_EQ(seen.size(), 1u);
        SCOPED_TRACE(seen[0].caption);
        EXPECT_EQ(seen[0].status.find("Validating"), std::string::npos) << seen[0].status;
        EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(), "Validation failed.");
    }
    EngineApi.QorRunJob = run;
}

// F12 with something at the report's name that the report cannot replace: after the engine's
// box the status bar says the report was not written, not the counts.
TEST_F(EngineBoxes, ARefusedReportLeavesTheStatusBarSayingSo)
{
    const std::string page = file("report.html", "<p>one\n"), report = page + ".val";
    ASSERT_EQ(::mkdir(report.c_str(), 0777), 0);
    root.tools->LastValidateToolFilename = page.c_str();
    shootWindow = true;
    answering([](const std::string&) { return "Return"; },
              [&] {
                  if (XServer* x = XServer::Get())
                      x->Key("F12");
                  else
                      click("RevalidateLastDocument1");
                  (void)QTest::qWaitFor([this] { return !seen.empty(); }, 10000);
              });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find("folder"), std::string::npos) << seen[0].text;
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(), "Report not written.");
    SaveScreenshot(form, "RevalidateReportNotWritten_window");
    EXPECT_TRUE(real.started.empty()) << "no viewer for a report not written";
    ::rmdir(report.c_str());
}

// A print to a file whose name the form accepted but which is a pipe by the time printing
// starts: refused in a box captioned "Print", as the form's own refusals are, not under the
// window's title; nothing waits on the pipe.
TEST_F(EngineBoxes, APrintRefusedWhenItStartsIsToldInAPrintBox)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    open(file("page.html", "<p>one</p>\n"));
    const std::string out = dir + "/page.pdf";
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        f->OutputFileEdit->SetText(out);
        SaveScreenshot(f, "PrintForm_beforePipe");
        f->OkBut->Click();
        ASSERT_EQ(::mkfifo(out.c_str(), 0666), 0);
    };
    answering([](const std::string&) { return "Return"; }, [&] { click("FilePrint"); });
    ZoveduSession().OnDialogShown = {};
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Print");
    EXPECT_NE(seen[0].text.find("is a named pipe"), std::string::npos) << seen[0].text;
    struct stat st;
    ASSERT_EQ(::lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ToolCommands, EachTextToolIsTakenBackByUndoAfterItsQuestion)
{
    const std::string original = "<P CLASS=\"A\">One</P>\n<b>two</b>";
    const struct {
        const char* item;
        std::function<bool(const std::string&)> expected;
    } cases[] = {
        {"ToolsLowercase", [](const std::string& t) { return t.find("<p class=") != std::string::npos; }},
        {"ToolsUppercase", [](const std::string& t) { return t.find("<B>two</B>") != std::string::npos; }},
        {"ToolsStrip", [](const std::string& t) { return t.find('<') == std::string::npos; }},
        {"ToolsTemplate", [](const std::string&) { return true; }},
    };
    const std::string path = file("page.html", original + "\n");
    open(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ui.clear();
        fileinfoclass* before = doc();
        click(c.item);
        ASSERT_NE(doc(), before) << "the tool's output replaces the document";
        EXPECT_TRUE(c.expected(text())) << text();
        EXPECT_TRUE(doc()->source->GetModified());
        EXPECT_EQ(form->ZOVedu->GetSource(), doc()->source);
        EXPECT_TRUE(form->Item("EditUndoLastMajorChange")->GetEnabled());

        // No: the tool's output stays.
        const std::string output = text();
        ui.queueAnswer(IDNO);
        click("EditUndoLastMajorChange");
        ASSERT_EQ(boxCaptions(), std::vector<std::string>{UndoCaption});
        EXPECT_EQ(ui.calls()[0].text, "You will lose your changes if you undo. Do you still want to undo?");
        EXPECT_EQ(text(), output);

        // Yes: the document as it was, shown, and nothing left to undo.
        ui.queueAnswer(IDYES);
        click("EditUndoLastMajorChange");
        EXPECT_EQ(text(), original);
        EXPECT_EQ(doc(), before);
        EXPECT_EQ(form->ZOVedu->GetSource(), before->source);
        EXPECT_FALSE(form->Item("EditUndoLastMajorChange")->GetEnabled());
        EXPECT_EQ(undoKept(), 0);
        ui.clear();
        click("EditUndoLastMajorChange");
        EXPECT_EQ(ui.callCount(), 0u);
        EXPECT_EQ(text(), original);
        before->source->SetModified(false);
    }
}

TEST_F(ToolCommands, UndoTakesBackOneRunAndAsksNothingOnceTheOutputIsSaved)
{
    const std::string path = file("page.html", "<p>one</p>\n");
    open(path);
    click("ToolsUppercase");
    ASSERT_EQ(text(), "<P>one</P>");
    click("ToolsStrip");
    ASSERT_EQ(text(), "one");
    EXPECT_EQ(undoKept(), 1);

    // Saved output: no question; the version of the first run comes back. The editor's own
    // save is no change on disk: no reload offer when it comes back nor when the window is
    // activated again, while a change by another program still brings the offer.
    form->FileSaveClick(nullptr);
    ASSERT_FALSE(doc()->source->GetModified());
    ui.clear();
    click("EditUndoLastMajorChange");
    EXPECT_EQ(text(), "<P>one</P>");
    form->AppActivate(nullptr);
    EXPECT_EQ(ui.callCount(), 0u) << dump();
    EXPECT_EQ(doc()->CheckChangedOnDisk(0), 0);
    click("EditUndoLastMajorChange");
    EXPECT_EQ(text(), "<P>one</P>");
    writeFile(path, "<p>changed elsewhere</p>\n");
    ui.queueAnswer(IDNO);
    form->AppActivate(nullptr);
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Reload?"}) << dump();
    EXPECT_EQ(text(), "<P>one</P>");

    // A document closed and opened again has nothing to undo.
    click("ToolsLowercase");
    ASSERT_EQ(text(), "<p>one</p>");
    doc()->source->SetModified(false);
    form->CloseFileTab(nullptr, -1, 2);
    open(path);
    ui.clear();
    click("EditUndoLastMajorChange");
    EXPECT_EQ(ui.callCount(), 0u);
    EXPECT_EQ(doc()->undoindex, -1);
}

// A text tool changes what it was asked to and no other byte: Ctrl+F6 (or Ctrl+F8) and Ctrl+S on
// a file with mixed line ends and NUL bytes write back each kept line's end and every NUL, also
// where the tool moved it; where the save would have to rewrite the whole file anyway, it asks
// first, as for a typed change.
TEST_F(ToolCommands, TextToolsKeepLineEndsAndNulBytes)
{
    using namespace std::string_literals;
    // A chord as a person presses it: on the X server into the focused window, else to the view.
    XServer* x = XServer::Get();
    auto press = [&](const char* Chord, Qt::Key Key) {
        if (!x) {
            QTest::keyClick(form->ZOVedu->Widget(), Key, Qt::ControlModifier);
            return;
        }
        ASSERT_TRUE(x->Focus(form->Widget()));
        x->Key(Chord);
        x->Settle();
    };
    const struct {
        const char* name;
        const char* chord;
        Qt::Key key;
        std::string before, after;
    } cases[] = {
        {"mixed line ends", "ctrl+F6", Qt::Key_F6, "<P>One</P>\r\n<B>two</B>\r<I>three</I>\n<U>four</U>\r\n",
         "<p>One</p>\r\n<b>two</b>\r<i>three</i>\n<u>four</u>\r\n"},
        {"NUL bytes", "ctrl+F6", Qt::Key_F6, "<P>a\0b</P>\r\n\0<B>\0</B>\0\r\n"s,
         "<p>a\0b</p>\r\n\0<b>\0</b>\0\r\n"s},
        {"no final line end", "ctrl+F6", Qt::Key_F6, "<P>x</P>\r<P>y</P>", "<p>x</p>\r<p>y</p>"},
        {"NUL bytes between stripped tags", "ctrl+F8", Qt::Key_F8, "<P>A\0b</P>\r\n<P>C\0</P>\r\n<I>x</I>"s,
         "A\0b\r\nC\0\r\nx"s},
        {"NUL bytes inside stripped tags", "ctrl+F8", Qt::Key_F8, "\0<b\0>\0\n<i x='\0'>y\0\n"s, "\0\0\ny\0\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("page.html", c.before);
        open(path);
        fileinfoclass* before = doc();
        press(c.chord, c.key);
        ASSERT_NE(doc(), before) << c.chord << " runs its tool";
        ui.clear();
        press("ctrl+s", Qt::Key_S);
        EXPECT_EQ(ui.callCount(), 0u) << dump();
        EXPECT_FALSE(doc()->source->GetModified());
        EXPECT_EQ(readFile(path), c.after);
        form->CloseFileTab(nullptr, -1, 2);
    }

    // Windows-1252 with mixed ends, and a character that encoding cannot hold: the save asks.
    const std::string bytes = "<P>caf\xE9</P>\r\n<B>x</B>\n";
    const std::string path = file("latin.html", bytes);
    open(path);
    doc()->source->JumpTo(0, 1);
    doc()->source->Insert(U"\u03A9");
    press("ctrl+F6", Qt::Key_F6);
    ASSERT_EQ(text(), "<p>caf\u00E9</p>\n\u03A9<b>x</b>");
    ui.clear();
    ui.queueAnswer(IDNO);
    press("ctrl+s", Qt::Key_S);
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Save Unedited Changes?"}) << dump();
    EXPECT_EQ(readFile(path), bytes);
}

TEST_F(ToolCommands, ReadOnlyDocumentIsNotReplaced)
{
    open(file("page.html", "<p>one</p>\n"));
    fileinfoclass* before = doc();
    before->SetReadOnly(1);
    for (const char* item : {"ToolsLowercase", "ToolsUppercase", "ToolsStrip", "ToolsTemplate"}) {
        click(item);
        EXPECT_EQ(doc(), before) << item;
    }
    EXPECT_EQ(text(), "<p>one</p>");
    EXPECT_EQ(undoKept(), 0);
}

TEST_F(ToolCommands, ConvertRewritesTheChosenFileAndRemembersIt)
{
    const std::string path = file("dos.txt", "one\r\ntwo\r\n");
    // Cancelled: nothing happens.
    click("ToolsConvert");
    EXPECT_STREQ(root.tools->LastToolFilename.getString(), "");
    toOpen = {path};
    click("ToolsConvert");
    EXPECT_STREQ(root.tools->LastToolFilename.getString(), path.c_str());
    EXPECT_STREQ(root.vol->ToolFileName.getString(), path.c_str());
    EXPECT_EQ(form->StatusBar->GetPanels()->Items(3)->GetText(), "Tool processing completed successfully.");
    const std::string after = readFile(path);
    EXPECT_NE(after.find("one"), std::string::npos);
    EXPECT_NE(after.find("two"), std::string::npos);

    // A UTF-16 page stays UTF-16 with its mark, and its NUL stays: only the line ends change.
    using namespace std::string_literals;
    const std::string wide = file("wide.txt", "\xFF\xFEo\0\0\0\n\0t\0\r\0"s);
    toOpen = {wide};
    click("ToolsConvert");
    const std::vector<std::string> ends = {"\r\0\n\0"s, "\n\0"s, "\r\0"s};
    const std::string converted = readFile(wide);
    EXPECT_TRUE(std::any_of(ends.begin(), ends.end(), [&](const std::string& e) {
        return converted == "\xFF\xFEo\0\0\0"s + e + "t\0"s + e;
    })) << converted.size();
}

TEST_F(ToolCommands, LogIsViewedAndDeletedEvenWhileOpenAndModified)
{
    const std::string log = dir + "/validation.log";
    setLogFile(log);
    click("ViewLog");
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: No Log File On Disk"});
    EXPECT_EQ(ui.calls()[0].text, "There is currently no log file on disk.");

    writeFile(log, "a line of the log\n");
    click("OptionsLoggingView");
    ASSERT_STREQ(doc()->filename.getString(), log.c_str());
    const int tabs = form->TabControl1->Tabs()->Count();
    doc()->source->SetTextUtf8("changed");
    doc()->source->SetModified(true);

    // Cancel at the closing question keeps everything.
    ui.clear();
    ui.queueAnswer(IDYES);
    ui.queueAnswer(IDCANCEL);
    click("OptionsLoggingDelete");
    EXPECT_EQ(boxCaptions(), (std::vector<std::string>{"ZEVE Rezevazev: Delete Log File?",
                                                       "ZEVE Rezevazev: Log File Will Be Closed In Editor"}));
    EXPECT_EQ(ui.calls()[0].text, "Are you sure you want to delete the log file \"" + log + "\"?");
    EXPECT_TRUE(std::filesystem::exists(log));

    // OK closes the document without a save question, then the file goes.
    ui.clear();
    ui.queueAnswer(IDYES);
    ui.queueAnswer(IDOK);
    click("OptionsLoggingDelete");
    EXPECT_EQ(boxCaptions().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(form->FindOpenDocument(log.c_str(), nullptr), nullptr);
    EXPECT_LE(form->TabControl1->Tabs()->Count(), tabs);
    EXPECT_EQ(readFile(log), "");
}

// The person's log lies in a folder of theirs inside a folder others may write; the other user
// swaps that folder for a link to the person's private folder, which holds a file of the log's
// name. Swapped before Delete Log, the log is refused in words naming the link; swapped while
// the question is up, the file removed is still the log the person was asked about. The
// private file stays either way.
TEST_F(ToolCommands, DeleteLogRemovesNothingThroughASwappedFolder)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const std::string logs = fl.shared() + "/logs", aside = fl.shared() + "/logs.aside";
    const std::string log = logs + "/qor-log.txt", privateLogs = fl.home() + "/private-logs";
    const std::string privateLog = privateLogs + "/qor-log.txt";
    ASSERT_EQ(::mkdir(privateLogs.c_str(), 0700), 0);
    ForeignLinks::put(privateLog, ForeignLinks::PersonText);
    setLogFile(log);
    const auto lay = [&] {
        std::filesystem::remove_all(logs);
        std::filesystem::remove_all(aside);
        ASSERT_EQ(::mkdir(logs.c_str(), 0755), 0);
        writeFile(log, "a line of the log\n");
    };
    const auto swap = [&] {
        ASSERT_EQ(::rename(logs.c_str(), aside.c_str()), 0);
        ASSERT_FALSE(fl.plant("logs", privateLogs).empty());
    };

    // Swapped before: refused, and the box says through what.
    lay();
    swap();
    ui.clear();
    click("OptionsLoggingDelete");
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Error Deleting Log File"});
    EXPECT_NE(ui.calls()[0].text.find("on the way is a symbolic link of user nobody to \"" + privateLogs),
              std::string::npos)
        << ui.calls()[0].text;
    EXPECT_EQ(ForeignLinks::read(privateLog), ForeignLinks::PersonText);
    EXPECT_TRUE(std::filesystem::exists(aside + "/qor-log.txt"));

    // Swapped while the question is up: the log asked about goes, wherever it was moved.
    struct SwapAtQuestion : qor::platform::ScriptedUiService {
        std::function<void()> swap;
        int messageBox(uint32_t owner, const std::string& caption, const std::string& text, unsigned flags) override
        {
            if (swap) std::exchange(swap, nullptr)();
            return qor::platform::ScriptedUiService::messageBox(owner, caption, text, flags);
        }
    } swapping;
    lay();
    swapping.swap = swap;
    swapping.queueAnswer(IDYES);
    qor::platform::setUiService(&swapping);
    click("OptionsLoggingDelete");
    qor::platform::setUiService(&ui);
    ASSERT_EQ(swapping.calls().size(), 1u);
    EXPECT_EQ(swapping.calls()[0].text, "Are you sure you want to delete the log file \"" + log + "\"?");
    EXPECT_EQ(ForeignLinks::read(privateLog), ForeignLinks::PersonText);
    EXPECT_FALSE(std::filesystem::exists(aside + "/qor-log.txt"));
}

TEST_F(ToolCommands, ExternalViewerOpensSavedFilesByAddress)
{
    const std::string page = file("a page.html", "<p>x</p>\n");
    open(page);
    click("ViewExternalViewer");
    auto opened = callsOf("openDocument");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].caption, "file://" + dir + "/a%20page.html");

    // No extension: the notice and nothing opened.
    ui.clear();
    open(file("README", "text\n"));
    click("ViewExternalBtn");
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: File Extension Required"});
    EXPECT_TRUE(callsOf("openDocument").empty());

    // Modified: the question; No opens nothing, Yes saves and opens.
    ui.clear();
    open(page);
    doc()->source->SetTextUtf8("<p>y</p>");
    doc()->source->SetModified(true);
    ui.queueAnswer(IDNO);
    click("ViewExternalViewer");
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Save Now?"});
    EXPECT_EQ(ui.calls()[0].text.rfind("\"" + page + "\" must be saved before viewing. Do you want", 0), 0u);
    EXPECT_TRUE(callsOf("openDocument").empty());
    ui.queueAnswer(IDYES);
    click("ViewExternalViewer");
    EXPECT_EQ(readFile(page), "<p>y</p>\n");
    EXPECT_EQ(callsOf("openDocument").size(), 1u);

    // With automatic saving: saved without the question, then opened.
    ui.clear();
    root.cfg->Flags40 |= prgconfigclass::AutoSaveBeforeViewing;
    doc()->source->SetTextUtf8("<p>z</p>");
    doc()->source->SetModified(true);
    click("ViewExternalViewer");
    EXPECT_TRUE(boxCaptions().empty()) << dump();
    EXPECT_EQ(readFile(page), "<p>z</p>\n");
    EXPECT_EQ(callsOf("openDocument").size(), 1u);
}

TEST_F(ToolCommands, StyleSheetCheckerRunsOnlyWhenConfigured)
{
    const std::string css = file("s.css", "p { color: red }\n");
    open(css);
    click("ValidateStyleSheetwithTopStyle1");
    ASSERT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: "});
    EXPECT_EQ(ui.calls()[0].text.rfind("This feature requires TopStyle Pro 2.0 or greater.", 0), 0u);
    EXPECT_TRUE(callsOf("startProgram").empty());

    {
        TolvRegistryEx key(0);
        key.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(key.OpenKeyEx("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TopStyle2.exe", true));
        key.WriteStringEx("", "/opt/topstyle/topstyle");
    }
    ui.clear();
    click("ValidateStyleSheetwithTopStyle1");
    auto started = callsOf("startProgram");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].caption, "/opt/topstyle/topstyle");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"/v", css}));

    ui.clear();
    ui.setLaunchResult(false);
    click("ValidateStyleSheetwithTopStyle1");
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Could Not Validate Document"});
}

// TopStyle that starts and then fails is told as the check it was asked for, with what the
// program itself said, not as a program that could not be started.
TEST_F(ToolCommands, TopStyleFailingAfterItStartedSaysTheCheckFailed)
{
    const std::string css = file("t.css", "p { color: red }\n");
    open(css);
    const std::string program =
        file("topstyle", "#!/bin/sh\necho 'TopStyle: the style sheet could not be read' >&2\nexit 3\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    {
        TolvRegistryEx key(0);
        key.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(key.OpenKeyEx("SOFTWARE\\Bradbury\\TopStyle", true));
        key.WriteStringEx("CurrentProVersion", program.c_str());
    }
    // Programs really start; the boxes are noted.
    struct Boxes : NonInteractiveUiService {
        std::vector<std::pair<std::string, std::string>> seen;
        int messageBox(uint32_t, const std::string& caption, const std::string& text, unsigned) override
        {
            seen.emplace_back(caption, text);
            return IDOK;
        }
    } boxes;
    setUiService(&boxes);
    click("ValidateStyleSheetwithTopStyle1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.empty(); }, 10000));
    setUiService(&ui);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].first, "ZEVE Rezevazev: Could Not Validate Document");
    EXPECT_EQ(
        boxes.seen[0].second,
        "An error occurred validating this document with TopStyle.\n\nTopStyle: the style sheet could not be "
        "read");
}

TEST_F(ToolCommands, DeveloperItemsAreHidden)
{
    for (const char* name : {"SettingsHTMLConfigExportPrograms", "TBItem6", "HelpDebugging", "DeveloperMenu"}) {
        TBarCustomItem* item = form->Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->GetVisible()) << name;
    }
    for (const char* name : {"SettingsHTMLConfigClean1", "SettingsHTMLConfigSaveAs1", "OptionsLoggingDelete",
                             "ToolsConvert", "ToolsTemplate"})
        EXPECT_TRUE(form->Item(name)->GetVisible()) << name;
    EXPECT_EQ(form->Item("ToolsTemplate")->GetShortCut(), ShortCut(VK_F7, ssCtrl));
    EXPECT_EQ(form->Item("ViewExternalViewer")->GetShortCut(), ShortCut(VK_F8, ssAlt));
}

TEST(UnicodeRanges, RunsOfCodePoints)
{
    auto lines = [](std::initializer_list<std::pair<unsigned, unsigned>> runs) {
        std::vector<std::string> out{"0000;<control>;Cc;0;BN;;;;;N;NULL;;;;"};
        char buf[32];
        for (auto [from, to] : runs)
            for (unsigned c = from; c <= to; ++c) {
                std::snprintf(buf, sizeof buf, "%04X;NAME;Lu", c);
                out.push_back(buf);
            }
        return out;
    };
    EXPECT_EQ(UnicodeRangesText(lines({{0x20, 0x7E}, {0xA0, 0xFF}})), "32,160,\r\n\r\n126,255\r\n");
    EXPECT_EQ(UnicodeRangesText(lines({{0x41, 0x41}})), "65,\r\n\r\n65\r\n");
    // The scan stops at plane 15 and writes no last end.
    EXPECT_EQ(UnicodeRangesText(lines({{0x30, 0x31}, {0xF0000, 0xF0001}})), "48,\r\n\r\n49,\r\n");
    EXPECT_EQ(UnicodeRangesText({}), "\r\n\r\n\r\n");
    EXPECT_EQ(UnicodeRangesText({"", "no number", "0041;A"}), "65,\r\n\r\n65\r\n");
}

}  // namespace
