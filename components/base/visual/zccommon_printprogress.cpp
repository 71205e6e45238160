// The progress window of printing: its controls laid out in code, in the form's own pixels.
#include "components/base/visual/zccommon_printprogress.h"

#include "platform/visual/placecontrol.h"

#include <string>

// The class keeps the unit name it has always been registered under.
QOR_IMPLEMENT_CLASS(TMemoPrintProgress, TForm, "Zovedu") {}

TMemoPrintProgress::TMemoPrintProgress(TComponent* AOwner) : TForm(AOwner)
{
    SetName("MemoPrintProgress");
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    if (Application && Application->MainForm()) GetFont()->Assign(Application->MainForm()->GetFont());
    SetCaption("Printing Status");
    SetClientWidth(353);
    SetClientHeight(129);
    pnlInfo = PlaceControl<TPanel>(this, this, "pnlInfo", 4, 4, 345, 62);
    pnlInfo->BevelOuter = bvLowered;
    lblPrinter = PlaceControl<TLabel>(this, pnlInfo, "lblPrinter", 6, 4, 333, 18, "Searching printers ...");
    lblFileName = PlaceControl<TLabel>(this, pnlInfo, "lblFileName", 6, 22, 333, 18);
    lblProgress = PlaceControl<TLabel>(this, pnlInfo, "lblProgress", 6, 40, 333, 18,
                                       "Printing pages:    calculation ...");
    // With automatic sizing off the labels keep their 333 pixels when their captions are replaced
    // during the job.
    for (TLabel* l : {lblPrinter, lblFileName, lblProgress}) l->SetAutoSize(false);
    ProgressBar = PlaceControl<TProgressBar>(this, this, "ProgressBar", 4, 70, 345, 18);
    ProgressBar->SetRange(0, 100);
    ProgressBar->Step = 1;
    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", 139, 96, 75, 25, "Cancel");
    // This result is what Cancelled tests; the next line also makes Escape press the button.
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
}

// Each top is worked out from the control above it, so the order of the three steps matters. With
// the heights given in the constructor the bar goes to 4 + 62 + 2 = 68, the button to 68 + 18 + 2
// = 88, and the client height becomes 88 + 25 + 4 = 117.
void TMemoPrintProgress::LayoutParts()
{
    ProgressBar->SetTop(pnlInfo->GetTop() + pnlInfo->GetHeight() + 2);
    btnCancel->SetTop(ProgressBar->GetTop() + ProgressBar->GetHeight() + 2);
    SetClientHeight(btnCancel->GetTop() + btnCancel->GetHeight() + 4);
}
