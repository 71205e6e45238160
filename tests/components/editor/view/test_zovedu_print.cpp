// Printing the view to PDF: page counts, the header with title and page number, the options
// dialog and the progress window; the files read back with pdfinfo and pdftotext.
#include "view_fixture.h"
#include "door_plants.h"
#include "foreign_links.h"
#include "as_other_user.h"
#include "scoped_env.h"

#include "components/base/visual/zccommon_printfile.h"
#include "components/base/zcsystem_parser.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"
#include "platform/writetarget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace {

std::string run(const QString& Program, const QStringList& Args)
{
    QProcess p;
    p.start(Program, Args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

// A printer that cannot start its second page (a printer that fails in the middle of a job).
class FailingPrinter : public QPrinter {
public:
    FailingPrinter() : QPrinter(QPrinter::HighResolution) {}
    bool newPage() override { return false; }
};

// Capital letters get style 1, made tall by the test: lines of their own heights.
class CapsParser : public TSimpleParser {
public:
    CapsParser() : TSimpleParser(nullptr) {}
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        for (size_t i = 0; i < S.size(); ++i) ColorData[i] = S[i] >= U'A' && S[i] <= U'Z' ? 1 : 0;
        return StartState;
    }
};

// Whether a progress window is on the screen.
bool progressShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Printing Status") return true;
    return false;
}

struct PrintTest : ViewTest {
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
            QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdfinfo and pdftotext (Debian package poppler-utils) are needed to read the "
                            "printed pages back";
        ViewTest::SetUp();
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
        if (!printer) return;  // skipped
        QFile::remove(pdf);
        ViewTest::TearDown();
    }
    // The page's height without the header in the view's pixels, as the printing lays it out.
    int pageHeight()
    {
        const int res = printer->resolution();
        return int(printer->pageLayout().paintRectPixels(res).height() / (res / 96.0));
    }
    int linesPerPage() { return pageHeight() / view->LineHeight(); }
    // Lines of their own heights: capitals in a tall style, the rest in the view's font.
    void tallCapitals(CapsParser& Parser)
    {
        view->SetUseMonoFont(false);
        view->GetFont()->SetName("DejaVu Sans");
        view->GetFont()->SetHeight(-13);
        TTextStyle* big = view->GetTextStyles()->GetItem(1);
        big->SetUseMemoFont(false);
        big->GetFont()->SetName("DejaVu Sans");
        big->GetFont()->SetHeight(-40);
        src()->SetSyntaxParser(&Parser);
        view->SetOptions(view->GetOptions() | MemoOptionBit(moColorSyntax));
        view->PrintOptions = MemoPrintBit(memoprint::poPrintSyntax);
    }
    // How often Word stands as a whole word in Text.
    static size_t wordCount(const std::string& Text, const std::string& Word)
    {
        size_t count = 0;
        for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1))
            if (at + Word.size() == Text.size() ||
                !std::isalnum(static_cast<unsigned char>(Text[at + Word.size()])))
                ++count;
        return count;
    }
    int pdfPages()
    {
        const std::string info = run("pdfinfo", {pdf});
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    std::string pageText(int Page)
    {
        return run("pdftotext",
                   {"-layout", "-f", QString::number(Page), "-l", QString::number(Page), pdf, "-"});
    }
    void lines(int N)
    {
        std::string t;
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
    view->PrintOptions = 0;
    setText("");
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
    lines(2 * per + 1);
    EXPECT_EQ(view->Print(printer.get()), 3);
}

TEST_F(Printing, HeaderCarriesTitleAndPageNumbers)
{
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader) | MemoPrintBit(memoprint::poShowProgress);
    src()->SetObjectName("/tmp/report.html");
    lines(linesPerPage() * 4);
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

// In a large font a long title is shortened before the page text instead of running into it.
TEST_F(Printing, ALongTitleStopsBeforeThePageText)
{
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader);
    view->GetFont()->SetHeight(-48);
    src()->SetObjectName("/home/someone/projects/a rather long folder name/index.html");
    setText("text");
    ASSERT_EQ(view->Print(printer.get()), 1);
    // The words of the header row with their left and right edges, from pdftotext's boxes.
    const QString boxes = QString::fromStdString(run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}));
    const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re");
    double pageLeft = -1, titleRight = -1, headerTop = -1;
    QStringList title;
    for (auto m = word.globalMatch(boxes); m.hasNext();) {
        const auto w = m.next();
        const double top = w.captured(2).toDouble();
        if (headerTop < 0) headerTop = top;
        if (std::abs(top - headerTop) > 2) continue;
        if (w.captured(4) == "Page")
            pageLeft = w.captured(1).toDouble();
        else if (w.captured(4) != "1/1") {
            titleRight = std::max(titleRight, w.captured(3).toDouble());
            title << w.captured(4);
        }
    }
    ASSERT_GT(pageLeft, 0) << boxes.toStdString();
    ASSERT_GT(titleRight, 0) << boxes.toStdString();
    EXPECT_LT(titleRight, pageLeft) << title.join(' ').toStdString();
    EXPECT_TRUE(title.join(' ').startsWith("/home")) << title.join(' ').toStdString();
}

