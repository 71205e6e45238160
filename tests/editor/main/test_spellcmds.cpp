// The spelling commands of the main window through the spell dialog, answered by a script of
// button clicks: F7 over the document or its selection, a read-only target, Spell Check All with
// its one end message and its question after a cancel, the options dialog, and the user
// dictionary written back after a check.
#include "tool_test_util.h"

#include "editor/main/spellcmds.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "spell/dialogs/configdialog.h"
#include "spell/dialogs/customdialogs.h"
#include "spell/dialogs/ortospell3.h"
#include "spell/dialogs/spelldialog.h"
#include "spell/customdict.h"
#include "spell/spellformats.h"
#include "spell/spellutils.h"
#include "tests/visual_app.h"
#include "tests/when_ready.h"
#include "tests/xserver.h"
#include "tools/admcompile/admwriter.h"
#include "toolbars/BarItem_loop.h"
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarItem_view.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

namespace {

using namespace qor::platform;

const char EndCaption[] = "Spelling";

// A main dictionary of a few words in a folder of the test's own, and a user dictionary beside
// it; nothing kept in the settings.
std::string useSmallDictionaries(TOrtoSpell3& spell)
{
    const std::string folder =
        testTempDir() + "/cmds-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    qor::spell::ADForceDirectories(folder);
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(qor::spell::buildAdm({"a", "the", "cat", "sat", "dog", "on", "mat"}, "Test", 1033, bytes, error))
        << error;
    writeFile(folder + "/Test.adm", std::string(bytes.begin(), bytes.end()));
    ::unlink((folder + "/user.adu").c_str());
    spell.WriteConfigStorage(qor::spell::csNone);
    TStringList dirs;
    dirs.Add(folder);
    spell.WriteConfigDictionaryDir(&dirs);
    TStringList mains;
    mains.Add("Test.adm");
    spell.WriteDefaultMain(&mains);
    spell.ConfigDefaultActiveCustom = "user.adu";
    spell.WriteSuggestionsDictFN(folder + "/learned.adl");
    return folder;
}

struct SpellCommands : MainWindowTest {
    std::string folder;
    // What the dialog showed at each stop, and the answers still to give.
    std::vector<std::string> prompts;
    // The status text at each stop.
    std::vector<std::string> statuses;
    std::deque<std::function<void(TSpellDialog*)>> answers;
    QTimer* timer = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        folder = useSmallDictionaries(*form->SpellChecker);
        form->SpellChecker->DialogInitialPos = qor::spell::ipScreenCenter;
        timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this] { answerDialog(); });
        timer->start();
    }
    void TearDown() override
    {
        delete timer;
        MainWindowTest::TearDown();
    }
    // At each stop the modal dialog is answered by the next step of the script; with none
    // left it is closed (a cancel).
    void answerDialog()
    {
        auto* d = dynamic_cast<TSpellDialog*>(form->SpellChecker->SpellDialogForm());
        if (!d || !d->Showing() || !form->SpellChecker->Checking()) return;
        const std::string word = d->NotFoundEdit->GetText();
        prompts.push_back(word);
        statuses.push_back(statusText());
        if (prompts.size() == 1) SaveScreenshot(d, "TSpellDialog_main_window_check");
        if (answers.empty()) {
            d->Close();
            return;
        }
        auto step = std::move(answers.front());
        answers.pop_front();
        step(d);
    }
    static void change(TSpellDialog* d) { d->ChangeButton->Click(); }
    static void ignore(TSpellDialog* d) { d->IgnoreButton->Click(); }
    static void add(TSpellDialog* d) { d->AddButton->Click(); }
    std::vector<std::string> endMessages()
    {
        std::vector<std::string> r;
        for (const auto& c : ui.calls())
            if (c.kind == "messageBox" && c.caption == EndCaption) r.push_back(c.text);
        return r;
    }
    std::string statusText() { return form->StatusBar->GetPanels()->Items(3)->GetText(); }
};

