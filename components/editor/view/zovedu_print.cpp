// Printing of the editor view. A hidden print view holds a copy of the text with the print
// settings and paints each page into a picture exactly as it paints the screen; the picture is
// scaled onto the printer page under an optional header with the title and the page number.
#include "components/editor/view/zovedu_print.h"
#include "components/editor/view/zovedu_session.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_printfile.h"
#include "components/base/visual/zccommon_stdbuttons.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/elide.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace memoprint;
using namespace qor::platform;

QOR_IMPLEMENT_CLASS(TMemoPrintForm, TDialogForm, "Zovedu") {}

namespace {

std::string fillIn(std::string Format, const std::string& A, const std::string& B = std::string())
{
    for (const std::string* v : {&A, &B}) {
        const size_t at = Format.find('%');
        if (at == std::string::npos || at + 1 >= Format.size()) break;
        Format.replace(at, 2, *v);
    }
    return Format;
}

// The file printed to when neither the printer set-up nor the person named one: the document's
// name with ".pdf" in the home folder.
std::string defaultPrintFile(TCustomMemoSource* Source)
{
    std::string base = Source->GetShortObjectName();
    if (base.empty()) base = "document";
    return QDir::home().filePath(QString::fromStdString(base) + ".pdf").toStdString();
}

}  // namespace

// ---- the options dialog --------------------------------------------------------------------

TMemoPrintForm::TMemoPrintForm(TComponent* AOwner) : TDialogForm(AOwner)
{
    SetUpDialogForm(this, "MemoPrintForm", "Print", 380, 280);
    gbxPrintDestination =
        PlaceControl<TGroupBox>(this, this, "gbxPrintDestination", 8, 6, 364, 68, "File To Print:");
    // Labels are drawn by a parent that paints itself: they sit on the form over their groups.
    lblFileName = PlaceControl<TLabel>(this, this, "lblFileName", 18, 26, 344, 16);
    lblFileName->SetAutoSize(false);
    PrintSelCheck = PlaceControl<TCheckBox>(this, gbxPrintDestination, "PrintSelCheck", 10, 40, 250, 20,
                                            "&Print selected block");
    lblOutputFile = PlaceControl<TLabel>(this, this, "lblOutputFile", 10, 84, 88, 16, "Print to &file:");
    OutputFileEdit = PlaceControl<TEdit>(this, this, "OutputFileEdit", 100, 80, 272, 24);
    lblOutputFile->FocusControl = OutputFileEdit;
    gbxOptions = PlaceControl<TGroupBox>(this, this, "gbxOptions", 8, 110, 364, 128, "Options:");
    HeaderCheck =
        PlaceControl<TCheckBox>(this, gbxOptions, "HeaderCheck", 10, 20, 170, 20, "Header/page &number");
    LineNumbersCheck =
        PlaceControl<TCheckBox>(this, gbxOptions, "LineNumbersCheck", 10, 42, 170, 20, "&Line numbers");
    SyntaxPrintCheck =
        PlaceControl<TCheckBox>(this, gbxOptions, "SyntaxPrintCheck", 10, 64, 170, 20, "&Syntax print");
    WrapLinesCheck =
        PlaceControl<TCheckBox>(this, gbxOptions, "WrapLinesCheck", 10, 86, 170, 20, "&Wrap lines");
    UseColorCheck =
        PlaceControl<TCheckBox>(this, gbxOptions, "UseColorCheck", 190, 20, 166, 20, "Use &color");
    ShowPrintProgress = PlaceControl<TCheckBox>(this, gbxOptions, "ShowPrintProgress", 190, 42, 166, 20,
                                                "Show &print progress");
    lblLeftMargin = PlaceControl<TLabel>(this, this, "lblLeftMargin", 198, 180, 80, 16, "Left &margin:");
    LeftMarginEdit = PlaceControl<TEdit>(this, gbxOptions, "LeftMarginEdit", 276, 66, 60, 24);
    LeftMarginEdit->SetText("0");
    lblLeftMargin->FocusControl = LeftMarginEdit;
    const int by = 246;
    SetupBut = MakeDialogButton(this, this, "SetupBut", 57, by, "Se&tup...", mrNone);
    OkBut = MakeDialogButton(this, this, "OkBut", 137, by, "OK", mrOk);
    CancelBut = MakeDialogButton(this, this, "CancelBut", 217, by, "Cancel", mrCancel);
    HelpBut = MakeDialogButton(this, this, "HelpBut", 297, by, "&Help", mrNone);
    OkBut->Default = true;
    CancelBut->Cancel = true;
    // Without Help, Setup takes OK's place as OK and Cancel close up to the right.
    if (!boolShowHelpButton) SetupBut->SetLeft(OkBut->GetLeft());
    UpdateStandardButtons(OkBut, CancelBut, HelpBut);
    PrinterSetup = new TPrinterSetupDialog(this);
    PrintSelCheck->OnClick = TNotifyEvent(this, &TMemoPrintForm::PrintSelCheckChange);
    OkBut->OnClick = TNotifyEvent(this, &TMemoPrintForm::OkButClick);
    SetupBut->OnClick = TNotifyEvent(this, &TMemoPrintForm::SetupButClick);
}

