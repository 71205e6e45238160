// Printing the tree to PDF: pages, header with page numbers, footer, all nodes or the visible
// ones; the text of the file read back with pdftotext.
#include "tree_view_fixture.h"

#include "components/tree/view/zcntree_printsetup.h"
#include "platform/visual/qorwidget.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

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

TEST_F(TreePrint, SetupFormTakesTheCheckedOptions)
{
    for (int i = 0; i < 3; ++i) Add(nullptr, "row " + std::to_string(i));
    auto* opts = tree->GetPrintOptions();
    opts->Header = "doc.html";
    opts->Options = PrintOptionBit(poHeader) | PrintOptionBit(poFooter);
    TfrmTreePrintSetup* seen = nullptr;
    bool headerShown = false, footerShown = false;
    std::string label;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* b = dynamic_cast<QorWidgetBase*>(w);
            if (!w->isVisible() || !b) continue;
            if (auto* f = dynamic_cast<TfrmTreePrintSetup*>(b->control)) seen = f;
        }
        if (!seen) return;
        headerShown = seen->chkHeader->GetChecked();
        footerShown = seen->chkFooter->GetChecked();
        label = seen->lblFileName->GetCaption();
        SaveScreenshot(seen, "TfrmTreePrintSetup");
        seen->chkHeader->SetChecked(false);
        seen->SetModalResult(mrOk);
    });
    const QString pdf = QDir::temp().filePath("tree-setup.pdf");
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
