// The engine's progress window and options dialog in a host that runs Qt Widgets, reached
// only through the engine's exports: the windows are found as the person sees them (top-level
// windows, their controls by name) and driven with QTest.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/cfgstore.h"
#include "engine/configclass.h"
#include "engine_api/handletable.h"
#include "engine_api/progress.h"
#include "engine_api/runjob.h"
#include "form_texts.h"
#include "platform/folders.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "tests/engine_api/engine_fixture.h"
#include "tests/foreign_links.h"
#include "tools/cfgwriter/cfgwriter.h"
#include "visual_app.h"

namespace {

const char* const ProgressCaption = "Qor ZEVE Rezevazev Lite v3.50";
const char* const DialogCaption = "Validator Engine Options (Validator/Logging/Tools/Network)";

QWidget* topLevelTitled(const char* title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QString::fromUtf8(title) && w->isVisible()) return w;
    return nullptr;
}

template <class T>
T* child(QWidget* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// The toolkit's file dialog on the screen now, if any.
QFileDialog* shownFileDialog()
{
    QFileDialog* files = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) files = d;
    return files;
}

// The entry of that name in a file dialog's list of the folder shown (invalid while not listed).
QModelIndex listedEntry(const QListView* view, const QString& name)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex item = model->index(row, 0, view->rootIndex());
        if (item.data().toString() == name) return item;
    }
    return QModelIndex();
}

class EngineWindowsTest : public EngineTest {
protected:
    void SetUp() override
    {
        qorTestApp();
        EngineTest::SetUp();
        config = QorGetNewHandle(1);
        ASSERT_GE(config, 0);
        options = static_cast<ConfigClass*>(qorapi::GetObjectByHandle(config, ObjectTypeConfiguration));
    }
    void TearDown() override
    {
        QorSetInteger3(16006, 1);
        EngineTest::TearDown();
        QApplication::processEvents();
    }

    // Runs `step` inside the dialog's modal loop, once the dialog is up.
    void whileDialogShown(std::function<void(QWidget*)> step)
    {
        QTimer::singleShot(0, [step] {
            QWidget* dialog = topLevelTitled(DialogCaption);
            step(dialog);
            // Whatever the step did, the dialog must end for the test to go on.
            if (QWidget* still = topLevelTitled(DialogCaption))
                if (auto* cancel = child<QPushButton>(still, "CancelBtn")) cancel->click();
        });
    }

    // A validation job of `lines` paragraphs over a tag database that knows only <p>.
    int validationJob(int lines)
    {
        const int job = QorGetNewHandle(2);
        if (job < 0) return job;
        options->CreateCfgStore(1);
        CfgBuilder builder(*options->GetCfgStore());
        builder.Begin();
        const int html = builder.AddCategory("HTML");
        builder.AddTagName("p", html, 0);
        builder.ActivateCategory(html);
        builder.ExpandAll();
        options->Validator.ValidatorFlags40 |= ValidatorBits::TagRangeAlwaysValid;
        options->General.Flags40 = 0;
        QorSetInteger(job, 5001, JobTypeValidate);
        for (int i = 0; i < lines; ++i) QorSetString(job, 8002, "<p>text</p>");
        return job;
    }

    int config = -1;
    ConfigClass* options = nullptr;
};