// The left margin typed in the print form moves the text on paper even where the view has an
// indent of its own; a huge one leaves half the page for the text.
TEST_F(Printing, TheLeftMarginHoldsOverTheViewsOwnIndent)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moLeftIndent));
    view->SetLeftIndent(6);
    view->PrintOptions = 0;
    setText("marker");
    const QRegularExpression word(R"re(<word xMin="([\d.]+)"[^>]*>marker</word>)re");
    // Where the word starts on paper, in points from the page's left edge.
    auto left = [&](int32_t Indent) {
        view->PrintIndent = Indent;
        EXPECT_EQ(view->Print(printer.get()), 1);
        const auto m = word.match(QString::fromStdString(run("pdftotext", {"-bbox", pdf, "-"})));
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double own = left(0), wide = left(96), huge = left(999999999);
    ASSERT_GT(own, 0);
    // 96 pixels of the view are an inch, 72 points; the view's own 6 pixels give way.
    EXPECT_NEAR(wide - own, 72 - 6 * 0.75, 2);
    const double pageWidth = printer->pageLayout().fullRect(QPageLayout::Point).width();
    EXPECT_GT(huge, wide);
    EXPECT_LT(huge, pageWidth * 0.6);
}

TEST_F(Printing, OptionsDialog)
{
    setText("alpha\nbeta");
    view->PrintOptions = MemoPrintBit(memoprint::poPrintHeader) | MemoPrintBit(memoprint::poLineNumbers);
    int shown = 0;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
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
        f->LeftMarginEdit->SetText("x");
        f->OkBut->Click();
    };
    EXPECT_TRUE(view->PrintWithDialog(printer.get()));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->PrintOptions, MemoPrintBit(memoprint::poWrapLines));
    EXPECT_EQ(view->PrintIndent, 0);
    EXPECT_EQ(pdfPages(), 1);

    // With a selection the box is on; its caption follows it.
    src()->SetSelection(stStreamSel, 0, 0, 3, 0);
    ZoveduSession().OnDialogShown = [&](TForm* F) {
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

// A long document name is shortened in the middle on the form, which keeps its size and its
// columns. A short one with "&" reads as it is.
TEST_F(Printing, ALongDocumentNameKeepsTheFormsLayout)
{
    setText("text");
    const std::string longName = "/home/someone/a very long folder name with blanks and more words/and another "
                                 "deep folder name/the document.html";
    for (const std::string& name : {longName, std::string("/tmp/R&D notes.html")}) {
        SCOPED_TRACE(name);
        src()->SetObjectName(name);
        ZoveduSession().OnDialogShown = [&](TForm* F) {
            auto* f = static_cast<TMemoPrintForm*>(F);
            SaveScreenshot(f, "TMemoPrintForm-long-name");
            EXPECT_EQ(f->GetWidth(), 380);
            const std::string shown = f->lblFileName->GetCaption();
            if (name == longName) {
                EXPECT_EQ(shown.rfind("/home/some", 0), 0u) << shown;
                EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
                EXPECT_EQ(shown.substr(shown.size() - 13), "document.html") << shown;
            } else {
                EXPECT_EQ(shown, name);
                EXPECT_FALSE(f->lblFileName->ShowAccelChar);
            }
            f->CancelBut->Click();
        };
        EXPECT_FALSE(view->PrintWithDialog(printer.get()));
    }
}

TEST_F(Printing, ProgressWindowTexts)
{
    TMemoPrintProgress p(nullptr);
    EXPECT_EQ(p.GetCaption(), "Printing Status");
    EXPECT_EQ(p.ClientWidth(), 353);
    EXPECT_EQ(p.lblPrinter->GetCaption(), "Searching printers ...");
    EXPECT_EQ(p.lblProgress->GetCaption(), "Printing pages:    calculation ...");
    p.LayoutParts();
    EXPECT_EQ(p.ProgressBar->GetTop(), p.pnlInfo->GetTop() + p.pnlInfo->GetHeight() + 2);
    p.Show();
    SaveScreenshot(&p, "TMemoPrintProgress");
}

// A printer failing in the middle of a job: the error reaches the caller, the job and the
// buffer's update are ended, the progress window is gone, and the document is as it was.
TEST_F(Printing, APrinterFailingMidJobLeavesTheDocumentAsItWas)
{
    view->PrintOptions = MemoPrintBit(memoprint::poShowProgress);
    lines(linesPerPage() * 2);
    const std::string before = text();
    FailingPrinter bad;
    bad.setOutputFormat(QPrinter::PdfFormat);
    bad.setOutputFileName(pdf);
    EXPECT_THROW(view->Print(&bad), Exception);
    QApplication::processEvents();
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(src()->UpdateCount, 0);
    EXPECT_EQ(text(), before);
    // The first page was ended as a job: a readable file of one page.
    EXPECT_EQ(pdfPages(), 1);
    // The next print works.
    EXPECT_EQ(view->Print(printer.get()), 2);
}

// Closing the document or the view while pages are printed, or cancelling the progress
// window, stops after the page being printed; the pages so far make a whole file.
TEST_F(Printing, ClosedOrCancelledWhilePrintingStopsAfterThePage)
{
    enum Stop { CloseDocument, CloseView, Cancel };
    for (Stop stop : {CloseDocument, CloseView, Cancel}) {
        SCOPED_TRACE(int(stop));
        if (!view) view = new TZOVedu(nullptr);
        view->PrintOptions = MemoPrintBit(memoprint::poShowProgress) | MemoPrintBit(memoprint::poPrintHeader);
        auto* doc = new TMemoSource(nullptr);
        view->SetSource(doc);
        lines(linesPerPage() * 4);
        TMemoPrintProgress* progress = nullptr;
        struct Hooks : TObject {
            std::function<void(TCustomForm*)> made;
            std::function<void(std::string&, TPrintTextType)> text;
            void dialog(TObject*, TCustomForm* F) { made(F); }
            void before(TObject*, std::string& S, TPrintTextType T) { text(S, T); }
        } h;
        h.made = [&](TCustomForm* F) { progress = dynamic_cast<TMemoPrintProgress*>(F); };
        // On the second page's header, the person acts; the next message processing sees it.
        h.text = [&](std::string& S, TPrintTextType T) {
            if (T != ptFooter || S.rfind("Page 2/", 0) != 0) return;
            QTimer::singleShot(0, [&, stop] {
                if (stop == CloseDocument) {
                    delete doc;
                    doc = nullptr;
                } else if (stop == CloseView) {
                    delete view;
                    view = nullptr;
                } else {
                    progress->btnCancel->Click();
                }
            });
        };
        view->OnCreateDialog = TViewCreateDialogEvent(&h, &Hooks::dialog);
        view->OnBeforePrint = TBeforePrintEvent(&h, &Hooks::before);
        TCustomZOVedu* v = view;
        EXPECT_EQ(v->Print(printer.get()), 2);
        ASSERT_NE(progress, nullptr);
        QApplication::processEvents();
        EXPECT_FALSE(progressShown());
        EXPECT_EQ(pdfPages(), 2);
        if (view) {
            view->OnCreateDialog = {};
            view->OnBeforePrint = {};
            view->SetSource(nullptr);
        }
        delete doc;
    }
}

// Lines of their own heights: each page ends after the last line that fits whole and the
// next begins with the line after it, so every line is printed once.
TEST_F(Printing, LinesOfTheirOwnHeightsArePrintedOnceEach)
{
    CapsParser parser;
    tallCapitals(parser);
    const int n = 3 * linesPerPage() / 2;
    // Tall lines are capitals only (their index in letters), short ones small letters.
    auto label = [](int i) {
        return i % 3 == 0 ? std::string("Q") + char('A' + i / 26) + char('A' + i % 26)
                          : "small" + std::to_string(i);
    };
    std::string t;
    for (int i = 0; i < n; ++i) t += label(i) + (i + 1 < n ? "\n" : "");
    setText(t);
    const int pages = view->Print(printer.get());
    EXPECT_GE(pages, 3);  // a third of the lines are three times as tall
    EXPECT_EQ(pdfPages(), pages);
    std::string all;
    for (int p = 1; p <= pages; ++p) all += pageText(p);
    for (int i = 0; i < n; ++i) EXPECT_EQ(wordCount(all, label(i)), 1u) << label(i);
    src()->SetSyntaxParser(nullptr);
}

// A tall row of which only the top would fit at the page's foot is not painted there at all:
// it begins the next page, whole.
TEST_F(Printing, ARowCutAtThePageFootBeginsTheNextPage)
{
    CapsParser parser;
    tallCapitals(parser);
    setText("short\nTALL");
    const int shortH = view->VisualLineHeight(0), tallH = view->VisualLineHeight(1);
    ASSERT_GT(tallH, 2 * shortH);
    // As many short rows as leave a gap above the foot smaller than the tall row.
    const int pageH = pageHeight();
    int k = pageH / shortH;
    if (k * shortH == pageH) --k;
    ASSERT_LT(pageH - k * shortH, tallH);
    std::string t;
    for (int i = 1; i <= k; ++i) t += "short" + std::to_string(i) + "\n";
    setText(t + "TALL\nlast");
    ASSERT_EQ(view->Print(printer.get()), 2);
    const std::string one = pageText(1), two = pageText(2);
    EXPECT_EQ(wordCount(one, "short" + std::to_string(k)), 1u);
    EXPECT_EQ(wordCount(one, "TALL"), 0u) << one.substr(one.size() > 200 ? one.size() - 200 : 0);
    EXPECT_EQ(wordCount(two, "TALL"), 1u) << two.substr(0, 200);
    EXPECT_EQ(wordCount(two, "last"), 1u);
    src()->SetSyntaxParser(nullptr);
}

// Without a printer the pages go to a PDF file, by default the document's name in the home
// folder; a file of that name is replaced only when the person says so, and the file printed to
// is reported.
TEST_F(Printing, WithoutAPrinterAnExistingFileIsReplacedOnlyWhenTheyAgree)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    view->PrintOptions = 0;
    src()->SetObjectName("/somewhere/notes.txt");
    setText("to paper");
    const QString out = QDir::home().filePath("notes.pdf");
    {
        QFile own(out);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the person's own notes");
    }
    auto content = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    ui.queueAnswer(qor::platform::IDNO);
    EXPECT_EQ(view->Print(), 0);
    EXPECT_EQ(content(), "the person's own notes");
    ASSERT_EQ(ui.callCount(), 1u);
    EXPECT_NE(ui.calls()[0].text.find(out.toStdString()), std::string::npos) << ui.calls()[0].text;
    EXPECT_TRUE(ZoveduSession().PrintedFile.empty());

    ui.queueAnswer(qor::platform::IDYES);
    EXPECT_EQ(view->Print(), 1);
    EXPECT_EQ(content().substr(0, 5), "%PDF-");
    EXPECT_EQ(ZoveduSession().PrintedFile, out.toStdString());

    // The print dialog shows the file and lets the person change it; an existing file keeps the
    // dialog open when they do not want it replaced.
    int shown = 0;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        ++shown;
        EXPECT_TRUE(f->OutputFileEdit->GetVisible());
        EXPECT_EQ(f->OutputFileEdit->GetText(), out.toStdString());
        SaveScreenshot(f, "TMemoPrintForm-to-file");
        ui.queueAnswer(qor::platform::IDNO);
        f->OkBut->Click();
        EXPECT_EQ(f->GetModalResult(), mrNone) << "the form stays open on No";
        // A folder that is not there keeps the form open too, and says so before printing.
        const size_t before = ui.callCount();
        f->OutputFileEdit->SetText("~/no-such-folder/x.pdf");
        f->OkBut->Click();
        EXPECT_EQ(f->GetModalResult(), mrNone) << "the form stays open on a missing folder";
        EXPECT_EQ(ui.callCount(), before + 1);
        if (ui.callCount() == before + 1) {
            EXPECT_NE(ui.calls().back().text.find("no-such-folder/x.pdf\": No such file or directory"),
                      std::string::npos)
                << ui.calls().back().text;
        }
        f->OutputFileEdit->SetText("~/other.pdf");
        f->OkBut->Click();
    };
    EXPECT_TRUE(view->PrintWithDialog());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(content().substr(0, 5), "%PDF-");
    const QString other = QDir::home().filePath("other.pdf");
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(ZoveduSession().PrintedFile, other.toStdString());
    QFile::remove(out);
    QFile::remove(other);
    qor::platform::setUiService(previous);
}

