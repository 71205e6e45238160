// The idle pass of the main window: commands enabled by what the focused editor can do, the
// window bounds remembered. It runs each time the event queue has emptied at the outermost
// event loop.
#include "editor/main/idle.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/dropcmds.h"
#include "editor/main/mainform.h"
#include "editor/main/spellcmds.h"
#include "editor/main/tagcmds.h"
#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "toolbars/BarItem.h"

#include <QApplication>
#include <QClipboard>
#include <QThread>

#include <strings.h>

namespace {

int passes = 0;
bool inIdle = false;

// The remote commands that may run while a modal window is up: each brings the main window or
// a dialog forward, or opens a dialog over the one that is up. Documents and the desktop's
// associations wait for the main loop, where no dialog is at work on them.
bool runsOverModalWindows(const char* word)
{
    for (const char* command : {"-1", "-2", "-4", BringToFrontCommand, "-LinkCheckMessage"})
        if (strcasecmp(word, command) == 0) return true;
    return false;
}

}  // namespace

bool IsOutermostLoop()
{
    if (QApplication::activeModalWidget()) return false;
    // A large document loading draws the window from a loop of its own, which may run at the
    // program's level: no command may start before the document is in.
    if (DocumentLoadRunning()) return false;
    // The program's own loop either processes events itself (level 0) or runs exec (level 1);
    // anything deeper is a loop a modal form or a command started.
    return QThread::currentThread()->loopLevel() <= 1;
}

int IdlePassCount() { return passes; }

void RunCommandsOverModalWindow(StringArrayStore& Queue, const RemoteCommandActions& Actions)
{
    // A menu's or a command's own loop is no dialog that could be brought forward.
    if (!QApplication::activeModalWidget()) return;
    // Taken from the front only, so that the entries keep their order.
    int taken = 0;
    while (taken < Queue.getCount()) {
        const auto* entry = static_cast<const StrStore*>(Queue.getPointer(taken));
        if (entry && !runsOverModalWindows(entry->getString())) break;
        ++taken;
    }
    if (taken == 0) return;
    StringArrayStore now;
    for (int i = 0; i < taken; ++i) {
        now.addPointer(Queue.getPointer(i), nullptr);
        Queue.setPointer(nullptr, i, 0, 0, 1);
    }
    Queue.compact(1);
    // The person asked for the dialog from elsewhere: it stays in front, the foreground is not
    // given back to where it was.
    RemoteCommandActions overDialog = Actions;
    overDialog.RestoreForeground = nullptr;
    ProcessCommandQueue(now, overDialog);
}

void InstallIdleHandler(TQorQEForm* Form) { Application->OnIdle = TIdleEvent(Form, &TQorQEForm::AppIdle); }

void TQorQEForm::AppIdle(TObject* Sender, bool& Done)
{
    if (inIdle || !IsOutermostLoop()) return;
    inIdle = true;
    try {
        UpdateCommandStates(Sender, Done);
    } catch (...) {
        inIdle = false;
        throw;
    }
    inIdle = false;
}

void TQorQEForm::UpdateCommandStates(TObject*, bool&)
{
    ++passes;
    if (!prg || !prg->vol || prg->vol->ShuttingDown) return;
    TWinControl* active = GetActiveControl();
    if (!active) active = FindFocusedControl();
    if (!active) return;
    auto* focused = dynamic_cast<TZOVedu*>(active);
    const bool ed = focused != nullptr;
    TZOVedu* view = ed ? focused : CurrentMemo;
    if (!view || !view->GetSource()) return;
    const bool hasFocus = view == CurrentMemo;
    prg->vol->IdleStarted = 1;

    TCustomMemoSource* src = view->GetSource();
    const bool sel = src->CanCopy();
    const bool rw = !src->GetReadOnly();
    const bool clip = !QApplication::clipboard()->text().isEmpty();
    const bool lines = src->GetStrCount() > 0;
    auto enable = [this](std::initializer_list<const char*> Names, bool Enabled) {
        for (const char* n : Names) setEnabled(n, Enabled);
    };
    enable({"EditPaste", "EditPasteBtn"}, (clip && rw) || !ed);
    enable({"EditCut", "EditCutBtn"}, (sel && rw) || !ed);
    enable({"EditCopy", "EditCopyBtn"}, sel || !ed);
    enable({"EditorPopupCut"}, sel && rw);
    enable({"EditorPopupCopy", "EditorPopupSelection"}, sel);
    enable({"UnindentBtn", "IndentBtn"}, sel && rw);
    enable({"TagsMenu"}, rw);
    enable({"FilePrintBtn", "FilePrint"}, lines);
    enable({"EditSelectAll"}, lines || !ed);
    if (hasFocus) enable({"ViewExternalBtn", "ViewExternalViewer"}, lines);
    enable({"SearchFindAgain"}, lines && GetSearchOptions() && !GetSearchOptions()->TextToFind.empty());
    enable({"SearchFind", "SearchFindBtn"}, lines);
    enable({"SearchReplace", "SearchReplaceBtn"}, lines && rw);
    enable({"ToolsLowercase", "ToolsUppercase", "ToolsStrip", "ToolsTemplate"}, lines && rw);
    enable({"ToolsSpellCheck", "ToolsSpellCheckAll", "SpellCheckSmallBtn", "SpellCheckBigBtn", "EditorPopupSpellCheck"},
           CanSpellCheck(this, nullptr, 2) != 0);
    enable({"ResultsPopupValidateHTML"}, lines);
    enable({"EditRedo", "EditRedoBtn"}, src->RedoAvailable());
    enable({"EditUndo", "EditUndoBtn"}, src->TextUndoAvailable() || !ed);
    enable({"FileSaveAll", "FileSaveAllBtn"}, AllFilesSaved(prg->vol->filearray) == 0);
    fileinfoclass* doc = GetCurrentDocument();
    enable({"ValidateBtn", "ValidateBigBtn", "ToolsValidate"},
           doc && doc->source && doc->source->GetStrCount() > 0);
    if (doc) {
        enable({"FileReload", "EditorPopupReload"}, doc->HasDiskFile() != 0);
        enable({"FileSave", "FileSaveBtn"}, doc->IsWritable() != 0);
    }

    ShowDragDropWindowWhenDue(this);
    OfferUpdateCheck(this);
    RememberWindowBounds();
    KeepInsertersInStep();
}