void TMemoPrintForm::DoShow()
{
    HeaderCheck->SetChecked(Options & MemoPrintBit(poPrintHeader));
    LineNumbersCheck->SetChecked(Options & MemoPrintBit(poLineNumbers));
    SyntaxPrintCheck->SetChecked(Options & MemoPrintBit(poPrintSyntax));
    UseColorCheck->SetChecked(Options & MemoPrintBit(poInColor));
    ShowPrintProgress->SetChecked(Options & MemoPrintBit(poShowProgress));
    WrapLinesCheck->SetChecked(Options & MemoPrintBit(poWrapLines));
    PrintSelCheckChange(PrintSelCheck);
    TDialogForm::DoShow();
}

void TMemoPrintForm::SetDestination(bool ToFile, const std::string& PrinterOrFile)
{
    ShowPrintDestination(lblOutputFile, OutputFileEdit, ToFile, PrinterOrFile, 362);
}

void TMemoPrintForm::PrintSelCheckChange(TObject*)
{
    SetCaption(PrintSelCheck->GetChecked() ? "Print Selection" : "Print");
}

void TMemoPrintForm::OkButClick(TObject*)
{
    TZcPrintOptions o = 0;
    const std::pair<TCheckBox*, TZcPrintOption> boxes[] = {
        {PrintSelCheck, poPrintSel},         {HeaderCheck, poPrintHeader},  {LineNumbersCheck, poLineNumbers},
        {SyntaxPrintCheck, poPrintSyntax},   {WrapLinesCheck, poWrapLines}, {UseColorCheck, poInColor},
        {ShowPrintProgress, poShowProgress},
    };
    for (const auto& [box, bit] : boxes)
        if (box->GetChecked()) o |= MemoPrintBit(bit);
    Options = o;
    OutputFile = AcceptPrintDestination(this, OutputFileEdit);
}

void TMemoPrintForm::SetupButClick(TObject*)
{
    RunPrinterSetupFromForm(PrinterSetup, lblOutputFile, OutputFileEdit, 362);
}

// ---- the view's printing -------------------------------------------------------------------

TMemoPrintForm* TCustomZOVedu::CreatePrintDialog()
{
    auto* f = new TMemoPrintForm(Application);
    if (OnCreateDialog) OnCreateDialog(this, f);
    return f;
}

TMemoPrintProgress* TCustomZOVedu::CreatePrintProgressDialog()
{
    auto* f = new TMemoPrintProgress(Application);
    if (OnCreateDialog) OnCreateDialog(this, f);
    return f;
}

void TCustomZOVedu::DoBeforePrint(const std::string& S, TPrintTextType PrintType, std::string& Result)
{
    Result = S;
    if (OnBeforePrint) OnBeforePrint(this, Result, PrintType);
}

