// The open and save dialogs as a person meets them: what typed names do (files, several
// quoted names, folders, "..", masks, the home folder, bad names), the questions and their
// answers, the file types and the default extension, the tree, the keys, and what the
// component keeps between runs (its state record in a stream and in the registry).
#include "shell/sxdialogs.h"

#include "platform/classes/sysutils.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "platform/visual/keys.h"
#include "platform/visual/screenshot.h"
#include "platform/writetarget.h"
#include "tests/foreign_links.h"
#include "tests/read_only_file.h"
#include "tests/shell/dialog_pick.h"
#include "tests/shell/test_sxns_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

using namespace qor::platform;

namespace {

// Counts the notifications it gets.
struct Counter {
    int n = 0;
    void Hit(TObject*) { ++n; }
    // The event is bound to this object's address, so a counter has to be alive whenever the
    // dialog may still fire it.
    TNotifyEvent Event() { return TNotifyEvent(this, &Counter::Hit); }
};

// Each test gets a temporary folder "docs" with prepared files and a scripted UI service that
// answers and records the message boxes. A test hands run() a list of steps; Execute() blocks in
// its modal loop, so the steps are driven by timers that fire inside that loop. A step usually
// presses a button, and the next one looks at what came of it.
struct DialogsTest : ShellFolderTest {
    void SetUp() override
    {
        // The base class goes first because the folder below is built under its root.
        ShellFolderTest::SetUp();
        // The service replaced here is remembered, since TearDown has to put it back before the
        // scripted one is destroyed with the fixture.
        previous_ = setUiService(&ui);
        dir = root + "/docs";
        mkdirs(dir);
        // The names are chosen in pairs for the matching of case: "b.txt" and "B.txt" can both be
        // typed exactly, while "Dup.txt" and "DUP.txt" leave a typed "dup.txt" with two candidates
        // and no exact one. This needs a file system that tells case apart. "x*y.txt" and
        // "[1].txt" hold characters that a mask would read specially.
        for (const char* f : {"a.txt", "b.txt", "B.txt", "c.html", "Dup.txt", "DUP.txt", "x*y.txt", "[1].txt",
                              "ro.txt"})
            touch(dir + "/" + f, "x");
        mkdirs(dir + "/sub");
        touch(dir + "/sub/inner.txt", "x");
        ::chmod((dir + "/ro.txt").c_str(), 0444);
    }
    void TearDown() override
    {
        // The global service must stop pointing at the member ui before the fixture goes away.
        setUiService(previous_);
        ShellFolderTest::TearDown();
    }

    // Runs the dialog; each step runs once the form is up and the step before has been handled
    // (a step that closed the form ends the run: the steps left are dropped).
    bool run(TSxFileDlg* D, std::vector<std::function<void(TSxFrmOpenDlg*)>> Steps)
    {
        // A timer can still be pending when Execute() returns, and its step refers to locals of
        // the test. The shared flag outlives this call, so such a timer finds it set and does
        // nothing.
        auto over = std::make_shared<bool>(false);
        // Queued before Execute(), because that call does not come back until the form closes; the
        // first timer then fires in its loop.
        schedule(D, std::move(Steps), 0, over);
        bool result = false;
        try {
            result = D->Execute();
        } catch (...) {
            *over = true;
            // An exception from Execute() goes on to the test, but only after the flag has turned
            // the remaining steps off.
            throw;
        }
        *over = true;
        return result;
    }
    // Queues step At and, once it has run, the step after it. Until is a default argument,
    // evaluated anew at each call that leaves it out: every step gets its own five seconds, while
    // a retry passes the old deadline on and so cannot wait forever.
    static void schedule(TSxFileDlg* D, std::vector<std::function<void(TSxFrmOpenDlg*)>> Steps, size_t At,
                         std::shared_ptr<bool> Over, QDeadlineTimer Until = QDeadlineTimer(5000))
    {
        if (At >= Steps.size()) return;
        // A step runs once the form is up and its modal loop has answered the button pressed in
        // the step before: the loop looks at the result only when the events at hand are all
        // handled, and a later step's Cancel taken in the same turn would replace an OK not yet
        // answered. So the step looks from the event queue, again until the result is back to
        // none, never waiting inside an event of the turn.
        QTimer::singleShot(At == 0 ? 0 : 5, [D, Steps, At, Over, Until] {
            // Tested before D is touched, as the dialog may already be destroyed when a late timer
            // fires.
            if (*Over) return;
            TSxFrmOpenDlg* f = D->DialogForm();
            // The three conditions cover a form not yet created, one created but not yet shown,
            // and one whose last button has not been answered by the modal loop.
            if (!f || !f->FormShown() || f->GetModalResult() != mrNone) {
                if (!Until.hasExpired()) return schedule(D, Steps, At, Over, Until);
                ADD_FAILURE() << "step " << At << ": the form is not up, or has not answered its button";
                // After a timeout with a form present the step runs all the same, so that a later
                // step's Cancel can still end the modal loop. Without a form there is nothing to
                // hand to the step, and the chain stops.
                if (!f) return;
            }
            Steps[At](f);
            // Queued only after the step has returned, so steps never overlap and run in the order
            // given.
            schedule(D, Steps, At + 1, Over);
        });
    }
    // Types a text into the name edit as a person does and presses the OK button.
    static void typeAndOk(TSxFrmOpenDlg* F, const std::string& Text)
    {
        // Key events and focus follow the active window, so the form is made active before the
        // edit asks for the focus.
        QApplication::setActiveWindow(F->Widget());
        F->FileNameEdt->SetFocus();
        QLineEdit* edit = F->FileNameEdt->Q();
        // The edit may already hold a name, from InitialDir's run or a step before; without
        // clearing it the typed text would be added to that.
        edit->clear();
        // With an empty text no key is sent, and OK is pressed on the edit just cleared.
        if (!Text.empty()) QTest::keyClicks(edit, QString::fromStdString(Text));
        F->OpenBtn->Click();
    }
    std::vector<std::string> boxTexts() const
    {
        // Gives the texts of the message boxes in the order they were asked, leaving out other
        // kinds of recorded calls. Callers clear the service between runs, or the boxes of an
        // earlier run would be counted too.
        std::vector<std::string> texts;
        for (const auto& c : ui.calls())
            if (c.kind == "messageBox") texts.push_back(c.text);
        return texts;
    }
    std::set<std::string> listing(const std::string& Folder) const
    {
        // A set, so that two listings compare equal whatever order the file system returns. It
        // holds bare names of one level: neither contents nor files inside subfolders are seen.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder)) names.insert(e.path().filename());
        return names;
    }

    ScriptedUiService ui;
    std::string dir;

private:
    UiService* previous_ = nullptr;
};

}  // namespace