TEST_F(EngineWindowsTest, ProgressWindowShownSteppedAndHidden)
{
    options->progressLeft = 40;
    options->progressTop = 60;
    ASSERT_EQ(QorSetInteger(config, 4004, 2), 0);
    QWidget* window = topLevelTitled(ProgressCaption);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 500);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    int left = 0, top = 0;
    EXPECT_EQ(qorapi::progressWindowPlace(&left, &top), 1);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(top, 60);
    auto* bar = child<QProgressBar>(window, "ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 100);

    // The person moves it: the next show keeps the new place, and the registry gets it. (The
    // place keeps the window and its frame inside the 800-pixel test screen: a window that
    // reaches past the screen is fitted back onto it when shown.)
    window->move(200, 150);
    QApplication::processEvents();
    QorSetInteger3(16006, 1);
    EXPECT_FALSE(window->isVisible());
    QorSetInteger(config, 4004, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(qorapi::progressWindowPlace(&left, &top), 1);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(top, 150);

    // "Never show" refuses the runner's request but not the dialog's.
    QorSetInteger3(16006, 1);
    options->General.Flags40 |= GeneralBits::NeverShowProgressBar;
    QorSetInteger(config, 4004, 2);
    EXPECT_FALSE(window->isVisible());
    QorSetInteger(config, 4004, 6);
    EXPECT_TRUE(window->isVisible());
    SaveScreenshot(window, "TProgressForm_shown");
    QorSetInteger(config, 4004, 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(EngineWindowsTest, ValidationStepsTheBarAndHidesItAtTheEnd)
{
    const int job = validationJob(200);
    ASSERT_GE(job, 0);

    // Kept up after the run (flag 0x40000 cleared): the bar stands at the last line.
    QorSetFlag(job, 2000, JobFlagHideProgressAtEnd, 0);
    const int result = qorapi::runJob(9, config, job, 0);
    ASSERT_GE(result, 0);
    QWidget* window = topLevelTitled(ProgressCaption);
    ASSERT_NE(window, nullptr);
    auto* bar = child<QProgressBar>(window, "ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->value(), 99);
    SaveScreenshot(window, "TProgressForm_afterRun");

    // With the flag (the default), the run hides it at its end.
    QorSetFlag(job, 2000, JobFlagHideProgressAtEnd, 1);
    ASSERT_GE(qorapi::runJob(9, config, job, 0), 0);
    EXPECT_FALSE(window->isVisible());
}

// The engine holds the host inside its call for the whole run and gives its event loop nothing:
// what the X server shows of the window right after a show and right after a run (before the
// host runs a single event) must be the window painted, not the black of a window never drawn.
TEST_F(EngineWindowsTest, ProgressWindowPaintedOnTheServerWhileTheHostWaits)
{
    QOR_REQUIRE_XSERVER(x);
    options->progressLeft = 40;
    options->progressTop = 60;
    auto expectPainted = [&](QWidget* bar, const char* when) {
        const QImage shown = x->ShownNow(bar);
        ASSERT_FALSE(shown.isNull()) << when;
        const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Probes across the bar, filled and empty parts, on its middle row.
        for (int at : {8, bar->width() / 4, bar->width() / 2, bar->width() * 3 / 4, bar->width() - 8}) {
            const QRgb s = shown.pixel(at, shown.height() / 2);
            const QRgb d = drawn.pixel(at, drawn.height() / 2);
            EXPECT_LE(
                std::abs(qRed(s) - qRed(d)) + std::abs(qGreen(s) - qGreen(d)) + std::abs(qBlue(s) - qBlue(d)),
                24)
                << when << " at x " << at << ": shown " << std::hex << s << ", drawn " << d;
        }
    };

    ASSERT_EQ(QorSetInteger(config, 4004, 2), 0);
    QWidget* window = topLevelTitled(ProgressCaption);
    ASSERT_NE(window, nullptr);
    auto* bar = child<QProgressBar>(window, "ProgressBar1");
    ASSERT_NE(bar, nullptr);
    expectPainted(bar, "after the show");

    const int job = validationJob(400);
    ASSERT_GE(job, 0);
    QorSetFlag(job, 2000, JobFlagHideProgressAtEnd, 0);
    ASSERT_GE(qorapi::runJob(9, config, job, 0), 0);
    EXPECT_GE(bar->value(), 99);
    expectPainted(bar, "after the run");
    SaveScreenshot(window, "TProgressForm_onTheServerAfterRun");
}

// "Network Options..." opens the dialog on the Network page: its tab shows and is the one
// marked, its boxes say what the network word holds, and every other tab still chooses its page.
TEST_F(EngineWindowsTest, NetworkPageOpensUnderItsOwnTab)
{
    options->Network.Flags = 0x1 | 0x10000;
    bool seen = false;
    whileDialogShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* tabs = dialog->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 6);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Network");
        EXPECT_TRUE(child<QWidget>(dialog, "NetworkTab")->isVisible());
        EXPECT_TRUE(child<QCheckBox>(dialog, "EnableProxy")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "RedirectedLinksOK")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "DisableEmailSyntaxCheck")->isChecked());
        // The proxy's name and account are not carried by the dialog: not offered either.
        EXPECT_FALSE(child<QWidget>(dialog, "ProxyNameEdit")->isVisible());
        SaveScreenshot(dialog, "TValOptionsForm_NetworkFirst");

        int classic = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Classic") classic = i;
        ASSERT_GE(classic, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(classic).center());
        EXPECT_EQ(tabs->currentIndex(), classic);
        EXPECT_TRUE(child<QWidget>(dialog, "ClassicTab")->isVisible());
        EXPECT_FALSE(child<QWidget>(dialog, "NetworkTab")->isVisible());

        // Back on Network, a box changes the word OK applies.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Network")
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        child<QCheckBox>(dialog, "DisableEmailSyntaxCheck")->click();
        child<QPushButton>(dialog, "OKBtn")->click();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 2), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(options->Network.Flags, 0x1u | 0x8000u | 0x10000u);
}

