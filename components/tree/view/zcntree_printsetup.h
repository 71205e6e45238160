// The tree's print set-up form: which of header, footer and progress window to print with,
// the file printed to when the printer writes files, and a button to the printer set-up dialog.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <string>

class TPrinterSetupDialog;

class TfrmTreePrintSetup : public TForm {
    QOR_CLASS(TfrmTreePrintSetup)
public:
    explicit TfrmTreePrintSetup(TComponent* AOwner);
    TLabel* lblFileName;
    TLabel* lblOutputFile;
    TEdit* OutputFileEdit;
    TGroupBox* gbxOptions;
    TCheckBox* chkHeader;
    TCheckBox* chkShowPrintProgress;
    TCheckBox* chkFooter;
    TButton* SetupBut;
    TButton* OkBut;
    TButton* CancelBut;
    TButton* HelpBut;
    TPrinterSetupDialog* PrinterSetup;
    // After OK with a file to print to: the whole path of the file, which may be written.
    std::string OutputFile;
    void FormCreate(TObject* Sender);
    void SetupButClick(TObject* Sender);
    // Shows the file to print to (editable), or the printer's name.
    void SetDestination(bool ToFile, const std::string& PrinterOrFile);
    void OkButClick(TObject* Sender);
};