// Runs a table of typed texts, each in a new dialog. The first step types and presses OK; the
// second runs only if the form is still open, notes where it stands and cancels. So a case that
// should close and does not ends with a failed expectation instead of hanging.
TEST_F(DialogsTest, TypedNamesCloseOrKeepTheFormAsTheOptionsSay)
{
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    const std::string longName(300, 'n');
    std::string farUp = "..";
    // Makes 61 times ".." in all, far more levels than the folder has, so the path runs into the
    // root, whose parent is the root itself.
    for (int i = 0; i < 60; ++i) farUp += "/..";
    // One typed text and what it should lead to. The options in extra are added to the dialog's
    // defaults, and answers are queued in the order the boxes will ask for them.
    struct Case {
        const char* name;
        bool save;
        TSxOpenOptions extra;
        std::string typed;
        std::vector<int> answers;
        bool closes;
        std::vector<std::string> files;  // full paths when it closes
        std::string box;                 // the one box asked ("" none)
        std::string folderAfter;         // the list's folder when the form stays open ("" dir)
    };
    const TSxOpenOptions must = SxOpenOption(ptofFileMustExist);
    const TSxOpenOptions multi = SxOpenOption(ptofAllowMultiselect);
    // The create question quotes the name as typed ("new.txt"), while the overwrite and not-found
    // boxes give the full path. For case, "B.txt" exists exactly and wins over "b.txt"; "A.TXT"
    // has the one candidate "a.txt" and is corrected to it; "dup.txt" fits both "Dup.txt" and
    // "DUP.txt", so the dialog asks for a choice. "../docs/sub/../sub" is reduced to the folder
    // "sub", which is entered and not returned.
    const std::vector<Case> cases = {
        {"a plain name", false, must, "a.txt", {}, true, {dir + "/a.txt"}, "", ""},
        {"two quoted names", false, must | multi, "\"a.txt\" \"c.html\"", {}, true,
         {dir + "/a.txt", dir + "/c.html"}, "", ""},
        {"a missing one of two stops both", false, must | multi, "\"a.txt\" \"nope.txt\"", {}, false, {},
         dir + "/nope.txt\nFile not found.\nPlease verify the correct file name was given.", ""},
        {"an open quote", false, must, "\"a.txt", {}, true, {dir + "/a.txt"}, "", ""},
        {"missing, create: yes", false, SxOpenOption(ptofCreatePrompt), "new.txt", {IDYES}, true,
         {dir + "/new.txt"}, "new.txt\nThis file does not exist.\n\nCreate the file?", ""},
        {"missing, create: no", false, SxOpenOption(ptofCreatePrompt), "new.txt", {IDNO}, false, {},
         "new.txt\nThis file does not exist.\n\nCreate the file?", ""},
        {"overwrite: yes", true, SxOpenOption(ptofOverwritePrompt), "a.txt", {IDYES}, true, {dir + "/a.txt"},
         dir + "/a.txt already exists.\nDo you want to replace it?", ""},
        {"overwrite: no", true, SxOpenOption(ptofOverwritePrompt), "a.txt", {IDNO}, false, {},
         dir + "/a.txt already exists.\nDo you want to replace it?", ""},
        {"read-only refused", true, SxOpenOption(ptofNoReadOnlyReturn), "ro.txt", {}, false, {},
         dir + "/ro.txt\nThis file exists with Read Only attributes.\nPlease use a different file name.", ""},
        {"a folder is entered", false, must, "sub", {}, false, {}, "", dir + "/sub"},
        {"a folder by its full path", false, must, dir + "/sub/", {}, false, {}, "", dir + "/sub"},
        {"up with ..", false, must, "..", {}, false, {}, "", root},
        {"up and down again", false, must, "../docs/sub/../sub", {}, false, {}, "", dir + "/sub"},
        {"a file in another folder", false, must, "sub/inner.txt", {}, true, {dir + "/sub/inner.txt"}, "", ""},
        {"far up stays at the root", false, must, farUp, {}, false, {}, "", "/"},
        {"the home folder", false, 0, "~/notes.txt", {}, true, {home + "/notes.txt"}, "", ""},
        {"no such user is a plain name", false, must, "~nosuchuser/x", {}, false, {},
         dir + "/~nosuchuser/x\nFile not found.\nPlease verify the correct file name was given.", ""},
        {"nothing typed", false, must, "", {}, false, {}, "", ""},
        {"only a blank", false, must, " ", {}, false, {}, "", ""},
        {"a name too long", false, 0, longName, {}, false, {}, longName + "\nThe above file name is invalid.", ""},
        {"a path through a file", true, 0, "a.txt/b", {}, false, {}, "a.txt/b\nThe above file name is invalid.",
         ""},
        {"wildcard characters in a real name", false, must, "x*y.txt", {}, true, {dir + "/x*y.txt"}, "", ""},
        {"brackets are plain characters", false, must, "[1].txt", {}, true, {dir + "/[1].txt"}, "", ""},
        {"the exact case wins", false, must, "B.txt", {}, true, {dir + "/B.txt"}, "", ""},
        {"another case, one match", false, must, "A.TXT", {}, true, {dir + "/a.txt"}, "", ""},
        {"another case, two matches", false, must, "dup.txt", {}, false, {},
         "More than one file has the name 'dup.txt'.\n\nChoose one from the list of files.", ""},
    };
    // Taken before the first case and compared after the last one, so a file left behind by any
    // case shows up.
    const std::set<std::string> before = listing(dir);
    // Modes bind no super-user: for root the file is kept by the file system's immutable flag.
    const ReadOnlyFile readOnly(dir + "/ro.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the file could not be made read-only the refusal cannot happen, so the case is
        // passed over instead of failing.
        if (std::string(c.name) == "read-only refused" && !readOnly.made()) continue;
        // Drops the calls recorded by the case before, which boxTexts() would otherwise count
        // again.
        ui.clear();
        for (int a : c.answers) ui.queueAnswer(a);
        // Both branches are cast to the base pointer because the conditional operator needs one
        // common type, and the two dialog classes have none it would find by itself.
        std::unique_ptr<TSxFileDlg> d(c.save ? static_cast<TSxFileDlg*>(new TSxSaveDlg(nullptr))
                                             : static_cast<TSxFileDlg*>(new TSxOpenDlg(nullptr)));
        d->InitialDir = dir;
        // Added to the defaults rather than replacing them, so each case tests its option on top
        // of the usual behaviour.
        d->SetOptions(d->GetOptions() | c.extra);
        std::string folderAfter, editAfter;
        int filesWhileOpen = -1;
        const bool closed = run(d.get(), {[&](TSxFrmOpenDlg* f) { typeAndOk(f, c.typed); },
                                          [&](TSxFrmOpenDlg* f) {
                                              // The folder and the names are read before Cancel,
                                              // while the form still shows the outcome of the
                                              // first step.
                                              folderAfter = f->SxShellList1->GetFolder()->GetPathName();
                                              filesWhileOpen = f->GetFiles()->Count();
                                              // Ends the modal loop; without it Execute() would
                                              // not return for a form that stayed open.
                                              f->CancelBtn->Click();
                                          }});
        EXPECT_EQ(closed, c.closes);
        // Read after the run from the dialog and not from the form. For the cases that end in
        // Cancel the expected list is empty.
        std::vector<std::string> files;
        for (int i = 0; i < d->GetFiles()->Count(); ++i) files.push_back(d->GetFiles()->Get(i));
        EXPECT_EQ(files, c.files);
        const std::vector<std::string> boxes = boxTexts();
        if (c.box.empty()) {
            // The message is built only when the expectation fails, that is when there is a box,
            // so front() is not called on an empty vector.
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        } else {
            // An assertion and not an expectation, because the next lines index the first box.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], c.box);
            // Index 0 counts calls of every kind, so this also requires that the box was the first
            // thing the dialog asked of the service.
            EXPECT_EQ(ui.calls()[0].caption, c.save ? "Save As" : "Open") << "the form's caption titles the box";
        }
        // When the form closed, the second step was dropped and folderAfter and filesWhileOpen
        // still have their starting values, so they mean something only here.
        if (!c.closes) {
            EXPECT_EQ(folderAfter, c.folderAfter.empty() ? dir : c.folderAfter);
            EXPECT_EQ(filesWhileOpen, 0) << "a failed check leaves no validated names";
        }
    }
    // This covers the answers that say yes as well: agreeing to create "new.txt" returns the name
    // but makes no file.
    EXPECT_EQ(listing(dir), before) << "the dialog itself creates and changes nothing";
}