TEST_F(SpellCommands, F7ChecksTheDocumentOrOnlyItsSelection)
{
    open(file("a.txt", "teh cat sat\nzorb dog\n"));
    form->SetActiveControl(form->ZOVedu);
    answers = {change, ignore};
    click("ToolsSpellCheck");
    EXPECT_EQ(prompts, (std::vector<std::string>{"teh", "zorb"}));
    EXPECT_EQ(text(), "the cat sat\nzorb dog");
    EXPECT_EQ(statuses.front(), "Beginning spell check for entire document...");
    EXPECT_EQ(statusText(), "The spell check is complete.");
    EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});

    // A selection: only its words.
    prompts.clear();
    ui.clear();
    TCustomMemoSource* src = doc()->source;
    src->JumpTo(0, 1);
    src->SetSelection(stStreamSel, 0, 1, 4, 1);
    answers = {ignore};
    click("SpellCheckBigBtn");
    EXPECT_EQ(prompts, std::vector<std::string>{"zorb"});
    EXPECT_EQ(statuses.back(), "Beginning spell check for selected text only...");
    EXPECT_EQ(statusText(), "The spell check is complete.");

    // Cancelled: the end message says so.
    prompts.clear();
    ui.clear();
    src->ClearSelection();
    src->SetTextUtf8("qqqx cat");
    answers = {};
    click("ToolsSpellCheck");
    EXPECT_EQ(prompts, std::vector<std::string>{"qqqx"});
    EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check was cancelled."});
    EXPECT_EQ(statusText(), "The spell check was cancelled.");
}

// A cancelled check leaves the word it stopped at selected, so that the person sees where it
// stopped. That selection is the checker's: the next F7 checks the whole document again, not
// only that word (which said "complete" with misspelt words left). A selection the person
// makes, and the popup's command, still check only the selection.
TEST_F(SpellCommands, F7AfterACancelChecksTheWholeDocumentAgain)
{
    open(file("a.txt", "the the cat\nteh zorb qqqx dog\n"));
    form->SetActiveControl(form->ZOVedu);
    const std::vector<std::string> all = {"the the", "teh", "zorb", "qqqx"};
    struct Case {
        const char* name;
        std::function<void(TSpellDialog*)> stop;  // the answer at the first stop
        const char* item;
        std::vector<std::string> then;  // what the check after the cancel stops at
    };
    const Case cases[] = {
        {"closed at a repeat", [](TSpellDialog* d) { d->Close(); }, "ToolsSpellCheck", all},
        {"cancelled at a repeat", [](TSpellDialog* d) { d->CancelButton->Click(); }, "SpellCheckBigBtn", all},
        {"the popup's command", [](TSpellDialog* d) { d->Close(); }, "EditorPopupSpellCheck", {"the the"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc()->source->ClearSelection();
        doc()->source->JumpTo(0, 0);
        prompts.clear();
        answers = {c.stop};
        click("ToolsSpellCheck");
        ASSERT_EQ(prompts, std::vector<std::string>{"the the"});
        ASSERT_TRUE(doc()->source->CanCopy());  // the stop is still marked

        prompts.clear();
        ui.clear();
        answers = {ignore, ignore, ignore, ignore};
        click(c.item);
        EXPECT_EQ(prompts, c.then);
        EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
    }

    // A selection of the person's own, even over the same words, is checked alone.
    prompts.clear();
    answers = {[](TSpellDialog* d) { d->Close(); }};
    click("ToolsSpellCheck");
    doc()->source->SetSelection(stStreamSel, 0, 1, 8, 1);
    answers = {ignore, ignore};
    prompts.clear();
    click("ToolsSpellCheck");
    EXPECT_EQ(prompts, (std::vector<std::string>{"teh", "zorb"}));
    EXPECT_EQ(text(), "the the cat\nteh zorb qqqx dog");
}

// The editor popup's Spell Check without a selection checks the word the person right-clicked
// (the click puts the caret in it); it used to check an empty stretch and say "complete".
TEST_F(SpellCommands, ThePopupsCheckWithoutASelectionTakesTheWordAtTheCaret)
{
    open(file("a.txt", "teh cat\nsat zorb dog qqqx"));
    form->SetActiveControl(form->ZOVedu);
    struct Case {
        const char* name;
        int x, y;
        std::vector<std::string> prompts;
        const char* text;
    };
    const Case cases[] = {
        {"inside a word", 6, 1, {"zorb"}, "teh cat\nsat zorb dog qqqx"},
        {"at the start of the first word", 0, 0, {"teh"}, "the cat\nsat zorb dog qqqx"},
        {"after the last word of the document", 17, 1, {"qqqx"}, "the cat\nsat zorb dog qqqx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomMemoSource* src = doc()->source;
        src->ClearSelection();
        src->JumpTo(c.x, c.y);
        prompts.clear();
        ui.clear();
        answers = {c.prompts.front() == "teh" ? change : ignore};
        click("EditorPopupSpellCheck");
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
    }
}

// The same with real input: a right click on the word, then the popup's item by its key.
TEST_F(SpellCommands, ARightClickOnAWordAndThePopupsCheckWithRealInput)
{
    QOR_REQUIRE_XSERVER(x);
    open(file("a.txt", "the cat\nsat zorb dog qqqx"));
    ASSERT_TRUE(x->Show(form->Widget()));
    ASSERT_TRUE(x->Focus(form->Widget()));
    form->ZOVedu->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ZOVedu->Focused(); }, 5000));
    const TPoint at = form->ZOVedu->TextToPixelPoint({6, 1});
    // The press opens the menu and its loop runs inside the press's handling: a timer takes
    // the item by its key once the menu shows.
    answers = {ignore};
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* view = dynamic_cast<TBarPopupWindowView*>(MenuLoopRootView());
        if (!view || !view->Popup()->Widget()->isVisible()) return;
        poll.stop();
        SaveScreenshot(view->Popup(), "TQorQEForm_EditorPopupMenu_on_a_word");
        x->Key("h");
    });
    poll.start();
    x->Click(form->ZOVedu->Widget(), QPoint(at.X + 2, at.Y + form->ZOVedu->GetAveLineHeight() / 2), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !endMessages().empty(); }, 10000));
    EXPECT_EQ(prompts, std::vector<std::string>{"zorb"});
    EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
}

