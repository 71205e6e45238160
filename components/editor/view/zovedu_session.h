// The view's part of the editor session: the shared find and replace window and the buffer it
// works on, the buffer being printed, the hooks that drive dialogs in tests, and the buffer UI
// and clipboard the view installs.
#pragma once

#include "components/editor/buffer/zcstring_session.h"

#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class TCustomMemoSource;
class TForm;
class TFrmSearRepl;
class TMemoClipboard;
class TZoveduSourceUI;

class TZoveduSession : public TMemoSessionPart {
public:
    TZoveduSession();
    ~TZoveduSession() override;
    // Frees the find and replace window and takes the view's UI and clipboard out of the session.
    void EndSession() override;
    void ForgetSource(TCustomMemoSource* Source) override;

    // The modeless find and replace window while it exists, and the buffer it works on: the
    // buffer of the view that last had the focus (set by the view), cleared when that buffer goes.
    TFrmSearRepl* FrmSearRepl = nullptr;
    TCustomMemoSource* CurrentFindSource = nullptr;
    // The buffer being printed; the print dialog may clear it, which cancels the print.
    TCustomMemoSource* PrintingSource = nullptr;
    // The file the last print wrote (the view may be gone once it returns), empty when it went to
    // a printer or printed nothing.
    std::string PrintedFile;
    // The pages of the last print: those printed and those there were (fewer printed when the
    // person cancelled).
    int PagesPrinted = 0, PagesToPrint = 0;
    // Test hooks: called with each modal dialog just before it runs its loop, and with each file
    // chooser once it is shown (to fill it in and press a button); null in the program.
    std::function<void(TForm*)> OnDialogShown;
    std::function<void(QFileDialog*)> OnFileDialogShown;
    // The dialogs' buffer UI (InstallMemoDialogs) and the desktop's clipboard, once installed.
    std::unique_ptr<TZoveduSourceUI> SourceUI;
    std::unique_ptr<TMemoClipboard> QtClipboard;
};

// The view's part of the current session, made on first use.
TZoveduSession& ZoveduSession();