// Printing to a file whose name is a symbolic link: the box says where the link leads. The
// person's own link is followed, as before; another user's link is never printed through: Yes
// puts a file of the person's own in its place, and the file it named is not touched.
TEST_F(Printing, ToAnotherUsersLinkThePersonsFileIsNeverWritten)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    QPrinter& process = ProcessPrinter();
    const QString before = process.outputFileName();
    view->PrintOptions = 0;
    setText("to paper");
    const std::string mine = fl.home() + "/mine.pdf";
    for (const ForeignLinks::Target& row : fl.targets(mine)) {
        ForeignLinks::put(mine, "mine");
        const std::string name = fl.plant("page.pdf", row.to, row.foreign);
        process.setOutputFileName(QString::fromStdString(name));
        ui.clear();
        ui.queueAnswer(qor::platform::IDNO);
        EXPECT_EQ(view->Print(), 0) << row.what;
        ASSERT_EQ(ui.callCount(), 1u) << row.what;
        const std::string text = ui.calls()[0].text;
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_NE(text.find("to \"" + row.to + "\""), std::string::npos) << text;
        EXPECT_EQ(text.find("of user ") != std::string::npos, row.foreign) << text;
        EXPECT_TRUE(ForeignLinks::isLink(name)) << row.what;

        ui.queueAnswer(qor::platform::IDYES);
        EXPECT_EQ(view->Print(), 1) << row.what;
        EXPECT_TRUE(fl.personFileKept()) << row.what;
        EXPECT_FALSE(ForeignLinks::exists(fl.fresh())) << row.what;
        if (row.foreign) {
            EXPECT_TRUE(ForeignLinks::isRegular(name)) << row.what;
            EXPECT_EQ(ForeignLinks::read(name).substr(0, 5), "%PDF-") << row.what;
        } else {
            EXPECT_TRUE(ForeignLinks::isLink(name));
            EXPECT_EQ(ForeignLinks::read(mine).substr(0, 5), "%PDF-") << "followed, as before";
        }
    }
    process.setOutputFileName(before);
    qor::platform::setUiService(previous);
}