TEST_F(SpellCommands, ReadOnlyTargetsAndEmptyDocuments)
{
    open(file("a.txt", "zorb cat\n"));
    // The focus in a read-only message view: the current editor view is checked.
    form->SetActiveControl(form->ResultsMessageMemo);
    EXPECT_EQ(GetSpellTarget(form), form->ZOVedu);
    answers = {ignore};
    click("ToolsSpellCheck");
    EXPECT_EQ(prompts, std::vector<std::string>{"zorb"});

    // A read-only document: the notice, no check.
    ui.clear();
    prompts.clear();
    doc()->SetReadOnly(1);
    EXPECT_EQ(CanSpellCheck(form, nullptr, 2), 0);
    click("ToolsSpellCheck");
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(boxCaptions(), std::vector<std::string>{"ZEVE Rezevazev: Cannot Spell Check"});
    EXPECT_EQ(ui.calls()[0].text, "Cannot spell check a read only document.");

    // An empty document: nothing to ask, the end message.
    ui.clear();
    doc()->SetReadOnly(0);
    doc()->source->SetTextUtf8("");
    click("ToolsSpellCheck");
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
}

TEST_F(SpellCommands, CheckAllShowsOneEndMessageAndAsksAfterACancel)
{
    open(file("a.txt", "zorb\n"));
    open(file("b.txt", "cat\n"));
    open(file("c.txt", "qqqx\n"));
    answers = {ignore, ignore};
    click("ToolsSpellCheckAll");
    EXPECT_EQ(prompts, (std::vector<std::string>{"zorb", "qqqx"}));
    EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
    EXPECT_EQ(boxCaptions().size(), 1u) << dump();

    // A cancel in the first: the question; No goes on, Yes stops.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        prompts.clear();
        ui.clear();
        answers = {};
        ui.queueAnswer(answer);
        if (answer == IDNO) answers = {[](TSpellDialog* d) { d->Close(); }, ignore};
        click("ToolsSpellCheckAll");
        EXPECT_EQ(boxCaptions().front(), "ZEVE Rezevazev: Cancel Remaining Spell Checks?");
        EXPECT_EQ(ui.calls()[0].text, "Cancel all remaining spell checks?");
        EXPECT_EQ(prompts.size(), answer == IDNO ? 2u : 1u);
        EXPECT_EQ(endMessages().size(), answer == IDNO ? 1u : 0u);
    }
}

