// Printing of the tree view: the print options and the print job. The rows are laid out in
// screen pixels, page by page (a wide tree is cut into several horizontal pages), and each page
// is stretched onto a printer page under an optional header line and above an optional footer
// line.
#include "components/tree/view/zcntree_view.h"

#include "components/base/visual/zccommon_printfile.h"
#include "components/base/visual/zccommon_printprogress.h"
#include "components/tree/view/zcntree_printsetup.h"
#include "platform/visual/dialogs.h"

#include "platform/classes/sysutils.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <memory>

// Prints the tree from its options through one job routine. PrintWithDialog first shows the set-up
// form and copies its check boxes back into the options, while Print starts at once; both open the
// destination with a TScopedPrintFile, call printJob, and call Finish after the job has returned
// without an exception. printJob switches the view into a printing state, keeps what it changes
// and puts it back whatever happens. printPages measures and breaks the pages and draws the rows
// with the geometry and drawing methods the screen uses, so horzPos_, printing_, printAll_ and
// printFont_ steer both.
QOR_IMPLEMENT_CLASS(TZcTreePrintOptions, TPersistent, "Zcntree") {}
QOR_IMPLEMENT_CLASS(TfrmTreePrintSetup, TForm, "Zcntreepo") {}

using namespace qor::platform;

namespace {

// The file printed to when neither the printer set-up nor the person named one: the tree's
// title (or "tree") with ".pdf", in the home folder.
std::string defaultTreePrintFile(const std::string& Title)
{
    return QDir::home()
        .filePath(QString::fromStdString((Title.empty() ? "tree" : Title) + ".pdf"))
        .toStdString();
}

const char* const NoPrinterText =
    "No printer is installed, and the pages cannot be printed to a file either.";

}  // namespace

// ---- the set-up form -------------------------------------------------------------------------

TfrmTreePrintSetup::TfrmTreePrintSetup(TComponent* AOwner) : TForm(AOwner)
{
    SetName("frmTreePrintSetup");
    SetBorderStyle(bsDialog);
    BorderIcons = biSystemMenu;
    Position = poScreenCenter;
    GetFont()->SetName("MS Sans Serif");
    GetFont()->SetHeight(-11);
    SetClientWidth(425);
    SetClientHeight(169);
    // Coordinates count from the parent passed in, so the three check boxes are placed from the
    // corner of the group box and not from the form.
    auto place = [](TControl* c, TWinControl* parent, int x, int y, int w, int h) {
        c->SetParent(parent);
        c->SetBounds(x, y, w, h);
    };
    lblFileName = new TLabel(this);
    place(lblFileName, this, 8, 8, 409, 13);
    lblOutputFile = new TLabel(this);
    place(lblOutputFile, this, 8, 34, 88, 13);
    OutputFileEdit = new TEdit(this);
    place(OutputFileEdit, this, 100, 30, 317, 21);
    lblOutputFile->FocusControl = OutputFileEdit;
    gbxOptions = new TGroupBox(this);
    gbxOptions->SetCaption("Options:");
    place(gbxOptions, this, 8, 56, 409, 69);
    chkHeader = new TCheckBox(this);
    place(chkHeader, gbxOptions, 8, 16, 193, 21);
    chkShowPrintProgress = new TCheckBox(this);
    place(chkShowPrintProgress, gbxOptions, 208, 16, 193, 21);
    chkFooter = new TCheckBox(this);
    place(chkFooter, gbxOptions, 8, 40, 193, 21);
    SetupBut = new TButton(this);
    place(SetupBut, this, 104, 136, 73, 25);
    SetupBut->OnClick = TNotifyEvent(this, &TfrmTreePrintSetup::SetupButClick);
    OkBut = new TButton(this);
    OkBut->SetCaption("Ok");
    OkBut->Default = true;
    OkBut->ModalResult = mrOk;
    // The handler and ModalResult work together: OkButClick fills OutputFile, and PrintWithDialog
    // reads it once ShowModal has returned mrOk.
    OkBut->OnClick = TNotifyEvent(this, &TfrmTreePrintSetup::OkButClick);
    place(OkBut, this, 184, 136, 73, 25);
    CancelBut = new TButton(this);
    CancelBut->SetCaption("Cancel");
    CancelBut->Cancel = true;
    CancelBut->ModalResult = mrCancel;
    place(CancelBut, this, 264, 136, 73, 25);
    HelpBut = new TButton(this);
    HelpBut->SetCaption("&Help");
    place(HelpBut, this, 344, 136, 73, 25);
    PrinterSetup = new TPrinterSetupDialog(this);
    // Called by hand and last, because it sets captions on controls that must exist by then.
    FormCreate(this);
}