// A name the form accepted that turns into a pipe, or into another user's link on the way,
// before printing starts: the print is refused in a box captioned "Print" like the form's own,
// nothing is written through the link, and nothing waits on the pipe.
TEST_F(Printing, ANameRefusedWhenPrintingStartsIsToldInAPrintBox)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    view->PrintOptions = 0;
    setText("to paper");
    const std::string folder = fl.shared() + "/site", name = folder + "/out.pdf";
    const struct {
        const char* what;
        std::function<void()> after;  // what the other user does after the form's OK
        const char* words;
    } rows[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }, "named pipe"},
        {"link on the way",
         [&] {
             ASSERT_EQ(::rename(folder.c_str(), (folder + ".old").c_str()), 0);
             ASSERT_FALSE(fl.plant("site", fl.home()).empty());
         },
         "of user nobody"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ui.clear();
        ZoveduSession().OnDialogShown = [&](TForm* F) {
            auto* f = static_cast<TMemoPrintForm*>(F);
            f->OutputFileEdit->SetText(name);
            f->OkBut->Click();
            EXPECT_EQ(f->GetModalResult(), mrOk);
            row.after();
        };
        EXPECT_FALSE(view->PrintWithDialog());
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].caption, "Print");
        EXPECT_NE(ui.calls()[0].text.find(row.words), std::string::npos) << ui.calls()[0].text;
        EXPECT_TRUE(fl.personFileKept());
        EXPECT_FALSE(ForeignLinks::exists(fl.home() + "/out.pdf"));
        ::unlink(folder.c_str());
        std::system(("rm -rf '" + folder + "' '" + folder + ".old'").c_str());
    }
    ZoveduSession().OnDialogShown = {};
    qor::platform::setUiService(previous);
}

