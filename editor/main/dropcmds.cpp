// The main window's side of the drag-and-drop window.
#include "editor/main/dropcmds.h"

#include "editor/app/dropwindow.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/validate.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "editor/main/menuitems.h"
#include "editor/main/optioncmds.h"
#include "toolbars/BarItem.h"

namespace {

// The commands; owned by the main window, and the owner of the drag-and-drop window.
class TDragDropCommands : public TComponent {
public:
    explicit TDragDropCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}
    ~TDragDropCommands() override
    {
        // The hooks hold raw pointers to this object and its window, so they are emptied before
        // either is gone. The comparison leaves them alone when they have since been set for
        // another main window.
        if (dragdrophooks.mainForm && dragdrophooks.mainForm() == form_) dragdrophooks = DragDropHooks{};
    }

    void DragDropViewDragDropWindowClick(TObject*)
    {
        if (!prg || !prg->intf) return;
        // The flag is flipped first because UpdateDragDropWindowOf reads it to choose between
        // showing and hiding.
        prg->intf->Flags40 ^= interfaceclass::DragDropWindow;
        form_->UpdateViewChecks();
        UpdateDragDropWindowOf(form_);
    }
    void HideDragDropWindowClick(TObject*)
    {
        if (!prg || !prg->intf) return;
        // Clears the bit instead of flipping it, so a second hide request cannot bring the window
        // back.
        prg->intf->Flags40 &= ~interfaceclass::DragDropWindow;
        form_->UpdateViewChecks();
        UpdateDragDropWindowOf(form_);
    }
    void DragDropUseToolClick(TObject*) { toggle(prgconfigclass::DragDropUseTool); }
    void DragDropUseValidatorClick(TObject*) { toggle(prgconfigclass::DragDropUseValidator); }
    void DragDropOptionsClick(TObject*) { ShowDragDropToolDialog(0); }

private:
    // Flips one option bit in prg->cfg, which is a different Flags40 from the one in prg->intf
    // that holds the window's visibility.
    void toggle(int bit)
    {
        if (!prg || !prg->cfg) return;
        prg->cfg->Flags40 ^= bit;
        form_->UpdateViewChecks();
    }
    TQorQEForm* form_;
};

}  // namespace

void BindDragDropCommands(TQorQEForm* Form)
{
    if (!Form) return;
    using E = TNotifyEvent;
    using C = TDragDropCommands;
    auto* c = new TDragDropCommands(Form);
    TBarCustomItem* menu = Form->Item("DragDropMenu");
    bindItem(Form, "DragDropViewDragDropWindow", E(c, &C::DragDropViewDragDropWindowClick));
    bindItem(Form, "DragDropUseTool", E(c, &C::DragDropUseToolClick));
    bindItem(Form, "DragDropUseValidator", E(c, &C::DragDropUseValidatorClick));
    commandItem(Form, menu, "DragDropOptions", "&Drag and Drop Options...", ShortCut(VK_F3, ssCtrl), "",
                E(c, &C::DragDropOptionsClick));

    dragdrophooks.mainForm = [Form]() -> TCustomForm* { return Form; };
    dragdrophooks.statusBar = [Form] { return Form->StatusBar; };
    // The hooks reuse the menu handlers, so the window and the menu change the same flags and
    // checks. A null sender is fine, as these handlers ignore it.
    dragdrophooks.hideWindow = [c] { c->HideDragDropWindowClick(nullptr); };
    dragdrophooks.toggleUseTool = [c] { c->DragDropUseToolClick(nullptr); };
    dragdrophooks.toggleUseValidator = [c] { c->DragDropUseValidatorClick(nullptr); };
    dragdrophooks.validatorOptions = [] { OpenValidatorOptions(4, 2); };
    dragdrophooks.configurationEditor = [] { OpenConfigurationEditor(4, 2); };
    dragdrophooks.checkCurrentDocumentOnDisk = [Form] { Form->CheckCurrentDocumentOnDisk(0); };

    // Hidden until its option shows it; it lives as long as the main window.
    new TDragDropForm(c);
}

int UpdateDragDropWindowOf(TQorQEForm*)
{
    if (!DragDropForm || !prg || !prg->intf) return 1;
    interfaceclass* in = prg->intf;
    if (in->Flags40 & interfaceclass::DragDropWindow) {
        // A stored place left of or above the origin is pulled back to it: top -20 and left 150
        // open the window at top 0, left 150.
        if (in->DragDropWindowTop < 0) in->DragDropWindowTop = 0;
        if (in->DragDropWindowLeft < 0) in->DragDropWindowLeft = 0;
        // A window already on screen is not moved, so a repeated call does not undo where the user
        // dragged it.
        if (!DragDropForm->GetVisible())
            DragDropForm->SetBounds(in->DragDropWindowLeft, in->DragDropWindowTop, DragDropForm->GetWidth(),
                                    DragDropForm->GetHeight());
        // Shown without taking the focus from the window that has it.
        DragDropForm->Show();
    } else {
        // The place is read before Hide, and only from a visible window, so hiding twice keeps the
        // place stored the first time.
        if (DragDropForm->GetVisible()) {
            in->DragDropWindowTop = DragDropForm->GetTop();
            in->DragDropWindowLeft = DragDropForm->GetLeft();
        }
        DragDropForm->Hide();
    }
    return 0;
}

void ShowDragDropWindowWhenDue(TQorQEForm* Form)
{
    if (shuttingDown() || !DragDropForm || !prg->intf) return;
    // Runs the update only when option and window disagree in this one direction; hiding is left
    // to the commands that clear the flag.
    if ((prg->intf->Flags40 & interfaceclass::DragDropWindow) && !DragDropForm->GetVisible())
        UpdateDragDropWindowOf(Form);
}