// A name typed in the open or save dialog that is a symbolic link stays that name: the link never
// moves the file into another folder nor adds an extension the person did not type, and the save's
// replace question says where the link leads.
TEST_F(DialogsTest, ALinksOwnNameIsKept)
{
    const std::string elsewhere = root + "/elsewhere";
    mkdirs(elsewhere);
    // The target has neither the link's folder nor an ".html" ending. A dialog that went by the
    // target would therefore return a different folder or name, and the comparison with the link's
    // own path would show it.
    touch(elsewhere + "/.profile", "x");
    const std::string link = dir + "/planted.html";
    ASSERT_EQ(::symlink((elsewhere + "/.profile").c_str(), link.c_str()), 0);
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        ui.clear();
        // The overwrite option is set for both dialogs below, and one box is expected from each,
        // so an answer is queued in either round.
        ui.queueAnswer(IDYES);
        std::unique_ptr<TSxFileDlg> d(save ? static_cast<TSxFileDlg*>(new TSxSaveDlg(nullptr))
                                           : static_cast<TSxFileDlg*>(new TSxOpenDlg(nullptr)));
        d->InitialDir = dir;
        d->DefaultExt = "html";
        d->SetFilter("Web pages (*.html)|*.html");
        d->SetOptions(d->GetOptions() | SxOpenOption(ptofOverwritePrompt));
        // No Cancel step follows: the form has to close on this one step for run() to return.
        ASSERT_TRUE(run(d.get(), {[&](TSxFrmOpenDlg* f) { typeAndOk(f, "planted.html"); }}));
        ASSERT_EQ(d->GetFiles()->Count(), 1);
        EXPECT_EQ(d->GetFiles()->Get(0), link);
        const std::vector<std::string> boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1u);
        // Only the save dialog's wording is compared; for the open dialog it is enough that one
        // box was asked.
        if (save) {
            EXPECT_EQ(boxes[0], link + " already exists.\nIt is a symbolic link to \"" + elsewhere +
                                    "/.profile\".\nDo you want to replace it?");
        }
    }
    ::unlink(link.c_str());
}

// A name typed into a folder that is another user's link is named as such in the save dialog,
// which stays open: the save would go where that user's link leads.
TEST_F(DialogsTest, ASaveIntoAnotherUsersLinkedFolderIsRefusedInWords)
{
    ForeignLinks fl;
    // Leaves the test here on a machine where links of a second user cannot be set up.
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    // An empty result means that the link was not planted, and the rest would then test an
    // ordinary missing folder.
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    ui.clear();
    TSxSaveDlg d(nullptr);
    d.InitialDir = fl.shared();
    const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) { typeAndOk(f, "site/index.html"); },
                                 [&](TSxFrmOpenDlg* f) {
                                     // Runs after the refusal has been answered, so the picture
                                     // shows the form that stayed open.
                                     SaveScreenshot(f, "TSxFrmOpenDlg_linked_folder_refused");
                                     f->CancelBtn->Click();
                                 }});
    EXPECT_FALSE(closed);
    const std::vector<std::string> boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    // The box is checked piece by piece: the path as typed, the owner of the link, where the link
    // leads and the advice. The words between the pieces may change without breaking the test.
    for (const std::string& part : {fl.shared() + "/site/index.html", "of user " + userName(fl.other()),
                                    "to \"" + fl.home() + "\"", std::string("Please use a different file name.")})
        EXPECT_NE(boxes[0].find(part), std::string::npos) << part << " in " << boxes[0];
}

// Another user's links in a shared folder: one at a file's name (to the person's own file) and one
// in place of a folder (to the person's home, which holds index.html). Whether typed or chosen by
// double-clicks in the list, the dialogs hand over the name through the link, never where it
// leads, so that whoever opens or writes the file sees the link; the save dialog refuses the
// linked folder and asks about the link at the name, as for the typed name. The list does not go
// into the linked folder on a double-click: it says whose link it is and shows nothing in it.
TEST_F(DialogsTest, ANameThroughAnotherUsersLinkIsHandedOverAsChosenTypedOrDoubleClicked)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_FALSE(fl.plant("notes.html", fl.personFile()).empty());
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    // Gives the linked folder a real file, so that "site/index.html" exists when followed and a
    // refusal cannot be put down to a missing file.
    ForeignLinks::put(fl.home() + "/index.html", ForeignLinks::PersonText);
    // Eight runs: two dialogs, two names, and each name once typed and once double-clicked.
    for (const bool save : {false, true})
        for (const std::string name : {"notes.html", "site/index.html"})
            for (const bool typed : {true, false}) {
                SCOPED_TRACE(std::string(save ? "save " : "open ") + name +
                             (typed ? ", typed" : ", double-clicked"));
                ui.clear();
                // Answers no to the replace question, which only the save dialog asks, for
                // "notes.html". The refusal of the linked folder needs no particular answer, and
                // the other runs ask nothing.
                ui.queueAnswer(IDNO);
                std::unique_ptr<TSxFileDlg> d(save ? static_cast<TSxFileDlg*>(new TSxSaveDlg(nullptr))
                                                   : static_cast<TSxFileDlg*>(new TSxOpenDlg(nullptr)));
                d->InitialDir = fl.shared();
                // Each dialog gets the option that makes it look at the file: the save dialog has
                // to ask before replacing it, and the open dialog has to find it.
                d->SetOptions(d->GetOptions() | SxOpenOption(save ? ptofOverwritePrompt : ptofFileMustExist));
                std::vector<std::function<void(TSxFrmOpenDlg*)>> steps;
                // Set inside the step and checked again after the run, so a folder that opens
                // without an exception, or a step that never ran, fails the test.
                bool refusedInWords = false;
                if (typed) {
                    steps.push_back([&](TSxFrmOpenDlg* f) { typeAndOk(f, name); });
                } else if (name != "notes.html") {
                    steps.push_back([&](TSxFrmOpenDlg* f) {
                        try {
                            // Entering the linked folder is expected to raise. The exception is
                            // caught in the step so that the form stays up for the checks below
                            // and the Cancel step.
                            OpenListedEntry(f, "site");
                        } catch (const Exception& e) {
                            const std::string words = e.what();
                            refusedInWords =
                                words.find(fl.shared() + "/site\" ") != std::string::npos &&
                                words.find("of user " + userName(fl.other())) != std::string::npos;
                            EXPECT_TRUE(refusedInWords) << words;
                        }
                        // Whatever the list shows after the refusal, it must not be the contents
                        // of the folder behind the link.
                        for (int i = 0; i < f->SxShellList1->ItemCount(); ++i)
                            EXPECT_NE(f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0),
                                      "index.html");
                    });
                } else {
                    steps.push_back([&](TSxFrmOpenDlg* f) {
                        // Checks first that the list is in the shared folder, since the name
                        // expected later is built from that folder and the entry.
                        EXPECT_EQ(f->SxShellList1->GetFolder()->GetPathName(), fl.shared());
                        OpenListedEntry(f, name);
                    });
                }
                // Dropped when the step before has closed the form, and needed to end the run when
                // it has not.
                steps.push_back([](TSxFrmOpenDlg* f) { f->CancelBtn->Click(); });
                const bool closed = run(d.get(), steps);
                const std::vector<std::string> boxes = boxTexts();
                // Open and save behave alike here: the refusal comes as an exception from the
                // list, so no message box is recorded and no name is returned.
                if (!typed && name != "notes.html") {
                    EXPECT_TRUE(refusedInWords);
                    EXPECT_FALSE(closed);
                    EXPECT_TRUE(boxes.empty());
                    continue;
                }
                if (!save) {
                    EXPECT_TRUE(closed);
                    // The returned path still goes through the link, in "site/index.html" as well;
                    // the target's own path would be different.
                    EXPECT_EQ(d->GetFilename(), fl.shared() + "/" + name);
                    EXPECT_TRUE(boxes.empty());
                    continue;
                }
                // The save dialog asks or refuses and stays open; the person's files are kept.
                EXPECT_FALSE(closed);
                ASSERT_EQ(boxes.size(), 1u);
                // A link at the file's own name can still be confirmed, so it gets the question; a
                // link in place of the folder is refused outright, so it gets the advice to choose
                // another name.
                const std::string expected =
                    name == "notes.html" ? "Do you want to replace it?" : "Please use a different file name.";
                EXPECT_NE(boxes[0].find(fl.shared() + "/" + name), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find("of user " + userName(fl.other())), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find(expected), std::string::npos) << boxes[0];
            }
    // Checked after all eight runs: neither the file behind the "notes.html" link nor the one in
    // the linked folder may have changed.
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_EQ(ForeignLinks::read(fl.home() + "/index.html"), ForeignLinks::PersonText);
}

