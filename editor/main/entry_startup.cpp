#include "editor/main/entry_startup.h"

#include "components/editor/zovedu.h"
#include "editor/app/enginebinding.h"
#include "editor/app/foundation.h"
#include "editor/app/prgclass.h"
#include "editor/app/settings.h"
#include "editor/app/splash.h"
#include "editor/app/startup.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "foundation/stringarraystore.h"
#include "platform/registry.h"

namespace {

const char ReopenListKey[] = "Software\\Velmora\\Qor ZEVE Rezevazev Lite v2\\Editor\\Reopen";
const int ReopenSlots = 15;

int findLineStyle(TZOVedu* memo, const char* name)
{
    if (!memo || !memo->GetTextStyles()) return -1;
    return memo->GetTextStyles()->IndexOfName(name);
}

// The handlers the entry hangs on the main window.
class TMainWindowHooks : public TObject {
public:
    void CloseQuery(TObject*, bool& CanClose) { CanClose = SaveSessionOnExit() == 1; }
    void Idle(TObject* Sender, bool& Done)
    {
        if (!IsOutermostLoop()) return;
        DestroySplash();
        if (prg && prg->vol && !prg->vol->ShuttingDown && QorQEForm && QorQEForm->GetActiveControl()) {
            prg->vol->IdleStarted = 1;
            ProcessCommandQueue(prg->vol->commandqueue, EditorRemoteCommands());
        }
        if (QorQEForm) QorQEForm->AppIdle(Sender, Done);
    }
};

TMainWindowHooks hooks;

}  // namespace

int StartupPhase3(int& failed)
{
    failed = 1;
    TQorQEForm* form = QorQEForm;
    if (form) {
        form->UpdateCaption(0);
        form->UpdateViewChecks();
    }
    // The F2 hot key cannot be had on this desktop: its option is kept and shown, nothing is
    // registered.
    SetSplashStatus("Processing images...");
    if (form) {
        ErrorLineStyle = findLineStyle(form->ZOVedu, "QorError line");
        WarningLineStyle = findLineStyle(form->ZOVedu, "QorWarning line");
        MessageLineStyle = findLineStyle(form->ZOVedu, "QorMessage line");
    }
    SetSplashStatus("Creating forms...");
    failed = 0;
    return ExitNormal;
}

int SaveSessionOnExit()
{
    if (!prg || !prg->vol || !prg->intf) return 1;
    volatileclass& vol = *prg->vol;
    interfaceclass& intf = *prg->intf;
    vol.lastopenfiles.clear(0, 0);
    vol.ShuttingDown = 1;
    if (TQorQEForm* form = QorQEForm) {
        form->RememberWindowBounds();
        const bool maximized = form->GetWindowState() == wsMaximized;
        if ((intf.Flags40 & interfaceclass::FullScreen) || maximized) {
            if (vol.WindowBoundsValid == 1) {
                intf.MainFormLeft = vol.WindowLeft;
                intf.MainFormTop = vol.WindowTop;
                intf.MainFormWidth = vol.WindowWidth;
                intf.MainFormHeight = vol.WindowHeight;
            }
        } else {
            intf.MainFormLeft = form->GetLeft();
            intf.MainFormTop = form->GetTop();
            intf.MainFormWidth = form->GetWidth();
            intf.MainFormHeight = form->GetHeight();
        }
        if (maximized)
            intf.Flags40 |= interfaceclass::Maximized;
        else
            intf.Flags40 &= ~interfaceclass::Maximized;
    }
    saveToRegistry(intf.Reopen, qor::platform::HKEY_CURRENT_USER, ReopenListKey, ReopenSlots);
    SaveEditorSettings(*prg);
    if (EngineApi.QorWriteToRegistry && vol.ConfigurationHandle >= 0)
        EngineApi.QorWriteToRegistry(static_cast<int32_t>(Application->Handle()), vol.ConfigurationHandle, 0);
    return 1;
}

bool OpenValidatorOptions(int engineFlags, int ownerFlags)
{
    if (!EngineApi.QorOpenValidatorOptions || !prg || !prg->vol) return false;
    int32_t owner = 0;
    if (ownerFlags != 1 && ownerFlags != 4 && QorQEForm) owner = static_cast<int32_t>(QorQEForm->GetHandle());
    return EngineApi.QorOpenValidatorOptions(owner, prg->vol->ConfigurationHandle, engineFlags) == 1;
}

RemoteCommandActions EditorRemoteCommands()
{
    RemoteCommandActions actions;
    actions.BringToFront = [] {
        if (QorQEForm) QorQEForm->BringToFront();
    };
    actions.ValidatorOptions = [] { OpenValidatorOptions(1, 0); };
    BindDesktopRemoteCommands(actions);
    return actions;
}

void ConnectMainWindow(TQorQEForm* form)
{
    if (!form) return;
    form->OnCloseQuery = TCloseQueryEvent(&hooks, &TMainWindowHooks::CloseQuery);
    Application->OnIdle = TIdleEvent(&hooks, &TMainWindowHooks::Idle);
}
