// The spell component the editor places in its main window: the spell checker with its
// dialogs filled in. It makes the spell dialog when a check first stops, shows the options
// and dictionary dialogs unless the owner took them over through their events, shows the
// correction menu as a window-system menu, and can give the dialogs fonts of their own for
// interface languages whose script needs them.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/graphics.h"
#include "spell/ortospell.h"

class TMenuItem;
class TConfigurationDialogCtrl;
class TSpellDialog;

class TOrtoSpell3 : public TOrtoSpell3Base {
    QOR_CLASS(TOrtoSpell3)
public:
    explicit TOrtoSpell3(TComponent* AOwner);
    ~TOrtoSpell3() override;

    TFont* UILanguageFontControls() const { return fontControls_; }
    TFont* UILanguageFontText() const { return fontText_; }
    bool UILanguageUseFonts = false;

    // Gives a dialog's controls the interface-language fonts (text: the word lists and
    // fields take UILanguageFontText).
    virtual void SetupFormFonts(TCustomForm* form, bool text);

    // The dialog's link control, connected to this component and to `dictionary`.
    TConfigurationDialogCtrl* SetupDialogControl(TComponent* form, TCustomDictionary* dictionary);

    // A folder chooser for adding a dictionary folder; the tests and the program may replace
    // it (it answers an empty text when the person cancels).
    std::function<std::string(const std::string& title)> ChooseFolder;

    // The form of the spell dialog while one exists.
    TCustomForm* SpellDialogForm() const { return dialogForm_; }

protected:
    TSpellDialogHost* CreateSpellDialog() override;
    void ReleaseSpellDialog(TSpellDialogHost* host) override;
    void LinkSpellDialog(TSpellDialogHost* host) override;
    void UnlinkSpellDialog(TSpellDialogHost* host) override;
    void HookSpellDialog(TSpellDialogHost* host, bool hook) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void InternalSetup(TComponent* owner) override;
    void InternalSetupCustomDictionaries(TComponent* owner) override;
    void InternalEditCustomDictionary(TComponent* owner, TCustomDictionary* dictionary) override;
    void InternalSetupAddDictionaryDir(TComponent* owner) override;
    TObject* CreatePopupMenu(TComponent* owner) override;
    TObject* AddMenuItem(TObject* menu, TObject* subMenu, const std::string& caption, bool enable,
                         bool hasChildren, int32_t tag) override;
    void DoPopup(TObject* menu, int32_t x, int32_t y, int32_t& action, std::string& popupWord) override;
    void ReleasePopupMenu(TObject* menu) override;
    void ShowBusyCursor(bool busy) override;

private:
    void menuItemClick(TObject* Sender);
    void dialogDeactivate(TObject* Sender);
    void dialogActivate(TObject* Sender);
    void runModal(TCustomForm* form, bool text, TCustomDictionary* dictionary, int32_t helpContext);
    TFont* fontControls_;
    TFont* fontText_;
    TCustomForm* dialogForm_ = nullptr;   // the spell dialog's window while one is linked
    TSpellDialog* madeDialog_ = nullptr;  // the spell dialog this component made
    // The window whose activation events are hooked, and its own handlers, called after or
    // before the hooks.
    TCustomForm* hookedForm_ = nullptr;
    TNotifyEvent formDeactivate_, formActivate_;
    TCursor savedCursor_ = crDefault;
};