// First types a mask, which the form takes as a filter of its own instead of a name, then picks a
// file type, which must replace that mask. The values seen in the middle of the run are kept in
// locals and compared after it.
TEST_F(DialogsTest, AMaskFiltersTheListAndAFileTypeClearsIt)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.SetFilter("Text files (*.txt)|*.txt|All files|*");
    // Filter indexes count from 1, so 2 is "All files" and the list starts without hiding
    // anything.
    d.SetFilterIndex(2);
    std::vector<std::string> shown;
    std::string edit, userFilter, selected;
    Counter typeChanges;
    d.OnTypeChanged = typeChanges.Event();
    auto names = [](TSxFrmOpenDlg* f) {
        std::vector<std::string> n;
        for (int i = 0; i < f->SxShellList1->ItemCount(); ++i)
            n.push_back(f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0));
        return n;
    };
    const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) { typeAndOk(f, "*.html"); },
                                 [&](TSxFrmOpenDlg* f) {
                                     shown = names(f);
                                     edit = f->FileNameEdt->GetText();
                                     selected = f->FileNameEdt->GetSelText();
                                     userFilter = f->UserFilter();
                                     // The row is set first and then the handler of a finished
                                     // selection is called directly, as when a person picks from
                                     // the dropped list. Combo rows count from 0, so row 0 is
                                     // filter index 1.
                                     f->FileTypesCbx->SetItemIndex(0);
                                     f->FileTypesCbx->OnSelEndOk(f->FileTypesCbx);
                                 },
                                 [&](TSxFrmOpenDlg* f) {
                                     EXPECT_EQ(f->FileNameEdt->GetText(), "");
                                     EXPECT_EQ(f->UserFilter(), "");
                                     EXPECT_EQ(f->SxShellList1->GetFileFilter(), "*.txt");
                                     f->CancelBtn->Click();
                                 }});
    EXPECT_FALSE(closed);
    // The mask hides files only: the folder "sub" stays, and comes before them.
    EXPECT_EQ(shown, (std::vector<std::string>{"sub", "c.html"}));
    EXPECT_EQ(edit, "*.html");
    EXPECT_EQ(selected, "*.html") << "the mask stays selected in the edit";
    EXPECT_EQ(userFilter, "*.html");
    // Only the pick in the combo counts as a change of type; the typed mask does not.
    EXPECT_EQ(typeChanges.n, 1);
    // The chosen type is handed back although the form was cancelled.
    EXPECT_EQ(d.GetFilterIndex(), 1);
}

// Works on the form alone, without a dialog component or a modal loop. An index outside the types
// is reported as the first type, but that type's mask is not put on the list.
TEST_F(DialogsTest, FilterIndexOutOfRangeSelectsTheFirstTypeWithoutFiltering)
{
    TSxFrmOpenDlg form(nullptr);
    form.SetFilter("Text|*.txt|Pages|*.html;*.htm");
    // With two types the valid indexes are 1 and 2, so these are one below, one above and a
    // negative one.
    for (int index : {0, 3, -1}) {
        SCOPED_TRACE(index);
        // Emptied in each round, so that the check below shows the index call left the list's
        // filter alone.
        form.SxShellList1->SetFileFilter("");
        form.SetFilterIndex(index);
        EXPECT_EQ(form.GetFilterIndex(), 1);
        EXPECT_EQ(form.SxShellList1->GetFileFilter(), "");
    }
    // A valid index does pass its mask on, with both patterns of the type joined by the semicolon.
    form.SetFilterIndex(2);
    EXPECT_EQ(form.SxShellList1->GetFileFilter(), "*.html;*.htm");
    TSxFrmOpenDlg empty(nullptr);
    EXPECT_EQ(empty.GetFilterIndex(), 0) << "no types: index 0";
}

// Each case types a name in a save dialog whose DefaultExt is "html" and checks the returned name
// and the flag that tells whether its extension differs from DefaultExt.
TEST_F(DialogsTest, TheDefaultExtensionComesFromThePlainFirstMaskElseFromDefaultExt)
{
    struct Case {
        std::string filter;
        std::string typed;
        std::string expected;
        bool different;
    };
    // With "*.htm;*.html" the first mask gives "htm", so "page" becomes "page.htm", which differs
    // from "html" and sets the flag. With "*.*" the mask offers no usable extension, DefaultExt
    // steps in and "page.html" leaves the flag clear. A typed "page.txt" is not extended, but its
    // "txt" differs too. The lone dot of "page." is completed, not doubled.
    const std::vector<Case> cases = {
        {"Pages|*.htm;*.html", "page", "page.htm", true},
        {"Pages|*.html", "page", "page.html", false},
        {"All|*.*", "page", "page.html", false},  // a wildcard extension is never appended
        {"All|*", "page", "page.html", false},
        {"Pages|*.html", "page.txt", "page.txt", true},    // a known extension stays
        {"Pages|*.html", "page.html", "page.html", false},
        {"All|*.*", "page.html", "page.html", false},
        {"Pages|*.html", "page.", "page.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + " " + c.typed);
        TSxSaveDlg d(nullptr);
        d.InitialDir = dir;
        d.DefaultExt = "html";
        d.SetFilter(c.filter);
        const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) { typeAndOk(f, c.typed); }});
        EXPECT_TRUE(closed);
        EXPECT_EQ(d.GetFilename(), dir + "/" + c.expected);
        EXPECT_EQ(d.HasOption(ptofExtensionDifferent), c.different);
    }
}

