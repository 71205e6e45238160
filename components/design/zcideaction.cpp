// An action bound by name to a registered verb.
#include "components/design/zcideaction.h"

#include "components/base/zcsystem_broadcast.h"
#include "platform/visual/published.h"

// Publishes an action's properties and ties the action to a verb found by name. Setting the name
// fetches the verb's two procedures; Update turns the state reported by one into Visible, Enabled
// and Checked, and Execute runs the other.
QOR_IMPLEMENT_CLASS(TZcIDEAction, TComponent, "Zcgen")
{
    b.Str("VerbName", &TZcIDEAction::GetVerbName, &TZcIDEAction::SetVerbName);
    b.Str("Caption", &TZcIDEAction::Caption, &TZcIDEAction::Caption);
    b.Bool("Checked", &TZcIDEAction::Checked, &TZcIDEAction::Checked).Default(0);
    b.Bool("Enabled", &TZcIDEAction::Enabled, &TZcIDEAction::Enabled).Default(1);
    b.Int("HelpContext", &TZcIDEAction::HelpContext, &TZcIDEAction::HelpContext).Default(0);
    b.Str("Hint", &TZcIDEAction::Hint, &TZcIDEAction::Hint);
    b.Int("ImageIndex", &TZcIDEAction::ImageIndex, &TZcIDEAction::ImageIndex).Default(-1);
    b.Int("ShortCut", &TZcIDEAction::ShortCut, &TZcIDEAction::ShortCut, &TypeInfoTShortCut).Default(0);
    b.Bool("Visible", &TZcIDEAction::Visible, &TZcIDEAction::Visible).Default(1);
    b.Event("OnExecute", &TZcIDEAction::OnExecute, &TZcIDEAction::OnExecute);
}

void TZcIDEAction::SetVerbName(const std::string& Value)
{
    std::string name = Value;
    name.erase(0, name.find_first_not_of(" \t"));
    // For a name of blanks only, the line above has already emptied it, and npos + 1 wraps to 0,
    // so this erase is harmless.
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name == verbName_) return;
    verbName_ = name;
    if (ComponentState() & csDesigning) return;
    // Cleared before the lookup so that an unknown name cannot keep the former verb's procedures.
    update_ = nullptr;
    execute_ = nullptr;
    GetVerbProcAddr(verbName_, update_, execute_);
    Update();
}

bool TZcIDEAction::Execute()
{
    if (execute_) {
        IDEBeginUpdate();
        try {
            execute_();
        } catch (...) {
            IDEEndUpdate();
            throw;
        }
        IDEEndUpdate();
        return true;
    }
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return false;
}

bool TZcIDEAction::Update()
{
    // Without an update procedure this default is applied as it stands, overwriting whatever the
    // three fields held.
    TVerbStates state = vsVisible | vsEnabled;
    if (update_) update_(state);
    Visible = state & vsVisible;
    Enabled = state & vsEnabled;
    Checked = state & vsChecked;
    return update_ != nullptr;
}
