// The start-up and shut-down steps that work on the main window, and the start-up's idle work.
#include "editor/main/entry_startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/recovery.h"
#include "editor/app/settings.h"
#include "editor/app/splash.h"
#include "editor/app/startup.h"
#include "editor/app/storehelpers.h"
#include "editor/app/tablist.h"
#include "editor/app/unfinishedsaves.h"
#include "editor/main/desktopcmds.h"
#include "editor/main/idle.h"
#include "editor/main/mainform.h"
#include "editor/main/optioncmds.h"
#include "editor/main/shellpages.h"
#include "editor/main/tagcmds.h"
#include "foundation/pathprocessor.h"
#include "foundation/stringarraystore.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "toolbars/BarDock.h"

namespace {

bool on(int flags, int bit) { return (flags & bit) != 0; }

// How the last files are reopened: no question about an unknown type (8), no validation of each
// (0x40: Validate All runs once afterwards), a quiet selection (0x100), and not pushed onto the
// recent files (0x400).
const int ReopenFileFlags = 0x548;

// The scratch pads' files: the user's data folder, because nothing else names them and an
// installed program's folder cannot be written.
void nameScratchPadFiles(prgconfigclass& cfg)
{
    const std::string folder = qor::platform::userDataDir();
    if (folder.empty()) return;
    if (cfg.ScratchPad1File.getStringLength() == 0) cfg.ScratchPad1File = (folder + "/scratch1.txt").c_str();
    if (cfg.ScratchPad2File.getStringLength() == 0) cfg.ScratchPad2File = (folder + "/scratch2.txt").c_str();
}

// The pads whose file could not be read at the start (unreadable, too large, not a file):
// the file stays on disk as it was, and the shut-down does not write the empty pad over it.
std::set<const TMySource*>& padsLeftOnDisk()
{
    static std::set<const TMySource*> pads;
    return pads;
}

// Loads what the scratch pads held at the last shut-down; a pad without its file stays empty.
// A pad whose file cannot be loaded starts empty too, and the person is told once why.
void loadScratchPads(prgconfigclass& cfg, volatileclass& vol, TQorQEForm* form)
{
    padsLeftOnDisk().clear();
    const std::pair<TMySource*, const StrStore*> pads[] = {{vol.ScratchPad1Source, &cfg.ScratchPad1File},
                                                           {vol.ScratchPad2Source, &cfg.ScratchPad2File}};
    std::string reasons;
    for (const auto& [source, file] : pads) {
        if (!source || file->getStringLength() == 0) continue;
        const char* path = file->getString();
        struct stat st;
        if (stat(path, &st) != 0 && errno == ENOENT) continue;
        std::string why;
        if (LoadMemoSourceFromFile(path, source, 1, &why) == 0) continue;
        source->Clear();
        padsLeftOnDisk().insert(source);
        reasons += "\n\n" + why;
    }
    if (reasons.empty() || !form) return;
    form->ShowNotice("A scratch pad could not be loaded from its file:" + reasons +
                         "\n\nThe file is left as it is: the scratch pad starts empty, and what it holds "
                         "is not saved to the file when the editor closes.",
                     "ZEVE Rezevazev: Scratch Pad Not Loaded", NoticeError | NoticeNoStatus);
}

// Saves both pads; a failed save of one does not stop the other. The reasons of the pads that
// could not be saved, a paragraph each; empty when all went well.
std::string saveScratchPads(prgconfigclass& cfg, volatileclass& vol)
{
    const std::pair<TMySource*, const StrStore*> pads[] = {{vol.ScratchPad1Source, &cfg.ScratchPad1File},
                                                           {vol.ScratchPad2Source, &cfg.ScratchPad2File}};
    std::string reasons;
    int number = 0;
    for (const auto& [source, file] : pads) {
        ++number;
        if (!source || file->getStringLength() == 0 || padsLeftOnDisk().count(source)) continue;
        try {
            const std::string path = file->getString();
            qor::platform::makeFolders(folderOfPath(path), 0700);
            source->SaveToFile(path);
        } catch (const std::exception& e) {
            reasons += "\n\nScratch pad " + std::to_string(number) + ": " + e.what();
        } catch (...) {
            reasons += "\n\nScratch pad " + std::to_string(number) + ": " + file->getString();
        }
    }
    return reasons;
}

// The pads are saved before anything of the shut-down happens, so that the person who is told
// that one cannot be saved may go back to an editor that is as it was.
bool saveScratchPadsOrStay(prgconfigclass& cfg, volatileclass& vol)
{
    const std::string reasons = saveScratchPads(cfg, vol);
    if (reasons.empty()) return true;
    return qor::platform::uiService().messageBox(
               QorQEForm ? QorQEForm->GetHandle() : 0, ScratchPadNotSavedCaption,
               "A scratch pad could not be saved:" + reasons +
                   "\n\nClose the editor all the same? What the pad holds now is then lost.\n\n"
                   "No: go back to the editor, to copy the text elsewhere or to make room on the disk.",
               qor::platform::MB_YESNO | qor::platform::MB_ICONWARNING | qor::platform::MB_DEFBUTTON2) ==
           qor::platform::IDYES;
}

// The most documents the box about the last session's documents names one by one: each takes
// four or five lines, and the box must fit a small screen.
const int ReopenFailuresListed = 5;

// One box for every document of the last session that could not be opened again, instead of a
// box each before the main window is there.
void tellReopenFailures(TQorQEForm& form, const std::vector<std::string>& failures)
{
    if (failures.empty()) return;
    std::string text;
    if (failures.size() == 1) {
        text = failures.front();
    } else {
        text = std::to_string(failures.size()) +
               " documents that were open when the editor last closed could not be opened again.";
        for (size_t i = 0; i < failures.size() && i < ReopenFailuresListed; ++i) text += "\n\n" + failures[i];
        if (failures.size() > ReopenFailuresListed)
            text += "\n\n... and " + std::to_string(failures.size() - ReopenFailuresListed) + " more.";
    }
    form.ShowNotice(text, OpenFileErrorCaption, NoticeError);
}

// Opens the documents that were open at the last shut-down, in their order, and shows the
// first document of every tab control.
void reopenLastFiles(TQorQEForm& form)
{
    SetSplashStatus("Reopening last opened documents...");
    StringArrayStore files;
    // As many as the session left (its list has no maximum); the stored strings bound them.
    files.maximum = prg->vol->lastopenfiles.maximum;
    loadFromRegistry(files, qor::platform::HKEY_CURRENT_USER, LastOpenFilesKey, CountStored);
    std::vector<std::string> failures;
    for (int i = 0; i < files.getCount(); ++i) {
        const auto* name = static_cast<const StrStore*>(files.getPointer(i));
        if (!name || name->getStringLength() == 0) continue;
        std::string failure;
        const int opened = form.AddNewFileTab(nullptr, name->getString(), ReopenFileFlags, nullptr, &failure);
        if (opened == 2) break;
        if (!failure.empty()) failures.push_back(failure);
    }
    tellReopenFailures(form, failures);
    PointerArrayManager* tabs = prg->vol->tabinfoarray;
    for (int i = 0; tabs && i < tabs->getCount(); ++i) {
        auto* tab = static_cast<tabinfoclass*>(tabs->getPointer(i));
        if (tab && tab->tabcontrol && tab->filearray && tab->filearray->getCount() > 0)
            form.SelectTab(tab->tabcontrol, 0, 4);
    }
}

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
        if (!IsOutermostLoop()) {
            if (prg && prg->vol && prg->vol->IdleStarted && !prg->vol->ShuttingDown)
                RunCommandsOverModalWindow(prg->vol->commandqueue, EditorRemoteCommands());
            return;
        }
        DestroySplash();
        // The queue waits until the main window is there for the person. A window the desktop
        // has not activated (a hand-over while the person works elsewhere, or no window
        // manager) has no focused control yet, and its files must open all the same.
        if (prg && prg->vol && !prg->vol->ShuttingDown && QorQEForm &&
            (QorQEForm->GetActiveControl() || QorQEForm->GetVisible())) {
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
    if (form && prg && prg->intf)
        SetEditorHotKey(form->GetHandle(),
                        on(prg->intf->Flags40, interfaceclass::EnableHotKeys) && !Application->Active());
    SetSplashStatus("Processing images...");
    if (form) {
        ErrorLineStyle = findLineStyle(form->ZOVedu, "QorError line");
        WarningLineStyle = findLineStyle(form->ZOVedu, "QorWarning line");
        MessageLineStyle = findLineStyle(form->ZOVedu, "QorMessage line");
    }
    SetSplashStatus("Creating forms...");
    // Before any document opens: one that a save cut short may get its text back.
    AskAboutUnfinishedSaves(0);
    if (prg && prg->cfg && prg->vol) {
        prgconfigclass& cfg = *prg->cfg;
        nameScratchPadFiles(cfg);
        if (on(cfg.Flags40, prgconfigclass::LoadScratchPads)) loadScratchPads(cfg, *prg->vol, form);
        if (form && on(cfg.Flags40, prgconfigclass::OpenLast)) {
            reopenLastFiles(*form);
            if (prg->intf && on(prg->intf->Flags2V45, interfaceclass::AutoValidateWhenOpened)) {
                SetSplashStatus("Validating documents...");
                form->ToolsValidateAllClick(form);
            }
        }
    }
    // Until here a signal ends the program at once, as it ends any program: nothing is changed
    // yet that could be lost, and no event loop runs that would read it. From here on the
    // texts a signal finds modified are kept first (the boxes' loops read it too).
    CatchEndingSignals(KeepTextsAndEnd);
    // After the documents of the last session: a text kept for one of them goes into its tab.
    OfferRecoveredTexts(form);
    SetSplashStatus("Creating Inserter Window(s)...");
    if (form) StartInserters();
    failed = 0;
    return ExitNormal;
}

int SaveSessionOnExit()
{
    if (!prg || !prg->vol || !prg->intf || !prg->cfg) return 1;
    volatileclass& vol = *prg->vol;
    interfaceclass& intf = *prg->intf;
    prgconfigclass& cfg = *prg->cfg;
    TQorQEForm* form = QorQEForm;

    if (on(cfg.Flags40, prgconfigclass::LoadScratchPads) && !saveScratchPadsOrStay(cfg, vol)) return 0;
    // Every document is closed with its save question; closing records its file in the
    // last-open list. A cancelled question keeps the editor running and changes nothing.
    vol.lastopenfiles.clear(0, 0);
    if (form && form->CloseALLFiles(1) == 1) return 0;
    vol.ShuttingDown = 1;

    if (form) {
        try {
            TBRegSavePositions(form, qor::platform::HKEY_CURRENT_USER, InterfaceKey);
        } catch (...) {
            ReportSettingsNotSaved();
        }
    }
    if (on(cfg.Flags40, prgconfigclass::OpenLast) &&
        !saveToRegistry(vol.lastopenfiles, qor::platform::HKEY_CURRENT_USER, LastOpenFilesKey, CountStored))
        ReportSettingsNotSaved();
    if (form) {
        intf.ScratchSplitRatio = form->ScratchSplitter->GetProportion();
        if (form->CurrentMemo && form->CurrentMemo->GetFont() && cfg.EditorFont) {
            cfg.EditorFont->SetName(form->CurrentMemo->GetFont()->GetName());
            cfg.EditorFont->SetSize(form->CurrentMemo->GetFont()->GetSize());
        }
        // A proportion of 1 means the second pane is collapsed: the last open size is kept.
        if (form->EditorSplitPanel->GetProportion() != 1.0f)
            intf.EditorSplitRatio = form->EditorSplitPanel->GetProportion();
        if (form->WebSplitter->GetProportion() != 1.0f)
            intf.WebSplitRatio = form->WebSplitter->GetProportion();

        form->RememberWindowBounds();
        // In full screen, the state the window goes back to when full screen is left.
        const bool maximized = vol.FullScreenActive == 1 ? vol.SavedWindowState == int(wsMaximized)
                                                         : form->GetWindowState() == wsMaximized;
        if (on(intf.Flags40, interfaceclass::FullScreen) || maximized) {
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

    if (form) StoreShellPages(form);
    if (!saveToRegistry(intf.Reopen, qor::platform::HKEY_CURRENT_USER, ReopenKey,
                        interfaceclass::ReopenMaximum))
        ReportSettingsNotSaved();
    if (form) intf.StructureSplitRatio = form->StructureSplitter->GetProportion();
    SaveEditorSettings(*prg);
    // A store that takes no writes was reported once already: the engine's options are not
    // written, so that its own failure box does not tell it a second time.
    const bool storeTakesWrites = !qor::platform::registryOnDefaults() && !qor::platform::registryReadOnly();
    if (EngineApi.QorWriteToRegistry && vol.ConfigurationHandle >= 0 && storeTakesWrites)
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
    BindOptionRemoteCommands(actions);
    actions.OpenFile = [](const std::string& name) {
        if (QorQEForm) QorQEForm->AddNewFileTab(nullptr, name.c_str(), 0);
    };
    return actions;
}

void ConnectMainWindow(TQorQEForm* form)
{
    if (!form) return;
    form->OnCloseQuery = TCloseQueryEvent(&hooks, &TMainWindowHooks::CloseQuery);
    Application->OnIdle = TIdleEvent(&hooks, &TMainWindowHooks::Idle);
}
