// Printing the tree to PDF: pages, header with page numbers, footer, all nodes or the visible
// ones; the text of the file read back with pdftotext.
#include "tree_view_fixture.h"
#include "when_ready.h"
#include "foreign_links.h"

#include "components/tree/view/zcntree_printsetup.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/qorwidget.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>

#include <functional>

struct TreePrint : TreeViewTest {
    std::string PrintToText(bool AllNodes)
    {
        const QString pdf = QDir::temp().filePath("tree-print.pdf");
        QFile::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        tree->Print(AllNodes, &printer);
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        if (!p.waitForFinished(20000)) return "";
        std::string out = p.readAllStandardOutput().toStdString();
        return out;
    }
    static int Count(const std::string& s, const std::string& what)
    {
        int c = 0;
        for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) ++c;
        return c;
    }
};

TEST_F(TreePrint, TwoPagesWithHeaderAndFooter)
{
    for (int i = 0; i < 80; ++i) Add(nullptr, "node " + std::to_string(i));
    auto* hidden = Add(Items()->GetFirstNode(), "collapsed child");
    (void)hidden;
    auto* opts = tree->GetPrintOptions();
    opts->Header = "Results header";
    opts->Footer = "The footer line";
    opts->Title = "tree job";
    opts->Options = PrintOptionBit(poHeader) | PrintOptionBit(poFooter);
    const std::string text = PrintToText(false);
    ASSERT_FALSE(text.empty()) << "pdftotext gave nothing";
    EXPECT_EQ(Count(text, "\f"), 2) << text;  // two pages
    EXPECT_NE(text.find("1/2"), std::string::npos);
    EXPECT_NE(text.find("2/2"), std::string::npos);
    EXPECT_EQ(Count(text, "Results header"), 2);
    EXPECT_EQ(Count(text, "The footer line"), 2);
    EXPECT_NE(text.find("node 0"), std::string::npos);
    EXPECT_NE(text.find("node 79"), std::string::npos);
    EXPECT_EQ(text.find("collapsed child"), std::string::npos);
    // All nodes: the collapsed subtree is printed too; the screen is left as it was.
    const int top = tree->GetTopIndex();
    const std::string all = PrintToText(true);
    EXPECT_NE(all.find("collapsed child"), std::string::npos);
    EXPECT_FALSE(tree->IsPrinting());
    EXPECT_EQ(tree->GetTopIndex(), top);
    EXPECT_FALSE(Items()->GetFirstNode()->GetExpanded());
}

TEST_F(TreePrint, WithoutOptionsNoHeaderOrFooter)
{
    for (int i = 0; i < 5; ++i) Add(nullptr, "row " + std::to_string(i));
    tree->GetPrintOptions()->Header = "never shown";
    tree->GetPrintOptions()->Options = 0;
    const std::string text = PrintToText(false);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("never shown"), std::string::npos);
    EXPECT_NE(text.find("row 4"), std::string::npos);
    EXPECT_EQ(Count(text, "\f"), 1);
}

TEST_F(TreePrint, AWideTreeIsCutIntoSlicesLeftFirst)
{
    Add(nullptr, "LEFTMARK " + std::string(150, 'w') + " RIGHTMARK");
    tree->GetPrintOptions()->Options = PrintOptionBit(poHeader);
    const std::string text = PrintToText(false);
    ASSERT_FALSE(text.empty());
    const size_t l = text.find("LEFTMARK"), r = text.find("RIGHTMARK");
    ASSERT_NE(l, std::string::npos);
    ASSERT_NE(r, std::string::npos);
    EXPECT_LT(l, r);
    EXPECT_GE(Count(text, "\f"), 2);
}

namespace {
// Then with the print setup form once it shows; the test fails, and nothing waits, when it does
// not.
void WhenSetupFormShows(std::function<void(TfrmTreePrintSetup*)> Then)
{
    auto shown = []() -> TfrmTreePrintSetup* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = dynamic_cast<QorWidgetBase*>(w); b && w->isVisible())
                if (auto* f = dynamic_cast<TfrmTreePrintSetup*>(b->control)) return f;
        return nullptr;
    };
    WhenReady([shown] { return shown() != nullptr; },
              [shown, Then](bool up) {
                  if (up) return Then(shown());
                  ADD_FAILURE() << "the print setup form did not show";
                  if (QWidget* m = QApplication::activeModalWidget()) m->close();
              });
}
}  // namespace

