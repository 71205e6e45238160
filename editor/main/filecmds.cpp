// The main window's documents: opening a file or an untitled document in a tab, selecting and
// closing tabs, the recent-files items, dropped files, the file-filter combos and printing.
// Saving and reloading are in savecmds.cpp.
#include "editor/main/filecmds.h"
#include "components/base/zcsystem_files.h"
#include "components/editor/buffer/zcstring_saverecord.h"
#include "components/editor/syntax/zcsyntax.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_session.h"
#include "editor/app/document.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/recovery.h"
#include "editor/app/storehelpers.h"
#include "editor/app/tablist.h"
#include "editor/app/winhelpers.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "editor/main/shellpages.h"
#include "editor/main/tagcmds.h"
#include "editor/main/validation.h"
#include "foundation/pathprocessor.h"
#include "platform/controltext.h"
#include "platform/heldfolder.h"
#include "platform/uiservice.h"
#include "platform/visual/dialogs.h"
#include "shell/sxdialogs.h"
#include "shell/sxshelllist.h"
#include "toolbars/BarItem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace qor::platform;

namespace {

interfaceclass* intf() { return prg ? prg->intf : nullptr; }
volatileclass* vol() { return prg ? prg->vol : nullptr; }
prgconfigclass* cfg() { return prg ? prg->cfg : nullptr; }

}  // namespace