// Spell Check All leaves drawing the status text and the document it switched to to the next
// paint: at a stop and at its end the window shows what the status bar and the view hold, not
// an earlier document or message.
TEST_F(SpellCommands, CheckAllShowsTheCurrentDocumentAndStatusAtAStopAndAtItsEnd)
{
    open(file("a.txt", "cat sat on the mat\n"));
    open(file("b.txt", "the dog sat\n\nzorb\n"));
    open(file("c.txt", "a cat\n"));
    // What the window shows of a widget against a fresh drawing of it.
    auto shownAsDrawn = [](TWinControl* control) {
        QWidget* w = control->Widget();
        const QImage shown = ShownOnScreen(w);
        if (shown.isNull()) return true;  // nothing to read the shown pixels from
        return shown == w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    bool statusAtStop = false, viewAtStop = false;
    answers = {[&](TSpellDialog* d) {
        statusAtStop = shownAsDrawn(form->StatusBar);
        viewAtStop = shownAsDrawn(form->ZOVedu);
        d->IgnoreButton->Click();
    }};
    click("ToolsSpellCheckAll");
    ASSERT_EQ(prompts, std::vector<std::string>{"zorb"});
    EXPECT_EQ(statuses.front(), "Beginning spell check for entire document...");
    EXPECT_TRUE(statusAtStop);
    EXPECT_TRUE(viewAtStop);
    EXPECT_EQ(statusText(), "The spell check is complete.");
    EXPECT_EQ(text(), "a cat");
    EXPECT_TRUE(shownAsDrawn(form->StatusBar));
    EXPECT_TRUE(shownAsDrawn(form->ZOVedu));
}

TEST_F(SpellCommands, AddedWordsAreWrittenBackAfterTheCheck)
{
    open(file("a.txt", "zorb cat\n"));
    answers = {add};
    click("ToolsSpellCheck");
    EXPECT_NE(readFile(folder + "/user.adu").find("zorb"), std::string::npos);
}

// The main dictionary in use shrunk, overwritten with something else, or replaced by another
// dictionary while the program runs: the next F7 tells the person once which dictionary was
// refused and why, and the check goes on without it; a good replacement is simply read.
TEST_F(SpellCommands, AMainDictionaryChangedOnDiskIsToldOnceAndTheCheckGoesOn)
{
    const std::string dictionary = folder + "/Test.adm";
    const std::string original = readFile(dictionary);
    std::vector<unsigned char> other;
    std::string error;
    ASSERT_TRUE(qor::spell::buildAdm({"a", "the", "cat", "zorb"}, "Other", 1033, other, error)) << error;
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;  // "" when the new file is read
        std::vector<std::string> prompts;
    };
    const Case cases[] = {
        {"shrunk",
         original.substr(0, original.size() - 10),
         "the file is shorter than its header says",
         {"the", "cat", "zorb"}},
        {"overwritten", std::string(2000, 'x'), "the file is not a main dictionary", {"the", "cat", "zorb"}},
        {"replaced", std::string(other.begin(), other.end()), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dictionary, original);
        open(file(std::string(c.name) + ".txt", "the cat zorb\n"));
        prompts.clear();
        answers = {ignore};
        click("ToolsSpellCheck");
        ASSERT_EQ(prompts, std::vector<std::string>{"zorb"});

        writeFile(dictionary, c.bytes);
        std::vector<std::string> expected;
        if (!c.reason.empty())
            expected.push_back("The main dictionary \"" + dictionary +
                               "\" could not be loaded, so its words are not used: " + c.reason + ".");
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            prompts.clear();
            ui.clear();
            answers = {ignore, ignore, ignore};
            click("ToolsSpellCheck");
            EXPECT_EQ(prompts, c.prompts);
            std::vector<std::string> notices;
            for (const auto& call : ui.calls())
                if (call.kind == "messageBox" && call.caption == "ZEVE Rezevazev: Main Dictionary Not Loaded")
                    notices.push_back(call.text);
            EXPECT_EQ(notices, round == 0 ? expected : std::vector<std::string>{});
            EXPECT_EQ(endMessages(), std::vector<std::string>{"The spell check is complete."});
            EXPECT_EQ(text(), "the cat zorb");
        }
    }
}

