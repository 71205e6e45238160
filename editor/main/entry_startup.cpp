// The start-up and shut-down steps that work on the main window, and the start-up's idle work.
#include "editor/main/entry_startup.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "components/editor/buffer/zcstring_saverecord.h"
#include "components/editor/buffer/zcstring_session.h"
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
#include "editor/main/filecmds.h"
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
#include "platform/visual/xdisplay.h"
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

// A pad's file as this window read it, so that the shut-down tells a file another window of the
// person wrote since from the one it read.
struct PadFile {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
};

PadFile padFileNow(const std::string& path)
{
    PadFile file;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return file;
    file.exists = true;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    file.size = st.st_size;
    file.changed = st.st_mtim;
    return file;
}

bool samePadFile(const PadFile& a, const PadFile& b)
{
    if (a.exists != b.exists) return false;
    return !a.exists || (a.device == b.device && a.inode == b.inode && a.size == b.size &&
                         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec);
}

std::map<const TMySource*, PadFile>& padFilesRead()
{
    static std::map<const TMySource*, PadFile> files;
    return files;
}

// What each pad's file holds as this window last read or wrote it: the note a signal's kept
// text need not keep again.
std::map<const TMySource*, std::string>& padNotes()
{
    static std::map<const TMySource*, std::string> notes;
    return notes;
}

