// The editing, search and block commands bound to the main window's items: each item's click
// runs its command on the window's active control (Undo, Cut, Find...) or on the current
// editor view (Indent, Unindent, the bookmarks, Go to Line). The two popups of the editor views
// enable their items as they open.
#include "editor/main/editbind.h"

#include <initializer_list>

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/main/editcmds.h"
#include "editor/main/mainform.h"
#include "platform/visual/forms.h"
#include "toolbars/BarItem.h"
#include "toolbars/BarItem_popup.h"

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

// The commands whose items carry their argument (the bookmark number in the Tag), the gutter,
// the views' dialogs and the popups' enabling.
class TViewBinding : public TComponent {
public:
    explicit TViewBinding(TQorQEForm* Form) : TComponent(Form), form_(Form) {}
    void ToggleBookmark(TObject* Sender) { ToggleBookmarkCommand(form_->CurrentMemo, tagOf(Sender)); }
    void GoToBookmark(TObject* Sender) { GoToBookmarkCommand(form_->CurrentMemo, tagOf(Sender)); }
    void GoToLine(TObject*) { GoToLineCommand(form_->CurrentMemo, form_); }
    // Exit only asks the window to close: the shut-down runs in its close question.
    void Exit(TObject*) { form_->Close(); }
    // The line belongs to the view clicked.
    void GutterClick(TObject* Sender, int32_t Line, int32_t Area, TShiftState)
    {
        GutterClickCommand(dynamic_cast<TZOVedu*>(Sender), Line, Area);
    }
    // A view's own dialogs (print, go to line) have no help page to show.
    void CreateDialog(TObject*, TCustomForm* Dialog)
    {
        if (!Dialog) return;
        if (auto* help = dynamic_cast<TControl*>(Dialog->FindComponent("HelpBut"))) help->SetEnabled(false);
    }
    void EditorPopup(TObject*)
    {
        TZOVedu* view = form_->CurrentMemo;
        if (!view) return;
        fileinfoclass* document = form_->GetCurrentDocument();
        EditorPopupItems items;
        items.Save = form_->Item("EditorPopupSave");
        items.SaveAll = form_->Item("EditorPopupSaveAll");
        items.Paste = form_->Item("EditorPopupPaste");
        items.SelectAll = form_->Item("EditorPopupSelectAll");
        items.ToggleBookmark = form_->Item("EditorPopupToggleBookmark");
        items.GoToBookmark = form_->Item("EditorPopupGotoBookmark");
        items.Validate = form_->Item("EditorPopupValidate");
        const bool allSaved = !prg || !prg->vol || AllFilesSaved(prg->vol->filearray) != 0;
        EnableEditorPopup(items, view, document != nullptr, document && document->IsWritable(), allSaved);
        if (document) document->UpdateBookmarkMenus(items.ToggleBookmark, items.GoToBookmark);
    }
    void GenericPopup(TObject*)
    {
        EnableGenericMemoPopup(form_->Item("GenericMemoPopupCut"), form_->Item("GenericMemoPopupPaste"),
                               form_->GetActiveControl());
    }

private:
    static int tagOf(TObject* Sender)
    {
        auto* item = dynamic_cast<TBarCustomItem*>(Sender);
        return item ? item->GetTag() : 0;
    }
    TQorQEForm* form_;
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

    auto* views = new TViewBinding(Form);
    if (TBarCustomItem* item = Form->Item("EditGoToLine"))
        item->OnClick = TNotifyEvent(views, &TViewBinding::GoToLine);
    if (TBarCustomItem* item = Form->Item("FileExit"))
        item->OnClick = TNotifyEvent(views, &TViewBinding::Exit);
    for (TZOVedu* view : {Form->ZOVedu, Form->ZOVedu2})
        if (view) view->OnClickGutter = TClickGutterEvent(views, &TViewBinding::GutterClick);
    for (TZOVedu* view :
         {Form->ZOVedu, Form->ZOVedu2, Form->StructureMemo, Form->StructureMemo2, Form->ResultsMessageMemo,
          Form->ResultsMessageMemo2, Form->ResultsMessageMemo3, Form->ScratchPad1Memo, Form->ScratchPad2Memo})
        if (view) view->OnCreateDialog = TViewCreateDialogEvent(views, &TViewBinding::CreateDialog);
    if (Form->EditorPopupMenu)
        Form->EditorPopupMenu->OnPopup = TNotifyEvent(views, &TViewBinding::EditorPopup);
    if (Form->GenericMemoPopup)
        Form->GenericMemoPopup->OnPopup = TNotifyEvent(views, &TViewBinding::GenericPopup);
}

void BindBookmarkCommands(TQorQEForm* Form)
{
    if (!Form) return;
    auto* views = new TViewBinding(Form);
    for (auto [menu, click] : {std::pair{"EditorPopupToggleBookmark", &TViewBinding::ToggleBookmark},
                               std::pair{"EditorPopupGotoBookmark", &TViewBinding::GoToBookmark}})
        if (TBarCustomItem* submenu = Form->Item(menu))
            for (int i = 0; i < submenu->Count(); ++i)
                submenu->Items(i)->OnClick = TNotifyEvent(views, click);
}