// A main dictionary in use that is refused at load is told by its name between quotes, its
// controls escaped, so that no line feed or escape sequence in a name makes lines of its own in
// the box; another user's link in its place (planted in a shared folder of dictionaries) is told
// with its owner and where it points, and is never read.
TEST_F(SpellCommands, ARefusedMainDictionaryIsToldByItsQuotedName)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    const std::string secret = testTempDir() + "/secret.txt";
    writeFile(secret, "the person's own file\n");
    struct Row {
        const char* what;
        std::string name;
        bool othersLink;   // a link to the secret file, of user nobody
        std::string told;  // the box's text after "The main dictionary "
    };
    const Row rows[] = {
        {"controls in the name", "Te\nst\x1b[2J.adm", false,
         "\"" + folder +
             "/Te\\x0ast\\x1b[2J.adm\" could not be loaded, so its words are not used: the file is not "
             "a main dictionary."},
        {"another user's link", "Team.adm", true,
         "\"" + folder +
             "/Team.adm\" could not be loaded, so its words are not used: the file is a symbolic "
             "link of user nobody to \"" +
             secret + "\", and no file is read through another user's link."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.othersLink && (::geteuid() != 0 || !nobody)) continue;
        const std::string path = folder + "/" + row.name;
        // The person's dictionary at first; the name is refused once it changed on disk.
        if (row.othersLink) {
            ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
            ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        } else {
            writeFile(path, readFile(folder + "/Test.adm"));
        }
        TStringList* mains = form->SpellChecker->Configuration()->ReadMainDictionaries();
        mains->Clear();
        mains->Add(row.name);
        ui.clear();
        form->SpellChecker->ReloadDictionaries();
        if (!row.othersLink) {
            open(file(std::string(row.what) + " before.txt", "the cat zorb\n"));
            answers = {ignore};
            click("ToolsSpellCheck");
            writeFile(path, std::string(2000, 'x'));
        }
        open(file(std::string(row.what) + ".txt", "the cat zorb\n"));
        prompts.clear();
        answers = {ignore, ignore, ignore};
        click("ToolsSpellCheck");
        std::vector<std::string> notices;
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox" && call.caption == "ZEVE Rezevazev: Main Dictionary Not Loaded")
                notices.push_back(call.text);
        EXPECT_EQ(notices, std::vector<std::string>{"The main dictionary " + row.told});
        EXPECT_EQ(prompts, (std::vector<std::string>{"the", "cat", "zorb"}))
            << "the check goes on without it";
        EXPECT_EQ(readFile(secret), "the person's own file\n");
    }
}