void TfrmTreePrintSetup::FormCreate(TObject* Sender)
{
    (void)Sender;
    SetCaption("Print");
    chkHeader->SetCaption("Header/page &number");
    chkFooter->SetCaption("&Footer");
    chkShowPrintProgress->SetCaption("Show &print progress");
    SetupBut->SetCaption("Se&tup...");
}

void TfrmTreePrintSetup::SetupButClick(TObject* Sender)
{
    (void)Sender;
    // SetDestination gives the same label, edit and last argument to ShowPrintDestination, so the
    // two calls have to change together.
    RunPrinterSetupFromForm(PrinterSetup, lblOutputFile, OutputFileEdit, 409);
}

void TfrmTreePrintSetup::SetDestination(bool ToFile, const std::string& PrinterOrFile)
{
    ShowPrintDestination(lblOutputFile, OutputFileEdit, ToFile, PrinterOrFile, 409);
}

void TfrmTreePrintSetup::OkButClick(TObject* Sender)
{
    (void)Sender;
    // PrintWithDialog reads this field and not the edit. If it stays empty and the printer writes
    // files, nothing is printed.
    OutputFile = AcceptPrintDestination(this, OutputFileEdit);
}

// ---- print options ---------------------------------------------------------------------------

TZcTreePrintOptions::TZcTreePrintOptions(TZcCustomTreeView* TreeView)
    : footerFont_(new TFont()), headerFont_(new TFont()), printFont_(new TFont()), tree_(TreeView)
{
    // Assign copies the view's font into three fonts of this object's own. Without a tree they
    // keep what TFont starts with, and the Parent setters and ViewFontChanged then copy nothing
    // either.
    if (tree_) {
        footerFont_->Assign(tree_->GetFont());
        headerFont_->Assign(tree_->GetFont());
        printFont_->Assign(tree_->GetFont());
    }
}

TZcTreePrintOptions::~TZcTreePrintOptions()
{
    delete footerFont_;
    delete headerFont_;
    delete printFont_;
}

void TZcTreePrintOptions::Assign(TPersistent* Source)
{
    // The cast gives null for a null Source as well as for another class, and both cases are left
    // to the base class.
    auto* o = dynamic_cast<TZcTreePrintOptions*>(Source);
    if (!o) {
        TPersistent::Assign(Source);
        return;
    }
    Footer = o->Footer;
    footerFont_->Assign(o->footerFont_);
    Header = o->Header;
    headerFont_->Assign(o->headerFont_);
    Options = o->Options;
    printFont_->Assign(o->printFont_);
    Title = o->Title;
    // The flags are written straight to the fields. Going through SetParentFooterFont(true) could
    // replace the font just copied with this tree's own. The copied fonts therefore stay until the
    // next ViewFontChanged, and tree_ keeps pointing to this object's tree.
    parentFooter_ = o->parentFooter_;
    parentHeader_ = o->parentHeader_;
    parentPrint_ = o->parentPrint_;
}

// Giving a font ends the following of the view's font: with the flag cleared, ViewFontChanged
// leaves this copy alone. The header and print fonts work the same way.
void TZcTreePrintOptions::SetFooterFont(TFont* F)
{
    footerFont_->Assign(F);
    parentFooter_ = false;
}

void TZcTreePrintOptions::SetHeaderFont(TFont* F)
{
    headerFont_->Assign(F);
    parentHeader_ = false;
}

void TZcTreePrintOptions::SetPrintFont(TFont* F)
{
    printFont_->Assign(F);
    parentPrint_ = false;
}