// Print to a file in a shared folder, open or sticky, against every plant of another user:
// the person's files are never written, the editor never blocks on a pipe, and a name that
// cannot be printed to is refused in words before anything is printed.
class PrintingPlants : public Printing, public ::testing::WithParamInterface<std::tuple<Plant, bool>> {};

TEST_P(PrintingPlants, ThePersonsFilesAreNeverPrintedOver)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const auto [plant, sticky] = GetParam();
    const std::string name = layPlant(fl, plant, "out.pdf", sticky);
    ASSERT_FALSE(name.empty());
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* previous = qor::platform::setUiService(&ui);
    QPrinter& process = ProcessPrinter();
    const QString before = process.outputFileName();
    process.setOutputFileName(QString::fromStdString(name));
    view->PrintOptions = 0;
    setText("to paper");
    const auto kept = [&] { return personFilesKept(fl, "out.pdf"); };

    if (plant == Plant::SwapLoop) {
        LinkSwapper swapper(fl, name, fl.personFile());
        ASSERT_TRUE(swapper.running());
        for (int i = 0; i < 20; ++i) {
            ui.queueAnswer(qor::platform::IDYES);
            try {
                view->Print();
            } catch (const Exception&) {
                // A link that came between the look and the print is refused in words.
            }
            ASSERT_TRUE(kept()) << "print " << i;
        }
    } else {
        ui.queueAnswer(qor::platform::IDYES);
        const int pages = view->Print();
        EXPECT_TRUE(kept());
        ASSERT_GE(ui.callCount(), 1u);
        const std::string text = ui.calls()[0].text;
        if (plant == Plant::LinkAtName || plant == Plant::HardLink) {
            // Asked, and Yes puts a file of the person's own at the name.
            EXPECT_NE(text.find("Do you want to replace it?"), std::string::npos) << text;
            EXPECT_EQ(pages, 1);
            EXPECT_TRUE(ForeignLinks::isRegular(name));
            EXPECT_EQ(ForeignLinks::read(name).substr(0, 5), "%PDF-");
        } else {
            // What stands there is named with its owner.
            const std::string nobody = qor::platform::userName(fl.other());
            const std::string words = plant == Plant::Fifo     ? "it is a named pipe of user " + nobody + ", not a regular file"
                                      : plant == Plant::Folder ? "it is a folder of user " + nobody + ", not a regular file"
                                                               : "of user " + nobody;
            EXPECT_EQ(pages, 0);
            EXPECT_NE(text.find(words), std::string::npos) << text;
        }
    }
    process.setOutputFileName(before);
    qor::platform::setUiService(previous);
}