// Main dictionaries that cannot be used are told as they are chosen, not at a later check: a
// folder found with Locate Dictionaries... holds another user's link (planted in a shared
// folder, aimed at one of the person's files) and files damaged from the start. Each is told in
// a box of its own over the options, with the link's owner and target or the damage; ticking
// one, closing the options, opening them again and a check tell nothing more.
TEST_F(SpellCommands, MainDictionariesThatCannotBeUsedAreToldAsTheyAreLocated)
{
    const std::string more = folder + "/more";
    qor::spell::ADForceDirectories(more);
    const std::string secret = testTempDir() + "/located-secret.txt";
    writeFile(secret, "the person's own file\n");
    const std::string good = readFile(folder + "/Test.adm");
    struct Row {
        const char* name;
        std::string bytes;  // empty: another user's link to the secret file
        std::string reason;
    };
    const struct passwd* nobody = ::getpwnam("nobody");
    std::vector<Row> rows = {
        {"Cut.adm", good.substr(0, qor::spell::kAdmHeaderBlock + 20), "the file ends inside its header"},
        {"Short.adm", good.substr(0, 40), "the file is too short to be a main dictionary"},
        {"Wrong.adm", std::string(2000, 'x'), "the file is not a main dictionary"},
    };
    if (::geteuid() == 0 && nobody)
        rows.insert(rows.begin() + 2, {"Team.adm", "",
                                       "the file is a symbolic link of user nobody to \"" + secret +
                                           "\", and no file is read through another user's link"});
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        const std::string path = more + "/" + row.name;
        if (row.bytes.empty()) {
            ASSERT_EQ(::symlink(secret.c_str(), path.c_str()), 0);
            ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        } else {
            writeFile(path, row.bytes);
        }
        expected.push_back("The main dictionary \"" + path +
                           "\" could not be loaded, so its words are not used: " + row.reason + ".");
    }
    form->SpellChecker->ChooseFolder = [&](const std::string&) { return more; };
    auto dialog = []() -> TSpellCheckConfigDialog* {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TSpellCheckConfigDialog*>(Screen->Forms(i)); f && f->Showing())
                return f;
        return nullptr;
    };

    // The boxes are real ones, answered as they come: Return on the X server, else their button.
    XServer* x = XServer::Get();
    QtUiService real;
    setUiService(&real);
    std::vector<std::string> told;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        EXPECT_EQ(box->windowTitle().toStdString(), "ZEVE Rezevazev: Main Dictionary Not Loaded");
        // The box may break a long name anywhere (a zero-width space): the words are the rest.
        told.push_back(box->text().remove(QChar(0x200B)).toStdString());
        const Row& row = rows[std::min(told.size(), rows.size()) - 1];
        SaveScreenshot(box,
                       std::string("MainDictionaryNotLoaded_") + (row.bytes.empty() ? "link" : row.name));
        for (QLabel* l : box->findChildren<QLabel*>())
            if (!l->text().isEmpty()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            }
        if (x && QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 5000))
            x->Key("Return");
        else
            box->buttons().front()->click();
    });
    answer.start();

    QObject scope;
    std::vector<std::string> toldWhileOpen;
    // Locate, then, once every box was answered, try to tick the damaged one (it stays unticked)
    // and close with OK.
    WhenReady([dialog] { return dialog() != nullptr; },
              [&, dialog](bool up) {
                  ASSERT_TRUE(up);
                  TCheckListView* list = dialog()->MainDictionaries;
                  list->SetChecked(list->Count() - 1, true);
                  WhenReady(
                      [&] {
                          return told.size() >= expected.size() &&
                                 !qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                      },
                      [&, dialog](bool) {
                          toldWhileOpen = told;
                          TCheckListView* list = dialog()->MainDictionaries;
                          for (int i = 0; i < list->Count(); ++i)
                              if (list->SubItem(i) == "Wrong.adm") {
                                  EXPECT_EQ(list->Caption(i), "???");
                                  list->SetChecked(i, true);
                                  EXPECT_FALSE(list->Checked(i));
                              }
                          SaveScreenshot(dialog(), "TSpellCheckConfigDialog_located_told");
                          dialog()->OK->Click();
                      },
                      10000, &scope);
              },
              10000, &scope);
    click("OptionsSpellChecker");
    EXPECT_EQ(toldWhileOpen, expected) << "told while the options are open, at Locate";
    EXPECT_EQ(told, expected);
    EXPECT_LT(form->SpellChecker->Configuration()->ReadMainDictionaries()->IndexOf("Wrong.adm"), 0);

    // Once is enough: the options again, and a check, tell nothing more.
    told.clear();
    WhenReady([dialog] { return dialog() != nullptr; },
              [dialog](bool up) {
                  if (up) dialog()->OK->Click();
              },
              10000, &scope);
    click("OptionsSpellChecker");
    answer.stop();
    setUiService(&ui);
    ui.clear();
    open(file("located.txt", "the cat zorb\n"));
    answers = {ignore};
    click("ToolsSpellCheck");
    EXPECT_EQ(prompts, std::vector<std::string>{"zorb"});
    EXPECT_TRUE(told.empty());
    for (const auto& call : ui.calls())
        EXPECT_NE(call.caption, "ZEVE Rezevazev: Main Dictionary Not Loaded") << call.text;
    EXPECT_EQ(readFile(secret), "the person's own file\n");
}