// Changes the layout in the form, cancels, and checks that the layout is kept while the chosen
// name is dropped. The kept values are then written as a state record, compared byte by byte and
// read into other dialogs.
TEST_F(DialogsTest, CancelKeepsTheLayoutAndTheStateRecordHoldsIt)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.SetFilter("Text|*.txt|All|*");
    d.FormWidth = 600;
    d.FormHeight = 420;
    // A name set beforehand, so that the empty name after Cancel shows it was cleared and not
    // merely never set.
    d.SetFilename("a.txt");
    Counter shows, closes;
    d.OnFormShow = shows.Event();
    d.OnFormClose = closes.Event();
    const bool closed = run(&d, {[](TSxFrmOpenDlg* f) {
                                     EXPECT_EQ(f->GetWidth(), 600);
                                     f->SetFilterIndex(2);
                                     f->ShowTree(true);
                                     // Different from the 600 by 420 given before the run, so the
                                     // sizes checked later can only come from the form.
                                     f->SetBounds(f->GetLeft(), f->GetTop(), 640, 460);
                                     f->SetFormSplitterPos(150);
                                 },
                                 [](TSxFrmOpenDlg* f) { f->CancelBtn->Click(); }});
    EXPECT_FALSE(closed);
    EXPECT_EQ(d.GetFilename(), "");
    EXPECT_EQ(d.GetFiles()->Count(), 0);
    EXPECT_EQ(d.FormWidth, 640);
    EXPECT_EQ(d.FormHeight, 460);
    EXPECT_EQ(d.FormWindowState, wsNormal);
    EXPECT_EQ(d.GetFilterIndex(), 2);
    EXPECT_TRUE(d.HasOption(ptofShowTree));
    EXPECT_EQ(d.GetFormSplitterPos(), 150);
    EXPECT_EQ(shows.n, 1);
    EXPECT_EQ(closes.n, 1);

    TMemoryStream s;
    d.WriteStateToStream(&s);
    // Fourteen bytes, least significant first. 640 is 0x0280 and gives 80 02 00 00; 460 is 0x01CC
    // and gives CC 01 00 00. Then come one byte 0 for the normal window state, one byte 1 for the
    // shown tree, and 150 as four bytes. The filter index is not part of the record. Records
    // already stored depend on this layout.
    const std::vector<unsigned char> expected = {0x80, 0x02, 0, 0, 0xCC, 0x01, 0, 0, 0, 1, 150, 0, 0, 0};
    EXPECT_EQ(s.Bytes(), expected);

    TSxOpenDlg other(nullptr);
    // Writing left the position at the end of the stream, so it goes back before the record is
    // read.
    s.SetPosition(0);
    other.ReadStateFromStream(&s);
    EXPECT_EQ(other.FormWidth, 640);
    EXPECT_EQ(other.FormHeight, 460);
    EXPECT_TRUE(other.HasOption(ptofShowTree));
    EXPECT_EQ(other.GetFormSplitterPos(), 150);

    // A short record raises; what came before the end stays read.
    TMemoryStream shortRecord;
    // Nine bytes are the width, the height and the window state; the record ends just before the
    // byte for the tree.
    shortRecord.WriteBuffer(expected.data(), 9);
    shortRecord.SetPosition(0);
    TSxOpenDlg third(nullptr);
    EXPECT_THROW(third.ReadStateFromStream(&shortRecord), EReadError);
    EXPECT_EQ(third.FormWidth, 640);
    // The splitter lies behind the cut, so it still has its starting value of -1.
    EXPECT_EQ(third.GetFormSplitterPos(), -1);
}

// A dialog the person maximised opens maximised again the next time.
TEST_F(DialogsTest, AMaximisedDialogOpensMaximisedAgain)
{
    // The tests' X server runs no window manager, which is what maximises a window there.
    if (XServer::Get()) GTEST_SKIP() << "no window manager on the tests' X server";
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    // The first run maximises the form and cancels, and the same component then runs again: the
    // state has to travel from the form into FormWindowState and back into the next form.
    run(&d, {[](TSxFrmOpenDlg* f) {
                 EXPECT_EQ(f->GetWindowState(), wsNormal);
                 f->SetWindowState(wsMaximized);
             },
             [](TSxFrmOpenDlg* f) { f->CancelBtn->Click(); }});
    EXPECT_EQ(d.FormWindowState, wsMaximized);
    // Starts with the other state, so a second run whose step never came would fail the check.
    TWindowState shown = wsNormal;
    run(&d, {[&shown](TSxFrmOpenDlg* f) {
                 shown = f->GetWindowState();
                 SaveScreenshot(f, "TSxFrmOpenDlg_maximised_again");
                 f->CancelBtn->Click();
             }});
    EXPECT_EQ(shown, wsMaximized);
}

// Writes a record with unusual values to the registry and reads it into a second dialog, then
// tries a missing key, a missing value and a value that is too large, each of which must raise.
TEST_F(DialogsTest, TheStateRecordGoesThroughTheRegistry)
{
    // Uses a registry database under the test's own folder, so that the keys written here stay out
    // of the one used otherwise.
    registryReopen(root + "/registry.db");
    TSxSaveDlg d(nullptr);
    d.FormWidth = 500;
    // The negative height and splitter position check that the sign survives the binary record.
    d.FormHeight = -1;
    d.FormWindowState = wsMaximized;
    d.SetOptions(d.GetOptions() | SxOpenOption(ptofShowTree));
    d.SetFormSplitterPos(-5);
    d.WriteStateToRegistry(HKEY_CURRENT_USER, "Software\\Test\\Dialogs", "Save");
    TRegistry reg;
    // The second argument forbids creating the key, so this succeeds only if writing the state has
    // made it.
    ASSERT_TRUE(reg.OpenKey("Software\\Test\\Dialogs", false));
    EXPECT_EQ(reg.GetDataSize("Save"), SxFileDlgStateSize);

    // A new component, so that the values compared can have come only from the record.
    TSxSaveDlg back(nullptr);
    back.ReadStateFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\Dialogs", "Save");
    EXPECT_EQ(back.FormWidth, 500);
    EXPECT_EQ(back.FormHeight, -1);
    EXPECT_EQ(back.FormWindowState, wsMaximized);
    EXPECT_TRUE(back.HasOption(ptofShowTree));
    EXPECT_EQ(back.GetFormSplitterPos(), -5);

    EXPECT_THROW(back.ReadStateFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\None", "Save"), Exception);
    EXPECT_THROW(back.ReadStateFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\Dialogs", "Open"), Exception);
    // The temporary string lives until the end of this statement, long enough for the call to read
    // its 129 bytes.
    reg.WriteBinaryData("Big", std::string(129, 'x').data(), 129);
    EXPECT_THROW(back.ReadStateFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\Dialogs", "Big"), Exception);
    registryReopen();
}

// Notes the link between combo and tree and the splitter position three times: at the start, after
// one F12 and after a second.
TEST_F(DialogsTest, F12TogglesTheTreeOnlyWhenItIsAllowed)
{
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        TSxOpenDlg d(nullptr);
        d.InitialDir = dir;
        // The default options allow the tree, so only the second round has to change them.
        if (!allowed) d.SetOptions(d.GetOptions() & ~SxOpenOption(ptofAllowTree));
        std::vector<bool> linked;
        std::vector<int> positions;
        bool buttonShown = false;
        // The key goes to the name edit, which has the focus in ordinary use, so this also shows
        // that the form handles it for its child.
        auto f12 = [](TSxFrmOpenDlg* f) { QTest::keyClick(f->FileNameEdt->Widget(), Qt::Key_F12); };
        auto note = [&](TSxFrmOpenDlg* f) {
            // The folder combo is tied to the tree only while the tree is shown, which makes this
            // a test for its being on.
            linked.push_back(f->SxShellCombo1->GetShellTree() == f->SxShellTree1);
            positions.push_back(f->SxSplitter1->GetPosition());
        };
        run(&d, {[&](TSxFrmOpenDlg* f) {
                     buttonShown = f->ShowTreeBtn->GetVisible();
                     note(f);
                     f12(f);
                 },
                 [&](TSxFrmOpenDlg* f) {
                     note(f);
                     if (allowed) {
                         EXPECT_TRUE(f->ShowTreeBtn->GetDown());
                         EXPECT_EQ(f->SxShellTree1->GetSelectedPathName(), dir) << "the tree shows the list's folder";
                         SaveScreenshot(f, "TSxFrmOpenDlg_tree_shown");
                     }
                     f12(f);
                 },
                 [&](TSxFrmOpenDlg* f) {
                     note(f);
                     // Opening and closing the tree must not move the list to another folder.
                     EXPECT_EQ(f->SxShellList1->GetFolder()->GetPathName(), dir);
                     f->CancelBtn->Click();
                 }});
        EXPECT_EQ(buttonShown, allowed);
        if (allowed) {
            EXPECT_EQ(linked, (std::vector<bool>{false, true, false}));
            // The splitter is at -5 while the tree is hidden and at 200 when shown, so an allowed
            // toggle goes -5, 200, -5. Without permission both presses leave it at -5.
            EXPECT_EQ(positions, (std::vector<int>{-5, 200, -5}));
            EXPECT_FALSE(d.HasOption(ptofShowTree));
        } else {
            EXPECT_EQ(linked, (std::vector<bool>{false, false, false}));
            EXPECT_EQ(positions, (std::vector<int>{-5, -5, -5}));
        }
    }
}

TEST_F(DialogsTest, SelectingFilesInTheListFillsTheNameAndADoubleClickedFileCloses)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.SetOptions(d.GetOptions() | SxOpenOption(ptofAllowMultiselect) | SxOpenOption(ptofFileMustExist));
    std::string two, one;
    Counter selectionEvents;
    d.OnSelectionChanged = selectionEvents.Event();
    // Looks an entry up by the text of its first column. The steps use the result at once, so the
    // names asked for must be in the prepared folder.
    auto itemNamed = [](TSxFrmOpenDlg* f, const std::string& Name) -> TSxListItem* {
        for (int i = 0; i < f->SxShellList1->ItemCount(); ++i)
            if (f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0) == Name) return f->SxShellList1->Item(i);
        return nullptr;
    };
    const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) {
                                     itemNamed(f, "a.txt")->SetSelected(true);
                                     itemNamed(f, "c.html")->SetSelected(true);
                                     // A folder is selected along with the two files, to show that
                                     // it is left out of the names.
                                     itemNamed(f, "sub")->SetSelected(true);
                                 },
                                 [&](TSxFrmOpenDlg* f) {
                                     // Read a step later, when the events raised by the selection
                                     // have been handled.
                                     two = f->FileNameEdt->GetText();
                                     f->SxShellList1->ClearSelection();
                                     itemNamed(f, "b.txt")->SetSelected(true);
                                 },
                                 [&](TSxFrmOpenDlg* f) {
                                     one = f->FileNameEdt->GetText();
                                     EXPECT_EQ(f->NameSource(), lisList);
                                     // Opens the selection as a double click does; with a single
                                     // file selected that closes the form, so no Cancel step
                                     // follows.
                                     f->SxShellList1->OpenSelectedItems();
                                 }});
    EXPECT_TRUE(closed);
    EXPECT_EQ(two, "\"a.txt\" \"c.html\"") << "folders are not names";
    EXPECT_EQ(one, "b.txt");
    // Selecting and clearing may notify several times, so only the fact that events arrived is
    // checked, not their number.
    EXPECT_GT(selectionEvents.n, 0);
    EXPECT_EQ(d.GetFilename(), dir + "/b.txt");
}

