// The idle pass of the main window: commands enabled by what the focused editor can do, the
// window bounds remembered. It runs each time the event queue has emptied at the outermost
// event loop.
#include "editor/main/idle.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/dropcmds.h"
#include "editor/main/mainform.h"
#include "editor/main/spellcmds.h"
#include "editor/main/tagcmds.h"
#include "toolbars/BarItem.h"

#include <QApplication>
#include <QClipboard>
#include <QThread>

namespace {

int passes = 0;
bool inIdle = false;

}  // namespace

bool IsOutermostLoop()
{
    if (QApplication::activeModalWidget()) return false;
    // The program's own loop either processes events itself (level 0) or runs exec (level 1);
    // anything deeper is a loop a modal form or a command started.
    return QThread::currentThread()->loopLevel() <= 1;
}

int IdlePassCount() { return passes; }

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
