// The progress window of printing, shared by the editor view and the tree view: the printer, the
// document and the page being printed over a progress bar and a Cancel button.
#pragma once

#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

class TMemoPrintProgress : public TForm {
    QOR_CLASS(TMemoPrintProgress)
public:
    explicit TMemoPrintProgress(TComponent* AOwner);
    TPanel* pnlInfo = nullptr;
    TLabel* lblPrinter = nullptr;
    TLabel* lblFileName = nullptr;
    TLabel* lblProgress = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TButton* btnCancel = nullptr;
    // Stacks panel, bar and button with 2 pixels between them.
    void LayoutParts();
    bool Cancelled() const { return GetModalResult() == mrCancel; }
};
