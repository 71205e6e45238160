// The spell component with its dialogs filled in.
#include "spell/dialogs/ortospell3.h"

#include "platform/visual/checklistview.h"
#include "platform/visual/menus.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "spell/dialogs/configctrl.h"
#include "spell/dialogs/configdialog.h"
#include "spell/dialogs/customdialogs.h"
#include "spell/dialogs/spelldialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>

// Supplies the spell checker with its windows: the spell dialog, the modal setup dialogs, the
// folder chooser and the correction menu. A spell dialog is created or handed in as a host, linked
// so that its link control knows this component, and hooked so that its activation events pass
// through here first or last. The raw pointers to these forms are cleared through Notification
// when a form dies. Where the owner has assigned the matching event, the built-in window or menu
// step is skipped.
QOR_IMPLEMENT_CLASS(TOrtoSpell3, TOrtoSpell3Base, "Orto") {}

using namespace qor::spell;

TOrtoSpell3::TOrtoSpell3(TComponent* AOwner)
    : TOrtoSpell3Base(AOwner), fontControls_(new TFont), fontText_(new TFont)
{
    UIType = suiDialog;
}

TOrtoSpell3::~TOrtoSpell3()
{
    // A dialog still up when the component goes must not call back into it: the owner's keeps
    // its own handlers, the component's own goes now.
    if (hookedForm_) HookSpellDialog(dynamic_cast<TSpellDialogHost*>(hookedForm_), false);
    dialogForm_ = nullptr;
    if (madeDialog_) {
        TSpellDialog* f = madeDialog_;
        // Cleared before Free, so nothing that runs while the dialog is destroyed finds the
        // pointer still set. The fonts go after the dialog that was given them.
        madeDialog_ = nullptr;
        f->Free();
    }
    delete fontControls_;
    delete fontText_;
}

void TOrtoSpell3::SetupFormFonts(TCustomForm* form, bool text)
{
    if (!form || !UILanguageUseFonts) return;
    // Walks the components the form owns, not its direct children, so controls nested in group
    // boxes or pages are reached too if the form owns them. Controls of other classes keep their
    // font.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* c = form->Components(i);
        auto* control = dynamic_cast<TControl*>(c);
        if (!control) continue;
        if (dynamic_cast<TLabel*>(c) || dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c) ||
            dynamic_cast<TGroupBox*>(c) || dynamic_cast<TPageControl*>(c)) {
            control->SetFont(fontControls_);
        } else if (dynamic_cast<TCheckListView*>(c) || dynamic_cast<TCustomListBox*>(c) ||
                   dynamic_cast<TEdit*>(c) || dynamic_cast<TComboBox*>(c)) {
            control->SetFont(text ? fontText_ : fontControls_);
        }
    }
}

TConfigurationDialogCtrl* TOrtoSpell3::SetupDialogControl(TComponent* form, TCustomDictionary* dictionary)
{
    // A form without a link control is left unconnected, and the caller gets null.
    TConfigurationDialogCtrl* c = TConfigurationDialogCtrl::FindIn(form);
    if (!c) return nullptr;
    c->WriteOrtoSpell(this);
    c->WriteCustomDictionary(dictionary);
    return c;
}

TSpellDialogHost* TOrtoSpell3::CreateSpellDialog()
{
    auto* form = new TSpellDialog(this);
    madeDialog_ = form;
    SetupFormFonts(form, true);
    return form;
}

void TOrtoSpell3::ReleaseSpellDialog(TSpellDialogHost* host)
{
    // Only the dialog made by CreateSpellDialog is released; a host supplied by the owner is left
    // alone. The pointer is cleared first, so a second call does nothing.
    if (!host || host != madeDialog_) return;
    TSpellDialog* form = madeDialog_;
    madeDialog_ = nullptr;
    form->Release();
}

void TOrtoSpell3::LinkSpellDialog(TSpellDialogHost* host)
{
    // A host that is not a form leaves dialogForm_ null. For a form, FreeNotification makes its
    // destruction reach Notification, which keeps the pointer from dangling.
    dialogForm_ = dynamic_cast<TCustomForm*>(host);
    if (!dialogForm_) return;
    dialogForm_->FreeNotification(this);
    SetupDialogControl(dialogForm_, nullptr);
}