INSTANTIATE_TEST_SUITE_P(Table, PrintingPlants, ::testing::Combine(::testing::ValuesIn(allPlants()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Plant, bool>>& info) {
                             return std::string(plantName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Sticky" : "Open");
                         });

// Another user's named pipe at the name the person typed, one the person may not write: the
// box says what stands there and whose, not only the system's "Permission denied".
TEST_F(Printing, AnotherUsersPipeAtTheTypedNameIsToldAsAPipe)
{
    ScopedEnv systemTemp("TMPDIR", "/tmp");
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const OtherUser person{OtherUser::nobody().uid - 1, OtherUser::nobody().gid - 1};
    const std::string name = fl.shared() + "/out.pdf", nobody = qor::platform::userName(fl.other());
    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    ASSERT_EQ(::lchown(name.c_str(), fl.other(), fl.other()), 0);
    EXPECT_TRUE(RunAsOtherUser(person, [&] {
        qor::platform::ScriptedUiService ui;
        qor::platform::setUiService(&ui);
        EXPECT_EQ(AcceptedPrintFile(name), "");
        ASSERT_EQ(ui.callCount(), 1u);
        EXPECT_EQ(ui.calls()[0].text, "Cannot print to the file \"" + name + "\": it is a named pipe of user " +
                                          nobody + ", not a regular file.");
    }));
}

// Another user's entry at the name in a sticky folder may be replaced by its owner alone: the
// person (neither the superuser nor the folder's owner) is refused at once, with no question
// whose Yes could not work, and so is a print that starts there. In an open folder the person
// is asked, as before.
TEST_F(Printing, AnotherUsersEntryInAStickyFolderIsRefusedWithoutAQuestion)
{
    // The person cannot pass the test's own temporary folder: the files lie in the system's.
    ScopedEnv systemTemp("TMPDIR", "/tmp");
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    const OtherUser person{OtherUser::nobody().uid - 1, OtherUser::nobody().gid - 1};
    for (const std::string& own : {fl.home(), fl.personFile()})
        ASSERT_EQ(::lchown(own.c_str(), person.uid, person.gid), 0);
    const std::string name = fl.shared() + "/out.pdf", nobody = qor::platform::userName(fl.other());
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string entry;  // what the box says stands there
    } rows[] = {
        {"link", [&] { ASSERT_EQ(fl.plant("out.pdf", fl.personFile()), name); },
         "a symbolic link of user " + nobody + " to \"" + fl.personFile() + "\""},
        {"file",
         [&] {
             ForeignLinks::put(name, "the other user's file\n");
             ASSERT_EQ(::lchown(name.c_str(), fl.other(), fl.other()), 0);
         },
         "a file of user " + nobody},
    };
    for (const bool sticky : {true, false}) {
        ASSERT_EQ(::chmod(fl.shared().c_str(), sticky ? 01777 : 0777), 0);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (sticky ? " in a sticky folder" : " in an open folder"));
            ::unlink(name.c_str());
            row.plant();
            // The box the person met comes back (flags, then text) to be shown and shot here.
            int told[2];
            ASSERT_EQ(::pipe(told), 0);
            EXPECT_TRUE(RunAsOtherUser(person, [&] {
                ::close(told[0]);
                qor::platform::ScriptedUiService ui;
                qor::platform::setUiService(&ui);
                ui.queueAnswer(qor::platform::IDNO);
                EXPECT_FALSE(MayReplacePrintFile(name));
                ASSERT_EQ(ui.callCount(), 1u);
                const std::string text = ui.calls()[0].text;
                const std::string back = std::to_string(ui.calls()[0].flags) + "\n" + text;
                EXPECT_EQ(::write(told[1], back.data(), back.size()), ssize_t(back.size()));
                EXPECT_EQ(text.find("Do you want to replace it?") == std::string::npos, sticky) << text;
                EXPECT_EQ((ui.calls()[0].flags & qor::platform::MB_YESNO) == 0, sticky) << "a refusal has OK alone";
                if (sticky) {
                    EXPECT_EQ(text, "Cannot print to the file \"" + name +
                                        "\": it cannot be replaced (what stands there is " + row.entry +
                                        ", and only its owner may replace it in this folder).");
                    try {
                        TScopedPrintFile print(ProcessPrinter(), name);
                        ADD_FAILURE() << "a print started at a name it cannot replace";
                    } catch (const Exception& e) {
                        EXPECT_EQ(std::string(e.what()), text);
                    }
                }
            }));
            ::close(told[1]);
            std::string back;
            char buffer[512];
            for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;) back.append(buffer, size_t(n));
            ::close(told[0]);
            EXPECT_TRUE(fl.personFileKept());
            const size_t cut = back.find('\n');
            if (!sticky || cut == std::string::npos) continue;
            QtUiService real;
            qor::platform::UiService* previous = qor::platform::setUiService(&real);
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible()) return;
                poll.stop();
                SaveScreenshot(box, std::string("PrintBox-sticky-") + row.what + "-of-another-user");
                box->defaultButton()->click();
            });
            poll.start();
            real.messageBox(0, "Print", back.substr(cut + 1), unsigned(std::stoul(back.substr(0, cut))));
            poll.stop();
            qor::platform::setUiService(previous);
        }
    }
}

// The print's boxes as the person sees them, in windows of the program: another user's pipe or
// folder at the name is refused and named with its owner; another user's link in an open
// folder is asked about, No first.
TEST_F(Printing, TheBoxesOfAnotherUsersEntryAtTheName)
{
    ForeignLinks fl;
    SKIP_WITHOUT_FOREIGN_LINKS(fl);
    QtUiService real;
    qor::platform::UiService* previous = qor::platform::setUiService(&real);
    const std::string name = fl.shared() + "/out.pdf", nobody = qor::platform::userName(fl.other());
    const struct {
        const char* shot;
        std::function<void()> plant;
        std::string text;  // what the box says, in part
        bool question;
    } rows[] = {
        {"PrintBox-pipe-of-another-user",
         [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); },
         "it is a named pipe of user " + nobody + ", not a regular file.", false},
        {"PrintBox-folder-of-another-user", [&] { ASSERT_EQ(::mkdir(name.c_str(), 0777), 0); },
         "it is a folder of user " + nobody + ", not a regular file.", false},
        {"PrintBox-link-of-another-user",
         [&] { ASSERT_EQ(fl.plant("out.pdf", fl.personFile()), name); }, "Do you want to replace it?", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shot);
        std::system(("rm -rf '" + name + "'").c_str());
        row.plant();
        ::lchown(name.c_str(), fl.other(), fl.other());
        std::vector<std::string> texts;
        QPointer<QMessageBox> answered;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered) return;
            answered = box;
            texts.push_back(box->text().toStdString());
            EXPECT_EQ(box->windowTitle(), "Print");
            SaveScreenshot(box, row.shot);
            // The default button: OK for a refusal, No for the question.
            ASSERT_NE(box->defaultButton(), nullptr);
            box->defaultButton()->click();
        });
        poll.start();
        EXPECT_FALSE(MayReplacePrintFile(name));
        poll.stop();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(row.text), std::string::npos) << texts[0];
        EXPECT_EQ(texts[0].find("Do you want") != std::string::npos, row.question) << texts[0];
        EXPECT_TRUE(fl.personFileKept());
    }
    std::system(("rm -rf '" + name + "'").c_str());
    qor::platform::setUiService(previous);
}

