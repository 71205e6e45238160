// The main window's saving and reloading: Save, Save As and Save All with their questions,
// the tab's saved and modified marks, Reload and the check of the current document against
// the file on disk.
#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/tablist.h"
#include "editor/app/winhelpers.h"
#include "editor/main/filecmds.h"
#include "editor/main/mainform.h"
#include "editor/main/validation.h"
#include "foundation/pathprocessor.h"
#include "platform/heldfolder.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"

#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace qor::platform;
using namespace filecmds;

namespace {

interfaceclass* intf() { return prg ? prg->intf : nullptr; }
volatileclass* vol() { return prg ? prg->vol : nullptr; }
prgconfigclass* cfg() { return prg ? prg->cfg : nullptr; }

// The name a Save As writes, spelled as the editor compares names: a symbolic link keeps its
// own name (only its folder is resolved), so that a link never moves the document to another
// folder or name; the save then follows the person's own link and asks about another user's.
std::string savePath(const std::string& chosen)
{
    const WriteTarget t = inspectWriteTarget(chosen);
    if (!t.link) return canonicalPath(chosen);
    const std::string folder = canonicalPath(folderOfPath(chosen));
    return (folder == "/" ? std::string() : folder) + "/" + fileNamePart(chosen);
}

// What a box says of a name that is a symbolic link: empty for no link.
std::string linkWords(const WriteTarget& t) { return t.link ? ": it is " + linkDescription(t) : std::string(); }

// The choice a box about another user's link offers: the text goes to the name itself.
std::string replaceLinkQuestion(const WriteTarget& t)
{
    return "Save your text to " + inQuotes(t.name) + " itself, replacing the link? " +
           (t.target.empty() ? std::string("Nothing it points to") : inQuotes(t.target)) + " is not changed.";
}

// Where Save As starts for a page whose folder's name now leads elsewhere (another user put a
// link in its place): never through that name, which may list the link target's, say the
// person's private, files. The page's own name in the first of the candidates (the last folder
// saved to, the file browser's, the home folder) that is there and reached without another
// user's link on the way; the bare name for none.
std::string nameNotThroughALink(const std::string& leaf, std::initializer_list<std::string> candidates)
{
    for (const std::string& folder : candidates) {
        if (folder.empty() || folder.front() != '/') continue;
        const std::string name = (folder == "/" ? std::string() : folder) + "/" + leaf;
        const HeldName door = holdName(name);
        if (door.blockedAt.empty() && door.folder.held()) return name;
    }
    return leaf;
}

}  // namespace

// ---- saving ----------------------------------------------------------------------------------

std::string TQorQEForm::chooseSaveName(fileinfoclass* Document, bool* ReplaceLink)
{
    if (ReplaceLink) *ReplaceLink = false;
    interfaceclass* in = intf();
    const std::string filter = in ? in->DialogFilter.getString() : std::string();
    for (;;) {
        std::string folder, name;
        const std::string drift = Document->hasfile ? Document->FolderDrift() : std::string();
        if (!drift.empty()) {
            const char* home = std::getenv("HOME");
            name = nameNotThroughALink(fileNamePart(Document->filename.getString()),
                                       {lastSaveFolder_, browserFolder(this), home ? home : std::string()});
        } else if (Document->hasfile)
            name = Document->filename.getString();
        else
            folder = lastSaveFolder_.empty() ? browserFolder(this) : lastSaveFolder_;
        std::string chosen =
            DocumentFileChoosers().save ? DocumentFileChoosers().save("Save As", filter, folder, name) : "";
        if (chosen.empty()) return std::string();
        chosen = withDefaultExtension(chosen);
        // Every folder on the way is looked at as it is now: another user's link among them
        // would lead the text into a folder the person did not choose.
        if (const HeldName door = holdName(chosen); !door.blockedAt.empty()) {
            ShowNotice("Cannot save as " + inQuotes(chosen) + ": it " + door.refusal + ".",
                       "ZEVE Rezevazev: Cannot Save", NoticeError);
            continue;
        }
        chosen = savePath(chosen);
        fileinfoclass* other = FindOpenDocument(chosen.c_str(), nullptr);
        // The person's own link writes the file it names: that file may be open too.
        if (!other && !inspectWriteTarget(chosen).foreign)
            other = FindOpenDocument(canonicalPath(chosen).c_str(), nullptr);
        if (other && other != Document) {
            ShowNotice("Cannot save as " + inQuotes(chosen) + " because that file is opened in the editor.",
                       "ZEVE Rezevazev: Cannot Save", NoticeError);
            continue;
        }
        struct stat st;
        // The page's own name is its own file only while its folder is the one it was opened in:
        // once that name leads elsewhere, the file there is another one and is asked about.
        const bool own =
            Document->hasfile && drift.empty() && canonicalPath(Document->filename.getString()) == chosen;
        // A dangling link is there too: a save would create the file it names.
        if (!own && ::lstat(chosen.c_str(), &st) == 0) {
            const WriteTarget link = inspectWriteTarget(chosen);
            const std::string question = link.foreign ? replaceLinkQuestion(link) : std::string("Overwrite?");
            if (ShowNotice("File " + inQuotes(chosen) + " already exists" + linkWords(link) + ". " + question,
                           "ZEVE Rezevazev: File Already Exists", NoticeQuestion | NoticeNoStatus) != IDYES)
                continue;
            if (ReplaceLink) *ReplaceLink = link.foreign;
        }
        return chosen;
    }
}