void TOrtoSpell3::UnlinkSpellDialog(TSpellDialogHost* host)
{
    if (dialogForm_ && dialogForm_ == dynamic_cast<TCustomForm*>(host)) dialogForm_ = nullptr;
}

void TOrtoSpell3::HookSpellDialog(TSpellDialogHost* host, bool hook)
{
    auto* form = dynamic_cast<TCustomForm*>(host);
    if (!form) return;
    if (hook) {
        // Hooking the same form twice would save this component's own handlers as the form's, and
        // dialogDeactivate would then call itself without end.
        if (hookedForm_ == form) return;
        hookedForm_ = form;
        form->FreeNotification(this);
        formDeactivate_ = form->OnDeactivate;
        formActivate_ = form->OnActivate;
        form->OnDeactivate = TNotifyEvent(this, &TOrtoSpell3::dialogDeactivate);
        form->OnActivate = TNotifyEvent(this, &TOrtoSpell3::dialogActivate);
    } else if (form == hookedForm_) {
        form->OnDeactivate = formDeactivate_;
        form->OnActivate = formActivate_;
        hookedForm_ = nullptr;
        formDeactivate_ = formActivate_ = TNotifyEvent();
    }
}

void TOrtoSpell3::dialogDeactivate(TObject* Sender)
{
    // The reverse of the order in dialogActivate: the component hears first, then the form's own
    // handler, which in TSpellDialog switches the commands off.
    SpellDialogDeactivate();
    if (formDeactivate_.Assigned()) formDeactivate_(Sender);
}

void TOrtoSpell3::dialogActivate(TObject* Sender)
{
    // The dialog's own handler first (it enables its commands again), then the check looks
    // at the text again, which may prompt at once.
    if (formActivate_.Assigned()) formActivate_(Sender);
    SpellDialogActivate();
}

void TOrtoSpell3::Notification(TComponent* AComponent, TOperation Operation)
{
    TOrtoSpell3Base::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    // The form is going away, so its saved handlers are dropped rather than put back.
    if (AComponent == hookedForm_) {
        hookedForm_ = nullptr;
        formDeactivate_ = formActivate_ = TNotifyEvent();
    }
    if (AComponent == dialogForm_) dialogForm_ = nullptr;
    if (AComponent == madeDialog_) madeDialog_ = nullptr;
}

void TOrtoSpell3::runModal(TCustomForm* form, bool text, TCustomDictionary* dictionary, int32_t)
{
    // Takes over the form: the guard frees it on every way out, also when ShowModal throws, so
    // callers pass a new form and keep no pointer to it.
    struct Free {
        TCustomForm* f;
        ~Free() { f->Free(); }
    } guard{form};
    SetupFormFonts(form, text);
    SetupDialogControl(form, dictionary);
    form->ShowModal();
}

void TOrtoSpell3::InternalSetup(TComponent* owner)
{
    TOrtoSpell3Base::InternalSetup(owner);
    if (OnShowConfigDialog.Assigned()) return;
    runModal(new TSpellCheckConfigDialog(owner), false, nullptr, HelpCtxConfigDialog);
}

void TOrtoSpell3::InternalSetupCustomDictionaries(TComponent* owner)
{
    TOrtoSpell3Base::InternalSetupCustomDictionaries(owner);
    if (OnShowCustomDictionariesDialog.Assigned()) return;
    runModal(new TCustomDictionariesDialog(owner), false, nullptr, HelpCtxDictionariesDialog);
}

void TOrtoSpell3::InternalEditCustomDictionary(TComponent* owner, TCustomDictionary* dictionary)
{
    TOrtoSpell3Base::InternalEditCustomDictionary(owner, dictionary);
    if (OnShowEditCustomDictionaryDialog.Assigned()) return;
    runModal(new TCustomDictionaryEditDialog(owner), true, dictionary, HelpCtxDictionaryEditDialog);
    // Reached only after the built-in editor has closed; when the owner handles the event, the
    // method has already returned.
    FireConfigurationChanged(true);
}