TEST_F(EngineWindowsTest, OptionsDialogPagesLoadedFromTheConfiguration)
{
    options->Validator.ValidatorFlags40 = ValidatorBits::CheckNesting;
    options->Validator.OutputFlags40 = OutputBits::ShowWarnings;
    options->Validator.LineLength = 77;
    options->Tools.LineEndKind = 3;
    options->General.OutputViewer = "my-viewer";
    bool seen = false;
    whileDialogShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* tabs = dialog->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        // The four pages out of reach have no tabs; the dialog opens on "Validator 1".
        ASSERT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(0), "Classic");
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Validator 1");
        EXPECT_TRUE(child<QCheckBox>(dialog, "ShowWarnings")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "ShowComments")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, "CheckNesting")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, "StrictComments")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, "MaxLineLengthEdit")->text(), "77");
        EXPECT_EQ(child<QLineEdit>(dialog, "OutputViewerEdit")->text(), "my-viewer");
        EXPECT_TRUE(child<QRadioButton>(dialog, "ConvertToToolItem3")->isChecked());
        // The spelling group is hidden.
        EXPECT_FALSE(child<QWidget>(dialog, "SpellGroup")->isVisibleTo(dialog));
        // As designed, but wide enough for the longest caption in the window's face.
        EXPECT_EQ(dialog->height(), 414);
        EXPECT_GE(dialog->width(), 592);

        // Every page, the hidden ones included, as a picture.
        static const char* const sheets[] = {"GeneralTab",    "ClassicTab", "Validator1Tab",
                                             "Validator2Tab", "StylesTab",  "TagNameProgramTab",
                                             "LoggingTab",    "ToolsTab",   "NetworkTab"};
        SaveScreenshot(dialog, "TValOptionsForm_Validator1");
        for (const char* sheet : sheets) {
            QWidget* page = child<QWidget>(dialog, sheet);
            ASSERT_NE(page, nullptr) << sheet;
            page->setVisible(true);
            page->raise();
            SaveScreenshot(dialog, std::string("TValOptionsForm_") + sheet);
            page->setVisible(false);
        }
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    EXPECT_TRUE(seen);
    // Cancel: nothing changed.
    EXPECT_EQ(options->Validator.LineLength, 77);
}