bool TCustomZOVedu::PrintWithDialog(QPrinter* Printer)
{
    QPrinter& printer = Printer ? *Printer : ProcessPrinter();
    if (!printer.isValid()) {
        ShowPrintFailure("No printer is installed, and the pages cannot be printed to a file either.");
        return false;
    }
    std::unique_ptr<TMemoPrintForm> f(CreatePrintDialog());
    if (!f) return false;
    TCustomMemoSource* s = GetSource();
    f->Options = PrintOptions;
    const bool sel = s->GetSelectionType() != stNotSelected;
    f->PrintSelCheck->SetEnabled(sel);
    f->PrintSelCheck->SetChecked(sel);
    // A name too long for the label is shortened in its middle, keeping the folder's start and the
    // file's name, rather than widening the form; an "&" in it is a character like any other.
    f->lblFileName->ShowAccelChar = false;
    f->lblFileName->SetCaption(ElideMiddle(f->lblFileName->GetFont()->GetQFont(),
                                           s->GetObjectName().empty() ? "<Unknown>" : s->GetObjectName(),
                                           f->lblFileName->GetWidth()));
    f->LeftMarginEdit->SetText(std::to_string(PrintIndent));
    // A printer the caller gives keeps its own file; the process's printer starts each print
    // from the document's own name (a file named in the set-up is for that print only).
    if (PrintsToFile(printer))
        f->SetDestination(true, Printer && !printer.outputFileName().isEmpty()
                                    ? printer.outputFileName().toStdString()
                                    : defaultPrintFile(s));
    else
        f->SetDestination(false, printer.printerName().toStdString());
    ZoveduSession().PrintingSource = s;
    const std::shared_ptr<bool> alive = alive_;
    const int r = f->ShowModal();
    // A document closed while the dialog was open clears PrintingSource: nothing is printed.
    const bool still = ZoveduSession().PrintingSource == s;
    if (still) ZoveduSession().PrintingSource = nullptr;
    if (!*alive || r != mrOk || !still) return false;
    PrintOptions = f->Options;
    int32_t indent = 0;
    PrintIndent = TryStrToInt(f->LeftMarginEdit->GetText(), indent) ? std::max(0, indent) : 0;
    // The form's Setup may have switched between the printer and a file: the form says which.
    const std::string file = f->OutputFile;
    f.reset();
    try {
        return printTo(printer, file) > 0;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowPrintFailure(e.what());
        return false;
    }
}

int TCustomZOVedu::Print(QPrinter* Printer)
{
    if (Printer) return printTo(*Printer, std::string());
    // The process's printer, or the file it prints to: a file that exists is replaced only when
    // the person agrees.
    QPrinter& printer = ProcessPrinter();
    std::string file;
    if (PrintsToFile(printer)) {
        if (printableLines() == 0) return 0;
        file = printer.outputFileName().isEmpty() ? defaultPrintFile(GetSource())
                                                  : printer.outputFileName().toStdString();
        if (!MayReplacePrintFile(file)) return 0;
    }
    return printTo(printer, file);
}

int32_t TCustomZOVedu::printableLines()
{
    TCustomMemoSource* s = GetSource();
    return s->GetStrCount() == 0 || (s->GetStrCount() == 1 && s->GetStoredText(0).empty()) ? 0
                                                                                           : s->GetStrCount();
}

int TCustomZOVedu::printTo(QPrinter& Target, const std::string& File)
{
    ZoveduSession().PrintedFile.clear();
    ZoveduSession().PagesPrinted = ZoveduSession().PagesToPrint = 0;
    if (printableLines() == 0) return 0;
    // A file named for this print only: the printer keeps the name it had for the next one.
    TScopedPrintFile name(Target, File);
    int pages = 0;
    try {
        pages = printPages(&Target);
    } catch (...) {
        // The pages ended before the printer failed make a whole file of their own.
        try {
            name.Finish();
        } catch (const Exception&) {
        }
        throw;
    }
    if (pages > 0) {
        name.Finish();
        ZoveduSession().PrintedFile = name.FileName();
    }
    return pages;
}