// Loads what the scratch pads held at the last shut-down; a pad without its file stays empty.
// A pad whose file cannot be loaded starts empty too, and the person is told once why.
void loadScratchPads(prgconfigclass& cfg, volatileclass& vol, TQorQEForm* form)
{
    padsLeftOnDisk().clear();
    padFilesRead().clear();
    padNotes().clear();
    const std::pair<TMySource*, const StrStore*> pads[] = {{vol.ScratchPad1Source, &cfg.ScratchPad1File},
                                                           {vol.ScratchPad2Source, &cfg.ScratchPad2File}};
    std::string reasons;
    for (const auto& [source, file] : pads) {
        if (!source || file->getStringLength() == 0) continue;
        const char* path = file->getString();
        padFilesRead()[source] = padFileNow(path);
        struct stat st;
        if (stat(path, &st) != 0 && errno == ENOENT) continue;
        std::string why;
        if (LoadMemoSourceFromFile(path, source, 1, &why) == 0) {
            source->SetModified(false);
            padNotes()[source] = source->SaveToBytes();
            continue;
        }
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

// A name beside the pad's file that no file has yet ("scratch1-2.txt").
std::string freeNameBeside(const std::string& path)
{
    const size_t slash = path.rfind('/'), dot = path.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path,
                      extension = hasExtension ? path.substr(dot) : "";
    for (int n = 2;; ++n) {
        const std::string name = stem + "-" + std::to_string(n) + extension;
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
    }
}

// A pad this window changed whose file another window of the person wrote since this one read
// it: the person chooses. Yes writes over the other window's text, No keeps it and writes this
// window's pad beside it; the path says where. Empty: write to `path`; "-": go back to the
// editor.
std::string chooseWhereToSavePad(int number, const std::string& path)
{
    const std::string beside = freeNameBeside(path);
    const int answer = qor::platform::uiService().messageBox(
        QorQEForm ? QorQEForm->GetHandle() : 0, ScratchPadChangedCaption,
        "Scratch pad " + std::to_string(number) +
            " was changed by another editor window since this window read " + filecmds::inQuotes(path) +
            ", and this window's pad was changed too.\n\nYes: replace it with this window's "
            "pad.\nNo: keep the other window's pad, and save this window's pad beside it as " +
            filecmds::inQuotes(beside) + ".\nCancel: go back to the editor.",
        qor::platform::MB_YESNOCANCEL | qor::platform::MB_ICONWARNING | qor::platform::MB_DEFBUTTON2);
    if (answer == qor::platform::IDYES) return path;
    if (answer == qor::platform::IDNO) return beside;
    return "-";
}

// Saves the pads this window changed, and only those: a pad left as read is another window's
// to write. A failed save of one does not stop the other. The reasons of the pads that could
// not be saved, a paragraph each; empty when all went well. Cancelled: the person chose to go
// back to the editor.
std::string saveScratchPads(prgconfigclass& cfg, volatileclass& vol, bool& cancelled)
{
    cancelled = false;
    const std::pair<TMySource*, const StrStore*> pads[] = {{vol.ScratchPad1Source, &cfg.ScratchPad1File},
                                                           {vol.ScratchPad2Source, &cfg.ScratchPad2File}};
    std::string reasons;
    int number = 0;
    for (const auto& [source, file] : pads) {
        ++number;
        if (!source || file->getStringLength() == 0 || padsLeftOnDisk().count(source) ||
            !source->GetModified())
            continue;
        try {
            std::string path = file->getString();
            const auto read = padFilesRead().find(source);
            if (!samePadFile(read == padFilesRead().end() ? PadFile{} : read->second, padFileNow(path))) {
                path = chooseWhereToSavePad(number, path);
                if (path == "-") {
                    cancelled = true;
                    return reasons;
                }
            }
            qor::platform::makeFolders(folderOfPath(path), 0700);
            source->SaveToFile(path);
            source->SetModified(false);
            padNotes()[source] = source->SaveToBytes();
            padFilesRead()[source] = padFileNow(file->getString());
            // Saved: a kept text put back into the pad is no longer needed.
            DropRecoveredTextsOf(source);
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
    bool cancelled = false;
    const std::string reasons = saveScratchPads(cfg, vol, cancelled);
    if (cancelled) return false;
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

// ---- the lists a window shares with the person's other windows ----
//
// Every window of the person writes the same lists when it ends. Each writes only what it
// changed, over what another window wrote since it read them: the Reopen list and the
// toolbars' places as this window read them are kept here, and the session list (the
// documents the next start reopens) counts the windows that ended, so that a window that ends
// after another adds its documents to those of the other.

// The number of windows that ended and wrote the session list, beside it in the store.
const char WindowEndsValue[] = "WindowEnds";

// A toolbar's stored value: its window and name, and whether it is a number, with its text.
using ToolbarPlaces = std::map<std::pair<std::string, std::string>, std::pair<bool, std::string>>;

struct ListsRead {
    int windowEnds = 0;
    std::vector<std::string> reopen;
    ToolbarPlaces toolbars;
};

ListsRead& listsRead()
{
    static ListsRead read;
    return read;
}

int storedWindowEnds()
{
    int ends = 0;
    try {
        qor::platform::TRegistry r;
        r.SetRootKey(qor::platform::HKEY_CURRENT_USER);
        if (r.OpenKeyReadOnly(LastOpenFilesKey) && r.ValueExists(WindowEndsValue) &&
            r.GetDataType(WindowEndsValue) == qor::platform::rdInteger)
            ends = r.ReadInteger(WindowEndsValue);
    } catch (...) {}
    return ends;
}

ToolbarPlaces toolbarPlaces(TComponent* form)
{
    ToolbarPlaces places;
    try {
        TBCustomSavePositions(
            form,
            [&](const std::string& w, const std::string& v, int i, void*) {
                places[{w, v}] = {true, std::to_string(i)};
            },
            [&](const std::string& w, const std::string& v, const std::string& text, void*) {
                places[{w, v}] = {false, text};
            },
            nullptr);
    } catch (...) {}
    return places;
}

void rememberListsRead(TQorQEForm* form)
{
    ListsRead& read = listsRead();
    read.windowEnds = storedWindowEnds();
    if (prg && prg->intf) read.reopen = listTexts(prg->intf->Reopen);
    if (form) read.toolbars = toolbarPlaces(form);
}

// The toolbar values this window changed, and only those. Throws on a store failure.
void saveChangedToolbarPlaces(TQorQEForm* form)
{
    const ToolbarPlaces now = toolbarPlaces(form), &read = listsRead().toolbars;
    if (now == read) return;
    qor::platform::RegistryBatch batch;
    qor::platform::TRegistry reg;
    reg.SetRootKey(qor::platform::HKEY_CURRENT_USER);
    std::string base = "\\";
    base.append(InterfaceKey).append("\\");
    for (const auto& [name, value] : now) {
        const auto was = read.find(name);
        if (was != read.end() && was->second == value) continue;
        std::string key = base;
        key.append(name.first);
        if (!reg.OpenKey(key, true))
            throw qor::platform::ERegistryException("Failed to create key " + name.first);
        if (value.first)
            reg.WriteInteger(name.second, std::stoi(value.second));
        else
            reg.WriteString(name.second, value.second);
    }
}

// The Reopen list, when this window changed it: its changes made to what the store holds now.
bool saveReopenList(interfaceclass& intf)
{
    const std::vector<std::string> mine = listTexts(intf.Reopen);
    if (mine == listsRead().reopen) return true;
    qor::platform::RegistryBatch batch;
    StringArrayStore stored;
    stored.maximum = intf.Reopen.maximum;
    loadFromRegistry(stored, qor::platform::HKEY_CURRENT_USER, ReopenKey, interfaceclass::ReopenMaximum);
    StringArrayStore out;
    out.maximum = intf.Reopen.maximum;
    if (!setListTexts(out, mergeListChanges(listsRead().reopen, mine, listTexts(stored))) ||
        !cutToMaximum(out))
        return false;
    return saveToRegistry(out, qor::platform::HKEY_CURRENT_USER, ReopenKey, interfaceclass::ReopenMaximum) !=
           0;
}

// The session list: this window's documents, after those of the windows that ended since this
// one started (each once).
bool saveSessionList(const StringArrayStore& mine)
{
    qor::platform::RegistryBatch batch;
    const int ends = storedWindowEnds();
    std::vector<std::string> files = listTexts(mine);
    if (ends != listsRead().windowEnds) {
        StringArrayStore stored;
        stored.maximum = mine.maximum;
        loadFromRegistry(stored, qor::platform::HKEY_CURRENT_USER, LastOpenFilesKey, CountStored);
        files = unionOfLists(listTexts(stored), files);
    }
    StringArrayStore out;
    out.maximum = mine.maximum;
    if (!setListTexts(out, files) ||
        !saveToRegistry(out, qor::platform::HKEY_CURRENT_USER, LastOpenFilesKey, CountStored))
        return false;
    try {
        qor::platform::TRegistry r;
        r.SetRootKey(qor::platform::HKEY_CURRENT_USER);
        if (!r.OpenKey(LastOpenFilesKey, true)) return false;
        r.WriteInteger(WindowEndsValue, ends == INT32_MAX ? 1 : ends + 1);
    } catch (...) {
        return false;
    }
    return true;
}

int findLineStyle(TZOVedu* memo, const char* name)
{
    if (!memo || !memo->GetTextStyles()) return -1;
    return memo->GetTextStyles()->IndexOfName(name);
}

namespace {

QtMessageHandler earlierMessageHandler = nullptr;

// Every message of Qt's goes on as before; one given on the main thread once the connection to
// the X server has broken is Qt's last before it ends the process.
void keepTextsIfDisplayGone(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    if (earlierMessageHandler)
        earlierMessageHandler(Type, Context, Text);
    else
        std::fputs((Text.toLocal8Bit() + '\n').constData(), stderr);
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && DisplayConnectionBroken())
        KeepTextsAtDisplayLoss();
}

}  // namespace

// The handlers the entry hangs on the main window.
class TMainWindowHooks : public TObject {
public:
    void CloseQuery(TObject*, bool& CanClose)
    {
        // A close asked for while a document loads (the window manager's close button: no
        // click the load holds back) comes once the document is in, with its save questions.
        if (DocumentLoadRunning()) {
            closeAfterLoad = true;
            CanClose = false;
            return;
        }
        CanClose = SaveSessionOnExit() == 1;
    }
    void Idle(TObject* Sender, bool& Done)
    {
        if (!IsOutermostLoop()) {
            if (prg && prg->vol && prg->vol->IdleStarted && !prg->vol->ShuttingDown)
                RunCommandsOverModalWindow(prg->vol->commandqueue, EditorRemoteCommands());
            return;
        }
        DestroySplash();
        if (closeAfterLoad && !DocumentLoadRunning() && QorQEForm) {
            closeAfterLoad = false;
            QorQEForm->Close();
            return;
        }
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

private:
    bool closeAfterLoad = false;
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
    // The shared lists as this window found them, before it changes any.
    rememberListsRead(form);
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
    // Until here a signal ends the program with nothing kept: nothing is changed yet that could
    // be lost. From here on the texts a signal finds modified are kept first (the boxes' loops
    // read it too).
    CatchEndingSignals(KeepTextsAndEnd);
    // The X server gone under the editor (a logout that ends it before it sends a signal, a
    // crash, a forwarded display cut off): Qt warns of it, then ends the process with exit(),
    // whose handlers would meet objects already torn down. At that warning, on the main thread,
    // the texts and the session are kept as at a hang-up, and the program ends as that does.
    static bool watched = false;
    if (!std::exchange(watched, true)) earlierMessageHandler = qInstallMessageHandler(keepTextsIfDisplayGone);
    // After the documents of the last session: a text kept for one of them goes into its tab.
    OfferRecoveredTexts(form);
    SetSplashStatus("Creating Inserter Window(s)...");
    if (form) StartInserters();
    failed = 0;
    return ExitNormal;
}

namespace {
bool closeUnderWay = false;
void storeSession(TQorQEForm* form, volatileclass& vol, interfaceclass& intf, prgconfigclass& cfg);
}  // namespace

bool SessionCloseUnderWay() { return closeUnderWay; }

int SaveSessionOnExit()
{
    if (!prg || !prg->vol || !prg->intf || !prg->cfg) return 1;
    // From the first question on, the close may end the editor before the command queue runs
    // again: hand-overs are refused meanwhile, and their files open in the later start.
    closeUnderWay = true;
    struct CloseEnds {
        ~CloseEnds() { closeUnderWay = false; }
    } closeEnds;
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
    storeSession(form, vol, intf, cfg);
    return 1;
}

std::string PadTextNotSaved(TMySource& Pad, const std::string& Rule, TRecoveredText& What)
{
    std::string text = Pad.SaveToBytes();
    const auto note = padNotes().find(&Pad);
    if (note == padNotes().end() || note->second.empty()) return text;
    const std::string& saved = note->second;
    const auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
    // The note changed within its lines: the whole pad is what was not saved, and it takes the
    // note's place where the note is found as it was.
    if (text.compare(0, saved.size(), saved) != 0 ||
        (text.size() > saved.size() && !lineEnd(saved.back()) && !lineEnd(text[saved.size()]))) {
        What.PadNoteKnown = true;
        What.PadNote = TextHash(saved);
        return text;
    }
    // Below the note: the line a put-back text came under is the put-back's own again.
    size_t at = saved.size();
    while (at < text.size() && lineEnd(text[at])) ++at;
    if (text.compare(at, Rule.size(), Rule) == 0 &&
        (at + Rule.size() == text.size() || lineEnd(text[at + Rule.size()]))) {
        at += Rule.size();
        while (at < text.size() && lineEnd(text[at])) ++at;
    }
    return text.substr(at);
}

void SaveSessionAtSignal()
{
    if (!prg || !prg->vol || !prg->intf || !prg->cfg) return;
    volatileclass& vol = *prg->vol;
    // Nobody is there to answer: a store that takes no writes is told on standard error.
    SettingsNotSavedOnStandardError();
    // The documents as the close would have listed them, in the same order, all left open. A
    // close that has closed them already has listed them.
    if (!vol.ShuttingDown) {
        vol.lastopenfiles.clear(0, 0);
        if (QorQEForm) QorQEForm->ListOpenDocuments(vol.lastopenfiles);
    }
    storeSession(QorQEForm, vol, *prg->intf, *prg->cfg);
    // The editor components' options, which the tear-down of a normal end saves.
    try {
        TMemoSession::Current().SaveOptions();
    } catch (...) {
        ReportSettingsNotSaved();
    }
}

namespace {

// What the close keeps once its questions are answered, in this order: the toolbars' places,
// the documents the next start reopens, the window's place, the shell pages, the Reopen list
// and the settings. A signal's end keeps the same.
void storeSession(TQorQEForm* form, volatileclass& vol, interfaceclass& intf, prgconfigclass& cfg)
{
    // Files handed over that the queue had not opened yet, the close having come first: the
    // next start opens them with the session's documents.
    for (const std::string& file : QueuedFiles(vol.commandqueue)) {
        const std::vector<std::string> listed = listTexts(vol.lastopenfiles);
        if (std::find(listed.begin(), listed.end(), file) == listed.end())
            addString(vol.lastopenfiles, file.c_str(), AddQueue);
    }
    // Pads that are not kept in their files end with the window: a text put back into one was
    // seen and let go.
    if (!on(cfg.Flags40, prgconfigclass::LoadScratchPads))
        for (const TMySource* pad : {vol.ScratchPad1Source, vol.ScratchPad2Source}) DropRecoveredTextsOf(pad);

    if (form) {
        try {
            saveChangedToolbarPlaces(form);
        } catch (...) {
            ReportSettingsNotSaved();
        }
    }
    if (on(cfg.Flags40, prgconfigclass::OpenLast) && !saveSessionList(vol.lastopenfiles))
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
    if (!saveReopenList(intf)) ReportSettingsNotSaved();
    if (form) intf.StructureSplitRatio = form->StructureSplitter->GetProportion();
    SaveEditorSettings(*prg);
    // A store that takes no writes was reported once already: the engine's options are not
    // written, so that its own failure box does not tell it a second time.
    const bool storeTakesWrites = !qor::platform::registryOnDefaults() && !qor::platform::registryReadOnly();
    if (EngineApi.QorWriteToRegistry && vol.ConfigurationHandle >= 0 && storeTakesWrites)
        EngineApi.QorWriteToRegistry(static_cast<int32_t>(Application->Handle()), vol.ConfigurationHandle, 0);
}

}  // namespace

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