TEST_F(EngineWindowsTest, OkAppliesClampedNumbersAndBits)
{
    options->Validator.LineLength = 60;
    options->Validator.MaximumErrors = 20;
    options->Validator.MaximumWarnings = 30;
    options->Validator.ValidatorFlags40 = 0;
    whileDialogShown([](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        child<QLineEdit>(dialog, "MaxLineLengthEdit")->setText("5");
        child<QLineEdit>(dialog, "MaxErrorsEdit")->setText("");  // keeps both maximums
        child<QLineEdit>(dialog, "MaxWarningsEdit")->setText("7");
        child<QCheckBox>(dialog, "StrictComments")->click();
        child<QRadioButton>(dialog, "ConvertToToolItem2")->click();
        child<QPushButton>(dialog, "OKBtn")->click();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    EXPECT_EQ(options->Validator.LineLength, 20);
    EXPECT_EQ(options->Validator.MaximumErrors, 20);
    EXPECT_EQ(options->Validator.MaximumWarnings, 30);
    EXPECT_EQ(options->Validator.ValidatorFlags40, ValidatorBits::StrictComments);
    EXPECT_EQ(options->Tools.LineEndKind, 2);

    whileDialogShown([](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        child<QLineEdit>(dialog, "MaxLineLengthEdit")->setText("12000");
        child<QLineEdit>(dialog, "MaxErrorsEdit")->setText("0");
        child<QLineEdit>(dialog, "MaxWarningsEdit")->setText("x");
        child<QPushButton>(dialog, "OKBtn")->click();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    EXPECT_EQ(options->Validator.LineLength, 9999);
    EXPECT_EQ(options->Validator.MaximumErrors, 1);
    EXPECT_EQ(options->Validator.MaximumWarnings, 30);
}

TEST_F(EngineWindowsTest, SaveNowThenCancelKeepsWhatWasSavedInTheRegistry)
{
    useFreshRegistry();
    options->Log.Flags40 = 0;
    whileDialogShown([this](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        child<QCheckBox>(dialog, "EnableLogging")->click();
        ui.queueAnswer(qor::platform::IDOK);
        child<QPushButton>(dialog, "SaveBtn")->click();
        // Still open after "Save Now".
        EXPECT_NE(topLevelTitled(DialogCaption), nullptr);
        child<QCheckBox>(dialog, "LogErrorMessages")->click();
        child<QPushButton>(dialog, "CancelBtn")->click();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 1), 0);
    EXPECT_EQ(options->Log.Flags40, LoggingBits::EnableLogging);
    // Saved with the confirmation box; a fresh configuration reads the saved word back.
    bool confirmed = false;
    for (const Call& box : boxes())
        if (box.text == "The options have been successfully saved.") confirmed = true;
    EXPECT_TRUE(confirmed);
    const int again = QorGetNewHandle(9);
    ASSERT_GE(again, 0);
    EXPECT_EQ(QorGetFlag(again, 1006, LoggingBits::EnableLogging), 1);
    EXPECT_EQ(QorGetFlag(again, 1006, LoggingBits::LogErrorMessages), 0);
}

TEST_F(EngineWindowsTest, CheckBoxNoticesAndDependentBoxes)
{
    options->General.Flags40 = GeneralBits::UseVALFiles | GeneralBits::AlwaysOpenViewer;
    options->Validator.ValidatorFlags40 = 0;
    whileDialogShown([this](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* always = child<QCheckBox>(dialog, "AlwaysOpenViewer");
        auto* dontView = child<QCheckBox>(dialog, "IfNoErrorsWarningsDontView");
        EXPECT_TRUE(always->isEnabled());
        EXPECT_FALSE(dontView->isEnabled());
        child<QCheckBox>(dialog, "NeverOpenVALFiles")->click();
        EXPECT_FALSE(always->isEnabled());
        EXPECT_TRUE(dontView->isEnabled());

        // Checking multi-line quotes shows its notice; unchecking does not.
        auto* quotes = child<QCheckBox>(dialog, "AllowMultiLineQuotes");
        ui.clear();
        quotes->click();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].caption, "ZEVE Rezevazev: Allowing Multi-Line Quotes");
        quotes->click();
        EXPECT_EQ(boxes().size(), 1u);

        // The spelling group stays hidden whatever its boxes do.
        child<QCheckBox>(dialog, "EnableSpellCheckingCheckBox")->click();
        EXPECT_FALSE(child<QWidget>(dialog, "SpellGroup")->isVisibleTo(dialog));
        EXPECT_FALSE(child<QCheckBox>(dialog, "CheckCommentSpellingCheckBox")->isEnabled());
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
}

TEST_F(EngineWindowsTest, ShowProgressBarNowAndTheOpenDialogBroughtForward)
{
    options->General.Flags40 |= GeneralBits::NeverShowProgressBar;
    int reentered = 0;
    whileDialogShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        reentered = QorOpenValidatorOptions(0, config, 0);
        // The box sits on a page out of reach; its handler still works.
        child<QWidget>(dialog, "GeneralTab")->setEnabled(true);
        child<QCheckBox>(dialog, "ShowProgressBarNow")->click();
        EXPECT_NE(topLevelTitled(ProgressCaption), nullptr);
        child<QCheckBox>(dialog, "ShowProgressBarNow")->click();
        EXPECT_EQ(topLevelTitled(ProgressCaption), nullptr);
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 2), 0);
    EXPECT_EQ(reentered, 1);
}

TEST_F(EngineWindowsTest, HelpOpensThePageOfTheActiveTab)
{
    whileDialogShown([](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        child<QPushButton>(dialog, "HelpBtn")->click();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    bool opened = false;
    // The page of "Validator 1" in the documentation folder: opened, or named in the box that
    // says it could not be (the test's install folder has no documentation).
    for (const Call& call : ui.calls())
        if ((call.caption + call.text).find("/valenginevalidatortab.html") != std::string::npos)
            opened = true;
    EXPECT_TRUE(opened);
}

// A chooser opens where the file its field names is, so that the person starts beside it; with
// the field empty, or naming a folder that is gone, the log and the output file are looked for
// where the engine keeps them by default.
TEST_F(EngineWindowsTest, ChoosersOpenAtTheFileTheFieldNames)
{
    char made[] = "/tmp/qor-logs-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    const std::string dataFolder = qor::platform::userDataDir();
    const struct {
        const char *page, *edit, *button, *named, *start;
    } cases[] = {
        {"Logging", "LogFileNameEdit", "BrowseLogFileNameSpeedBtn", "/log.txt", "/log.txt"},
        {"Logging", "LogFileNameEdit", "BrowseLogFileNameSpeedBtn", "", ""},
        {"Logging", "LogFileNameEdit", "BrowseLogFileNameSpeedBtn", "/gone/log.txt", ""},
        {"Classic", "OutputFileEdit", "BrowseOutputFileSpeedBtn", "/out.txt", "/out.txt"},
        {"Classic", "OutputFileEdit", "BrowseOutputFileSpeedBtn", "", ""},
        {"Classic", "OutputViewerEdit", "BrowseOutputViewerSpeedBtn", "/viewer", "/viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " \"" + c.named + "\"");
        // A name given is in the made folder; an empty start is the default folder.
        const std::string named = *c.named ? folder + c.named : "";
        const std::string start = *c.start ? folder + c.start : dataFolder;
        ui.clear();
        whileDialogShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            auto* tabs = dialog->findChild<QTabBar*>();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == c.page) tabs->setCurrentIndex(i);
            auto* edit = child<QLineEdit>(dialog, c.edit);
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(named));
            QTest::mouseClick(edit->parentWidget(), Qt::LeftButton, {}, QPoint(460 + 12, edit->y() + 10));
        });
        EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
        std::vector<std::string> starts;
        for (const Call& call : ui.calls())
            if (call.kind == "chooseOpenFile") starts.push_back(call.args.empty() ? "" : call.args[0]);
        EXPECT_EQ(starts, std::vector<std::string>{start});
    }
    ::rmdir(made);
}