// A folder that cannot be written to is named in the error, with the reason.
TEST_F(Printing, AFileThatCannotBeWrittenIsNamedInTheError)
{
    printer->setOutputFileName(QDir::temp().filePath("no-such-folder/out.pdf"));
    setText("text");
    try {
        view->Print(printer.get());
        ADD_FAILURE() << "printed into a missing folder";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-folder/out.pdf\": No such file or directory"),
                  std::string::npos)
            << e.what();
    }
}

// The file chosen in the set-up that the print form opens is where that print goes, at once;
// the next print starts again from the document's own name.
TEST_F(Printing, ThePrintFormsSetupNamesTheFileOfThatPrint)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this system has a printer";
    const QString chosen = QDir::temp().filePath("chosen-in-setup.pdf");
    const QString own = QDir::home().filePath("setup-notes.pdf");
    QFile::remove(chosen);
    QFile::remove(own);
    std::string setupOpenedOn;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        auto* name = d->findChild<QLineEdit*>("filename");
        if (!name || !setupOpenedOn.empty()) return;
        setupOpenedOn = name->text().toStdString();
        EXPECT_EQ(d->windowTitle(), "Printer Setup");
        SaveScreenshot(d, "PrinterSetup");
        name->setText(chosen);
        d->accept();
    });
    poll.start(20);
    view->PrintOptions = 0;
    src()->SetObjectName("/somewhere/setup-notes.txt");
    setText("after the set-up");
    std::string shownAfterSetup;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        EXPECT_EQ(f->OutputFileEdit->GetText(), own.toStdString());
        f->SetupBut->Click();
        shownAfterSetup = f->OutputFileEdit->GetText();
        f->OkBut->Click();
    };
    EXPECT_TRUE(view->PrintWithDialog());
    poll.stop();
    EXPECT_EQ(setupOpenedOn, own.toStdString()) << "the set-up opens on the form's file";
    EXPECT_EQ(shownAfterSetup, chosen.toStdString());
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_EQ(ZoveduSession().PrintedFile, chosen.toStdString());

    // The next print opens on the document's name again.
    std::string shownNext;
    ZoveduSession().OnDialogShown = [&](TForm* F) {
        auto* f = static_cast<TMemoPrintForm*>(F);
        shownNext = f->OutputFileEdit->GetText();
        f->CancelBut->Click();
    };
    EXPECT_FALSE(view->PrintWithDialog());
    EXPECT_EQ(shownNext, own.toStdString());
    ZoveduSession().OnDialogShown = {};
    ProcessPrinter().setOutputFileName(QString());
    QFile::remove(chosen);
}

// On paper a tab reaches the view's tab stop, and the view's symbols for blanks and tabs are
// printed when the view draws them. Word positions come from pdftotext's bounding boxes.
TEST_F(Printing, TabsAndSpecialSymbolsAsOnTheScreen)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    src()->SetTabStops("3");
    setText("a\tb\n   c");
    view->PrintOptions = 0;
    ASSERT_EQ(view->Print(printer.get()), 1);
    const std::string boxes = run("pdftotext", {"-bbox", pdf, "-"});
    auto xOf = [&](const std::string& Word) {
        const size_t at = boxes.find(">" + Word + "</word>");
        if (at == std::string::npos) return -1.0;
        const size_t x = boxes.rfind("xMin=\"", at);
        return std::atof(boxes.c_str() + x + 6);
    };
    ASSERT_GT(xOf("b"), 0) << boxes;
    EXPECT_NEAR(xOf("b"), xOf("c"), 1.0) << "the tab ends at column 3, as on the screen";

    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    view->GetSpecialSymbols()->SetTabChar(U'\u00BB');
    view->GetSpecialSymbols()->SetSpaceChar(U'\u00B7');
    ASSERT_EQ(view->Print(printer.get()), 1);
    const std::string page = pageText(1);
    EXPECT_NE(page.find("\u00BB"), std::string::npos) << page;
    EXPECT_NE(page.find("\u00B7\u00B7\u00B7c"), std::string::npos) << page;
}

// The application sees each form of the printing once, through OnCreateDialog; a view that makes
// no progress window prints without one.
TEST_F(Printing, EachFormReachesOnCreateDialogOnce)
{
    struct Hook : TObject {
        std::vector<std::string> made;
        void dialog(TObject*, TCustomForm* F) { made.push_back(F->ClassName()); }
    } h;
    view->OnCreateDialog = TViewCreateDialogEvent(&h, &Hook::dialog);
    view->PrintOptions = MemoPrintBit(memoprint::poShowProgress);
    setText("one line");
    ZoveduSession().OnDialogShown = [](TForm* F) { static_cast<TMemoPrintForm*>(F)->OkBut->Click(); };
    EXPECT_TRUE(view->PrintWithDialog(printer.get()));
    EXPECT_EQ(h.made, (std::vector<std::string>{"TMemoPrintForm", "TMemoPrintProgress"}));
    view->OnCreateDialog = {};

    struct Quiet : TZOVedu {
        using TZOVedu::TZOVedu;
        TMemoPrintProgress* CreatePrintProgressDialog() override { return nullptr; }
    } quiet(nullptr);
    quiet.GetSource()->SetTextUtf8("quietly");
    quiet.PrintOptions = MemoPrintBit(memoprint::poShowProgress);
    EXPECT_EQ(quiet.Print(printer.get()), 1);
    EXPECT_NE(pageText(1).find("quietly"), std::string::npos);
}

