// The tree's print set-up form: which of header, footer and progress window to print with,
// and a button to the printer set-up dialog.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

class TPrinterSetupDialog;

class TfrmTreePrintSetup : public TForm {
    QOR_CLASS(TfrmTreePrintSetup)
public:
    explicit TfrmTreePrintSetup(TComponent* AOwner);
    TLabel* lblFileName;
    TGroupBox* gbxOptions;
    TCheckBox* chkHeader;
    TCheckBox* chkShowPrintProgress;
    TCheckBox* chkFooter;
    TButton* SetupBut;
    TButton* OkBut;
    TButton* CancelBut;
    TButton* HelpBut;
    TPrinterSetupDialog* PrinterSetup;
    void FormCreate(TObject* Sender);
    void SetupButClick(TObject* Sender);
};
