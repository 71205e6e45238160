// Printing the view to PDF: page counts, the header with title and page number, the options
// dialog and the progress window; the files read back with pdfinfo and pdftotext.
#include "view_fixture.h"

#include "components/editor/zovedu_dialogs.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>

namespace {

// Returns whatever the tool wrote to standard output. A tool that cannot start or is still running
// after 30 seconds raises no error here, so the callers see missing text instead.
std::string run(const QString& Program, const QStringList& Args)
{
    QProcess p;
    p.start(Program, Args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

struct PrintTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        // The name is the same for every test, so a file left by an earlier run is removed first.
        // The empty-text check would otherwise find that old file and fail.
        pdf = QDir::temp().filePath("zovedu-print.pdf");
        QFile::remove(pdf);
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    }
    void TearDown() override
    {
        // The hooks installed by the tests capture locals of the test body by reference, and those
        // are gone by now. The hook is emptied before anything else happens.
        OnDialogShown = nullptr;
        QFile::remove(pdf);
        ViewTest::TearDown();
    }
    // Lines that fit on one page without the header, as the printing lays them out.
    int linesPerPage()
    {
        // Converts the printable height from device pixels to 96-per-inch units, then divides by
        // the view's line height, dropping the part line. At 1200 dpi the scale is 12.5, so 12614
        // pixels become 1009, and a line height of 16 gives 63 lines.
        const int res = printer->resolution();
        const QRect r = printer->pageLayout().paintRectPixels(res);
        return int(r.height() / (res / 96.0)) / view->LineHeight();
    }
    int pdfPages()
    {
        const std::string info = run("pdfinfo", {pdf});
        const size_t at = info.find("Pages:");
        // The 6 skips the label "Pages:", and atoi passes over the blanks after it. A result of -1
        // means pdfinfo gave no page count, for instance because there is no file.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    std::string pageText(int Page)
    {
        // The same number as first and last page limits the text to one page, and the final "-"
        // sends it to standard output. The header test relies on -layout keeping text of one
        // printed line on one line.
        return run("pdftotext",
                   {"-layout", "-f", QString::number(Page), "-l", QString::number(Page), pdf, "-"});
    }
    void lines(int N)
    {
        std::string t;
        // The last line gets no line break, so the text has exactly N lines and a full page does
        // not spill over.
        for (int i = 0; i < N; ++i) t += "line number " + std::to_string(i + 1) + (i + 1 < N ? "\n" : "");
        setText(t);
    }
    QString pdf;
    std::unique_ptr<QPrinter> printer;
};

}  // namespace

using Printing = PrintTest;

TEST_F(Printing, PageCountsFollowTheLines)
{
    // No options means no header, which is the case linesPerPage computes.
    view->PrintOptions = 0;
    setText("");
    // An empty text prints zero pages and must not leave a blank PDF behind.
    EXPECT_EQ(view->Print(printer.get()), 0);
    EXPECT_FALSE(QFile::exists(pdf));

    setText("just one line");
    EXPECT_EQ(view->Print(printer.get()), 1);
    EXPECT_EQ(pdfPages(), 1);
    EXPECT_NE(pageText(1).find("just one line"), std::string::npos);

    const int per = linesPerPage();
    ASSERT_GT(per, 10);
    lines(2 * per);
    EXPECT_EQ(view->Print(printer.get()), 2);
    EXPECT_EQ(pdfPages(), 2);
    EXPECT_NE(pageText(2).find("line number " + std::to_string(2 * per)), std::string::npos);
    // One line more than two full pages needs a third page. Together with the check before it,
    // this pins the page break to the exact line.
    lines(2 * per + 1);
    EXPECT_EQ(view->Print(printer.get()), 3);
}

TEST_F(Printing, HeaderCarriesTitleAndPageNumbers)
{
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader) | MemoPrintBit(memoprint::poShowProgress);
    src()->SetObjectName("/tmp/report.html");
    lines(linesPerPage() * 4);
    // The header takes room from each page, so four pages' worth of plain lines needs a fifth.
    // With 63 lines a page that is 252 lines, which fill five pages when 51 to 62 lines fit under
    // the header.
    EXPECT_EQ(view->Print(printer.get()), 5);
    EXPECT_EQ(pdfPages(), 5);
    const std::string p2 = pageText(2);
    EXPECT_NE(p2.find("report.html"), std::string::npos) << p2.substr(0, 300);
    const size_t at = p2.find("Page 2/5");
    ASSERT_NE(at, std::string::npos);
    // Top right: on the first line, after the title.
    EXPECT_LT(p2.find('\n'), p2.size());
    EXPECT_GT(at, p2.find("report.html"));
    EXPECT_LT(at, p2.find('\n'));
}

