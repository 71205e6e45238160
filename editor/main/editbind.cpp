// The editing, search and block commands bound to the main window's items: each item's click
// runs its command on the window's active control (Undo, Cut, Find...) or on the current
// editor view (Indent, Unindent).
#include "editor/main/editbind.h"

#include <initializer_list>

#include "editor/main/editcmds.h"
#include "editor/main/mainform.h"
#include "toolbars/BarItem.h"

namespace {

// One command; owned by the main window, so it lives exactly as long as the items that call it.
class TEditBinding : public TComponent {
public:
    TEditBinding(TQorQEForm* Form, EditCommand Command) : TComponent(Form), form_(Form), command_(Command) {}
    void Click(TObject*) { RunEditCommand(form_->GetActiveControl(), command_); }

private:
    TQorQEForm* form_;
    EditCommand command_;
};

class TBlockBinding : public TComponent {
public:
    TBlockBinding(TQorQEForm* Form, BlockCommand Command) : TComponent(Form), form_(Form), command_(Command)
    {}
    void Click(TObject*) { RunBlockCommand(form_->CurrentMemo, command_); }

private:
    TQorQEForm* form_;
    BlockCommand command_;
};

template <class Binding, class Command>
void bind(TQorQEForm* Form, Command What, std::initializer_list<const char*> Names)
{
    auto* binding = new Binding(Form, What);
    for (const char* name : Names)
        if (TBarCustomItem* item = Form->Item(name)) item->OnClick = TNotifyEvent(binding, &Binding::Click);
}

}  // namespace

void BindEditCommands(TQorQEForm* Form)
{
    if (!Form) return;
    bind<TEditBinding>(Form, EditCommand::Undo, {"EditUndo", "EditUndoBtn"});
    bind<TEditBinding>(Form, EditCommand::Redo, {"EditRedo", "EditRedoBtn"});
    bind<TEditBinding>(Form, EditCommand::Cut,
                       {"EditCut", "EditCutBtn", "GenericMemoPopupCut", "EditorPopupCut"});
    bind<TEditBinding>(Form, EditCommand::Copy,
                       {"EditCopy", "EditCopyBtn", "GenericMemoPopupCopy", "EditorPopupCopy"});
    bind<TEditBinding>(Form, EditCommand::Paste,
                       {"EditPaste", "EditPasteBtn", "GenericMemoPopupPaste", "EditorPopupPaste"});
    bind<TEditBinding>(Form, EditCommand::SelectAll,
                       {"EditSelectAll", "GenericMemoPopupSelectAll", "EditorPopupSelectAll"});
    bind<TEditBinding>(Form, EditCommand::Find, {"SearchFind", "SearchFindBtn"});
    bind<TEditBinding>(Form, EditCommand::Replace, {"SearchReplace", "SearchReplaceBtn"});
    bind<TEditBinding>(Form, EditCommand::FindAgain, {"SearchFindAgain"});
    bind<TBlockBinding>(Form, BlockCommand::Lowercase, {"EditorPopupLowercase"});
    bind<TBlockBinding>(Form, BlockCommand::Uppercase, {"EditorPopupUppercase"});
    bind<TBlockBinding>(Form, BlockCommand::Indent, {"IndentBtn"});
    bind<TBlockBinding>(Form, BlockCommand::Unindent, {"UnindentBtn"});
}