// A selected file whose name holds a right-to-left override is named in the name box as the
// list shows it, escaped, so that it does not read "invoiceexe.html"; Open opens the file
// itself, and so does the escaped name typed.
TEST_F(DialogsTest, ANameWithARightToLeftOverrideShowsEscapedAndOpens)
{
    // The bytes e2 80 ae are U+202E in UTF-8. The last escape ends by itself, because the "l"
    // after it is not a hexadecimal digit.
    const std::string name = "invoice\xe2\x80\xaelmth.exe";
    // The doubled backslash makes this plain text: a backslash, "u202e" and the rest of the name.
    const std::string shown = "invoice\\u202elmth.exe";
    {
        // The inner block closes the stream, so the file is complete before a dialog lists the
        // folder.
        std::ofstream(dir + "/" + name) << "<p>";
    }
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "selected");
        TSxOpenDlg d(nullptr);
        d.InitialDir = dir;
        d.SetOptions(d.GetOptions() | SxOpenOption(ptofFileMustExist));
        std::string inBox;
        const bool closed =
            run(&d, {[&](TSxFrmOpenDlg* f) {
                         // The item's text is compared with the real name, so the escaping belongs
                         // to what is displayed and not to the text the item holds.
                         for (int i = 0; i < f->SxShellList1->ItemCount(); ++i)
                             if (f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0) == name)
                                 f->SxShellList1->Item(i)->SetSelected(true);
                     },
                     [&](TSxFrmOpenDlg* f) {
                         inBox = f->FileNameEdt->GetText();
                         if (typed) {
                             // With the selection gone, the file can be found only through the
                             // escaped text in the edit.
                             f->SxShellList1->ClearSelection();
                             f->FileNameEdt->SetText(shown);
                         }
                         f->OpenBtn->Click();
                     }});
        EXPECT_TRUE(closed);
        EXPECT_EQ(inBox, shown);
        // The result must be the real name with its three bytes, for that is the file on the disk.
        EXPECT_EQ(d.GetFilename(), dir + "/" + name);
    }

    // Among several selected names too.
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.SetOptions(d.GetOptions() | SxOpenOption(ptofAllowMultiselect) | SxOpenOption(ptofFileMustExist));
    std::string inBox;
    const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) {
                                     for (int i = 0; i < f->SxShellList1->ItemCount(); ++i) {
                                         const std::string n =
                                             f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0);
                                         if (n == name || n == "a.txt")
                                             f->SxShellList1->Item(i)->SetSelected(true);
                                     }
                                 },
                                 [&](TSxFrmOpenDlg* f) {
                                     inBox = f->FileNameEdt->GetText();
                                     f->OpenBtn->Click();
                                 }});
    EXPECT_TRUE(closed);
    // Escaping is done for each name within its quotes, and the names follow the order of the
    // list.
    EXPECT_EQ(inBox, "\"a.txt\" \"" + shown + "\"");
    ASSERT_EQ(d.GetFiles()->Count(), 2);
    EXPECT_EQ(d.GetFiles()->Get(0), dir + "/a.txt");
    EXPECT_EQ(d.GetFiles()->Get(1), dir + "/" + name);
}

// Takes a picture of each dialog in list and details view, with and without the tree, and checks
// on the way that buttons and menu agree with the view. Each click is checked in the following
// step, when its events have been handled.
TEST_F(DialogsTest, TheFormsPicturesInEachViewStyle)
{
    for (bool save : {false, true}) {
        std::unique_ptr<TSxFileDlg> d(save ? static_cast<TSxFileDlg*>(new TSxSaveDlg(nullptr))
                                           : static_cast<TSxFileDlg*>(new TSxOpenDlg(nullptr)));
        d->InitialDir = dir;
        d->SetFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*");
        d->SetFilterIndex(2);
        const std::string kind = save ? "save" : "open";
        run(d.get(), {[&](TSxFrmOpenDlg* f) {
                          EXPECT_EQ(f->GetCaption(), save ? "Save As" : "Open");
                          EXPECT_EQ(f->OpenBtn->GetCaption(), save ? "&Save" : "&Open");
                          SaveScreenshot(f, "TSxFrmOpenDlg_" + kind + "_list");
                          f->DetailsBtn->Click();
                      },
                      [&](TSxFrmOpenDlg* f) {
                          EXPECT_EQ(f->SxShellList1->GetViewStyle(), vsReport);
                          EXPECT_TRUE(f->DetailsBtn->GetDown());
                          EXPECT_FALSE(f->ListBtn->GetDown());
                          EXPECT_TRUE(f->Details1Mitm->Checked);
                          SaveScreenshot(f, "TSxFrmOpenDlg_" + kind + "_details");
                          f->ShowTree(true);
                      },
                      [&](TSxFrmOpenDlg* f) {
                          SaveScreenshot(f, "TSxFrmOpenDlg_" + kind + "_details_tree");
                          f->ListBtn->Click();
                      },
                      [&](TSxFrmOpenDlg* f) {
                          EXPECT_EQ(f->SxShellList1->GetViewStyle(), vsList);
                          SaveScreenshot(f, "TSxFrmOpenDlg_" + kind + "_list_tree");
                          f->CancelBtn->Click();
                      }});
    }
}