// Turning the flag on takes over the view's font at once; turning it off keeps the font as it is
// now. The other two Parent setters do the same.
void TZcTreePrintOptions::SetParentFooterFont(bool V)
{
    if (V == parentFooter_) return;
    parentFooter_ = V;
    if (V && tree_) footerFont_->Assign(tree_->GetFont());
}

void TZcTreePrintOptions::SetParentHeaderFont(bool V)
{
    if (V == parentHeader_) return;
    parentHeader_ = V;
    if (V && tree_) headerFont_->Assign(tree_->GetFont());
}

void TZcTreePrintOptions::SetParentPrintFont(bool V)
{
    if (V == parentPrint_) return;
    parentPrint_ = V;
    if (V && tree_) printFont_->Assign(tree_->GetFont());
}

void TZcTreePrintOptions::ViewFontChanged()
{
    // All three follow the view's font while their Parent flag is set.
    if (!tree_) return;
    // The fonts are assigned directly, since SetHeaderFont and its like would clear the very flag
    // that makes them follow.
    if (parentHeader_) headerFont_->Assign(tree_->GetFont());
    if (parentFooter_) footerFont_->Assign(tree_->GetFont());
    if (parentPrint_) printFont_->Assign(tree_->GetFont());
}

// ---- the print job ---------------------------------------------------------------------------

namespace {

// Scales a copy of the font from screen to printer pixels, rounded to the nearest: 11 pixels at a
// scale of 6.25 give 68.75 and so 69. A font sized in points reports a pixel size of -1 in Qt and
// is returned unscaled.
QFont printerFont(TFont* F, double scale)
{
    QFont f = F->GetQFont();
    if (f.pixelSize() > 0) f.setPixelSize(std::max(1, int(f.pixelSize() * scale + 0.5)));
    return f;
}

}  // namespace

// Gives the right edge of the widest row, not counting the scroll position, which NodeWidth adds
// back. With AllNodes, rows under collapsed parents count as 0 unless printing_ and printAll_ are
// set, so the full width is right only inside printJob.
int TZcCustomTreeView::GetPrintWidth(bool AllNodes)
{
    int w = 0;
    if (AllNodes) {
        for (TZcTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) w = std::max(w, NodeWidth(n));
    } else {
        for (TZcTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNextVisibleExternal())
            w = std::max(w, NodeWidth(n));
    }
    return w;
}

// Returns true once the job has run and been finished, which includes a job cancelled in the
// progress window. Closing the form otherwise, having no file to print to, or a failure that was
// shown to the person gives false.
bool TZcCustomTreeView::PrintWithDialog(bool AllNodes, QPrinter* Printer)
{
    QPrinter& printer = Printer ? *Printer : ProcessPrinter();
    if (!printer.isValid()) {
        ShowPrintFailure(NoPrinterText);
        return false;
    }
    auto* f = new TfrmTreePrintSetup(this);
    bool printed = false;
    try {
        const TZcPrintOptions o = printOptions_->Options;
        f->chkShowPrintProgress->SetChecked(o & PrintOptionBit(poShowProgress));
        f->chkHeader->SetChecked(o & PrintOptionBit(poHeader));
        f->chkFooter->SetChecked(o & PrintOptionBit(poFooter));
        f->lblFileName->SetCaption(printOptions_->Header);
        // A printer the caller gives keeps its own file; the process's printer starts each
        // print from the tree's own name. The set-up run from the form may change the printer
        // or the file while the form is open, and its choice counts.
        const bool toFile = PrintsToFile(printer);
        const std::string startFile = Printer && !printer.outputFileName().isEmpty()
                                          ? printer.outputFileName().toStdString()
                                          : defaultTreePrintFile(printOptions_->Title);
        f->SetDestination(toFile, toFile ? startFile : printer.printerName().toStdString());
        if (f->ShowModal() == mrOk) {
            // Built up from zero, so an unticked box clears its option.
            TZcPrintOptions n = 0;
            if (f->chkShowPrintProgress->GetChecked()) n |= PrintOptionBit(poShowProgress);
            if (f->chkHeader->GetChecked()) n |= PrintOptionBit(poHeader);
            if (f->chkFooter->GetChecked()) n |= PrintOptionBit(poFooter);
            // Stored before the destination is checked, so the choices are kept for the next print
            // even if this one does not take place.
            printOptions_->Options = n;
            const std::string file = f->OutputFile;
            // The printer is asked again instead of using toFile, because the set-up dialog may
            // have changed it. A real printer needs no file name.
            if (!PrintsToFile(printer) || !file.empty()) {
                try {
                    TScopedPrintFile name(printer, file);
                    printJob(AllNodes, &printer);
                    name.Finish();
                    printed = true;
                } catch (const EAbort&) {
                    // An abort goes on to the caller without a message, by way of the outer
                    // handler that frees the form.
                    throw;
                } catch (const Exception& e) {
                    ShowPrintFailure(e.what());
                }
            }
        }
    } catch (...) {
        f->Free();
        throw;
    }
    f->Free();
    return printed;
}

