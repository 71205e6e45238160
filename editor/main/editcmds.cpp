// The editing, search, bookmark and go-to-line commands of the main window.
#include "editor/main/editcmds.h"

#include <QComboBox>
#include <QLineEdit>

#include <cctype>

#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu.h"
#include "editor/app/winhelpers.h"
#include "platform/uiservice.h"
#include "platform/visual/stdctrls_qt.h"
#include "toolbars/BarItem.h"

using namespace qor::platform;

namespace {

// Carries out editing commands by passing them to the text buffer behind an editor view, which
// GetSource returns. RunEditCommand starts from the active control: this cast decides whether it
// is a view, and if not, comboEdit looks for a combo box's edit field. The block, bookmark and
// go-to-line commands take the current view directly and do nothing when it is null. The popup
// functions change no text; they read the state of the buffer, and for Paste the clipboard, to
// enable or disable menu items.
TZOVedu* asView(TWinControl* control) { return dynamic_cast<TZOVedu*>(control); }

// Null in three cases: the control is no combo box, its handle is not made yet, or Qt returns no
// line edit because the combo box is not editable.
QLineEdit* comboEdit(TWinControl* control)
{
    auto* combo = dynamic_cast<TComboBox*>(control);
    return combo && combo->HandleAllocated() ? combo->Q()->lineEdit() : nullptr;
}

}  // namespace

void RunEditCommand(TWinControl* active, EditCommand command)
{
    // A null active control is handled too: dynamic_cast gives null for it here and in comboEdit,
    // so nothing runs.
    if (TZOVedu* view = asView(active)) {
        TCustomMemoSource* source = view->GetSource();
        switch (command) {
            case EditCommand::Undo: source->Undo(); break;
            case EditCommand::Redo: source->Redo(); break;
            case EditCommand::Cut: source->CutBlock(); break;
            case EditCommand::Copy: source->CopyBlock(); break;
            case EditCommand::Paste: source->PasteBlock(); break;
            case EditCommand::SelectAll: source->SelectAll(); break;
            case EditCommand::Find: source->ShowSearchDialog(); break;
            case EditCommand::Replace: source->ShowReplaceDialog(); break;
            case EditCommand::FindAgain: source->FindNext(); break;
        }
        return;
    }
    QLineEdit* edit = comboEdit(active);
    if (!edit) return;
    switch (command) {
        case EditCommand::Undo: edit->undo(); break;
        case EditCommand::Cut: edit->cut(); break;
        case EditCommand::Copy: edit->copy(); break;
        case EditCommand::Paste: edit->paste(); break;
        case EditCommand::SelectAll: edit->selectAll(); break;
        default: break;  // a combo box has no redo and no search
    }
}

void RunBlockCommand(TZOVedu* current, BlockCommand command)
{
    if (!current) return;
    TCustomMemoSource* source = current->GetSource();
    switch (command) {
        case BlockCommand::Lowercase: source->LowerCaseBlock(); break;
        case BlockCommand::Uppercase: source->UpperCaseBlock(); break;
        case BlockCommand::Indent: source->IndentBlock(); break;
        case BlockCommand::Unindent: source->OutDentBlock(); break;
    }
}

void ToggleBookmarkCommand(TZOVedu* current, int number)
{
    if (!current) return;
    TCustomMemoSource* source = current->GetSource();
    source->ToggleBookMarkForLine(number, source->GetCurLine());
}

void GoToBookmarkCommand(TZOVedu* current, int number)
{
    if (current) current->GetSource()->GoToBookmark(number);
}

void GutterClickCommand(TZOVedu* current, int line, int area)
{
    if (!current || (area != 0 && area != -1)) return;
    // Uses the clicked line as passed in, where ToggleBookmarkCommand takes the buffer's current
    // line.
    current->GetSource()->ToggleBookMarkForLine(GutterBookmark, line);
}

// With 50 lines, "12" gives 12, while "51", "0", "-3" and " 7" give -1, since signs and spaces are
// not digits.
int GoToLineEntry(const std::string& entry, int lineCount)
{
    if (entry.empty()) return 0;
    long long value = 0;
    for (char c : entry) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        value = value * 10 + (c - '0');
        // Checked after each digit, not at the end, so a very long number is refused before value
        // can overflow.
        if (value > lineCount) return -1;
    }
    return value >= 1 ? static_cast<int>(value) : -1;
}

void GoToLineCommand(TZOVedu* current, TComponent* owner)
{
    if (!current) return;
    TCustomMemoSource* source = current->GetSource();
    const int lines = source->GetStrCount();
    if (lines == 0) {
        uiService().messageBox(0, "ZEVE Rezevazev: Document Empty",
                               "This document is empty. Can't go to a line.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    std::string entry;
    bool accepted = false;
    {
        // The inner block destroys the dialog before the caret moves and the view takes the focus,
        // so the entry is copied out first.
        TGoToLineForm form(owner);
        form.GoToLineLabel->SetCaption("Go to line (1-" + std::to_string(lines) + "):");
        accepted = form.ShowModal() == mrOk;
        entry = form.GoToLineEdit->GetText();
    }
    if (!accepted) return;
    const int line = GoToLineEntry(entry, lines);
    // OK on an empty entry ends quietly, without the error box.
    if (line == 0) return;
    if (line > 0) {
        try {
            source->JumpToLine(line - 1);
            current->SetFocus();
            return;
        } catch (...) {}
    }
    uiService().messageBox(0, "ZEVE Rezevazev: Invalid Line Number", "You've entered an invalid line number.",
                           MB_OK | MB_ICONERROR);
}

namespace {

void enable(TBarCustomItem* item, bool on)
{
    // A null item is skipped, so callers may pass on whatever the menu lookup returned.
    if (item) item->SetEnabled(on);
}

}  // namespace

void EnableEditorPopup(const EditorPopupItems& items, TZOVedu* current, bool hasDocument,
                       bool documentWritable, bool allSaved)
{
    if (!current) return;
    TCustomMemoSource* source = current->GetSource();
    enable(items.Save, hasDocument && documentWritable);
    enable(items.SaveAll, !allSaved);
    enable(items.Paste, MemoClipboard().HasText() && !source->GetReadOnly());
    const bool hasLines = source->GetStrCount() > 0;
    enable(items.SelectAll, hasLines);
    enable(items.ToggleBookmark, hasLines);
    enable(items.GoToBookmark, hasLines);
    enable(items.Validate, hasLines);
    enable(items.ValidateWizard, hasLines);
}

void EnableGenericMemoPopup(TBarCustomItem* cut, TBarCustomItem* paste, TWinControl* active)
{
    const TZOVedu* view = asView(active);
    // Without an editor view, as when a combo box is active, both items stay enabled; only a
    // read-only buffer turns them off.
    const bool changeable = !view || !view->GetSource()->GetReadOnly();
    enable(cut, changeable);
    enable(paste, changeable);
}
