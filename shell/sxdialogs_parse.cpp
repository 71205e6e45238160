// What the person typed into the open and save form: the names in it, their full paths, the
// folder to go into, the default extension, and the questions asked before the form closes.
#include "shell/sxdialogs.h"

#include "foundation/pathprocessor.h"
#include "platform/controltext.h"
#include "platform/uiservice.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"
#include "shell/sxshconsts.h"

#include <QMimeDatabase>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace qor::platform;

namespace {
constexpr size_t MaxComponent = 255;
constexpr size_t MaxPath = 4095;

bool sameIgnoringCase(const std::string& A, const std::string& B)
{
    return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

std::string namePart(const std::string& Path)
{
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The extension of a name, from its last dot ("" without one; a leading dot is no extension).
std::string extensionOf(const std::string& Name)
{
    const size_t dot = Name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : Name.substr(dot);
}

// An extension the desktop knows a file type for.
bool registeredExtension(const std::string& Ext)
{
    static QMimeDatabase db;
    return !db.mimeTypesForFileName(QString::fromStdString("x" + Ext)).isEmpty();
}

bool isFolder(const std::string& Path) { return ShellIsFolder(Path); }
}  // namespace

std::vector<std::string> SxSplitTypedNames(const std::string& Text)
{
    std::vector<std::string> names;
    auto keep = [&names](std::string Name) {
        Name = TrimRightDB(Name);
        if (!Name.empty()) names.push_back(Name);
    };
    if (Text.find('"') == std::string::npos) {
        keep(Text);
        return names;
    }
    size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            const size_t end = Text.find('"', i + 1);
            keep(Text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? Text.size() : end + 1;
        } else {
            const size_t end = Text.find('"', i);
            keep(Text.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? Text.size() : end;
        }
    }
    return names;
}

bool SxCombineTypedName(const std::string& Base, const std::string& Name, std::string& Path)
{
    Path.clear();
    if (Name.empty()) return true;
    if (Name.find('\0') != std::string::npos) return false;
    std::string start;
    std::string rest = Name;
    if (Name[0] == '/') {
        start = "/";
    } else if (Name == "~" || Name.rfind("~/", 0) == 0) {
        start = ShellHomeDirectory();
        rest = Name.substr(1);
    } else {
        start = Base.empty() ? "/" : Base;
    }
    std::vector<std::string> parts;
    auto split = [&parts](const std::string& S, bool Check) {
        size_t at = 0;
        while (at <= S.size()) {
            size_t slash = S.find('/', at);
            if (slash == std::string::npos) slash = S.size();
            const std::string c = S.substr(at, slash - at);
            at = slash + 1;
            if (c.empty() || c == ".") continue;
            if (c == "..") {
                if (!parts.empty()) parts.pop_back();
                continue;
            }
            if (Check && c.size() > MaxComponent) return false;
            parts.push_back(c);
        }
        return true;
    };
    split(start, false);
    if (!split(rest, true)) return false;
    for (const std::string& p : parts) Path += "/" + p;
    if (Path.empty()) Path = "/";
    return Path.size() <= MaxPath;
}

// ---- the form's parsing ----------------------------------------------------------------------

int TSxFrmOpenDlg::box(const std::string& Text, unsigned Flags)
{
    return uiService().messageBox(HandleAllocated() ? GetHandle() : 0,
                                  GetCaption(), Text, Flags);
}

void TSxFrmOpenDlg::goToFolder(const std::string& Path)
{
    PItemIDList list;
    const HRESULT hr = ShellIdListOfPath(Path, list);
    if (FAILED(hr)) SxRaiseSystemError(ErrnoFromHResult(hr) ? ErrnoFromHResult(hr) : ENOENT);
    SxShellList1->GetFolder()->SetIdList(list);
}

bool TSxFrmOpenDlg::CloseQuery()
{
    if (!TForm::CloseQuery()) return false;
    if (GetModalResult() != mrOk) return true;
    const std::string text = FileNameEdt->GetText();
    const std::string name = namePart(text);
    if (hasWildcardName(text)) {
        const size_t slash = text.rfind('/');
        if (slash != std::string::npos) {
            std::string folder;
            if (SxCombineTypedName(SxShellList1->GetFolder()->GetPathName(), text.substr(0, slash + 1), folder) &&
                isFolder(folder))
                goToFolder(folder);
        }
        ApplyUserFilter(name);
        setEditText(name);
        FileNameEdt->SelectAll();
        return false;
    }
    return ParseInputString(text);
}

// A name part with "*" or "?" filters the list, unless a file of exactly that name is there.
bool TSxFrmOpenDlg::hasWildcardName(const std::string& Text)
{
    const std::string name = namePart(Text);
    if (name.find_first_of("*?") == std::string::npos) return false;
    std::string path;
    struct stat st {};
    return !(SxCombineTypedName(SxShellList1->GetFolder()->GetPathName(), Text, path) && !path.empty() &&
             ShellLookAt(path, st, false));
}

std::string TSxFrmOpenDlg::listedName(const std::string& Typed)
{
    if (Typed.find('\\') == std::string::npos) return Typed;
    std::string shownSo;
    for (int i = 0; i < SxShellList1->ItemCount(); ++i) {
        TSxShListData* d = SxShellList1->GetDataFromItem(SxShellList1->Item(i));
        if (!d) continue;
        const std::string name = d->GetFilename();
        if (name == Typed) return Typed;  // a file of that very name comes first
        if (shownSo.empty() && qor::platform::escapeControls(name) == Typed) shownSo = name;
    }
    return shownSo.empty() ? Typed : shownSo;
}

bool TSxFrmOpenDlg::ParseInputString(const std::string& Text)
{
    files_->Clear();
    const std::vector<std::string> names = SxSplitTypedNames(Text);
    const std::string base = SxShellList1->GetFolder()->GetPathName();
    bool passed = false;
    for (const std::string& shown : names) {
        passed = false;
        const std::string typed = listedName(shown);
        std::string path;
        // Only a NUL or an over-long name cannot be a path; a path through a file never can.
        bool valid = SxCombineTypedName(base, typed, path);
        if (valid && !path.empty()) {
            const std::string folder = folderOfPath(path);
            struct stat st {};
            if (ShellLookAt(folder, st, true) && !S_ISDIR(st.st_mode)) valid = false;
        }
        if (!valid) {
            box(Text + "\n" + SxLoadStr("The above file name is invalid."), MB_ICONWARNING | MB_OK);
            break;
        }
        if (path.empty()) continue;
        if (isFolder(path)) {
            goToFolder(path);
            FileNameEdt->SelectAll();
            break;
        }
        // A link is handed over by its own name, never as the file it leads to: the door that
        // opens the file sees the link and whose it is, and asks or refuses as for a name typed
        // anywhere else. The link names a file of its own: it gets no default extension.
        struct stat linkStat {};
        const bool isLink = ShellLookAt(path, linkStat, false) && S_ISLNK(linkStat.st_mode);
        if (names.size() == 1) {
            TSxShListData* selected = nameSource_ == lisList ? SxShellList1->GetSelectedItem() : nullptr;
            if (selected && !selected->GetPathName().empty()) {
                if (selected->IsFolder()) {
                    // The selected folder opens, as a double click on it would.
                    SxShellList1->OpenItem(SxShellList1->GetSelected());
                    break;
                }
                path = selected->GetPathName();
            } else {
                if (!isLink) applyDefaultExtension(path);
                const std::string folder = folderOfPath(path);
                if (folder != base && isFolder(folder)) goToFolder(folder);
                // A name that matches a file exactly is that file; one that matches only
                // without case is taken when it is the only such file.
                const std::string want = namePart(path);
                TSxListItem* exact = nullptr;
                std::vector<TSxListItem*> loose;
                for (int i = 0; i < SxShellList1->ItemCount(); ++i) {
                    TSxListItem* item = SxShellList1->Item(i);
                    TSxShListData* d = SxShellList1->GetDataFromItem(item);
                    if (!d || d->IsFolder()) continue;
                    const std::string caption = d->GetDisplayName();
                    if (d->GetFilename() == want || caption == want ||
                        qor::platform::escapeControls(caption) == want) {
                        exact = item;
                        break;
                    }
                    if (sameIgnoringCase(caption, want)) loose.push_back(item);
                }
                if (!exact && loose.size() > 1) {
                    box(SxLoadStr("More than one file has the name '") + want + "'.\n\n" +
                            SxLoadStr("Choose one from the list of files."),
                        MB_ICONWARNING | MB_OK);
                    SxShellList1->ClearSelection();
                    loose[0]->SetSelected(true);
                    loose[0]->SetFocused(true);
                    loose[0]->MakeVisible();
                    SxShellList1->SetFocus();
                    break;
                }
                TSxListItem* match = exact ? exact : loose.empty() ? nullptr : loose[0];
                if (match) path = SxShellList1->GetDataFromItem(match)->GetPathName();
            }
        }
        if (!existenceCheck(path)) break;
        files_->Add(path);
        passed = true;
    }
    if (!passed) files_->Clear();
    return passed;
}

void TSxFrmOpenDlg::applyDefaultExtension(std::string& Path)
{
    if (DefaultExt.empty()) return;
    const std::string ext = extensionOf(namePart(Path));
    const std::string wanted = "." + DefaultExt;
    auto different = [this](bool On) {
        if (On)
            options_ |= SxOpenOption(ptofExtensionDifferent);
        else
            options_ &= ~SxOpenOption(ptofExtensionDifferent);
    };
    if (!ext.empty() && registeredExtension(ext)) {
        different(!sameIgnoringCase(ext, wanted));
        return;
    }
    // The first mask of the chosen file type gives the extension when it names one plainly.
    std::string maskExt;
    const int i = FileTypesCbx->GetItemIndex();
    if (i >= 0 && size_t(i) < masks_.size()) {
        const std::vector<std::string> masks = SxSplitFileMasks(masks_[size_t(i)]);
        if (!masks.empty()) maskExt = extensionOf(namePart(masks[0]));
    }
    if (maskExt.size() > 1 && maskExt.find_first_of("*?") == std::string::npos) {
        if (!sameIgnoringCase(maskExt, ext)) {
            if (Path.back() != '.') Path += '.';
            Path += maskExt.substr(1);
        }
        different(!sameIgnoringCase(maskExt, wanted));
        return;
    }
    if (!sameIgnoringCase(ext, wanted)) {
        if (Path.back() != '.') Path += '.';
        Path += DefaultExt;
    }
    different(false);
}

bool TSxFrmOpenDlg::existenceCheck(const std::string& Path)
{
    struct stat st {};
    // Looked at through the door. A save counts a dangling link as there: writing the name would
    // create the file it names. Another user's link on the way to a file to open is there too:
    // the door that opens it refuses it in words.
    const bool exists = ShellLookAt(Path, st, !Saving) || (!Saving && errno == EPERM);
    const qor::platform::WriteTarget link =
        Saving ? qor::platform::inspectWriteTarget(Path) : qor::platform::WriteTarget{};
    // A folder on the way that is another user's link would lead the save where the person did
    // not choose: named, and another name asked for.
    if (Saving) {
        const qor::platform::HeldName door = qor::platform::holdName(Path);
        if (!door.blockedAt.empty()) {
            box(Path + "\n" + "It " + door.refusal + ".\n" + SxLoadStr("Please use a different file name."),
                MB_ICONWARNING | MB_OK);
            return false;
        }
    }
    if (exists) {
        // Another user's link at the name is no file of the person's to call read-only: the
        // question below names it.
        if ((options_ & SxOpenOption(ptofNoReadOnlyReturn)) && !link.foreign && !ShellMayUse(Path, W_OK)) {
            box(Path + "\n" + SxLoadStr("This file exists with Read Only attributes.") + "\n" +
                    SxLoadStr("Please use a different file name."),
                MB_ICONWARNING | MB_OK);
            return false;
        }
        if (options_ & SxOpenOption(ptofOverwritePrompt))
            return box(Path + SxLoadStr(" already exists.") + "\n" +
                           (link.link ? SxLoadStr("It is ") + qor::platform::linkDescription(link) + ".\n"
                                      : std::string()) +
                           SxLoadStr("Do you want to replace it?"),
                       MB_ICONWARNING | MB_YESNO) == IDYES;
        return true;
    }
    if (options_ & SxOpenOption(ptofFileMustExist)) {
        box(Path + "\n" + SxLoadStr("File not found.") + "\n" +
                SxLoadStr("Please verify the correct file name was given."),
            MB_ICONWARNING | MB_OK);
        return false;
    }
    if (options_ & SxOpenOption(ptofCreatePrompt))
        return box(namePart(Path) + "\n" + SxLoadStr("This file does not exist.") + "\n\n" +
                       SxLoadStr("Create the file?"),
                   MB_ICONQUESTION | MB_YESNO) == IDYES;
    return true;
}