// Prints without the form. Failures reach the caller as exceptions here, where PrintWithDialog
// shows a message.
void TZcCustomTreeView::Print(bool AllNodes, QPrinter* Printer)
{
    if (Printer) {
        // A printer of the caller's that prints to a file writes it through the door too.
        TScopedPrintFile name(*Printer, std::string());
        printJob(AllNodes, Printer);
        name.Finish();
        return;
    }
    // The process's printer, or the file it prints to: a file that exists is replaced only when
    // the person agrees.
    QPrinter& printer = ProcessPrinter();
    if (!printer.isValid()) throw Exception(NoPrinterText);
    std::string file;
    if (PrintsToFile(printer)) {
        file = printer.outputFileName().isEmpty() ? defaultTreePrintFile(printOptions_->Title)
                                                  : printer.outputFileName().toStdString();
        // A refusal ends the call quietly: the caller gets neither an exception nor a result.
        if (!MayReplacePrintFile(file)) return;
    }
    TScopedPrintFile name(printer, file);
    printJob(AllNodes, &printer);
    name.Finish();
}

void TZcCustomTreeView::printJob(bool AllNodes, QPrinter* Printer)
{
    // NodeRowHeight and NodeTextWidth return 0 while HasWindow() is false; with such heights every
    // row would fall on one page.
    HandleNeeded();
    // The job holds the tree locked: nothing it walks is re-laid out or repainted meanwhile,
    // and the screen's caches are rebuilt once when it ends.
    Items()->BeginUpdate();
    const bool savedPrinting = printing_, savedAll = printAll_;
    const uint8_t savedFlags = canvas_->Flags;
    TFont* savedPrintFont = printFont_;
    // printPages moves horzPos_ to the left edge of each horizontal page, so the screen's own
    // position is kept here and put back below.
    screenHorzPos_ = horzPos_;
    printing_ = true;
    printAll_ = AllNodes;
    canvas_->Flags |= cfNoTextFill;
    printFont_ = printOptions_->GetPrintFont();
    // Must follow the change of printing_ and printFont_: NodeDrawFont now answers with the print
    // font, and sizes measured with the view's font no longer hold. The second call below drops
    // the print sizes again.
    ResetTextCache();
    // ForgetNode sets this when a node goes during the job.
    printTreeChanged_ = false;
    std::exception_ptr failed;
    TMemoPrintProgress* progress = nullptr;
    try {
        if (printOptions_->Options & PrintOptionBit(poShowProgress)) {
            progress = new TMemoPrintProgress(Application);
            const QString name = Printer->outputFormat() == QPrinter::PdfFormat ? Printer->outputFileName()
                                                                                : Printer->printerName();
            progress->lblPrinter->SetCaption("Printing on printer " + name.toStdString());
            progress->lblFileName->SetCaption(printOptions_->Header);
            progress->lblProgress->SetCaption("Printing page 1 from  ... ");
            progress->ProgressBar->SetPosition(0);
            progress->Show();
            Application->ProcessMessages();
        }
        printPages(AllNodes, Printer, progress);
    } catch (...) {
        // Held back until the view's state is restored, then thrown again at the end.
        failed = std::current_exception();
    }
    if (progress) progress->Free();
    printing_ = savedPrinting;
    printAll_ = savedAll;
    canvas_->Flags = savedFlags;
    printFont_ = savedPrintFont;
    horzPos_ = screenHorzPos_;
    ResetTextCache();
    try {
        Items()->EndUpdate();
    } catch (...) {
        // The first failure wins: an error from EndUpdate does not replace the one that stopped
        // the printing.
        if (!failed) failed = std::current_exception();
    }
    // If a caller still holds its own lock, EndUpdate has not ended the locking, so the
    // recalculation is marked as still to be done.
    if (lockCount_ > 0) recalcPending_ = true;
    InvalidateAll();
    if (failed) std::rethrow_exception(failed);
}

