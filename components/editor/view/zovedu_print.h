// Printing of the editor view: the print options and the options dialog (the progress window is
// the base's, shared with the tree view).
#pragma once

#include "components/base/visual/zccommon_printprogress.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <cstdint>
#include <string>

class TCustomMemoSource;
class TPrinterSetupDialog;

// The options of the view's printing (their own scope: the tree view has print options too).
namespace memoprint {
enum TZcPrintOption : uint32_t {
    poWrapLines,
    poInColor,
    poPrintSel,
    poPrintHeader,
    poLineNumbers,
    poPrintSyntax,
    poShowProgress,
};
}  // namespace memoprint
using TZcPrintOptions = uint32_t;
constexpr TZcPrintOptions MemoPrintBit(memoprint::TZcPrintOption o) { return TZcPrintOptions(1) << o; }

// What a text passed to OnBeforePrint is.
enum TPrintTextType { ptHeader, ptFooter };

class TMemoPrintForm : public TDialogForm {
    QOR_CLASS(TMemoPrintForm)
public:
    explicit TMemoPrintForm(TComponent* AOwner);
    TGroupBox* gbxPrintDestination = nullptr;
    TLabel* lblFileName = nullptr;
    TCheckBox* PrintSelCheck = nullptr;
    // Where the pages go: the printer's name, or the file to print to, which the person may edit.
    TLabel* lblOutputFile = nullptr;
    TEdit* OutputFileEdit = nullptr;
    TGroupBox* gbxOptions = nullptr;
    TLabel* lblLeftMargin = nullptr;
    TCheckBox* HeaderCheck = nullptr;
    TCheckBox* LineNumbersCheck = nullptr;
    TCheckBox* SyntaxPrintCheck = nullptr;
    TCheckBox* WrapLinesCheck = nullptr;
    TCheckBox* UseColorCheck = nullptr;
    TEdit* LeftMarginEdit = nullptr;
    TCheckBox* ShowPrintProgress = nullptr;
    TButton* SetupBut = nullptr;
    TButton* OkBut = nullptr;
    TButton* CancelBut = nullptr;
    TButton* HelpBut = nullptr;
    TPrinterSetupDialog* PrinterSetup = nullptr;
    TZcPrintOptions Options = MemoPrintBit(memoprint::poShowProgress);
    // The file to print to once the form closed with OK (absolute), empty when printing on a printer.
    std::string OutputFile;

    // Shows the printer the pages go to, or the file to print to in OutputFileEdit.
    void SetDestination(bool ToFile, const std::string& PrinterOrFile);
    void PrintSelCheckChange(TObject* Sender);
    void OkButClick(TObject* Sender);
    void SetupButClick(TObject* Sender);

protected:
    void DoShow() override;
};