TEST_F(TreePrint, SetupFormTakesTheCheckedOptions)
{
    for (int i = 0; i < 3; ++i) Add(nullptr, "row " + std::to_string(i));
    auto* opts = tree->GetPrintOptions();
    opts->Header = "doc.html";
    opts->Options = PrintOptionBit(poHeader) | PrintOptionBit(poFooter);
    TfrmTreePrintSetup* seen = nullptr;
    bool headerShown = false, footerShown = false;
    std::string label;
    WhenSetupFormShows([&](TfrmTreePrintSetup* f) {
        seen = f;
        headerShown = seen->chkHeader->GetChecked();
        footerShown = seen->chkFooter->GetChecked();
        label = seen->lblFileName->GetCaption();
        SaveScreenshot(seen, "TfrmTreePrintSetup");
        seen->chkHeader->SetChecked(false);
        seen->OkBut->Click();
    });
    const QString pdf = QDir::temp().filePath("tree-setup.pdf");
    QFile::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_TRUE(tree->PrintWithDialog(false, &printer));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(headerShown);
    EXPECT_TRUE(footerShown);
    EXPECT_EQ(label, "doc.html");
    EXPECT_EQ(opts->Options, PrintOptionBit(poFooter));
    EXPECT_TRUE(QFile::exists(pdf));
}

// Without a printer the pages go to a PDF file, by default the tree's title in the home folder;
// a file of that name is replaced only when the person says so, and the form shows the file and
// lets the person change it.
TEST_F(TreePrint, WithoutAPrinterAnExistingFileIsReplacedOnlyWhenTheyAgree)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    for (int i = 0; i < 3; ++i) Add(nullptr, "row " + std::to_string(i));
    tree->GetPrintOptions()->Title = "outline";
    tree->GetPrintOptions()->Options = 0;
    const QString out = QDir::home().filePath("outline.pdf");
    {
        QFile own(out);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the person's own outline");
    }
    auto content = [&](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    ui.queueAnswer(qor::platform::IDNO);
    tree->Print(false);
    EXPECT_EQ(content(out), "the person's own outline");
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_NE(ui.calls()[0].text.find("\"" + out.toStdString() + "\" already exists"), std::string::npos)
        << ui.calls()[0].text;
    ui.queueAnswer(qor::platform::IDYES);
    tree->Print(false);
    EXPECT_EQ(content(out).substr(0, 5), "%PDF-");

    // The form: No keeps it open on the name; another name is printed to.
    const QString other = QDir::home().filePath("other-outline.pdf");
    QFile::remove(other);
    TfrmTreePrintSetup* seen = nullptr;
    std::string shownFile;
    bool keptOpen = false;
    WhenSetupFormShows([&](TfrmTreePrintSetup* f) {
        seen = f;
        SaveScreenshot(seen, "TfrmTreePrintSetup-to-file");
        shownFile = seen->OutputFileEdit->GetVisible() ? seen->OutputFileEdit->GetText() : "";
        ui.queueAnswer(qor::platform::IDNO);
        seen->OkBut->Click();
        keptOpen = seen->GetModalResult() == mrNone;
        seen->OutputFileEdit->SetText("~/other-outline.pdf");
        seen->OkBut->Click();
    });
    EXPECT_TRUE(tree->PrintWithDialog(false));
    ASSERT_TRUE(seen);
    EXPECT_EQ(shownFile, out.toStdString());
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(content(other).substr(0, 5), "%PDF-");
    QFile::remove(out);
    QFile::remove(other);
    qor::platform::setUiService(previous);
}