int TCustomZOVedu::printPages(QPrinter* Printer)
{
    TCustomMemoSource* s = GetSource();
    const bool selOnly = (PrintOptions & MemoPrintBit(poPrintSel)) && s->GetSelectionType() != stNotSelected;

    std::unique_ptr<TMemoPrintProgress> progress;
    std::unique_ptr<TZOVedu> pv;
    const std::shared_ptr<bool> alive = alive_;
    int pages = 0, printed = 0;
    QPainter painter;
    // The view or its document may be closed while messages are processed.
    auto pump = [&] {
        ProcessMessages();
        return *alive && GetSource() == s;
    };
    // Everything after the copy works on the print view alone, so a buffer or view closed
    // while pages are printed is never touched again.
    auto finish = [&] {
        if (painter.isActive()) painter.end();
        pv.reset();
        progress.reset();
    };
    try {
        const bool showProgress = PrintOptions & MemoPrintBit(poShowProgress);
        if (showProgress) {
            progress.reset(CreatePrintProgressDialog());
        }
        if (progress) {
            const std::string name = Printer->printerName().isEmpty()
                                         ? Printer->outputFileName().toStdString()
                                         : Printer->printerName().toStdString();
            progress->lblPrinter->SetCaption(fillIn("Printing on printer %s", name));
            progress->lblProgress->SetCaption(fillIn("Printing page %d from %s", "1", " ... "));
            progress->ProgressBar->SetPosition(0);
            progress->Show();
            if (!pump()) {
                finish();
                return 0;
            }
        }

        // The print view: a hidden copy of the text with the print settings.
        pv = std::make_unique<TZOVedu>(nullptr);
        pv->PrintOptions = PrintOptions;
        pv->LineNumColor = LineNumColor;
        pv->LineNumAlign = LineNumAlign;
        pv->LineNumBackColor = LineNumBackColor;
        pv->SelColor = SelColor;
        pv->SelBackColor = SelBackColor;
        pv->MatchColor = MatchColor;
        pv->MatchBackColor = MatchBackColor;
        pv->SetBorderStyle(borderStyle_);
        TMemoOptions opts = options_;
        // The left margin asked for on paper holds over the view's own indent on the screen (set
        // below, once the page's width is known); without one the paper keeps the screen's.
        if (PrintIndent > 0) opts |= MemoOptionBit(moLeftIndent);
        pv->SetLeftIndent(leftIndent_);
        opts &= ~(MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers));
        pv->SetUseMonoFont(useMonoFont_);
        pv->SetTextStyles(textStyles_);
        pv->SetFont(UsePrinterFont ? printerFont_ : font_);
        pv->SetColor(GetColor());
        pv->SetSpecialSymbols(specialSymbols_);
        TCustomMemoSource* ps = pv->GetSource();
        // Tabs reach the same columns on paper as on the screen.
        ps->SetOptions(s->GetOptions());
        ps->SetTabStops(s->GetTabStops());
        ps->SetSpacesInTab(s->SpacesInTab);
        ps->SetDelimeters(s->GetDelimeters());
        ps->HighlightUrls = s->HighlightUrls;
        std::string title = s->GetObjectName().empty() ? "<Unknown>" : s->GetObjectName();
        if (selOnly) title = "<Selected block>";
        const bool syntax = PrintOptions & MemoPrintBit(poPrintSyntax);
        if (syntax)
            opts |= MemoOptionBit(moColorSyntax);
        else
            opts &= ~MemoOptionBit(moColorSyntax);
        if (PrintOptions & MemoPrintBit(poLineNumbers)) opts |= MemoOptionBit(moLineNumbers);
        pv->SetOptions(opts);
        if (!(PrintOptions & MemoPrintBit(poInColor))) {
            // Black text on white, whatever the styles say.
            pv->GetFont()->SetColor(0);
            pv->SetColor(clWindow);
            TTextStyles* st = pv->GetTextStyles();
            for (int i = 0; i < st->Count(); ++i) {
                st->GetItem(i)->SetUseMemoColor(true);
                if (TMemoFont* f = st->GetItem(i)->GetFont()) f->SetColor(0);
            }
            pv->LineNumColor = clWindowText;
            pv->LineNumBackColor = clWindow;
        }
        // The document is read inside one safe update, which ends also when the copy fails. The
        // pages are printed from the copy outside it: messages are processed between them, and
        // the person may go on editing, or close the document.
        TMemoLines lines;
        {
            struct SafeUpdate {
                TCustomMemoSource* S;
                explicit SafeUpdate(TCustomMemoSource* Source) : S(Source) { S->BeginSafeUpdate(51); }
                ~SafeUpdate() { S->EndUpdate(); }
                SafeUpdate(const SafeUpdate&) = delete;
                SafeUpdate& operator=(const SafeUpdate&) = delete;
            } update(s);
            if (selOnly && syntax && s->GetSyntaxParser()) {
                // The selection is coloured from the state its first line starts in.
                const int32_t first = std::clamp(s->GetSelectionRect().Top, 0, s->GetStrCount() - 1);
                s->ParseStrings(0, first, false);
                ps->InitialParserState = s->GetStringItem(first)->StartState;
            }
            lines = s->AssignLines(selOnly);
        }
        TMemoString all;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) all += U"\r\n";
            all += lines[i];
        }
        ps->SetText(all);
        if (syntax && s->GetSyntaxParser()) ps->SetSyntaxParser(s->GetSyntaxParser());
        ps->JumpTo(0, 0);
        if (progress) progress->lblFileName->SetCaption(title);

        // Layout: the view paints in screen pixels (96 per inch); the printer has its own.
        const int res = std::max(1, Printer->resolution());
        const QRect paper = Printer->pageLayout().paintRectPixels(res);
        const double scale = double(res) / 96.0;
        const int lh = pv->LineHeight(), cw = pv->CharWidth();
        int pageW = int(paper.width() / scale), pageH = int(paper.height() / scale);
        const bool header = PrintOptions & MemoPrintBit(poPrintHeader);
        if (header) pageH -= lh;
        if (useMonoFont_) {
            pageW = std::max(cw, pageW / cw * cw);
            pageH = std::max(lh, pageH / lh * lh);
        }
        const int targetTop = header ? int(lh * scale) : 0;
        // However large a margin is typed, half the page stays for the text.
        if (PrintIndent > 0) pv->SetLeftIndent(std::min(PrintIndent, pageW / 2));
        pv->SetBounds(0, 0, pageW, pageH);
        if (PrintOptions & MemoPrintBit(poWrapLines)) {
            pv->SetMarginPos(marginPos_);
            pv->SetWordWrap(true);
        }
        // No row is painted cut at the page's foot: it begins the next page.
        TCustomZOVedu* pc = pv.get();
        pc->paintBottom_ = pageH;
        // The top line of each page. With one line height the pages hold whole multiples of it;
        // with lines of their own heights each page ends after the last line that fits whole,
        // and the next starts with the line after it.
        std::vector<int32_t> tops;
        const int32_t total = pv->VisualLineCount();
        const int linesPerPage = std::max(1, pageH / lh);
        for (int32_t top = 0; top == 0 || top < total;) {
            tops.push_back(top);
            top += useMonoFont_ ? linesPerPage : pv->propVisibleLines(top, pageH);
        }
        pages = int(tops.size());
        if (progress) {
            progress->lblProgress->SetCaption(fillIn("Printing page %d from %s", "1", std::to_string(pages)));
            progress->LayoutParts();
            progress->ProgressBar->SetRange(0, 4 * pages);
            if (!pump()) {
                finish();
                return 0;
            }
        }
        if (progress && progress->Cancelled()) {
            finish();
            return 0;
        }
        QFont headFont = pv->GetFont() ? QFont(QString::fromStdString(pv->GetFont()->GetName())) : QFont();
        headFont.setPixelSize(std::max(1, int(std::abs(pv->GetFont()->GetHeight()) * scale)));
        headFont.setBold(true);
        for (int page = 0; page < pages; ++page) {
            if (progress && progress->Cancelled()) break;
            if (page == 0) {
                if (!painter.begin(Printer)) {
                    if (PrintsToFile(*Printer)) {
                        throw Exception(CannotPrintToFileText(Printer->outputFileName().toStdString()));
                    }
                    throw Exception("The printer could not start the print job.");
                }
            } else if (!Printer->newPage()) {
                throw Exception("The printer could not start a new page.");
            }
            const std::string pageNo = std::to_string(page + 1), count = std::to_string(pages);
            if (progress) {
                progress->lblProgress->SetCaption(fillIn("Printing page %d from %s", pageNo, count));
                progress->ProgressBar->StepIt();
                if (!pump()) break;
            }
            pv->SetWinLine(tops[size_t(page)]);
            if (progress) {
                progress->ProgressBar->StepIt();
                if (!pump()) break;
            }
            // The page is painted in screen pixels, scaled onto the paper below the header.
            painter.save();
            painter.translate(0, targetTop);
            painter.scale(scale, scale);
            painter.setClipRect(QRect(0, 0, pageW, pageH));
            pc->paintWith(&painter, pageW, pageH);
            painter.restore();
            if (progress) {
                progress->ProgressBar->StepIt();
                if (!pump()) break;
            }
            if (header) {
                std::string head, foot;
                DoBeforePrint(title, ptHeader, head);
                DoBeforePrint("Page " + pageNo + "/" + count, ptFooter, foot);
                painter.setFont(headFont);
                painter.setPen(Qt::black);
                const QFontMetrics fm(headFont, Printer);
                const QString f = QString::fromStdString(foot);
                const int x = std::max(0, paper.width() - fm.horizontalAdvance(f) - fm.averageCharWidth());
                // A title too long for the room before the page text is shortened in its middle,
                // keeping its start and its file name, rather than written over the page text.
                const int room = x - fm.averageCharWidth();
                const QString t = QString::fromStdString(head);
                if (room > 0) painter.drawText(0, fm.ascent(), fm.elidedText(t, Qt::ElideMiddle, room));
                painter.drawText(x, fm.ascent(), f);
            }
            ++printed;
            if (progress) {
                progress->ProgressBar->StepIt();
                if (!pump()) break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    ZoveduSession().PagesPrinted = printed;
    ZoveduSession().PagesToPrint = pages;
    return printed;
}