// The spell dialog with the person's keys on the X server: F7 shows it with the keys in the
// replacement (the not-found word is only shown), so that typing a word and Alt+H change the
// word. Options..., OK (nothing changed) leaves the check at the word the dialog showed, in a
// whole check and in a selection, and keeps the answers before it undoable.
TEST_F(SpellCommands, TheDialogTakesTypingAndOptionsKeepItsWordWithRealKeys)
{
    QOR_REQUIRE_XSERVER(x);
    timer->stop();  // the keys below answer the dialog
    ASSERT_TRUE(x->Show(form->Widget()));
    auto spellDialog = [&]() -> TSpellDialog* {
        auto* d = dynamic_cast<TSpellDialog*>(form->SpellChecker->SpellDialogForm());
        return d && d->Showing() && form->SpellChecker->Checking() ? d : nullptr;
    };
    // The dialog is up at the word, has the keys and takes answers.
    auto shows = [&](const std::string& word) {
        return [&, word] {
            TSpellDialog* d = spellDialog();
            return d && d->NotFoundEdit->GetText() == word && d->IgnoreButton->GetEnabled();
        };
    };
    auto options = [&]() -> TSpellCheckConfigDialog* {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TSpellCheckConfigDialog*>(Screen->Forms(i)); f && f->Showing()) return f;
        return nullptr;
    };
    auto optionsUp = [&] { return options() != nullptr; };
    bool acting = false;  // a step's act is under way
    // The window that is up gets the input focus, as a window manager gives it, then the key.
    auto key = [&](const char* chord) {
        return [&, chord] {
            TCustomForm* up = options();
            if (!up) up = spellDialog();
            if (up) {
                ASSERT_TRUE(x->Focus(up->Widget()));
            }
            acting = false;  // the next step may come inside the loop this key starts
            x->Key(chord);
        };
    };
    // Each step waits until its moment has come and then acts. F7 and the options run modal
    // loops, inside which the later steps go on.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    auto run = [&](std::vector<Step> steps) {
        ASSERT_TRUE(x->Focus(form->Widget()));
        form->ZOVedu->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ZOVedu->Focused(); }, 5000));
        size_t next = 0;
        acting = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Acted from a timer of its own: Qt does not fire the driver again while its
            // handler runs, and an act may run a modal loop in which the next steps come.
            if (next < steps.size() && !acting && steps[next].ready()) {
                acting = true;
                QTimer::singleShot(0, qApp, [&, act = steps[next++].act] { act(); });
            }
        });
        driver.start();
        steps.insert(steps.begin(), {[] { return true; }, key("F7")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return next == steps.size() && !form->SpellChecker->Checking(); },
                                    20000))
            << "stopped before step " << next;
        driver.stop();
        if (form->SpellChecker->Checking()) form->SpellChecker->StopCheck(true);
    };

    // Typing goes to the replacement at once.
    open(file("typed.txt", "teh cat\n"));
    bool typedInto = false;
    std::string fieldBeforeChange;
    run({{shows("teh"),
          [&] {
              ASSERT_TRUE(x->Focus(spellDialog()->Widget()));
              typedInto = QApplication::focusWidget() == spellDialog()->ReplaceWithEdit->Widget();
              SaveScreenshot(spellDialog(), "TSpellDialog_x_first_stop");
              // One key after the other, each handled before the next: the driver waits.
              for (const char* k : {"s", "a", "t"}) x->Key(k);
              fieldBeforeChange = spellDialog()->ReplaceWithEdit->GetText();
              key("alt+h")();
          }}});
    EXPECT_EQ(fieldBeforeChange, "sat");
    EXPECT_EQ(text(), "sat cat");
    EXPECT_TRUE(typedInto);

    // Options..., OK at the second stop: the same word again, and Undo still reaches the first.
    struct Case {
        const char* name;
        bool selection;  // only "qqqx zorb" selected
        const char* first;
        const char* second;
        const char* closeOptions;  // OK, the default button, or Esc (the dialog has no Cancel)
    };
    const Case cases[] = {
        {"whole text", false, "blarg", "qqqx", "Return"},
        {"selection", true, "qqqx", "zorb", "Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(file(std::string(c.name) + ".txt", "blarg cat qqqx zorb\n"));
        if (c.selection) doc()->source->SetSelection(stStreamSel, 10, 0, 19, 0);
        bool undoAfterOptions = false;
        std::vector<Step> steps = {
            {shows(c.first), key("alt+g")},  // Ignore
            {shows(c.second), key("alt+o")},
            {optionsUp, key(c.closeOptions)},
            {shows(c.second),
             [&] {
                 undoAfterOptions = spellDialog()->UndoButton->GetEnabled();
                 key("alt+u")();
             }},
            {shows(c.first), key("alt+g")},
            {shows(c.second), key("alt+g")},
        };
        if (!c.selection) steps.push_back({shows("zorb"), key("alt+g")});
        run(steps);
        EXPECT_TRUE(undoAfterOptions);
        EXPECT_EQ(text(), "blarg cat qqqx zorb");
    }
}