// A failure while the document is read for printing ends the document's update and leaves its
// selection as it was; the next print works.
TEST_F(Printing, AFailedCopyEndsTheDocumentsUpdate)
{
    struct Failing : TSimpleParser {
        Failing() : TSimpleParser(nullptr) {}
        bool armed = false;
        int32_t ColorString(const std::u32string&, int32_t StartState, std::string&) override
        {
            if (armed) throw Exception("the parser failed");
            return StartState;
        }
    } parser;
    lines(1000);
    src()->SetSyntaxParser(&parser);
    parser.armed = true;
    src()->SetSelection(stStreamSel, 0, 900, 4, 901);
    const TMemoRect sel = src()->GetSelectionRect();
    view->PrintOptions = MemoPrintBit(memoprint::poPrintSel) | MemoPrintBit(memoprint::poPrintSyntax);
    EXPECT_THROW(view->Print(printer.get()), Exception);
    EXPECT_EQ(src()->UpdateCount, 0);
    EXPECT_EQ(src()->GetSelectionType(), stStreamSel);
    EXPECT_EQ(src()->GetSelectionRect(), sel);
    parser.armed = false;
    EXPECT_EQ(view->Print(printer.get()), 1);
    EXPECT_NE(pageText(1).find("line number 901"), std::string::npos);
    src()->SetSyntaxParser(nullptr);
}

// Without "in colour" a dark page and a dark-background style print black on white; with it the
// colours reach the paper. The page is rendered with pdftoppm and the first row is probed.
TEST_F(Printing, ColoursOnlyWithInColor)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) renders the page";
    CapsParser parser;
    src()->SetSyntaxParser(&parser);
    view->SetColor(clGreen);
    view->GetFont()->SetColor(clYellow);
    TTextStyle* dark = view->GetTextStyles()->GetItem(1);
    dark->SetUseMemoColor(false);
    dark->SetColor(clNavy);
    dark->GetFont()->SetColor(clWhite);
    setText("DARKDARKDARK\nplain");
    // At 96 dots per inch one pixel of the page is one pixel of the view.
    const int dpi = 96;
    QImage page;
    auto render = [&] {
        const QString base = QDir::temp().filePath("zovedu-print-page");
        run("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-png", pdf, base});
        page = QImage(base + ".png");
        QFile::remove(base + ".png");
        return !page.isNull();
    };
    // The share of the pixels of R (in the text area's pixels) that have about the colour Want.
    auto share = [&](QRect R, QColor Want) {
        R.translate(printer->pageLayout().paintRectPixels(dpi).topLeft());
        int hits = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x) {
                const QColor c = page.pixelColor(x, y);
                hits += std::abs(c.red() - Want.red()) + std::abs(c.green() - Want.green()) +
                            std::abs(c.blue() - Want.blue()) <
                        60;
            }
        return double(hits) / (R.width() * R.height());
    };
    const QRect firstRow(0, 1, 10 * view->CharWidth(), view->LineHeight() - 2);
    const QRect belowText(0, 4 * view->LineHeight(), 200, 200);
    const QColor navy(0, 0, 128), green(0, 128, 0);
    struct Case {
        TZcPrintOptions options;
        double navyRow, greenBelow, whiteBelow;
    };
    const Case cases[] = {
        {MemoPrintBit(memoprint::poPrintSyntax), 0, 0, 1},
        {MemoPrintBit(memoprint::poPrintSyntax) | MemoPrintBit(memoprint::poInColor), 0.5, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        view->PrintOptions = c.options;
        ASSERT_EQ(view->Print(printer.get()), 1);
        ASSERT_TRUE(render());
        EXPECT_NEAR(share(firstRow, navy), c.navyRow, 0.3);
        EXPECT_NEAR(share(belowText, green), c.greenBelow, 0.01);
        EXPECT_NEAR(share(belowText, Qt::white), c.whiteBelow, 0.01);
    }
    src()->SetSyntaxParser(nullptr);
}

// Line numbers are printed when asked for, though the print view draws no gutter otherwise.
TEST_F(Printing, LineNumbersWhenAskedFor)
{
    setText("alpha\nbeta\ngamma");
    for (bool numbers : {false, true}) {
        view->PrintOptions = numbers ? MemoPrintBit(memoprint::poLineNumbers) : 0;
        ASSERT_EQ(view->Print(printer.get()), 1);
        const std::string p = pageText(1);
        EXPECT_EQ(p.find("3") != std::string::npos, numbers) << p;
        EXPECT_NE(p.find("gamma"), std::string::npos);
    }
}