void TOrtoSpell3::InternalSetupAddDictionaryDir(TComponent* owner)
{
    TOrtoSpell3Base::InternalSetupAddDictionaryDir(owner);
    if (OnShowAddDictionaryDir.Assigned()) return;
    const std::string title = GetString(lsDlgBrowseForMainTitle);
    std::string folder;
    if (ChooseFolder) {
        folder = ChooseFolder(title);
    } else {
        QWidget* parent = nullptr;
        // The chooser's parent is the window that owns the given owner, else the main form, else
        // none.
        auto* ownerOwner = owner ? dynamic_cast<TWinControl*>(owner->GetOwnerComponent()) : nullptr;
        if (ownerOwner)
            parent = ownerOwner->Widget();
        else if (Application->MainForm())
            parent = Application->MainForm()->Widget();
        folder = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title)).toStdString();
    }
    // An empty folder means the person cancelled. Without a configuration there is no list to add
    // the folder to.
    if (folder.empty() || !Configuration()) return;
    Configuration()->ReadNewDictionaryPaths()->Add(folder);
}

// ---- the correction menu ------------------------------------------------------------------

TObject* TOrtoSpell3::CreatePopupMenu(TComponent* owner)
{
    if (OnPopupCreateMenu.Assigned()) return TOrtoSpell3Base::CreatePopupMenu(owner);
    return new TPopupMenu(owner);
}

TObject* TOrtoSpell3::AddMenuItem(TObject* menu, TObject* subMenu, const std::string& caption, bool enable,
                                  bool hasChildren, int32_t tag)
{
    if (OnPopupAddMenuItem.Assigned())
        return TOrtoSpell3Base::AddMenuItem(menu, subMenu, caption, enable, hasChildren, tag);
    // A menu of another class gets no item, and the caller receives null. The item belongs to the
    // popup, so ReleasePopupMenu needs to free only the menu.
    auto* popup = dynamic_cast<TPopupMenu*>(menu);
    if (!popup) return nullptr;
    auto* item = new TMenuItem(popup);
    item->SetCaption(caption);
    item->Enabled = enable;
    item->SetTag(tag);
    // Separators and items that open a submenu get no click handler. For the others the tag and
    // the caption are what menuItemClick passes on to PopupMenuHook.
    if (!hasChildren && caption != "-") item->OnClick = TNotifyEvent(this, &TOrtoSpell3::menuItemClick);
    if (auto* parent = dynamic_cast<TMenuItem*>(subMenu))
        parent->Add(item);
    else
        popup->GetItems()->Add(item);
    return item;
}

void TOrtoSpell3::menuItemClick(TObject* Sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(Sender)) PopupMenuHook(item->GetTag(), item->GetCaption());
}

void TOrtoSpell3::DoPopup(TObject* menu, int32_t x, int32_t y, int32_t& action, std::string& popupWord)
{
    if (OnPopupDoMenu.Assigned()) {
        TOrtoSpell3Base::DoPopup(menu, x, y, action, popupWord);
        return;
    }
    auto* popup = dynamic_cast<TPopupMenu*>(menu);
    // Without a Qt application there is no event loop to close the menu, so waiting for it would
    // never end.
    if (!popup || !QCoreApplication::instance()) return;
    // This path leaves action and popupWord as they were: the choice travels through
    // menuItemClick. The wait also handles events of other windows, so their handlers can run
    // before DoPopup returns.
    popup->Popup(x, y);
    // The menu answers from the event loop: wait until it has closed and its click has run.
    while (popup->OpenMenu()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

void TOrtoSpell3::ReleasePopupMenu(TObject* menu)
{
    if (auto* popup = dynamic_cast<TPopupMenu*>(menu)) popup->Free();
}

void TOrtoSpell3::ShowBusyCursor(bool busy)
{
    // One cursor is remembered, so each call with true needs its call with false before the next
    // true.
    if (busy) {
        savedCursor_ = Screen->GetCursor();
        Screen->SetCursor(crHourGlass);
    } else {
        Screen->SetCursor(savedCursor_);
    }
}