namespace filecmds {

// The path from the root by its letters alone ("." and ".." resolved by the text): nothing on
// disk is looked at.
std::string lexicalPath(const std::string& path) { return ZcExpandRelativePathEx(std::string(), path); }

// The one spelling of a path the editor compares: absolute, and resolved as the door walks it,
// so that two names of one file open one document and "A.html" and "a.html" stay two. The
// person's own links are followed; another user's link at the name keeps its own name (it is
// never followed to compare); a name the door cannot reach is spelled by its letters.
std::string canonicalPath(const std::string& path)
{
    if (path.empty()) return path;
    const HeldName door = holdName(path);
    return door.folder.held() ? door.path : lexicalPath(path);
}

// A box with the warning icon (the notice routine knows only error, information and
// question).
void warningBox(const std::string& text, const std::string& caption)
{
    uiService().messageBox(GetMainWindowHandle(1), caption, text, MB_ICONWARNING | MB_SETFOREGROUND);
}

std::string fileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inQuotes(const std::string& s) { return qor::platform::quotedName(s); }

bool hasExtension(const std::string& path)
{
    const std::string name = fileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0;
}

std::string withDefaultExtension(const std::string& path)
{
    if (path.empty() || hasExtension(path) || !cfg()) return path;
    const std::string ext = cfg()->DefaultFileExtension.getString();
    return ext.empty() ? path : path + "." + ext;
}

// The folder selected in the file browser shown: where the dialogs start before one was used.
std::string browserFolder(TQorQEForm* Form)
{
    TSxShellTree* tree = GetActiveShellTree(Form);
    return tree ? tree->GetSelectedPathName() : std::string();
}

std::string standingNowWords(const std::string& Path, const std::string& Drift)
{
    if (!Drift.empty()) return ": " + Drift;
    const WriteTarget link = inspectWriteTarget(Path);
    if (link.link) return ": it is " + linkDescription(link);
    struct stat st;
    if (::lstat(Path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
    const std::string kind = kindInWords(st.st_mode);
    return ": it is " + (st.st_uid == ::geteuid() ? kind : kind + " of user " + userName(st.st_uid));
}

}  // namespace filecmds

using namespace filecmds;

namespace {

// What the status bar adds when a file opens that a save must not tidy up: mixed line ends or
// the NUL bytes of a binary file.
std::string readAsItIsNote(fileinfoclass* doc)
{
    const TCustomMemoSource* s = doc ? doc->source : nullptr;
    if (s && s->BadUnitCount > 0) {
        const std::string unit = "invalid UTF-" + std::to_string(s->BadUnitBits) + " unit";
        const std::string at =
            "line " + std::to_string(s->BadUnitLine + 1) + ", column " + std::to_string(s->BadUnitColumn + 1);
        if (s->BadUnitCount == 1)
            return " It holds an " + unit + " (no character) at " + at +
                   ": it reads as the replacement character U+FFFD and is saved as one.";
        return " It holds " + std::to_string(s->BadUnitCount) + " " + unit +
               "s (no characters), the first at " + at +
               ": they read as the replacement character U+FFFD and are saved as such.";
    }
    if (!s || (!s->MixedLineEnds && !s->BinaryContent)) return std::string();
    std::string what = s->BinaryContent ? "It holds NUL bytes (a binary file)" : "Its line ends are of mixed styles";
    if (s->BinaryContent && s->MixedLineEnds) what += " with line ends of mixed styles";
    return " " + what + ": every line keeps its own line end when saved.";
}

// Whether a name the person chose may be opened: a name that is another user's link, or lies in
// a folder that is one, is opened only as the file it leads to, by that file's own name, when
// the person says so (that user chooses the file). *LeadsTo is then that file's name, as the
// question named it; empty when the links go round in a loop.
bool mayOpenThroughLink(const std::string& Path, const HeldName& door, std::string* LeadsTo)
{
    LeadsTo->clear();
    if (!door.link.foreign && door.blockedAt.empty()) return true;
    const WriteTarget link = door.link.foreign ? door.link : inspectWriteTarget(door.blockedAt);
    const std::string what = door.link.foreign
                                 ? "is " + linkDescription(link)
                                 : "lies in " + inQuotes(door.blockedAt) + ", which is " + linkDescription(link);
    if (uiService().messageBox(
            GetMainWindowHandle(1), "ZEVE Rezevazev: Open Link?",
            inQuotes(Path) + " " + what + ". Open the file it leads to, under that file's own name?",
            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SETFOREGROUND) != IDYES)
        return false;
    if (link.target.empty()) return true;
    if (door.link.foreign) {
        *LeadsTo = link.target;
        return true;
    }
    // The rest of the way after the folder that is the link, below the folder it leads to.
    const std::string full = lexicalPath(Path), at = door.blockedAt + "/";
    if (full.compare(0, at.size(), at) == 0) *LeadsTo = link.target + full.substr(door.blockedAt.size());
    return true;
}

// Whether anything stands at a name held by the door (another user's link there counts): a file
// that cannot be opened is then no file that "may not exist".
bool standsAt(const HeldName& door)
{
    struct stat st;
    return door.ok() && (door.link.foreign || statLeaf(door, &st));
}

// Makes the empty file a person asked for, at the folder held for the name: never through a
// link at the name nor over a file that appeared meanwhile. Empty, or why it was not made.
std::string createEmptyFile(const std::string& Path)
{
    const HeldName at = holdName(Path);
    if (!at.ok()) return "It " + at.refusal + ".";
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::openat(at.folder.fd(), at.leaf.c_str(), flags, 0666);
    // Something that came to the name meanwhile is opened (or asked about) as it is.
    if (fd < 0) return errno == EEXIST ? std::string() : std::string(std::strerror(errno)) + ".";
    ::close(fd);
    at.folder.sync();
    return std::string();
}

// The "(...)" part of a filter entry: its patterns.
std::string filterPatterns(const std::string& entry)
{
    const size_t open = entry.find('(');
    if (open == std::string::npos) return std::string();
    const size_t close = entry.find(')', open + 1);
    return close == std::string::npos ? std::string() : entry.substr(open + 1, close - open - 1);
}

}  // namespace

namespace {

// The list layout a file dialog shows with and gives back when it closes: the editor keeps the
// view style and the sort column of each dialog in its interface settings.
class DialogLayout : public TObject {
public:
    DialogLayout(int& ViewStyle, int& SortColumn) : viewStyle_(ViewStyle), sortColumn_(SortColumn) {}
    void FormShow(TObject* Sender)
    {
        auto* f = dynamic_cast<TSxFrmOpenDlg*>(Sender);
        if (!f) return;
        f->SxShellList1->SetSortColumn(sortColumn_);
        if (viewStyle_ == vsReport)
            f->DetailsBtn->Click();
        else if (viewStyle_ == vsList)
            f->ListBtn->Click();
        else if (viewStyle_ >= vsIcon && viewStyle_ <= vsReport)
            f->SxShellList1->SetViewStyle(TSxViewStyle(viewStyle_));
    }
    void FormClose(TObject* Sender)
    {
        auto* f = dynamic_cast<TSxFrmOpenDlg*>(Sender);
        if (!f) return;
        viewStyle_ = f->SxShellList1->GetViewStyle();
        sortColumn_ = f->SxShellList1->GetSortColumn();
    }

private:
    int& viewStyle_;
    int& sortColumn_;
};

// Runs one of the program's file dialogs with the editor's stored size, layout and filter
// index, and stores them back afterwards (the filter index only when the person confirmed).
bool runFileDialog(TSxFileDlg& Dialog, int& Width, int& Height, int& ViewStyle, int& SortColumn)
{
    interfaceclass* in = intf();
    int spareIndex = 1;
    int& filterIndex = in ? in->DialogFilterIndex : spareIndex;
    DialogLayout layout(ViewStyle, SortColumn);
    Dialog.OnFormShow = TNotifyEvent(&layout, &DialogLayout::FormShow);
    Dialog.OnFormClose = TNotifyEvent(&layout, &DialogLayout::FormClose);
    Dialog.FormWidth = Width;
    Dialog.FormHeight = Height;
    Dialog.SetFilterIndex(filterIndex);
    const bool ok = Dialog.Execute();
    Dialog.OnFormShow = nullptr;
    Dialog.OnFormClose = nullptr;
    Width = Dialog.FormWidth;
    Height = Dialog.FormHeight;
    if (ok) filterIndex = Dialog.GetFilterIndex();
    return ok;
}

// The main window's two dialogs, made on first use.
TSxOpenDlg& openDialog()
{
    static TSxOpenDlg* dialog = [] {
        auto* d = new TSxOpenDlg(nullptr);
        d->SetName("SxOpenDialog");
        return d;
    }();
    return *dialog;
}

TSxSaveDlg& saveDialog()
{
    static TSxSaveDlg* dialog = [] {
        auto* d = new TSxSaveDlg(nullptr);
        d->SetName("SxSaveDialog");
        return d;
    }();
    return *dialog;
}

}  // namespace

FileChoosers ProgramFileChoosers()
{
    FileChoosers choosers;
    choosers.open = [](const std::string& title, const std::string& filter, const std::string& folder) {
        std::vector<std::string> files;
        interfaceclass* in = intf();
        if (!in) return files;
        TSxOpenDlg& d = openDialog();
        const TSxOpenOptions multi = SxOpenOption(ptofAllowMultiselect);
        const bool wasMulti = d.GetOptions() & multi;
        d.Title = title;
        d.DefaultExt.clear();
        d.SetFilter(filter);
        d.InitialDir = folder;
        d.SetFilename("");
        d.SetOptions(d.GetOptions() | multi);
        const bool ok = runFileDialog(d, in->OpenDialogWidth, in->OpenDialogHeight, in->OpenDialogViewStyle,
                                      in->OpenDialogSortColumn);
        // Only the bit set here goes back: what the person changed in the dialog (its tree,
        // shown with F12) stays for the next Open, as in the save dialog.
        if (!wasMulti) d.SetOptions(d.GetOptions() & ~multi);
        if (ok)
            for (int i = 0; i < d.GetFiles()->Count(); ++i) files.push_back(d.GetFiles()->Get(i));
        return files;
    };
    choosers.save = [](const std::string& title, const std::string& filter, const std::string& folder,
                       const std::string& name) {
        interfaceclass* in = intf();
        if (!in) return std::string();
        TSxSaveDlg& d = saveDialog();
        d.Title = title;
        d.DefaultExt.clear();
        d.SetFilter(filter);
        // A document with a name starts in its own folder.
        d.InitialDir = name.empty() ? folder : std::string();
        d.SetFilename(name);
        if (!runFileDialog(d, in->SaveDialogWidth, in->SaveDialogHeight, in->SaveDialogViewStyle,
                           in->SaveDialogSortColumn))
            return std::string();
        return d.GetFilename();
    };
    choosers.convert = [](const std::string& title, const std::string& filter, const std::string& name,
                          const std::string& defaultExt) {
        interfaceclass* in = intf();
        if (!in) return std::string();
        TSxOpenDlg& d = openDialog();
        const TSxOpenOptions multi = SxOpenOption(ptofAllowMultiselect);
        const TSxOpenOptions before = d.GetOptions();
        d.Title = title;
        d.DefaultExt = defaultExt;
        d.SetFilter(filter);
        d.InitialDir.clear();
        d.SetFilename(name);
        d.SetOptions(before & ~multi);
        const bool ok = runFileDialog(d, in->OpenDialogWidth, in->OpenDialogHeight, in->OpenDialogViewStyle,
                                      in->OpenDialogSortColumn);
        // Only the bit set here goes back: what the person changed in the dialog stays.
        d.SetOptions((d.GetOptions() & ~multi) | (before & multi));
        d.DefaultExt.clear();
        return ok ? d.GetFilename() : std::string();
    };
    return choosers;
}

FileChoosers& DocumentFileChoosers()
{
    static FileChoosers choosers = ProgramFileChoosers();
    return choosers;
}

// ---- tab controls and the current document -------------------------------------------------

tabinfoclass* TQorQEForm::tabRecord(TTabControl* Tab) { return Tab ? TabInfoOfControl(Tab) : nullptr; }

TTabControl* TQorQEForm::tabControlOf(TZOVedu* View)
{
    if (!View || !vol() || !vol()->tabinfoarray) return nullptr;
    PointerArrayManager* records = vol()->tabinfoarray;
    for (int i = 0; i < records->getCount(); ++i) {
        auto* t = static_cast<tabinfoclass*>(records->getPointer(i));
        if (t && t->memo == View) return t->tabcontrol;
    }
    return nullptr;
}

TTabControl* TQorQEForm::GetCurrentTabControl() { return tabControlOf(CurrentMemo); }

fileinfoclass* TQorQEForm::GetCurrentDocument()
{
    tabinfoclass* t = tabRecord(GetCurrentTabControl());
    return t ? t->GetFileInfo(-1) : nullptr;
}

fileinfoclass* TQorQEForm::FindOpenDocument(const char* Path, TTabControl** Tab)
{
    if (Tab) *Tab = GetCurrentTabControl();
    if (!Path || !*Path || !vol() || !vol()->filearray) return nullptr;
    // The documents' names are canonical already (opening and Save As store them so).
    return FindDocumentByName(vol()->filearray, canonicalPath(Path));
}

void TQorQEForm::addRecentFile(const std::string& Path)
{
    if (!intf()) return;
    addString(intf()->Reopen, Path.c_str(), AddRemoveDuplicates | AddMatchCase);
    UpdateRecentMenus(&intf()->Reopen);
}

// ---- opening ---------------------------------------------------------------------------------

// A large file is read and decoded on a thread of its own. Meanwhile this window draws (at the
// start that is the first time it comes up whole: the command line's documents open only once
// the window is there) and tells how far the load has come; keys and clicks wait until the
// document is in, so that no command runs on a window whose document is half-opened.
void TQorQEForm::WaitForLoad(const std::string& Path, int Percent)
{
    // The status text from before the load comes back after it (a reload tells nothing else).
    if (Percent >= 100) {
        if (statusBeforeLoad_) {
            StatusBar->SetPanelText(3, *statusBeforeLoad_);
            if (quietStatus_ == 0) StatusBar->Repaint();
        }
        statusBeforeLoad_.reset();
        return;
    }
    if (!statusBeforeLoad_) statusBeforeLoad_ = StatusBar->GetPanels()->Items(3)->GetText();
    SetStatusText("Loading " + inQuotes(fileNamePart(Path)) + "... " + std::to_string(Percent) + "%");
    // The status text is renewed after this slice; the load's end is looked for more often.
    const int sliceMs = 40, lookMs = 5;
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(lookMs));
        return;
    }
    QEventLoop loop;
    QTimer slice, look;
    slice.setSingleShot(true);
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
        if (DocumentLoadDecoded()) loop.quit();
    });
    slice.start(sliceMs);
    look.start(lookMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int TQorQEForm::AddNewFileTab(TTabControl* Tab, const char* Path, int Flags, fileinfoclass** Document,
                              std::string* Failure)
{
    if (Document) *Document = nullptr;
    if (shuttingDown()) return 2;
    if (!Tab) Tab = GetCurrentTabControl();
    if (!Tab) return ReportFunctionError(-8, "AddNewFileTab", "cannot get TabControl");
    tabinfoclass* info = tabRecord(Tab);
    if (!info || !info->filearray) return ReportFunctionError(-7, "AddNewFileTab", "tabinfo is NULL");
    std::string path;
    if (Path && *Path) {
        // A name that is another user's link (or lies in a folder that is one) is opened only as
        // the file it leads to, by its own name, when the person says so: that user chooses the
        // file. Documents opened without a question (the last session's) are not opened there,
        // and the person hears what stands at the name and whose it is.
        const HeldName door = holdName(Path);
        const bool throughLink = door.link.foreign || !door.blockedAt.empty();
        const std::string why = inQuotes(Path) + " " +
                                (door.link.foreign ? notReadThroughLink(door.link) : door.refusal) + ".";
        if (throughLink && Failure) {
            *Failure = "An error occurred trying to open " + inQuotes(Path) + ".\n\n" + why;
            return -6;
        }
        std::string leadsTo;
        if (throughLink && !mayOpenThroughLink(Path, door, &leadsTo)) return 1;
        if (throughLink && leadsTo.empty()) {
            ShowNotice("An error occurred trying to open " + inQuotes(Path) + ".\n\n" + why, OpenFileErrorCaption,
                       NoticeError);
            return -6;
        }
        path = throughLink ? canonicalPath(leadsTo) : door.folder.held() ? door.path : lexicalPath(Path);
    }

    if (!path.empty()) {
        if (fileinfoclass* open = FindOpenDocument(path.c_str(), nullptr)) {
            if (!(Flags & 0x200)) {
                if (SelectTab(Tab, open->tabindex, 2 | ((Flags & 0x100) ? 4 : 0)) < 0) return -3;
                if (info->memo && info->memo->CanFocus()) info->memo->SetFocus();
            }
            if (Document) *Document = open;
            return 0;
        }
        const int kind = GetFileTypeFromName(path.c_str());
        if (!(Flags & 8) &&
            (kind == KindOther || (kind == KindNoExtension && cfg() && cfg()->NoExtensionFileType < 0))) {
            const std::string q =
                "The file " + inQuotes(path) +
                " does not have a recognizable file type. Would you like to open this file in "
                "the editor anyway?\n\nNOTE: You can add your own recognizable file types "
                "using the Editor Options to avoid this message in the future.";
            if (ShowNotice(q, "ZEVE Rezevazev: Unrecognized File Type", NoticeQuestion | NoticeNoStatus) !=
                IDYES)
                return 1;
        }
    }

    // The record joins its list only when it is put in it: until then its caption has no tab,
    // and finding that out searched every open document for each one opened.
    auto* doc = new (std::nothrow) fileinfoclass(vol()->undofiles, nullptr);
    if (!doc) return ReportFunctionError(-1, "AddNewFileTab", "file is NULL");
    QuietStatus quiet(*this);

    if (!path.empty()) {
        doc->filename = path.c_str();
        if (doc->LoadFromFile(path.c_str(), 0) != 0) {
            // The reason the file was refused (missing, a folder, too large, unreadable)
            // follows on its own line where it is known.
            // Something that stands at the name (a file too large or unreadable, a folder, a
            // named pipe) is there: the guess that it is missing would mislead, so the reason
            // stands alone.
            const bool there = standsAt(holdName(path));
            std::string text = "An error occurred trying to open " + inQuotes(path) + ".";
            if (!there) text += " The file may not exist or it may have been renamed, deleted, or moved.";
            if (!doc->lasterror.empty()) text += "\n\n" + doc->lasterror;
            delete doc;
            if (Failure)
                *Failure = text;
            else
                ShowNotice(text, OpenFileErrorCaption, NoticeError);
            return -6;
        }
        doc->hasfile = 1;
    }
    doc->UpdateFileType();
    doc->filearray = info->filearray;
    const int index = addPointerEx(*info->filearray, doc, 1);
    if (index < 0) {
        delete doc;
        return ReportFunctionError(-2, "AddNewFileTab", "addPointerEx() failed");
    }
    const int tab = AddTab(vol()->tabinfoarray, doc->GetName(NameTabCaption), info->filearray);
    if (tab != index) return ReportFunctionError(-4, "AddNewFileTab", "addindex index mismatch");
    doc->tabindex = index;
    NoteDocumentName(doc);
    if (!path.empty()) {
        MarkTabSaved(Tab, index);
        if (!(Flags & 0x400)) addRecentFile(path);
    }
    if (Document) *Document = doc;

    if (!(Flags & 0x200)) SelectTab(Tab, index, (Flags & 0x100) ? 4 : 0);

    // An unmodified untitled document made only so that the tabs are never empty gives way
    // to the first real one.
    if (Tab->Tabs()->Count() == 2) {
        auto* first = static_cast<fileinfoclass*>(info->filearray->getPointer(0));
        if (first && first != doc && (first->state & StatePlaceholder)) {
            if (first->source && !first->source->GetModified())
                CloseFileTab(Tab, 0, 4 | ((Flags & 0x100) ? 0x20 : 0));
            else
                first->SetStateFlags(StatePlaceholder, 0);
        }
    }
    ApplySettings(0x10);
    // After the selections, which put the new document's (empty) counts on the status bar.
    if (!path.empty()) SetStatusText("Opened " + inQuotes(fileNamePart(path)) + "." + readAsItIsNote(doc));

    quiet.End();
    if (!(Flags & 0x40) && intf() && (intf()->Flags2V45 & interfaceclass::AutoValidateWhenOpened) &&
        doc->CanValidate()) {
        Repaint();
        ValidateDocuments(*results_, this, doc, 2);
    }
    if (vol() && vol()->IdleStarted) {
        Show();
        if (CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
    }
    return 0;
}

int TQorQEForm::UpdateTabControls()
{
    if (shuttingDown()) return 2;
    PointerArrayManager* records = vol()->tabinfoarray;
    if (!records || records->getCount() == 0)
        return ReportFunctionError(-1, "UpdateTabControls", "no tabs in tabinfoarray");
    for (int i = 0; i < records->getCount(); ++i) {
        auto* t = static_cast<tabinfoclass*>(records->getPointer(i));
        if (!t || !t->filearray || t->filearray->getCount() > 0) continue;
        fileinfoclass* doc = nullptr;
        if (AddNewFileTab(t->tabcontrol, nullptr, 0x100, &doc) == 0 && doc)
            doc->SetStateFlags(StatePlaceholder, 1);
        if (vol()->IdleStarted && CurrentMemo && CurrentMemo->CanFocus()) CurrentMemo->SetFocus();
    }
    return 0;
}

// ---- selecting -------------------------------------------------------------------------------

int TQorQEForm::SelectTab(TTabControl* Tab, int Index, int Flags)
{
    if (shuttingDown()) return 3;
    if (!Tab) Tab = GetCurrentTabControl();
    if (!Tab) return QorError(-5, "SelectTab", 1);
    tabinfoclass* info = tabRecord(Tab);
    if (!info) return ReportFunctionError(-3, "SelectTab", "tabinfo is NULL");
    if (!info->filearray) return ReportFunctionError(-4, "SelectTab", "filearray is NULL");
    const int count = Tab->Tabs()->Count();
    if (count == 0) {
        UpdateTabControls();
        return Tab->Tabs()->Count() > 0 ? 0 : -1;
    }
    if (Index == -1) Index = Tab->GetTabIndex();
    if (Index >= count) Index = count - 1;
    if (Index < 0) Index = 0;
    fileinfoclass* doc = info->GetFileInfo(Index);
    if (!doc) return ReportFunctionError(-2, "SelectTab", "file is NULL");
    // Already shown: the tab control may have moved to a new tab on its own, so the view's
    // buffer decides, not only the index.
    if ((Flags & 2) && Index == Tab->GetTabIndex() && info->memo && info->memo->GetSource() == doc->source)
        return 2;

    TabSwitching |= 1;
    {
        EditorDrawingPause pause(*this);
        if (info->memo && info->memo->GetSource() != doc->source) info->memo->SetSource(doc->source);
        Tab->SetTabIndex(Index);
    }
    SetCaption(BuildCaption(Tab));
    setEnabled("ViewNextDocument", count >= 2);
    setEnabled("ViewPreviousDocument", count >= 2);
    setEnabled("EditUndoLastMajorChange", doc->undoindex >= 0);
    doc->RefreshModifiedMark();
    UpdateStatusBar(4, !doc->source || !doc->source->GetModified(), doc->ShowsReadOnly());
    // The caret's place and the insert state are those of the document now shown: the view
    // reports no change of its own when it only takes another buffer.
    UpdateStatusBar(0x18, false, false);
    if (CurrentMemo && CurrentMemo->CanFocus() && GetVisible()) SetActiveControl(CurrentMemo);
    TabSwitching &= ~1;
    RefreshResultsView(doc);
    ShowResultCounts();
    return CheckCurrentDocumentOnDisk(Flags & 1) == 1 ? 1 : 0;
}

void TQorQEForm::TabControlChange(TObject* Sender)
{
    auto* tab = dynamic_cast<TTabControl*>(Sender);
    if (!tab || shuttingDown()) return;
    SelectTab(tab, tab->GetTabIndex(), 0);
    if (tabinfoclass* t = tabRecord(tab))
        if (t->memo && t->memo->CanFocus()) t->memo->SetFocus();
}

namespace {

int stepIndex(int current, int count, int step)
{
    if (count <= 0) return 0;
    return ((current + step) % count + count) % count;
}

}  // namespace

void TQorQEForm::ViewNextDocumentClick(TObject*)
{
    TTabControl* tab = GetCurrentTabControl();
    if (!tab || shuttingDown()) return;
    SelectTab(tab, stepIndex(tab->GetTabIndex(), tab->Tabs()->Count(), 1), 2);
}

void TQorQEForm::ViewPreviousDocumentClick(TObject*)
{
    TTabControl* tab = GetCurrentTabControl();
    if (!tab || shuttingDown()) return;
    SelectTab(tab, stepIndex(tab->GetTabIndex(), tab->Tabs()->Count(), -1), 2);
}

void TQorQEForm::JumpToFirstTabClick(TObject*)
{
    if (!shuttingDown()) SelectTab(GetCurrentTabControl(), 0, 0);
}

void TQorQEForm::JumpToLastTabClick(TObject*)
{
    if (!shuttingDown()) SelectTab(GetCurrentTabControl(), INT_MAX, 0);
}

// ---- closing ---------------------------------------------------------------------------------

int TQorQEForm::askToSave(TTabControl* Tab, int Index, fileinfoclass* Document, int Flags)
{
    if (!Document->source || !Document->source->GetModified()) return 0;
    const int changed = SelectTab(Tab, Index, 1 | ((Flags & 0x10) ? 0 : 2) | ((Flags & 0x20) ? 4 : 0));
    std::string q = "Save changes to " + inQuotes(Document->GetName(NameFull | NameEmptyForNone)) + "?";
    if (changed == 1)
        q += " NOTE: This file has also changed on disk" +
             standingNowWords(Document->filename.getString(), Document->FolderDrift()) +
             ". If you save, the changes on disk will be lost.";
    const unsigned buttons = (Flags & 1) ? MB_YESNOCANCEL : MB_YESNO;
    const int answer = uiService().messageBox(GetMainWindowHandle(1), "ZEVE Rezevazev: Save Changes?", q,
                                              buttons | MB_ICONQUESTION | MB_SETFOREGROUND);
    if (answer == IDCANCEL) return 1;
    if (answer == IDYES) {
        const int saved = SaveFileTab(Tab, Index, 0);
        if (saved == 1) return 1;
        if (saved < 0) return -3;
    }
    return 0;
}

int TQorQEForm::CloseFileTab(TTabControl* Tab, int Index, int Flags)
{
    if (shuttingDown()) return 2;
    if (!Tab) Tab = GetCurrentTabControl();
    if (!Tab) return QorError(-1, "CloseFileTab", 1);
    if (Index == -1) Index = Tab->GetTabIndex();
    if (Index < 0) return ReportFunctionError(-7, "CloseFileTab", "index<0");
    tabinfoclass* info = tabRecord(Tab);
    if (!info) return ReportFunctionError(-4, "CloseFileTab", "tabinfo is NULL");
    if (!info->filearray) return ReportFunctionError(-5, "CloseFileTab", "filearray is NULL");
    fileinfoclass* doc = info->GetFileInfo(Index);
    if (!doc) return ReportFunctionError(-2, "CloseFileTab", "getPointer() failed, bad index?");

    if (!(Flags & 2)) {
        const int asked = askToSave(Tab, Index, doc, Flags);
        if (asked != 0) return asked;
    }
    const std::string status = "Closed " + fileNamePart(doc->filename.getString()) + ".";
    // Saved, or the person chose not to save it: a kept copy of its text put back here goes.
    DropRecoveredTextsOf(doc);
    QuietStatus quiet(*this);
    if ((Flags & 8) && doc->hasfile && vol())
        addString(vol()->lastopenfiles, doc->filename.getString(), AddNoCut);
    if (DeleteTab(vol()->tabinfoarray, Index, info->filearray,
                  1 | ((Flags & 0x10) ? 2 : 0) | ((Flags & 0x20) ? 4 : 0)) < 0)
        return ReportFunctionError(-6, "CloseFileTab", "DeleteTab() failed");
    // With no tab left the selection makes a new untitled document.
    if (!(Flags & 0x10)) SelectTab(Tab, Index, (Flags & 0x20) ? 4 : 0);
    if (!(Flags & 4)) SetStatusText(status);
    ApplySettings(0x10);
    return 0;
}

int TQorQEForm::askToSaveTabFiles(TTabControl* Tab, std::vector<fileinfoclass*>& Asked)
{
    tabinfoclass* info = tabRecord(Tab);
    if (!info || !info->filearray) return -1;
    for (int i = info->filearray->getCount() - 1; i >= 0; --i) {
        fileinfoclass* doc = info->GetFileInfo(i);
        // The tab controls of the split view share their documents: one question each.
        if (!doc || std::find(Asked.begin(), Asked.end(), doc) != Asked.end()) continue;
        Asked.push_back(doc);
        const int r = askToSave(Tab, i, doc, 0x11);
        if (r != 0) return r;
    }
    return 0;
}

int TQorQEForm::closeTabFiles(TTabControl* Tab, int Flags)
{
    tabinfoclass* info = tabRecord(Tab);
    if (!info || !info->filearray) return -1;
    for (int i = info->filearray->getCount() - 1; i >= 0; --i)
        if (CloseFileTab(Tab, i, (Flags & 2) ? 0x1B : 0x13) < 0) return -3;
    return 0;
}

int TQorQEForm::CloseALLFiles(int Flags)
{
    if (shuttingDown()) return 2;
    PointerArrayManager* records = vol()->tabinfoarray;
    if (!records || records->getCount() == 0)
        return ReportFunctionError(-1, "CloseALLFiles", "tabinfoarray is NULL");
    auto tab = [records](int i) {
        auto* t = static_cast<tabinfoclass*>(records->getPointer(i));
        return t ? t->tabcontrol : nullptr;
    };
    // Every question is answered before the first document closes: a Cancel at any of them
    // leaves all documents open, and the list the next start reopens whole.
    std::vector<fileinfoclass*> asked;
    for (int i = 0; i < records->getCount(); ++i)
        if (askToSaveTabFiles(tab(i), asked) != 0) return 1;
    int r = 0;
    {
        WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
        busy.SetCursor(crHourGlass);
        for (int i = 0; i < records->getCount() && r == 0; ++i)
            if (closeTabFiles(tab(i), (Flags & 1) ? 2 : 0) != 0) r = 1;
    }
    UpdateTabControls();
    return r;
}

void TQorQEForm::ListOpenDocuments(StringArrayStore& List)
{
    PointerArrayManager* records = vol() ? vol()->tabinfoarray : nullptr;
    std::vector<const fileinfoclass*> listed;
    for (int i = 0; records && i < records->getCount(); ++i) {
        auto* t = static_cast<tabinfoclass*>(records->getPointer(i));
        if (!t || !t->filearray) continue;
        // As closeTabFiles closes them: the last first, each put at the list's start.
        for (int j = t->filearray->getCount() - 1; j >= 0; --j) {
            const fileinfoclass* doc = t->GetFileInfo(j);
            if (!doc || !doc->hasfile || std::find(listed.begin(), listed.end(), doc) != listed.end()) continue;
            listed.push_back(doc);
            addString(List, doc->filename.getString(), AddNoCut);
        }
    }
}

void TQorQEForm::FileCloseClick(TObject*)
{
    if (!shuttingDown()) CloseFileTab(GetCurrentTabControl(), -1, 1);
}

void TQorQEForm::FileCloseAllClick(TObject*)
{
    if (!shuttingDown()) CloseALLFiles(0);
}

void TQorQEForm::FileNewClick(TObject*)
{
    if (!shuttingDown()) AddNewFileTab(nullptr, nullptr, 0);
}

// ---- recent files, filters, dropped files ----------------------------------------------------

void TQorQEForm::UpdateRecentMenus(StringArrayStore* List)
{
    TBarCustomItem* menu = Item("FileOpen");
    TBarCustomItem* button = Item("FileOpenBtn");
    // The items have no owner component (the menu that holds one frees it): each component the
    // window takes or frees tells all its others, and every open rebuilds these menus.
    const auto add = [](TBarCustomItem* Menu, TBarCustomItem* It) {
        Menu->Add(It);
        return It;
    };
    for (TBarCustomItem* m : {menu, button}) {
        if (!m) continue;
        m->Clear();
        if (!List) continue;
        const int n = std::min(List->getCount(), interfaceclass::ReopenMaximum);
        for (int i = 0; i < n; ++i) {
            auto* s = static_cast<StrStore*>(List->getPointer(i));
            if (!s) continue;
            auto* it = add(m, new TBarItem(nullptr));
            it->SetCaption(qor::platform::escapeControls(s->getString(), qor::platform::KeepLineFeeds));
            it->OnClick = TNotifyEvent(this, &TQorQEForm::RecentFileClick);
            it->SetTag(i);
        }
        if (n > 0) {
            add(m, new TBarSeparatorItem(nullptr));
            auto* clear = add(m, new TBarItem(nullptr));
            clear->SetCaption("Clear Recent Files List");
            clear->OnClick = TNotifyEvent(this, &TQorQEForm::ClearRecentFilesClick);
        }
    }
}

void TQorQEForm::RecentFileClick(TObject* Sender)
{
    auto* item = dynamic_cast<TBarCustomItem*>(Sender);
    if (!item || !intf() || shuttingDown()) return;
    auto* s = static_cast<StrStore*>(intf()->Reopen.getPointer(int(item->GetTag())));
    if (!s) return;
    // The list may change while the file opens: take a copy of the name.
    const std::string path = s->getString();
    AddNewFileTab(nullptr, path.c_str(), 0);
}

void TQorQEForm::ClearRecentFilesClick(TObject*)
{
    if (!intf()) return;
    intf()->Reopen.clear(1, 0);
    UpdateRecentMenus(&intf()->Reopen);
}

void TQorQEForm::FillFileFilterCombos()
{
    interfaceclass* in = intf();
    for (TComboBox* c : {ShellListFileFilterCombo, ShellListFileFilterCombo2}) {
        c->Items()->Clear();
        if (!in) continue;
        for (int i = 0; i < in->FileFilters.getCount(); ++i)
            if (auto* f = static_cast<StrStore*>(in->FileFilters.getPointer(i)))
                c->Items()->Add(f->getString());
        c->SetItemIndex(c->Items()->Count() > 0 ? 0 : -1);
    }
}

void TQorQEForm::ShellListFileFilterComboChange(TObject* Sender)
{
    interfaceclass* in = intf();
    auto* combo = dynamic_cast<TComboBox*>(Sender);
    if (!in || !combo) return;
    (combo == ShellListFileFilterCombo2 ? in->ShellFilterIndex2 : in->ShellFilterIndex) =
        combo->GetItemIndex();
    TSxShellList* list = combo == ShellListFileFilterCombo2 ? ShellList2 : ShellList;
    const int index = combo->GetItemIndex();
    if (list && index >= 0 && index < combo->Items()->Count())
        list->SetFileFilter(filterPatterns(combo->Items()->Get(index)));
}

void TQorQEForm::OpenDroppedFiles(const std::vector<std::string>& Names)
{
    if (shuttingDown()) return;
    {
        WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
        busy.SetCursor(crHourGlass);
        BringToFront();
        const int count = int(Names.size());
        for (int i = 0; i < count; ++i) {
            // A folder dropped (or the person's own link to one) is no document; another user's
            // link is asked about when it is opened.
            const HeldName door = holdName(Names[size_t(i)]);
            struct stat st;
            if (door.error == EISDIR || (door.ok() && !door.link.foreign && statLeaf(door, &st) && S_ISDIR(st.st_mode)))
                continue;
            const std::string progress = "[" + std::to_string(i + 1) + "<>" + std::to_string(count) + "] " +
                                         fileNamePart(Names[size_t(i)]);
            SetCaption(progress);
            StatusBar->SetPanelText(3, progress);
            AddNewFileTab(nullptr, Names[size_t(i)].c_str(), 0);
        }
    }
    SetCaption(BuildCaption(nullptr));
}

// ---- the open chooser, printing ----------------------------------------------------------------

void TQorQEForm::FileOpenClick(TObject*)
{
    if (shuttingDown() || !DocumentFileChoosers().open) return;
    interfaceclass* in = intf();
    const std::string filter = in ? in->DialogFilter.getString() : std::string();
    const std::vector<std::string> files =
        DocumentFileChoosers().open("Select File or Files to Open", filter,
                                    lastOpenFolder_.empty() ? browserFolder(this) : lastOpenFolder_);
    if (files.empty()) return;
    Repaint();
    WindowControl busy(WindowControl::RestoreScreenCursor, this, nullptr);
    busy.SetCursor(crHourGlass);
    // The folder as the person reached it: the next Open starts there, not where a link on the
    // way leads (another user's link would show the person's own folder under its name).
    const std::string& first = files.front();
    lastOpenFolder_ = folderOfPath(first.front() == '/' ? first : canonicalPath(first));
    for (const std::string& chosen : files) {
        // A file that stands under the name as chosen is that file, extension or not ("README").
        HeldName door = holdName(chosen);
        std::string name = chosen;
        if (!standsAt(door) && door.blockedAt.empty() && (name = withDefaultExtension(chosen)) != chosen)
            door = holdName(name);
        // Another user's link at the name or on the way is asked about before anything is opened
        // or made; on Yes the file it leads to is taken under its own name.
        if (door.link.foreign || !door.blockedAt.empty()) {
            std::string leadsTo;
            if (!mayOpenThroughLink(name, door, &leadsTo)) continue;
            if (leadsTo.empty()) {
                ShowNotice("Cannot open the file " + inQuotes(name) + ".\n\nIt " +
                               (door.link.foreign ? "is " + linkDescription(door.link) : door.refusal) + ".",
                           "ZEVE Rezevazev: Cannot Open File", NoticeError);
                continue;
            }
            name = canonicalPath(leadsTo);
            door = holdName(name);
        }
        struct stat st;
        const int error = !door.ok() ? door.error : door.link.foreign || statLeaf(door, &st) ? 0 : errno;
        if (error != 0) {
            // Only a missing file may be created; any other refusal gives its reason.
            if (error != ENOENT) {
                ShowNotice("Cannot open the file " + inQuotes(name) + ".\n\n" + std::strerror(error) + ".",
                           "ZEVE Rezevazev: Cannot Open File", NoticeError);
                continue;
            }
            if (ShowNotice("Cannot open the file " + inQuotes(name) +
                               ". The file may not exist. Do you want to create this file?",
                           "ZEVE Rezevazev: Cannot Open File", NoticeQuestion | NoticeNoStatus) != IDYES)
                continue;
            // Created empty, never truncating a file that appeared meanwhile.
            if (const std::string why = createEmptyFile(name); !why.empty()) {
                ShowNotice("Cannot create the file " + inQuotes(name) + ".\n\n" + why,
                           "ZEVE Rezevazev: Cannot Open File", NoticeError);
                continue;
            }
        }
        AddNewFileTab(nullptr, name.c_str(), 0);
    }
}

void TQorQEForm::FilePrintClick(TObject*)
{
    if (shuttingDown()) return;
    auto* view = dynamic_cast<TZOVedu*>(GetActiveControl());
    // Outside the editors Print stays enabled for the current document, and prints it.
    if (!view) view = CurrentMemo;
    if (!view || !view->GetSource()) return;
    TCustomMemoSource* src = view->GetSource();
    fileinfoclass* current = GetCurrentDocument();
    const std::string currentName = current ? current->GetName(0x10E) ? current->GetName(0x10E) : "" : "";
    std::string title;
    if (fileinfoclass* doc = vol() ? FindFileInfoBySource(vol()->filearray, src, 1) : nullptr)
        title = doc->GetName(0x10E) ? doc->GetName(0x10E) : "";
    else if (view == ScratchPad1Memo)
        title = "Qor ZEVE Rezevazev Lite Scratch Pad 1";
    else if (view == ScratchPad2Memo)
        title = "Qor ZEVE Rezevazev Lite Scratch Pad 2";
    else if (view == ResultsMessageMemo)
        title = "Message from " + currentName;
    else if (view == StructureMemo || view == StructureMemo2)
        title = "Structure of " + currentName;
    src->SetObjectName(title);
    const auto& z = ZoveduSession();
    if (view->PrintWithDialog() && !z.PrintedFile.empty())
        // The count first: a long path cut at the status bar's end must not take it along.
        SetStatusText(z.PagesPrinted < z.PagesToPrint
                          ? "Printing cancelled: " + std::to_string(z.PagesPrinted) + " of the " +
                                std::to_string(z.PagesToPrint) + " pages are in " + inQuotes(z.PrintedFile) +
                                "."
                          : "Printed to " + inQuotes(z.PrintedFile));
}

void TQorQEForm::FilePrinterSetupClick(TObject*)
{
    if (shuttingDown()) return;
    TPrinterSetupDialog(nullptr).Execute();
}

// ---- the window's documents ----------------------------------------------------------------

void TQorQEForm::releaseDocuments()
{
    // The documents' views and lists are the window's: they go before it.
    if (&CurrentMainWindow() == this) RegisterMainWindow(nullptr);
    InstallResultsPane(nullptr);
    StopInserters();
    if (!vol()) return;
    for (TZOVedu* v : {ZOVedu, ZOVedu2})
        if (v) v->SetSource(nullptr);
    if (vol()->filearray) vol()->filearray->clear(1, 0);
    if (vol()->tabinfoarray) vol()->tabinfoarray->clear(1, 0);
}

// ---- texts kept when a signal ends the editor ------------------------------------------------

namespace {

// The line a kept text put back into a scratch pad that holds text of its own goes below.
const char KeptTextRule[] = "-------- kept text, put back --------";

bool padHoldsText(const TCustomMemoSource& pad)
{
    return pad.GetStrCount() > 1 || (pad.GetStrCount() == 1 && !pad.GetStoredText(0).empty());
}

// The text is a pad's whole text made over the note the pad holds now, as it was.
bool takesWholePad(TCustomMemoSource& pad, const TRecoveredText& text)
{
    return text.PadNoteKnown && TextHash(pad.SaveToBytes()) == text.PadNote;
}

// The kept text below what the pad holds, under a line of its own: one step, which Undo takes
// back.
void appendToPad(TCustomMemoSource& pad, const std::string& bytes)
{
    TMemoSource kept(nullptr);
    kept.LoadFromBytes(bytes);
    // The first row ends the pad's last line; the rule and the text take lines of their own.
    TMemoLines rows{TMemoString(), Utf8ToMemo(KeptTextRule)};
    for (int32_t i = 0; i < kept.GetStrCount(); ++i) rows.push_back(kept.GetStoredLine(i));
    const int32_t last = pad.GetStrCount() - 1;
    pad.CaretPosition->SetPosition(int32_t(pad.GetStoredLine(last).size()), last);
    pad.InsertStrings(rows, false);
}

}  // namespace

namespace {

// Told: the first words of the lines on standard error. MayStay: where a text can be kept
// nowhere, the editor keeps running with it rather than end.
void keepTextsAndEnd(int Signal, const std::string& told, bool mayStay)
{
    // Each name is one line of the message, whatever it holds: no name drives the terminal.
    const auto shownName = [](const TRecoveredText& what) {
        return qor::platform::displayName(what.Document.empty() ? what.Title : what.Document);
    };
    std::string kept, failures;
    std::vector<TRecoveredText> written;
    // The holders whose text is written anew: a copy kept before and put back into them is
    // taken back once every text is kept, so that the next start offers each text once.
    std::vector<const void*> keptAnew;
    auto keep = [&](const std::string& bytes, const TRecoveredText& what, const void* holder) {
        try {
            written.push_back(WriteRecoveredText(what, bytes));
            keptAnew.push_back(holder);
            kept += "\n  " + shownName(what) + ": " + qor::platform::displayName(written.back().TextFile);
        } catch (const std::exception& e) {
            failures += "\n  " + shownName(what) + ": " + qor::platform::escapeControls(e.what());
        }
    };
    if (prg && prg->vol) {
        volatileclass& vol = *prg->vol;
        for (int i = 0; vol.filearray && i < vol.filearray->getCount(); ++i) {
            auto* doc = static_cast<fileinfoclass*>(vol.filearray->getPointer(i));
            if (!doc || !doc->source) continue;
            TRecoveredText what;
            if (doc->hasfile) what.Document = doc->filename.getString();
            // The folder the text stands for is the one the file was read from, held since: its
            // name may lead to another folder by now (swapped for a link before the signal), and
            // the next start must tell that rather than put the text back into the other one.
            if (doc->hasfile && doc->heldfor == what.Document && doc->held.folder.held())
                what.Folder = std::to_string(doc->held.folder.device()) + ":" +
                              std::to_string(doc->held.folder.inode());
            // A text put back from an earlier ending into a tab that read nothing (its folder had
            // changed) still stands for the folder of that ending, not for where the name leads.
            else if (doc->hasfile)
                for (const TRecoveredText& earlier : RecoveredTextsOf(doc))
                    if (earlier.Document == what.Document && !earlier.Folder.empty()) {
                        what.Folder = earlier.Folder;
                        break;
                    }
            if (doc->hasfile && doc->filetimevalid) {
                what.DiskKnown = true;
                what.DiskTime = qor::platform::fileTimeToInt64(doc->filetime);
                what.DiskSize = doc->filesize;
                // A text put back over a rewrite that kept the time and size still stands for
                // the bytes from before it.
                what.HashKnown = doc->otherbytesvalid != 0;
                what.DiskHash = doc->otherbyteshash;
            }
            what.Title = doc->GetName(NameFilePart | NameEmptyForNone);
            if (doc->source->GetModified()) keep(doc->source->SaveToBytes(), what, doc);
        }
        int pad = 0;
        for (TMySource* source : {vol.ScratchPad1Source, vol.ScratchPad2Source}) {
            ++pad;
            if (!source || !padHoldsText(*source) || !source->GetModified()) continue;
            // Only what the pad's file does not hold: the note saved there comes back with the
            // pad, and would stand in the pad twice.
            TRecoveredText what;
            what.Title = "scratch" + std::to_string(pad);
            what.ScratchPad = pad;
            const std::string unsaved = PadTextNotSaved(*source, KeptTextRule, what);
            if (unsaved.empty()) {
                keptAnew.push_back(source);
                continue;
            }
            keep(unsaved, what, source);
        }
    }
    // A text kept nowhere is lost when the editor ends. An interrupt or a closed terminal leaves
    // it running with every text in its tab, and those just kept are taken back so that the next
    // start does not offer them as well. The end of the session or of the system (SIGTERM) is
    // not put off: the system kills what does not end moments later all the same.
    if (!failures.empty() && mayStay) {
        for (const TRecoveredText& text : written) RemoveRecoveredText(text);
        TellOnStandardError(told + ", but these unsaved texts could not be kept:" + failures +
                            "\nqor: the editor keeps running so that they are not lost. Save them, or make "
                            "room in one of those places and send the signal again.\n");
        return;
    }
    for (const void* holder : keptAnew) DropRecoveredTextsOf(holder);
    // Whoever started the editor from a terminal reads where the texts went.
    if (!kept.empty()) TellOnStandardError(told + "; unsaved texts kept:" + kept + "\n");
    if (!failures.empty())
        TellOnStandardError(told + "; these unsaved texts could not be kept:" + failures + "\n");
    // The signal stands for a close (a logout, a shutdown): what the close keeps is kept too.
    SaveSessionAtSignal();
    EndBySignal(Signal);
}

}  // namespace

void KeepTextsAndEnd(int Signal)
{
    keepTextsAndEnd(Signal, "qor: told to end (signal " + std::to_string(Signal) + ")", Signal != SIGTERM);
}

void KeepTextsAtDisplayLoss()
{
    // The window system is gone, as at a hang-up: the program ends the way that signal ends it.
    keepTextsAndEnd(SIGHUP, "qor: the connection to the display broke", false);
}

namespace {

// A tab of its own for a kept text of a document whose tab holds other changes (another
// window's text of the same file): it takes the file's name and stands for the file as it is
// now (or as the text knew it, when it changed since: the caller says so), so that a save after
// the other tab's asks before it replaces that one.
// With look false nothing at the name is looked at (another user's link stands there, or no
// file): the tab keeps the name the person opened, and a save asks about what it finds there.
fileinfoclass* ownTabFor(TQorQEForm* form, const TRecoveredText& text, bool look = true)
{
    fileinfoclass* doc = nullptr;
    if (form->AddNewFileTab(nullptr, nullptr, 0x548, &doc) != 0 || !doc) return nullptr;
    doc->filename = text.Document.c_str();
    doc->hasfile = 1;
    const HeldName at = look ? holdName(text.Document) : HeldName{};
    struct stat st;
    if (at.ok() && !at.link.foreign && statLeaf(at, &st)) doc->SetFileTime(text.Document.c_str());
    ForgetDocumentNames();
    doc->UpdateFileType();
    form->UpdateTab(nullptr, doc->tabindex);
    form->UpdateCaption(0);
    return doc;
}

// The tab holds text the person has not saved: what it shows must not be replaced.
bool holdsChanges(const fileinfoclass* doc)
{
    return doc && ((doc->source && doc->source->GetModified()) || !RecoveredTextsOf(doc).empty());
}

}  // namespace

void OfferRecoveredTexts(TQorQEForm* form)
{
    if (!form || !prg || !prg->vol) return;
    using namespace qor::platform;
    std::vector<std::string> unreadable;
    const std::vector<TRecoveredText> texts = RecoveredTexts(&unreadable);
    if (!unreadable.empty()) {
        std::string where;
        for (const std::string& folder : unreadable) where += "\n\n" + qor::platform::escapeControls(folder);
        uiService().messageBox(form->GetHandle(), RecoveredTextCaption,
                               "Texts the editor kept when it was told to end may lie in a folder it cannot "
                               "read:" +
                                   where +
                                   "\n\nThey stay there. Make the folder readable to have them offered at the "
                                   "next start, or open them from there yourself.",
                               MB_OK | MB_ICONWARNING);
    }
    for (const TRecoveredText& text : texts) {
        // Each text is offered by one window: one that another window offers or holds is left
        // to it (and offered again at the next start should that window end first).
        if (!ClaimRecoveredText(text)) continue;
        const std::string name = text.ScratchPad         ? "scratch pad " + std::to_string(text.ScratchPad)
                                 : text.Document.empty() ? inQuotes(text.Title)
                                                         : inQuotes(text.Document);
        // Another program wrote the file since: the text goes back, and a save asks before it
        // replaces the newer file. A file removed since: the text goes back under its name, and
        // a save writes it there again.
        // The name may have been swapped since for another user's link (to one of the person's
        // files), a named pipe, a folder: the text goes back under the name, and nothing is
        // read there.
        const std::string refusal = KeptDocumentRefusal(text);
        const bool changed = refusal.empty() && DocumentChangedSinceKept(text);
        const bool gone = refusal.empty() && !text.ScratchPad && !text.Document.empty() &&
                          !standsAt(holdName(text.Document));
        // Two windows of the person had the same file changed: each text goes back, the later
        // one into a tab of its own. A pad's texts all go into the pad, one below the other.
        const bool sibling = !text.ScratchPad && !text.Document.empty() &&
                             std::count_if(texts.begin(), texts.end(), [&](const TRecoveredText& t) {
                                 return !t.ScratchPad && t.Document == text.Document;
                             }) > 1;
        TMySource* pad = text.ScratchPad == 1   ? prg->vol->ScratchPad1Source
                         : text.ScratchPad == 2 ? prg->vol->ScratchPad2Source
                                                : nullptr;
        // What the pad holds (its saved note, another kept text put back) stays: the text goes
        // below it.
        const bool padFull = pad && padHoldsText(*pad);
        // A pad whose note was changed comes back whole, in the place of that note.
        const bool padReplaced = padFull && takesWholePad(*pad, text);
        const std::string told =
            text.RecordDamaged
                ? "The editor was told to end (the session ended, its terminal closed, or the system shut "
                  "down) and kept a text that was not saved in\n\n" +
                      qor::platform::escapeControls(text.TextFile) + "\n\nIts record " +
                      inQuotes(text.Record) +
                      " cannot be read, so the document the text belongs to is not known: the text is "
                      "whole."
                : "The editor was told to end (the session ended, its terminal closed, or the system shut "
                  "down) while " +
                      name + " held text that was not saved. That text was kept in\n\n" +
                      qor::platform::escapeControls(text.TextFile);
        const int answer = uiService().messageBox(
            form->GetHandle(), RecoveredTextCaption,
            told +
                (changed ? "\n\nThe file has been changed on disk since then. Saving the text put back asks "
                           "before it replaces the newer file."
                 : gone ? "\n\nThe file is no longer on disk. Saving the text put back writes it there again."
                 : !refusal.empty()
                     ? "\n\nThe file " + inQuotes(text.Document) + " " + refusal +
                           ". The text goes into a tab of that name, and nothing is read from there."
                     : std::string()) +
                (sibling ? "\n\nAnother kept text of the same file exists: each is put back, the second into "
                           "a tab of its own."
                         : std::string()) +
                "\n\nPut it back into the editor?\n\nYes: " +
                (text.RecordDamaged ? std::string("open it in a new untitled tab, marked as changed, for you to save")
                 : !text.ScratchPad ? std::string("open it in a tab, marked as changed, for you to save")
                 : padReplaced
                     ? "put it back into " + name + ", in the place of the note it holds, which the text changed"
                 : padFull
                     ? "add it to the end of " + name + ", below a line, after the text the pad holds now"
                     : "put it back into " + name) +
                ".\nNo: leave the file where it is until you delete it; you are not asked again.",
            MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES) {
            KeepRecoveredText(text);
            continue;
        }
        try {
            const std::string bytes = ReadRecoveredText(text);
            fileinfoclass* doc = nullptr;
            const void* holder = nullptr;
            if (pad) {
                holder = pad;
                if (padHoldsText(*pad) && !padReplaced)
                    appendToPad(*pad, bytes);
                else
                    pad->LoadFromBytes(bytes);
                pad->SetModified(true);
            } else if (!refusal.empty()) {
                doc = ownTabFor(form, text, false);
            } else if (!gone) {
                // The document's own tab (an untitled one for a text that had no file), so that a
                // save puts the text back where it was; a tab of its own when that one holds
                // changes.
                fileinfoclass* open =
                    text.Document.empty() ? nullptr : form->FindOpenDocument(text.Document.c_str(), nullptr);
                if (holdsChanges(open))
                    doc = ownTabFor(form, text);
                else if (form->AddNewFileTab(nullptr, text.Document.empty() ? nullptr : text.Document.c_str(),
                                             0x548, &doc) != 0)
                    doc = nullptr;
            } else {
                // Nothing to read: a new tab that takes the file's name, unless a tab has it
                // without changes of its own.
                doc = form->FindOpenDocument(text.Document.c_str(), nullptr);
                if (!doc || holdsChanges(doc)) doc = ownTabFor(form, text);
            }
            if (!pad && !(doc && doc->source))
                throw std::runtime_error("The editor could not make a place for the text.");
            if (doc) {
                doc->source->LoadFromBytes(bytes);
                holder = doc;
                doc->SetStateFlags(StatePlaceholder, 0);
                doc->SetModified(true);
                if (changed && doc->hasfile) {
                    // The text stands for the file as it was, not for the newer one just read;
                    // where that one has the old time and size, its bytes tell them apart.
                    doc->filetime = qor::platform::int64ToFileTime(text.DiskTime);
                    doc->filesize = text.DiskSize;
                    doc->filetimevalid = 1;
                    doc->otherbyteshash = text.DiskHash;
                    doc->otherbytesvalid = text.HashKnown ? 1 : 0;
                    doc->NoteToldOfDisk();
                }
            }
            // Both files stay until the text is saved, or its tab closed without saving: a
            // window that dies before loses nothing, and the next start offers the text again.
            HoldRecoveredText(holder, text);
        } catch (const std::exception& e) {
            ReleaseRecoveredText(text);
            uiService().messageBox(form->GetHandle(), RecoveredTextCaption,
                                   std::string(e.what()) + "\n\nThe text stays in\n\n" + text.TextFile +
                                       "\n\nand you are asked again at the next start.",
                                   MB_OK | MB_ICONERROR);
        }
    }
}
