// The main window's commands that reach the desktop and the network.
#include "editor/main/desktopcmds.h"

#include "editor/app/enginebinding.h"
#include "editor/app/fileassoc.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/updatecheck.h"
#include "editor/app/winhelpers.h"
#include "editor/main/mainform.h"
#include "editor/main/menuitems.h"
#include "engine_api/valueids.h"
#include "platform/uiservice.h"
#include "platform/visual/xdisplay.h"
#include "toolbars/BarItem.h"

using namespace qor::platform;

namespace {

// SaveLastUpdateCheck: make today the last check.
const int StoreTodayFlag = 0x10;

const char OfferCaption[] = "ZEVE Rezevazev: Check For Updates?";

// The version is a literal in this text, separate from the ConfigurationVersion that
// HelpCheckVersionClick reads from the engine, so neither follows the other.
std::string offerText()
{
    std::string text = "It is recommended that you check for an update to";
    text += " ";
    text += "Qor ZEVE Rezevazev Lite v";
    text += "3.50";
    text += ". An Internet connection is required.";
    text += "\n\n";
    text +=
        "If you don't want to be asked this again, please uncheck the option to periodically ask to check "
        "for "
        "a new version. This option is in the General tab of the Editor Options.";
    text += "\n\n";
    text += "Do you want to check for an update (or new version) now? (Recommended)";
    return text;
}

// The handlers, owned by the main window.
class TDesktopCommands : public TComponent {
public:
    explicit TDesktopCommands(TQorQEForm* Form) : TComponent(Form), form_(Form) {}

    // A click passes true as the last argument of the association functions; the remote commands
    // below pass false to the same functions.
    void OptionsAddAssociationsClick(TObject*) { AddFileAssociations(form_->GetHandle(), 0, true); }
    void OptionsRemoveAssociationsClick(TObject*) { RemoveFileAssociations(form_->GetHandle(), true); }
    void HelpCheckVersionClick(TObject* Sender)
    {
        if (!prg || !prg->vol || !prg->update) return;
        const int config = prg->vol->ConfigurationHandle;
        LoadNetworkConfigFromEngine(prg->vol->NetworkConfig, config, NetworkAgentUpdateCheck);
        // A negative handle or an engine without QorGetString leaves ConfigurationVersion as it
        // was; a null answer from the engine is stored as an empty text.
        if (config >= 0 && EngineApi.QorGetString) {
            const char* version = EngineApi.QorGetString(config, qorapi::ValueDatabaseVersion);
            prg->update->ConfigurationVersion = version ? version : "";
        }
        // One handler serves the menu item and TBItem3, so the sender tells them apart: the menu
        // item gives UpdateCheckMenuFlags, while the toolbar item or a null sender gives 0.
        const bool fromMenu = Sender && Sender == form_->Item("HelpCheckVersion");
        CheckForNewVersion(*prg->update, form_->GetHandle(), fromMenu ? UpdateCheckMenuFlags : 0);
        form_->UpdateCaption(0);
    }

private:
    TQorQEForm* form_;
};

}  // namespace

void BindDesktopCommands(TQorQEForm* Form)
{
    if (!Form) return;
    // Not deleted here: Form becomes the owner through the TComponent constructor, and the
    // bindings below keep this raw pointer.
    auto* commands = new TDesktopCommands(Form);
    bindItem(Form, "OptionsAddAssociations",
             TNotifyEvent(commands, &TDesktopCommands::OptionsAddAssociationsClick));
    bindItem(Form, "OptionsRemoveAssociations",
             TNotifyEvent(commands, &TDesktopCommands::OptionsRemoveAssociationsClick));
    bindItem(Form, "HelpCheckVersion", TNotifyEvent(commands, &TDesktopCommands::HelpCheckVersionClick));
    // The Help button's copy of the command, where the toolbar has one.
    bindItem(Form, "TBItem3", TNotifyEvent(commands, &TDesktopCommands::HelpCheckVersionClick));
}

void BindDesktopRemoteCommands(RemoteCommandActions& Actions)
{
    // The main window's handle is asked for when the command runs, not when it is bound, so the
    // binding itself needs no window.
    Actions.AddAssociations = [] {
        AddFileAssociations(GetMainWindowHandle(1), AssociationsLaterHint, false);
    };
    Actions.RemoveAssociations = [] { RemoveFileAssociations(0, false); };
    // The options commands come from another program's start: once their window closes, the
    // program that was in front before gets the foreground back.
    Actions.ForegroundWindow = [] { return intptr_t(ForegroundWindow()); };
    Actions.RestoreForeground = [](intptr_t Window) { ActivateForeignWindow(uintptr_t(Window)); };
}

int OfferUpdateCheck(TQorQEForm* Form)
{
    if (!prg || !prg->vol || !prg->cfg || !prg->update || !prg->vol->UpdateCheckDue) return 0;
    // With the option off this returns before UpdateCheckDue is cleared, so a due check stays due
    // and can still be offered if the option is turned on later in the run.
    if (!(prg->cfg->Flags40 & prgconfigclass::NewVersion)) return 0;
    // Cleared first: the question's own event loop must not ask it again.
    prg->vol->UpdateCheckDue = 0;
    const int answer =
        uiService().messageBox(0, OfferCaption, offerText(), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND);
    // Form may be null: the check then gets handle 0, and the focus step below is left out.
    if (answer == IDYES) CheckForNewVersion(*prg->update, Form ? Form->GetHandle() : 0, UpdateCheckIdleFlags);
    prg->update->SaveLastUpdateCheck(StoreTodayFlag);
    if (Form) FocusControl(Form);
    return 1;
}
