// The view's part of the editor session.
#include "components/editor/view/zovedu_session.h"

#include "components/editor/view/zovedu_dialogs.h"

TZoveduSession::TZoveduSession() = default;
TZoveduSession::~TZoveduSession() = default;

void TZoveduSession::EndSession()
{
    // The pointer is already null when the destructor runs, so code reached from there cannot find
    // a half-destroyed dialog.
    delete std::exchange(FrmSearRepl, nullptr);
    CurrentFindSource = nullptr;
    PrintingSource = nullptr;
    TMemoSession& s = MemoSession();
    // Withdrawn only if still this object's own; a replacement installed by others stays.
    if (SourceUI && s.UI == SourceUI.get()) s.UI = nullptr;
    if (QtClipboard && s.Clipboard == QtClipboard.get()) s.Clipboard = nullptr;
}

void TZoveduSession::ForgetSource(TCustomMemoSource* Source)
{
    if (CurrentFindSource == Source) CurrentFindSource = nullptr;
    if (PrintingSource == Source) PrintingSource = nullptr;
}

TZoveduSession& ZoveduSession()
{
    TMemoSession& s = MemoSession();
    // Made on the first call, then reused; the cast below is unchecked, so Part must hold a
    // TZoveduSession.
    if (!s.Part) s.Part = std::make_unique<TZoveduSession>();
    return static_cast<TZoveduSession&>(*s.Part);
}