// A user dictionary that is damaged is told once, with its file and reason, when F7 would use
// it; the check goes on without it.
TEST_F(SpellCommands, ADamagedUserDictionaryIsToldOnce)
{
    const std::string adu = folder + "/user.adu";
    writeFile(adu, std::string(300, 'x'));
    open(file("a.txt", "zorb cat\n"));
    std::vector<std::string> notices;
    for (int round = 0; round < 2; ++round) {
        ui.clear();
        answers = {ignore};
        click("ToolsSpellCheck");
        for (const auto& call : ui.calls())
            if (call.kind == "messageBox" && call.caption == "ZEVE Rezevazev: User Dictionary Not Loaded")
                notices.push_back(call.text);
    }
    EXPECT_EQ(notices, std::vector<std::string>{"The user dictionary \"" + adu +
                                                "\" could not be loaded, so its words are not used: the file "
                                                "is not a user dictionary."});
    EXPECT_EQ(prompts, (std::vector<std::string>{"zorb", "zorb"}));
    EXPECT_EQ(readFile(adu), std::string(300, 'x'));
}

// A user dictionary kept as a symbolic link to a shared word list: the word added in the check
// goes into the list, and the link stays a link.
TEST_F(SpellCommands, AddedWordsGoThroughALinkedUserDictionary)
{
    const std::string shared = folder + "/shared-list.adu";
    const std::string adu = folder + "/user.adu";
    {
        TCustomDictionary list;
        list.WriteFilename(shared);
        ASSERT_TRUE(list.AddIgnore("blorp"));
        ASSERT_TRUE(list.Save());
    }
    ASSERT_EQ(::symlink("shared-list.adu", adu.c_str()), 0);
    open(file("a.txt", "zorb cat\n"));
    answers = {add};
    click("ToolsSpellCheck");
    struct stat st;
    ASSERT_EQ(::lstat(adu.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(readFile(shared).find("zorb"), std::string::npos);
    EXPECT_NE(readFile(shared).find("blorp"), std::string::npos);
    EXPECT_TRUE(boxCaptions().empty() || boxCaptions() == std::vector<std::string>{EndCaption}) << dump();
    prompts.clear();
    open(file("b.txt", "zorb cat\n"));
    click("ToolsSpellCheck");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(SpellCommands, OptionsDialogFromTheMenu)
{
    bool shown = false;
    auto dialog = []() -> TSpellCheckConfigDialog* {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<TSpellCheckConfigDialog*>(Screen->Forms(i)); f && f->Showing()) return f;
        return nullptr;
    };
    QObject scope;
    WhenReady([dialog] { return dialog() != nullptr; },
              [&, dialog](bool up) {
                  shown = up;
                  if (!up) return;
                  SaveScreenshot(dialog(), "TSpellCheckConfigDialog_main_window");
                  dialog()->OK->Click();
              },
              10000, &scope);
    click("OptionsSpellChecker");
    EXPECT_TRUE(shown);
}

}  // namespace