// Row sizes, pageW and pageH are in screen pixels, while the header and footer rectangles are in
// printer pixels; scale leads from the first to the second.
void TZcCustomTreeView::printPages(bool AllNodes, QPrinter* Printer, TMemoPrintProgress* Progress)
{
    const int res = std::max(Printer->resolution(), 1);
    constexpr int screenRes = ScreenPixelsPerInch;
    const double scale = double(res) / screenRes;
    const QRect paint = Printer->pageLayout().paintRectPixels(res);
    const int printableW = paint.width(), printableH = paint.height();
    const bool header = printOptions_->Options & PrintOptionBit(poHeader);
    const bool footer = printOptions_->Options & PrintOptionBit(poFooter);
    canvas_->SetFont(printOptions_->GetHeaderFont());
    const int headerH = header ? GetFontHeight(printOptions_->GetHeaderFont()) : 0;
    const int footerH = footer ? 2 * GetFontHeight(printOptions_->GetFooterFont()) : 0;
    // With a screen resolution of 96, 4800 printer pixels at 600 dpi make a page 768 wide. The
    // lower limit of 1 keeps the division by pageW below valid.
    const int pageW = std::max(1, printableW * screenRes / res);
    const int pageH = std::max(1, printableH * screenRes / res - headerH - footerH);

    // Nodes filled on demand get their children first; a handler that deletes the node it is
    // asked about ends the filling (the job prints what is left).
    if (AllNodes)
        for (TZcTreeNode* n = Items()->GetFirstNode(); n;) {
            if (!n->GetHasChildren()) {
                n = n->GetNext();
                continue;
            }
            TZcTreeNodeRef ref(n);
            DoExpandNode(n);
            // GetNext is asked after the node was filled, so the walk goes on into the new
            // children and fills those too.
            n = ref ? n->GetNext() : nullptr;
        }
    // Measured after the filling, so new children count. At least 1 gives at least one horizontal
    // page.
    const int totalW = std::max(1, GetPrintWidth(AllNodes));
    // The page breaks: the first node of every vertical page.
    std::vector<TZcTreeNode*> starts;
    std::vector<TZcTreeNode*> rows;
    int used = 0;
    // A row that would cross the page's end starts the next page: with pageH 50 and rows of 18,
    // two rows use 36 and the third would reach 54. A row higher than the page gets a page of its
    // own and is clipped there.
    for (TZcTreeNode* n = Items()->GetFirstNode(); n;) {
        const int h = NodeRowHeight(n);
        if (starts.empty() || used + h > pageH) {
            starts.push_back(n);
            used = 0;
        }
        used += h;
        rows.push_back(n);
        n = AllNodes ? n->GetNext() : n->GetNextVisibleExternal();
    }
    // An empty tree ends here, before the painter has begun a document.
    if (starts.empty()) return;
    // Rounded up: a width of 1000 on pages of 768 takes 2 pages.
    const int horzPages = (totalW + pageW - 1) / pageW;
    const int vertPages = int(starts.size());
    const int total = horzPages * vertPages;
    Printer->setDocName(QString::fromStdString(printOptions_->Title));
    if (Progress) Progress->ProgressBar->SetRange(0, total);

    QPainter pr;
    if (!pr.begin(Printer)) {
        if (!PrintsToFile(*Printer)) throw Exception("Printing failed");
        throw Exception(CannotPrintToFileText(Printer->outputFileName().toStdString()));
    }
    size_t rowIndex = 0;
    for (int i = 0; i < vertPages; ++i) {
        const size_t firstRow = rowIndex;
        size_t endRow = firstRow;
        // Takes the rows up to the first node of the next vertical page; the last page takes what
        // remains.
        while (endRow < rows.size() && (i + 1 >= vertPages || rows[endRow] != starts[size_t(i) + 1]))
            ++endRow;
        for (int j = 0; j < horzPages; ++j) {
            // Cancelled in the progress window, or nodes deleted while it pumped messages (the
            // rows in hand would be gone): the pages printed so far make the document.
            if (Progress && (Progress->Cancelled() || printTreeChanged_)) {
                pr.end();
                return;
            }
            // The painter starts on an open first page, so a new one is asked for before every
            // page but that.
            if (i > 0 || j > 0) Printer->newPage();
            // Numbers run across before they run down: with 3 horizontal pages, the first page of
            // the second row is 4.
            const int pageNo = j + i * horzPages + 1;
            if (Progress)
                Progress->lblProgress->SetCaption("Printing page " + std::to_string(pageNo) + " from " +
                                                  std::to_string(total));
            // NodePositionX subtracts this, which brings the page's strip to the left edge: on the
            // second page of width 768, a part at 800 is drawn at 32.
            horzPos_ = j * pageW;
            int top = 0;
            if (header) {
                pr.setFont(printerFont(printOptions_->GetHeaderFont(), scale));
                pr.setPen(ToQColor(printOptions_->GetHeaderFont()->GetColor()));
                const int lh = int(headerH * scale);
                pr.drawText(QRect(0, 0, printableW, lh), Qt::AlignLeft | Qt::AlignVCenter,
                            QString::fromStdString(printOptions_->Header));
                pr.drawText(QRect(0, 0, printableW, lh), Qt::AlignRight | Qt::AlignVCenter,
                            QString::number(pageNo) + "/" + QString::number(total));
                top = lh;
            }
            if (footer) {
                pr.setFont(printerFont(printOptions_->GetFooterFont(), scale));
                pr.setPen(ToQColor(printOptions_->GetFooterFont()->GetColor()));
                // footerH is two text lines, so half of it is one. The text leaves half a line
                // free above and below: with lh 100 and a page of 6000 it runs from 5850 to 5950.
                const int lh = int(footerH * scale / 2);
                pr.drawText(QRect(0, printableH - 2 * lh + lh / 2, printableW, lh),
                            Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(printOptions_->Footer));
            }
            // The page's rows, laid out in screen pixels and stretched onto the page area.
            pr.save();
            // Moved before scaling because top is already in printer pixels; the other order would
            // scale it a second time.
            pr.translate(0, top);
            pr.scale(scale, scale);
            // Rows are drawn whole on each horizontal page, and the clip cuts off what belongs to
            // the neighbouring pages and the footer.
            pr.setClipRect(QRect(0, 0, pageW, pageH));
            pr.fillRect(QRect(0, 0, pageW, pageH), ToQColor(GetColor()));
            canvas_->BeginPaint(&pr);
            try {
                const TRect page = Rect(0, 0, pageW, pageH);
                int y = 0;
                for (size_t r = firstRow; r < endRow; ++r) {
                    TZcTreeNode* n = rows[r];
                    TNodeRects rects;
                    // The row's y is given here and not taken from NodePositionY, which counts
                    // from the screen's top item.
                    GetNodeDispInfoByPos(n, {NodePositionX(n), y}, rects);
                    InternalDrawNode(n, rects, page);
                    y += NodeRowHeight(n);
                }
            } catch (...) {
                canvas_->EndPaint();
                pr.restore();
                throw;
            }
            canvas_->EndPaint();
            pr.restore();
            if (Progress) {
                Progress->ProgressBar->StepBy(1);
                // Lets a click on Cancel arrive. Handlers run here may also delete nodes, which is
                // why both are checked before the next page.
                Application->ProcessMessages();
            }
        }
        rowIndex = endRow;
    }
    pr.end();
}