// The tree printed to a file through its form, at a name in a folder other users write: another
// user's link there is asked about and never printed through, a pipe is refused, and a pipe or
// a link on the way that comes after the form's OK is refused when printing starts; every box
// is captioned "Print", and nothing waits on the pipe.
TEST_F(TreePrint, ToAFileInAFolderOthersWriteThroughTheForm)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    Add(nullptr, "row");
    tree->GetPrintOptions()->Options = 0;
    const std::string folder = fl.shared() + "/site", name = folder + "/outline.pdf";
    enum When { Before, AfterOk };
    const struct {
        const char* what;
        When when;
        std::function<void()> plant;
        const char* words;
    } rows[] = {
        {"link at the name", Before, [&] { ASSERT_FALSE(fl.plant("site/outline.pdf", fl.personFile()).empty()); },
         "Do you want to replace it?"},
        {"other user's pipe at the name", Before,
         [&] {
             ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
             ASSERT_EQ(::lchown(name.c_str(), fl.other(), fl.other()), 0);
         },
         "it is a named pipe of user nobody, not a regular file"},
        {"pipe after OK", AfterOk, [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }, "named pipe"},
        {"link on the way after OK", AfterOk,
         [&] {
             ASSERT_EQ(::rename(folder.c_str(), (folder + ".old").c_str()), 0);
             ASSERT_FALSE(fl.plant("site", fl.home()).empty());
         },
         "of user nobody"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        if (row.when == Before) row.plant();
        ui.clear();
        bool keptOpen = false;
        WhenSetupFormShows([&](TfrmTreePrintSetup* f) {
            f->OutputFileEdit->SetText(name);
            ui.queueAnswer(qor::platform::IDNO);
            f->OkBut->Click();
            keptOpen = f->GetModalResult() == mrNone;
            if (row.when == AfterOk) row.plant();
            if (keptOpen) f->CancelBut->Click();
        });
        EXPECT_FALSE(tree->PrintWithDialog(false));
        EXPECT_EQ(keptOpen, row.when == Before);
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].caption, "Print");
        EXPECT_NE(ui.calls()[0].text.find(row.words), std::string::npos) << ui.calls()[0].text;
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/outline.pdf"));
        ::unlink(folder.c_str());
        std::system(("rm -rf '" + folder + "' '" + folder + ".old'").c_str());
    }
    // Yes to another user's link puts the person's own file in its place.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_FALSE(fl.plant("site/outline.pdf", fl.personFile()).empty());
    WhenSetupFormShows([&](TfrmTreePrintSetup* f) {
        f->OutputFileEdit->SetText(name);
        ui.queueAnswer(qor::platform::IDYES);
        f->OkBut->Click();
    });
    EXPECT_TRUE(tree->PrintWithDialog(false));
    EXPECT_TRUE(fl.personFileKept());
    EXPECT_TRUE(ForeignLinks::isRegular(name));
    EXPECT_EQ(ForeignLinks::read(name).substr(0, 5), "%PDF-");
    qor::platform::setUiService(previous);
}

// A file that cannot be written is named in the error, with the reason.
TEST_F(TreePrint, AFileThatCannotBeWrittenIsNamedInTheError)
{
    Add(nullptr, "row");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::temp().filePath("no-such-folder/tree.pdf"));
    try {
        tree->Print(false, &printer);
        ADD_FAILURE() << "printed into a missing folder";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder/tree.pdf\": No such file or directory."),
                  std::string::npos)
            << e.what();
    }
}

namespace {
// A tree that fills nodes on demand, and deletes the ones named "gone" when asked.
class FillingTree : public TZcTree {
public:
    using TZcTree::TZcTree;
    void DoExpandNode(TZcTreeNode* Node) override
    {
        if (Node->GetText() == "gone")
            Node->Delete();
        else if (!Node->GetFirstChild())
            Items()->AddChild(Node, "filled under " + Node->GetText());
    }
};
}  // namespace

TEST_F(TreePrint, OnDemandChildrenArePrintedAndDeletionsAreSafe)
{
    auto* t = new FillingTree(form);
    t->SetParent(form);
    t->SetBounds(0, 0, 200, 100);
    auto* lazy = t->Items()->AddChild(nullptr, "lazy");
    lazy->SetHasChildren(true);
    auto* gone = t->Items()->AddChild(nullptr, "gone");
    gone->SetHasChildren(true);
    t->Items()->AddChild(nullptr, "last");
    tree = t;  // print through the fixture's helper
    const std::string text = PrintToText(true);
    EXPECT_NE(text.find("under lazy"), std::string::npos) << text;  // "fi" may come out as a ligature
    EXPECT_EQ(text.find("gone"), std::string::npos);
    EXPECT_EQ(t->Items()->GetCount(), 3);
}

TEST_F(TreePrint, ProgressWindowPumpsMessagesAndADeletionEndsTheJob)
{
    for (int i = 0; i < 80; ++i) Add(nullptr, "node " + std::to_string(i));
    tree->GetPrintOptions()->Options = PrintOptionBit(poShowProgress);
    std::string text = PrintToText(false);
    EXPECT_EQ(Count(text, "\f"), 2);
    // A node deleted while the job processes messages ends it after the pages printed so far.
    TZcTreeNode* victim = Items()->GetFirstNode()->GetNextSibling();
    QTimer::singleShot(0, [victim] { victim->Delete(); });
    text = PrintToText(false);
    EXPECT_EQ(Items()->GetCount(), 79);
    EXPECT_LT(Count(text, "\f"), 2);
}