TEST_F(Printing, OptionsDialog)
{
    setText("alpha\nbeta");
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader) | MemoPrintBit(memoprint::poLineNumbers);
    int shown = 0;
    // A failed ASSERT leaves only this lambda, before the counter is raised, so the check of shown
    // after the call also tells whether the right form appeared.
    OnDialogShown = [&](TForm* F) {
        auto* f = dynamic_cast<TMemoPrintForm*>(F);
        ASSERT_NE(f, nullptr);
        ++shown;
        SaveScreenshot(f, "TMemoPrintForm");
        EXPECT_TRUE(f->HeaderCheck->GetChecked());
        EXPECT_TRUE(f->LineNumbersCheck->GetChecked());
        EXPECT_FALSE(f->SyntaxPrintCheck->GetChecked());
        EXPECT_FALSE(f->WrapLinesCheck->GetChecked());
        EXPECT_FALSE(f->UseColorCheck->GetChecked());
        EXPECT_FALSE(f->ShowPrintProgress->GetChecked());
        // No selection: the selection box is off and disabled.
        EXPECT_FALSE(f->PrintSelCheck->GetEnabled());
        EXPECT_EQ(f->lblFileName->GetCaption(), "<Unknown>");
        for (TCheckBox* c : {f->HeaderCheck, f->LineNumbersCheck}) c->SetChecked(false);
        f->WrapLinesCheck->SetChecked(true);
        // Text that is not a number is accepted by the dialog and ends up as an indent of 0,
        // checked below.
        f->LeftMarginEdit->SetText("x");
        f->OkBut->Click();
    };
    EXPECT_TRUE(view->PrintWithDialog(printer.get()));
    EXPECT_EQ(shown, 1);
    // Compares the whole option set: the two cleared boxes must drop their bits, and no bit
    // besides line wrapping may appear.
    EXPECT_EQ(view->PrintOptions, MemoPrintBit(memoprint::poWrapLines));
    EXPECT_EQ(view->PrintIndent, 0);
    EXPECT_EQ(pdfPages(), 1);

    // With a selection the box is on; its caption follows it.
    src()->SetSelection(stStreamSel, 0, 0, 3, 0);
    OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        EXPECT_TRUE(f->PrintSelCheck->GetEnabled());
        EXPECT_TRUE(f->PrintSelCheck->GetChecked());
        EXPECT_EQ(f->GetCaption(), "Print Selection");
        f->PrintSelCheck->SetChecked(false);
        f->PrintSelCheck->Click();
        EXPECT_EQ(f->GetCaption(), "Print");
        f->CancelBut->Click();
    };
    EXPECT_FALSE(view->PrintWithDialog(printer.get()));
}

TEST_F(Printing, ProgressWindowTexts)
{
    TMemoPrintProgress p(nullptr);
    EXPECT_EQ(p.GetCaption(), "Printing Status");
    EXPECT_EQ(p.ClientWidth(), 353);
    EXPECT_EQ(p.lblPrinter->GetCaption(), "Searching printers ...");
    EXPECT_EQ(p.lblProgress->GetCaption(), "Printing pages:    calculation ...");
    // The parts are placed by this call, so the position of the bar can be compared with the panel
    // without showing the window first.
    p.LayoutParts();
    EXPECT_EQ(p.ProgressBar->GetTop(), p.pnlInfo->GetTop() + p.pnlInfo->GetHeight() + 2);
    p.Show();
    SaveScreenshot(&p, "TMemoPrintProgress");
}