// Calls Execute() again from a step of a running dialog, expects an exception, and checks that the
// refused call leaves the running form and the cursor alone.
TEST_F(DialogsTest, ExecuteRefusesToRunTwice)
{
    TSxOpenDlg d(nullptr);
    // The expected message names the class and not this component name, so the two are made
    // different.
    d.SetName("SxOpenDialog");
    d.InitialDir = dir;
    std::string message;
    // Starts as another cursor than the expected one, so the later check fails if the step did not
    // run.
    TCursor shown = crHourGlass;
    run(&d, {[&](TSxFrmOpenDlg* f) {
        shown = Screen->GetCursor();
        try {
            d.Execute();
        } catch (const Exception& e) {
            message = e.what();
        }
        f->CancelBtn->Click();
    }});
    EXPECT_EQ(message, "TSxOpenDlg already executing");
    EXPECT_FALSE(d.Executing());
    // The form exists only during the run; afterwards the component holds none and can be executed
    // again.
    EXPECT_EQ(d.DialogForm(), nullptr);
    // The shown form has the usual cursor, and the refused run leaves it so.
    EXPECT_EQ(shown, crDefault);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

TEST(SxTypedNames, SplitAtQuotes)
{
    // Without quotes the whole text is one name, blanks inside included. Text right behind a
    // closing quote is a name as well, so "a.txt" in quotes followed by b.txt gives two. A missing
    // closing quote is taken as the end of the text. Blanks and tabs around a name are cut, and
    // names left empty are dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a b.txt", {"a b.txt"}},
        {"\"a.txt\" \"b.txt\"", {"a.txt", "b.txt"}},
        {"\"a.txt\"b.txt \"c\"", {"a.txt", "b.txt", "c"}},
        {"\"a.txt", {"a.txt"}},
        {"\"\" \"  \" x ", {"x"}},
        {"\t\"a \" ", {"a"}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(SxSplitTypedNames(text), names) << text;
}

// On the window system: typing a name and Enter closes the dialog with the file, Esc cancels it,
// and either way the window below gets the keyboard back.
TEST_F(DialogsTest, TheDialogClosesFromTheKeyboardAndGivesTheInputBack)
{
    auto* main = new TForm(nullptr);
    main->SetBounds(40, 40, 360, 200);
    // Owned by the main form, which frees it when it is deleted at the end.
    auto* edit = new TEdit(main);
    edit->SetParent(main);
    edit->SetBounds(10, 10, 300, 24);
    main->SetActiveControl(edit);
    // Null when the tests run without their X server; the two helpers below then send the keys
    // through Qt instead, so the same steps serve both.
    XServer* x = XServer::Get();
    if (x) {
        ASSERT_TRUE(x->Show(main->Widget()));
    } else {
        main->Show();
        QApplication::setActiveWindow(main->Widget());
    }
    edit->SetFocus();
    auto typeKeys = [x](const std::string& Text) {
        if (x)
            x->Type(Text);
        else
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(Text));
    };
    auto press = [x](const char* XName, Qt::Key Key) {
        if (x)
            x->Key(XName);
        else
            QTest::keyClick(QApplication::activeWindow()->windowHandle(), Key);
    };
    struct Way {
        const char* name;
        bool ok;
    };
    // A different letter in each round, added to what the edit already holds.
    char probe = 'a';
    for (const Way way : {Way{"Enter", true}, Way{"Escape", false}}) {
        SCOPED_TRACE(way.name);
        TSxOpenDlg d(main);
        d.InitialDir = dir;
        d.SetOptions(d.GetOptions() | SxOpenOption(ptofFileMustExist));
        d.SetFilename("a.txt");  // shown selected: the name typed replaces it
        const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) {
            // The system makes a window active some time after it is shown, so this is waited for;
            // keys sent earlier could reach the window below.
            EXPECT_TRUE(QTest::qWaitFor([f] { return QApplication::activeWindow() == f->Widget(); }, 5000));
            EXPECT_TRUE(QTest::qWaitFor([f] { return f->FileNameEdt->Focused(); }, 5000))
                << "the name edit has the keyboard";
            if (way.ok) {
                typeKeys("c.html");
                press("Return", Qt::Key_Return);
            } else {
                press("Escape", Qt::Key_Escape);
            }
        }});
        EXPECT_EQ(closed, way.ok);
        // Enter returns the typed name and not the preset "a.txt"; Escape returns none, not even
        // the preset one.
        EXPECT_EQ(d.GetFilename(), way.ok ? dir + "/c.html" : "");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([main] { return QApplication::activeWindow() == main->Widget(); }, 5000))
            << "the window below gets the input back";
        // That the window is active does not yet prove that keys arrive, so a letter is typed and
        // awaited in the edit below.
        const std::string before = edit->GetText();
        typeKeys(std::string(1, probe));
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->GetText() == before + probe; }, 2000));
        ++probe;
    }
    // The dialogs it owned are already gone, each at the end of its round; events still queued are
    // handled before the next test starts.
    delete main;
    QApplication::processEvents();
}

TEST_F(DialogsTest, F5RefreshesF4DropsTheFolderComboAndTypedFoldersMoveTheTree)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    int before = 0, after = 0;
    bool dropped = false;
    std::string listFolder, treeFolder, comboFolder;
    run(&d, {[&](TSxFrmOpenDlg* f) {
                 QApplication::setActiveWindow(f->Widget());
                 f->FileNameEdt->SetFocus();
                 // Counted before the new file is made, so the difference shows whether F5 has
                 // read the folder again.
                 before = f->SxShellList1->ItemCount();
                 touch(dir + "/later.txt", "x");
                 QTest::keyClick(f->FileNameEdt->Widget(), Qt::Key_F5);
                 after = f->SxShellList1->ItemCount();
                 QTest::keyClick(f->FileNameEdt->Widget(), Qt::Key_F4);
                 dropped = f->SxShellCombo1->GetDroppedDown();
                 // Closed again so that the text typed below goes to the name edit and not to the
                 // dropped list.
                 f->SxShellCombo1->SetDroppedDown(false);
                 // The tree has to be shown for the typed folder to move its selection together
                 // with the list and the combo.
                 f->ShowTree(true);
                 typeAndOk(f, "sub");
             },
             [&](TSxFrmOpenDlg* f) {
                 listFolder = f->SxShellList1->GetFolder()->GetPathName();
                 treeFolder = f->SxShellTree1->GetSelectedPathName();
                 comboFolder = f->SxShellCombo1->GetSelectedFolder()->GetPathName();
                 f->CancelBtn->Click();
             }});
    EXPECT_EQ(after, before + 1) << "F5 reads the folder again for the list that has no focus";
    EXPECT_TRUE(dropped) << "F4 drops the folder combo down";
    EXPECT_EQ(listFolder, dir + "/sub");
    EXPECT_EQ(treeFolder, dir + "/sub");
    EXPECT_EQ(comboFolder, dir + "/sub");
}