TEST_F(EngineWindowsTest, BrowseForTheViewerListsProgramsWithoutAnExtension)
{
    char made[] = "/tmp/qor-viewer-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    const std::string program = folder + "/myviewer";
    std::FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("#!/bin/sh\n", f);
    std::fclose(f);
    chmod(program.c_str(), 0755);

    // The desktop's own file dialog answers, not the scripted one. It keeps the folder it was
    // last in among the toolkit's settings: those go to the test's folder, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder));
    QtUiService desktop;
    qor::platform::UiService* scripted = qor::platform::setUiService(&desktop);
    bool listedUnderAllFiles = false;
    std::string edited;
    whileDialogShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* tabs = dialog->findChild<QTabBar*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Classic") tabs->setCurrentIndex(i);
        auto* edit = child<QLineEdit>(dialog, "OutputViewerEdit");
        ASSERT_NE(edit, nullptr);
        // The file dialog runs its own modal loop once the button is clicked: it is looked for
        // until it is up, then driven.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* files = shownFileDialog();
            if (!files) return;
            poll.stop();
            auto* view = files->findChild<QListView*>("listView");
            auto entry = [view] { return listedEntry(view, "myviewer"); };
            files->setDirectory(QString::fromStdString(folder));
            // "All Files" as a person picks it from the list under the files.
            auto* types = files->findChild<QComboBox*>("fileTypeCombo");
            types->setCurrentIndex(1);
            emit types->activated(1);
            listedUnderAllFiles = QTest::qWaitFor([&] { return entry().isValid(); }, 5000);
            SaveScreenshot(files, "TValOptionsForm_BrowseViewer_AllFiles");
            // The listed program is picked and opened.
            if (listedUnderAllFiles) view->setCurrentIndex(entry());
            QMetaObject::invokeMethod(files, "accept");
            // Whatever went wrong, the dialog ends for the test to go on.
            if (files->isVisible()) QMetaObject::invokeMethod(files, "reject");
        });
        poll.start();
        QWidget* page = edit->parentWidget();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(460 + 12, edit->y() + 10));
        poll.stop();
        edited = edit->text().toStdString();
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    qor::platform::setUiService(scripted);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // Programs here have no extension: "All Files" must list them.
    EXPECT_TRUE(listedUnderAllFiles);
    EXPECT_EQ(edited, program);
    std::remove(program.c_str());
    std::remove((folder + "/QtProject.conf").c_str());
    rmdir(folder.c_str());
}