int TQorQEForm::SaveFileTab(TTabControl* Tab, int Index, int Flags)
{
    if (shuttingDown()) return -5;
    if (!Tab) Tab = GetCurrentTabControl();
    if (!Tab) return ReportFunctionError(-3, "SaveFileTab", "cannot get TabControl");
    tabinfoclass* info = tabRecord(Tab);
    if (!info || !info->filearray) return ReportFunctionError(-4, "SaveFileTab", "tabinfo is NULL");
    if (Index == -1) {
        Index = Tab->GetTabIndex();
        // The document whose text the view shows is the one saved, should the tab index ever
        // point at another: a save must never write the wrong document under the wrong name.
        TCustomMemoSource* shown = info->memo ? info->memo->GetSource() : nullptr;
        for (int i = 0; shown && i < info->filearray->getCount(); ++i)
            if (auto* f = static_cast<fileinfoclass*>(info->filearray->getPointer(i));
                f && f->source == shown)
                Index = i;
    }
    fileinfoclass* doc = info->GetFileInfo(Index);
    if (!doc) return ReportFunctionError(-1, "SaveFileTab", "file is NULL, bad index?");
    WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
    busy.SetCursor(crHourGlass);

    const bool modified = doc->source && doc->source->GetModified();
    if ((Flags & 2) && doc->hasfile && !modified) return 0;
    // The folder the file was opened in is held: when its name now leads elsewhere (another
    // user swapped it for a link), the save would write where the person did not choose.
    if (doc->hasfile && !(Flags & 1)) {
        if (const std::string drift = doc->FolderDrift(); !drift.empty()) {
            const int answer = uiService().messageBox(
                GetMainWindowHandle(1), "ZEVE Rezevazev: Folder Changed",
                inQuotes(doc->filename.getString()) + " was not saved: since it was opened, " + drift +
                    ".\n\nYes: save the text under another name.\nNo: do not save.",
                MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
            // The file on disk is not what the question would be about: no "changed on disk".
            // A Save As cancelled or refused leaves the page unsaved, and the status bar says so.
            const std::string part = fileNamePart(doc->filename.getString());
            const int r = answer == IDYES ? SaveFileTab(Tab, Index, 1 | 4) : 1;
            if (r != 0) SetStatusText(inQuotes(part) + " was not saved: " + drift + ".");
            return r;
        }
    }
    // The name may have become a symbolic link since the file was read: the person hears where
    // it leads, and another user's link is replaced only when the person says so.
    const WriteTarget link = doc->hasfile && !(Flags & 1) ? inspectWriteTarget(doc->filename.getString())
                                                           : WriteTarget{};
    bool replaceLink = (Flags & 8) != 0;
    // Something else in the file's place (a named pipe or a folder, put there by another user
    // of a folder others may write) takes no text: the person hears what it is and whose, not
    // that the file changed or is read-only, and may save under another name.
    struct stat now;
    if (doc->hasfile && !(Flags & 1) && !link.link && ::lstat(doc->filename.getString(), &now) == 0 &&
        !S_ISREG(now.st_mode)) {
        const std::string whose =
            now.st_uid == ::geteuid() ? " of your own" : " of user " + userName(now.st_uid);
        const int answer = uiService().messageBox(
            GetMainWindowHandle(1), "ZEVE Rezevazev: Cannot Save",
            inQuotes(doc->filename.getString()) + " is now " + kindInWords(now.st_mode) + whose +
                ", not a regular file: the text cannot be saved there.\n\nYes: save the text under another "
                "name.\nNo: do not save.",
            MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND);
        const std::string part = fileNamePart(doc->filename.getString());
        const int r = answer == IDYES ? SaveFileTab(Tab, Index, 1 | 4) : 1;
        if (r != 0) SetStatusText(inQuotes(part) + " was not saved.");
        return r;
    }
    if (!(Flags & 4) && doc->CheckChangedOnDisk(0) == 1) {
        const std::string name = inQuotes(doc->filename.getString());
        const std::string text =
            link.foreign ? name + " has changed on disk" + linkWords(link) + ". " + replaceLinkQuestion(link)
            : link.link  ? name + " has changed on disk" + linkWords(link) +
                              ". Are you sure that you want to save this file and overwrite the changes on disk?"
                         : name + " has changed on disk. Are you sure that you want to save this file and "
                                  "overwrite the changes on disk?";
        if (ShowNotice(text, "ZEVE Rezevazev: Overwrite Changes?", NoticeQuestion | NoticeNoStatus) != IDYES)
            return 1;
        replaceLink = link.foreign;
    }
    if (link.foreign && !replaceLink) {
        const int answer = uiService().messageBox(
            GetMainWindowHandle(1), "ZEVE Rezevazev: Replace Link?",
            inQuotes(doc->filename.getString()) + " is now " + linkDescription(link) +
                ", which that user put there. " + replaceLinkQuestion(link) +
                "\n\nYes: replace the link with your file.\nNo: save the text under another name.\nCancel: "
                "do not save.",
            MB_YESNOCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
        if (answer == IDNO) return SaveFileTab(Tab, Index, 1);
        if (answer != IDYES) return 1;
        replaceLink = true;
    }
    if (!doc->hasfile || (Flags & 1)) {
        SelectTab(Tab, Index, 2);
        bool replaceChosen = false;
        const std::string name = chooseSaveName(doc, &replaceChosen);
        if (name.empty()) return 1;
        // The document keeps its old name when the new one cannot be written.
        const StrStore oldName = doc->filename;
        const int oldHasFile = doc->hasfile;
        // Spelled as chooseSaveName gives it: a link keeps its own name.
        doc->filename = name.c_str();
        doc->hasfile = 1;
        ForgetDocumentNames();
        lastSaveFolder_ = folderOfPath(name);
        // Written whatever the other flags say: the skip of unmodified files must not take
        // a document that has just got its name.
        const int r = SaveFileTab(Tab, Index, 4 | (replaceChosen ? 8 : 0));
        if (r != 0) {
            doc->filename = oldName;
            doc->hasfile = oldHasFile;
            ForgetDocumentNames();
            UpdateTab(Tab, Index);
            return r;
        }
        addRecentFile(name);
        doc->UpdateFileType();
        SetCaption(BuildCaption(nullptr));
        return 0;
    }
    const std::string part = fileNamePart(doc->filename.getString());
    // A file this user may not write (its mode or access control list) is written only when the
    // person says so, or saved under another name.
    if (!replaceLink && doc->FileReadOnly()) {
        const int answer = uiService().messageBox(
            GetMainWindowHandle(1), ReadOnlyCaption,
            inQuotes(doc->filename.getString()) +
                " is read-only: you may not write it. Save anyway?\n\nYes: write it all the same, where the "
                "system lets you.\nNo: save the text under another name.\nCancel: do not save.",
            MB_YESNOCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
        if (answer == IDNO) return SaveFileTab(Tab, Index, 1);
        if (answer != IDYES) return 1;
    }
    // A file kept as read (mixed line ends, binary) is not changed beyond its edits unasked.
    if (doc->source) {
        const std::string unedited = doc->source->UneditedChanges();
        if (!unedited.empty() &&
            ShowNotice("Saving " + inQuotes(part) + " changes bytes that were not edited. " + unedited +
                           "\n\nSave anyway?",
                       "ZEVE Rezevazev: Save Unedited Changes?", NoticeQuestion | NoticeNoStatus) != IDYES)
            return 1;
    }
    // Given last, right before the save, so that no answer outlives the save it was for.
    if (replaceLink) agreeToReplaceLink(link);
    if (doc->Save(doc->filename.getString(), 0) != 0) {
        MarkTabModified(Tab, Index);
        std::string text = "Error saving " + inQuotes(part) + ".";
        text += doc->lasterror.empty() ? " Check the path, filename, and disk access rights."
                                       : "\n\n" + doc->lasterror;
        ShowNotice(text, "ZEVE Rezevazev: Error", NoticeError);
        UpdateTab(Tab, Index);
        return -6;
    }
    MarkTabSaved(Tab, Index);
    doc->SetStateFlags(StatePlaceholder, 0);
    SetStatusText("Saved " + inQuotes(part) + ".");
    if (UpdateTab(Tab, Index) < 0) return ReportFunctionError(-2, "UpdateTab", "UpdateTabName() failed");
    return 0;
}

int TQorQEForm::SaveAllTabFiles(TTabControl* Tab)
{
    tabinfoclass* info = tabRecord(Tab);
    if (!info || !info->filearray) return -1;
    for (int i = 0; i < info->filearray->getCount(); ++i) {
        const int r = SaveFileTab(Tab, i, 2);
        if (r == 1) return 1;
        if (r < 0) return -3;
    }
    return 0;
}

int TQorQEForm::SaveALLFiles()
{
    if (shuttingDown()) return 2;
    PointerArrayManager* records = vol()->tabinfoarray;
    int r = 0;
    {
        WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
        busy.SetCursor(crHourGlass);
        // Both tab controls show the one list: saving through the first saves every document.
        for (int i = 0; records && i < records->getCount() && r == 0; ++i) {
            auto* t = static_cast<tabinfoclass*>(records->getPointer(i));
            if (!t) continue;
            const int s = SaveAllTabFiles(t->tabcontrol);
            if (s == 1) r = 1;
            if (s < 0) r = -1;
        }
    }
    SelectTab(GetCurrentTabControl(), -1, 2);
    return r;
}

int TQorQEForm::UpdateTab(TTabControl*, int Index)
{
    if (!vol()) return -1;
    return UpdateTabName(vol()->tabinfoarray, Index, vol()->filearray, 1);
}

int TQorQEForm::MarkTabSaved(TTabControl* Tab, int Index)
{
    fileinfoclass* doc = GetTabFileInfo(Tab, Index);
    if (!doc) return -1;
    if (!doc->source || doc->source->GetModified() || doc->shownmodified != 1) doc->SetModified(false);
    if (doc == GetCurrentDocument()) UpdateStatusBar(4, true, doc->ShowsReadOnly());
    return 0;
}

int TQorQEForm::MarkTabModified(TTabControl* Tab, int Index)
{
    fileinfoclass* doc = GetTabFileInfo(Tab, Index);
    if (!doc) return -1;
    if (doc->source && !doc->source->GetModified()) doc->SetModified(true);
    if (doc == GetCurrentDocument()) UpdateStatusBar(4, false, doc->ShowsReadOnly());
    return 0;
}

void TQorQEForm::FileSaveClick(TObject*)
{
    if (shuttingDown()) return;
    SaveFileTab(GetCurrentTabControl(), -1, 0);
    SetCaption(BuildCaption(nullptr));
}

void TQorQEForm::FileSaveAsClick(TObject*)
{
    if (shuttingDown()) return;
    SaveFileTab(GetCurrentTabControl(), -1, 1);
    SetCaption(BuildCaption(nullptr));
}

void TQorQEForm::FileSaveAllClick(TObject*)
{
    if (!shuttingDown()) SaveALLFiles();
}

// ---- reloading and the file on disk ----------------------------------------------------------

int TQorQEForm::ReloadDocument(fileinfoclass* Document)
{
    if (shuttingDown()) return 3;
    if (!Document) return -1;
    if (!Document->hasfile) {
        warningBox("This document cannot be reloaded.", "ZEVE Rezevazev: Can't Reload");
        return 2;
    }
    const std::string name = inQuotes(Document->filename.getString());
    if (Document->source && Document->source->GetModified()) {
        if (ShowNotice(
                "You will lose your changes if you reload this document. Do you still want to reload " +
                    name + "?",
                "ZEVE Rezevazev: Reload?", NoticeQuestion | NoticeNoStatus) != IDYES)
            return 3;
    }
    const bool hadResult = Document->result >= 0;
    if (Document->Reload() < 0) {
        // A known reason is the whole story: a guess before it would send the person looking for a
        // moved file where another user's link stands at the name.
        std::string text = "Error reloading " + name + ".";
        if (Document->lasterror.empty())
            text += " The file may have been renamed, deleted, or moved.";
        else
            text += "\n\n" + Document->lasterror;
        ShowNotice(text, "ZEVE Rezevazev: Error", NoticeError);
        return -1;
    }
    if (Document == GetCurrentDocument())
        UpdateStatusBar(4, !Document->source->GetModified(), Document->ShowsReadOnly());
    SetStatusText("Reloaded " + name + ".");
    if (hadResult && intf() && (intf()->Flags2V45 & interfaceclass::AutoValidateOnReload))
        ValidateDocuments(*results_, this, Document, 2);
    return 0;
}

void TQorQEForm::FileReloadClick(TObject*)
{
    if (!shuttingDown()) ReloadDocument(GetCurrentDocument());
}

int TQorQEForm::CheckCurrentDocumentOnDisk(int Flags)
{
    if (shuttingDown()) return 3;
    fileinfoclass* doc = GetCurrentDocument();
    if (!doc || !doc->hasfile) return 0;
    const int state = doc->CheckChangedOnDisk(1);
    const std::string path = inQuotes(doc->filename.getString());
    if (state == 1) {
        if (Flags & 1) return 1;
        // Asked once per change. The document still stands for the file it last read or wrote,
        // so a save asks before it replaces the text the person chose not to load.
        if (doc->ToldOfDisk()) return 0;
        doc->NoteToldOfDisk();
        const int mode = cfg() ? cfg()->ReloadMode : prgconfigclass::ReloadAsk;
        if (mode == 3) return 0;
        if (mode == 1 &&
            ShowNotice("Document " + path + " has changed on disk" +
                           standingNowWords(doc->filename.getString(), doc->FolderDrift()) + ". Reload?",
                       "ZEVE Rezevazev: Reload?", NoticeQuestion | NoticeNoStatus) != IDYES)
            return 0;
        return ReloadDocument(doc) == 0 ? 0 : 2;
    }
    if (state == 2) {
        // The document was marked modified just now, so the warning comes once, until a
        // save brings the file back.
        // Something else standing at the name (another user's link, a pipe) is named, not
        // guessed to be gone.
        const std::string now = standingNowWords(doc->filename.getString(), doc->FolderDrift());
        warningBox(now.empty()
                       ? "Warning! Document " + path +
                             " no longer exists on disk. It may have been deleted, renamed, moved, or, if "
                             "this is a document on a networked drive, the network connection may have "
                             "failed."
                       : "Warning! Document " + path + " has changed on disk" + now + ".",
                   "ZEVE Rezevazev: Warning");
    }
    return 0;
}