TEST_F(DialogsTest, TheAddItemEventsReachTheFormsListAndTree)
{
    // Counts how often it is asked and refuses the entry "a.txt". There is one each for list and
    // tree, so that the calls can be told apart.
    struct Refuser {
        int asked = 0;
        void Add(TObject*, const IShellFolderPtr&, const PItemIDList&, const PItemIDList& Item, uint32_t,
                 bool& Allow)
        {
            ++asked;
            Allow = FileSystemItemName(Item) != "a.txt";
        }
    } list, tree;
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.OnAddListItem = TSxShAddItemEvent(&list, &Refuser::Add);
    d.OnAddTreeItem = TSxShAddItemEvent(&tree, &Refuser::Add);
    bool listed = true;
    run(&d, {[&](TSxFrmOpenDlg* f) {
        // The tree has to be shown before it asks its handler about any entry.
        f->ShowTree(true);
        // Starts as true outside and is reset here, so a step that never ran cannot pass as a
        // refusal.
        listed = false;
        for (int i = 0; i < f->SxShellList1->ItemCount(); ++i)
            listed = listed || f->SxShellList1->GetItemText(f->SxShellList1->Item(i), 0) == "a.txt";
        f->CancelBtn->Click();
    }});
    EXPECT_GT(list.asked, 0);
    EXPECT_GT(tree.asked, 0);
    EXPECT_FALSE(listed) << "the list's handler refused the file";
}

TEST_F(DialogsTest, AFolderRemovedWhileShownAsksAgainAndGoesOn)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir + "/sub";
    d.SetOptions(d.GetOptions() | SxOpenOption(ptofFileMustExist));
    const bool closed = run(&d, {[&](TSxFrmOpenDlg* f) {
                                     // The folder disappears while the list still shows it, so the
                                     // name typed next is looked up in a folder that no longer
                                     // exists.
                                     std::filesystem::remove_all(dir + "/sub");
                                     typeAndOk(f, "inner.txt");
                                 },
                                 [&](TSxFrmOpenDlg* f) { typeAndOk(f, "../a.txt"); }});
    // The system cannot go up from a folder that is gone, so ".." has to be resolved in the text
    // of the path: "docs/sub/../a.txt" becomes "docs/a.txt".
    EXPECT_TRUE(closed);
    EXPECT_EQ(d.GetFilename(), dir + "/a.txt");
    const std::vector<std::string> boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], dir + "/sub/inner.txt\nFile not found.\nPlease verify the correct file name was given.");
}

TEST_F(DialogsTest, TheReadOnlyBoxAndHelpButtonFollowTheOptionsAndTheBoxIsKept)
{
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    // The defaults hide the read-only box and show no help button, which the second dialog below
    // confirms.
    d.SetOptions((d.GetOptions() & ~SxOpenOption(ptofHideReadOnly)) | SxOpenOption(ptofShowHelp));
    bool boxShown = false, helpShown = false;
    run(&d, {[&](TSxFrmOpenDlg* f) {
        boxShown = f->ReadOnlyChk->GetVisible();
        helpShown = f->HelpBtn->GetVisible();
        EXPECT_FALSE(f->ReadOnlyChk->GetChecked());
        SaveScreenshot(f, "TSxFrmOpenDlg_readonly_help");
        // Clicks near the left edge, where the box itself is drawn.
        QTest::mouseClick(f->ReadOnlyChk->Widget(), Qt::LeftButton, {}, QPoint(6, 8));
        EXPECT_TRUE(f->ReadOnlyChk->GetChecked());
        f->CancelBtn->Click();
    }});
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(helpShown);
    // Kept although the form was cancelled, like the layout.
    EXPECT_TRUE(d.HasOption(ptofReadOnly)) << "the box's state comes back in the options";
    TSxOpenDlg plain(nullptr);
    plain.InitialDir = dir;
    run(&plain, {[&](TSxFrmOpenDlg* f) {
        boxShown = f->ReadOnlyChk->GetVisible();
        helpShown = f->HelpBtn->GetVisible();
        f->CancelBtn->Click();
    }});
    EXPECT_FALSE(boxShown);
    EXPECT_FALSE(helpShown);
}

// Goes through the file types by keyboard alone: Down opens the list, Down and Return pick the
// next type, and Up steps back with the list closed. The row and the list's filter are noted after
// each stage.
TEST_F(DialogsTest, DownDropsTheFocusedFileTypesAndUpStepsThem)
{
    XServer* x = XServer::Get();
    // Without an X server the keys go to what has the focus: the dropped list while it shows.
    auto press = [x](TSxFrmOpenDlg* F, const char* XName, Qt::Key Key) {
        if (x) {
            x->Key(XName);
            return;
        }
        QComboBox* box = F->FileTypesCbx->Q();
        // While the list is dropped its own view takes the keys; once it is closed they go to the
        // widget with the focus.
        QWidget* to =
            box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : QApplication::focusWidget();
        QTest::keyClick(to, Key);
    };
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        std::unique_ptr<TSxFileDlg> d;
        if (save)
            d = std::make_unique<TSxSaveDlg>(nullptr);
        else
            d = std::make_unique<TSxOpenDlg>(nullptr);
        d->InitialDir = dir;
        d->SetFilter("Text files (*.txt)|*.txt|Pages (*.html)|*.html|All files|*");
        // Index 2 is the "*.html" type, which is row 1 of the combo.
        d->SetFilterIndex(2);
        std::vector<int> indexes;
        std::vector<std::string> filters;
        auto note = [&](TSxFrmOpenDlg* f) {
            indexes.push_back(f->FileTypesCbx->GetItemIndex());
            filters.push_back(f->SxShellList1->GetFileFilter());
        };
        run(d.get(),
            {[&](TSxFrmOpenDlg* f) {
                 if (x) x->Focus(f->Widget());
                 f->FileTypesCbx->SetFocus();
                 EXPECT_TRUE(QTest::qWaitFor([f] { return f->FileTypesCbx->Focused(); }, 5000));
                 press(f, "Down", Qt::Key_Down);
             },
             [&](TSxFrmOpenDlg* f) {
                 // Down drops the list: nothing is chosen until the person picks. Offscreen, the
                 // list's window is made the active one later, by an event of its own: keys that
                 // closed the list before it would leave no window with the input.
                 EXPECT_TRUE(QTest::qWaitFor(
                     [f] {
                         const QWindow* list = f->FileTypesCbx->Q()->view()->window()->windowHandle();
                         return f->FileTypesCbx->GetDroppedDown() &&
                                (QGuiApplication::platformName() != "offscreen" ||
                                 QGuiApplication::focusWindow() == list);
                     },
                     5000));
                 SaveScreenshot(f->FileTypesCbx->Q()->view()->window(), "SxOpenDlg_types_dropped");
                 // Noted while the list is down: the row is still 1 and the filter still "*.html".
                 note(f);
                 press(f, "Down", Qt::Key_Down);
                 press(f, "Return", Qt::Key_Return);
             },
             [&](TSxFrmOpenDlg* f) {
                 // The list closed gives the keys back to the box.
                 EXPECT_TRUE(QTest::qWaitFor(
                     [f] {
                         // The pick is complete only when the list is closed, the row has changed
                         // and the focus is back, since the Up key sent next goes to whatever has
                         // the focus.
                         return !f->FileTypesCbx->GetDroppedDown() && f->FileTypesCbx->GetItemIndex() == 2 &&
                                f->FileTypesCbx->Focused();
                     },
                     5000));
                 note(f);
                 press(f, "Up", Qt::Key_Up);
             },
             [&](TSxFrmOpenDlg* f) {
                 EXPECT_TRUE(QTest::qWaitFor([f] { return f->FileTypesCbx->GetItemIndex() == 1; }, 5000));
                 note(f);
                 EXPECT_TRUE(f->FileTypesCbx->Focused()) << "the keys stay with the box";
                 f->CancelBtn->Click();
             }});
        // Row 1 at the start, 2 after Down and Return, 1 again after Up; the filters beside them
        // show that each step also reached the file list.
        EXPECT_EQ(indexes, (std::vector<int>{1, 2, 1}));
        EXPECT_EQ(filters, (std::vector<std::string>{"*.html", "*", "*.html"}));
    }
}