// The log's chooser with another user's link in place of a folder (to the person's home, which
// holds the person's log): the name chosen by double-clicks in the desktop's file dialog is the
// name through the link, as typed, never the file it leads to, so that the log's writer meets
// the link and refuses it as it does the typed name.
TEST_F(EngineWindowsTest, TheLogChooserHandsOverTheNameThroughAnotherUsersLinkAsTyped)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    ASSERT_FALSE(fl.plant("site", fl.home()).empty());
    ForeignLinks::put(fl.home() + "/log.txt", ForeignLinks::PersonText);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(fl.shared()));
    QtUiService desktop;
    qor::platform::UiService* scripted = qor::platform::setUiService(&desktop);
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "double-clicked");
        std::string edited;
        whileDialogShown([&](QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            auto* tabs = dialog->findChild<QTabBar*>();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == "Logging") tabs->setCurrentIndex(i);
            auto* edit = child<QLineEdit>(dialog, "LogFileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(fl.shared() + "/x.txt"));
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QFileDialog* files = shownFileDialog();
                if (!files) return;
                poll.stop();
                auto* view = files->findChild<QListView*>("listView");
                auto entry = [view](const char* name) { return listedEntry(view, name); };
                auto doubleClick = [&](const char* name) {
                    if (!QTest::qWaitFor([&] { return entry(name).isValid(); }, 5000)) return false;
                    const QRect r = view->visualRect(entry(name));
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
                    return true;
                };
                if (typed) {
                    files->findChild<QLineEdit*>("fileNameEdit")->setText("site/log.txt");
                    QMetaObject::invokeMethod(files, "accept");
                } else {
                    EXPECT_TRUE(doubleClick("site"));
                    EXPECT_TRUE(doubleClick("log.txt"));
                }
                SaveScreenshot(dialog, "TValOptionsForm_log_chooser_through_link");
                if (files->isVisible()) QMetaObject::invokeMethod(files, "reject");
            });
            poll.start();
            QTest::mouseClick(edit->parentWidget(), Qt::LeftButton, {}, QPoint(460 + 12, edit->y() + 10));
            poll.stop();
            edited = edit->text().toStdString();
        });
        EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
        EXPECT_EQ(edited, fl.shared() + "/site/log.txt");
    }
    qor::platform::setUiService(scripted);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_EQ(ForeignLinks::read(fl.home() + "/log.txt"), ForeignLinks::PersonText);
}

TEST_F(EngineWindowsTest, ConfigurationFreedWhileItsDialogIsOpen)
{
    const int handle = config;
    whileDialogShown([handle](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        QorFreeHandle(handle, 0);
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    QApplication::processEvents();
    EXPECT_EQ(topLevelTitled(DialogCaption), nullptr);
}

}  // namespace

TEST_F(EngineWindowsTest, EveryPageAndTheProgressWindowShowTheirTextsWhole)
{
    QorSetInteger(config, 4004, 6);
    QWidget* progress = topLevelTitled(ProgressCaption);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(CutTexts(progress), std::vector<std::string>{});
    QorSetInteger(config, 4004, 0);

    bool seen = false;
    whileDialogShown([&](QWidget* dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = true;
        static const char* const sheets[] = {"GeneralTab",    "ClassicTab", "Validator1Tab",
                                             "Validator2Tab", "StylesTab",  "TagNameProgramTab",
                                             "LoggingTab",    "ToolsTab",   "NetworkTab"};
        for (const char* sheet : sheets) {
            SCOPED_TRACE(sheet);
            QWidget* page = child<QWidget>(dialog, sheet);
            ASSERT_NE(page, nullptr);
            const bool was = page->isVisible();
            page->setVisible(true);
            page->raise();
            EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
            SaveScreenshot(dialog, std::string("TValOptionsForm_texts_") + sheet);
            page->setVisible(was);
        }
    });
    EXPECT_EQ(QorOpenValidatorOptions(0, config, 0), 0);
    EXPECT_TRUE(seen);
}
