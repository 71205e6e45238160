// The data objects of tree nodes, list items and combo entries, and the detail texts.
#include "shell/sxitemdata.h"

#include "shell/sxshconsts.h"
#include "shell/sxshellutils.h"

#include <QDateTime>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>

// Holds the identity of shell tree nodes, list items and combo entries as item lists, and works
// out folders, paths, attributes and detail texts from them on request. A tree node builds its
// absolute list from its parent node's, a list item asks its owning list for the folder shown, and
// a combo entry is given its parent folder outright. Results are cached in the objects, so whoever
// renames or moves an item must flush or set its data again before reading. Splitting an absolute
// list serves the root tree node, which has no parent node to ask.
HRESULT SxSplitIdList(const PItemIDList& Absolute, IShellFolderPtr& Folder, PItemIDList& Parent,
                      PItemIDList& Item)
{
    Folder.reset();
    Parent = {};
    Item = {};
    if (!Absolute) return E_INVALIDARG;
    PItemIDList list = Absolute;
    if (list.IsEmpty()) {
        const std::string desktop = ShellGetPathFromIdList(list);
        if (desktop.empty()) return E_FAIL;
        HRESULT hr = ShellGetIdListFromPath(desktop, list);
        if (FAILED(hr)) return hr;
    }
    const int n = list.Count();
    if (n == 1) {
        Item = list;
        return ShellGetDesktopFolder(Folder);
    }
    Parent = list.Head(n - 1);
    Item = list.Last();
    HRESULT hr = ShellGetFolderFromIdList(Parent, Folder);
    if (FAILED(hr)) {
        Parent = {};
        Item = {};
    }
    return hr;
}

std::string SxGetItemName(const IShellFolderPtr& Folder, const PItemIDList& Relative, uint32_t Flags)
{
    // A null folder and a failed call both give an empty string, so a caller cannot tell them from
    // an item whose name is empty.
    std::string name;
    if (!Folder || FAILED(Folder->GetDisplayNameOf(Relative, Flags, name))) return {};
    return name;
}

// ---- detail texts ----------------------------------------------------------------------------

std::string SxFormatFileSizeKB(int64_t Bytes)
{
    // Rounds up to whole kilobytes: 1024 bytes give 1, 1025 give 2, and 0 stays 0. Adding the
    // remainder test to the quotient avoids the overflow that adding 1023 first could cause near
    // the top of the range.
    const int64_t kb = Bytes / 1024 + (Bytes % 1024 ? 1 : 0);
    QString digits = QString::number(kb);
    const QString sep = QLocale().groupSeparator();
    // Works from the right so that a separator already inserted does not shift the places still to
    // come: 1234567 becomes 1234,567 at i = 4 and then 1,234,567 at i = 1. The test i > 0 keeps a
    // separator from leading the number.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, sep);
    std::string pattern = SxLoadStr(_SFilesizeKB);
    const size_t at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, digits.toStdString());
    return pattern;
}

std::string SxFormatFileTime(int64_t UnixSeconds)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(UnixSeconds).toLocalTime();
    const QLocale loc;
    return (loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            loc.toString(t.time(), QLocale::ShortFormat))
        .toStdString();
}

namespace {
// Size, last-write time (the creation time when that is zero) and whether it is a folder, of
// the path or, for a link, of its target; false when neither can be had.
bool findFile(const std::string& path, int64_t& size, int64_t& time, bool& folder)
{
    struct statx sx {};
    // Flags of 0 follow a link to its target. When that fails, as for a link whose target is gone,
    // the second call describes the link itself.
    int r = ::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (r != 0)
        r = ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (r != 0) return false;
    folder = S_ISDIR(sx.stx_mode);
    size = int64_t(sx.stx_size);
    time = sx.stx_mtime.tv_sec;
    // The birth time is used just when the file system reported one, which the returned mask
    // tells; otherwise the time stays 0.
    if (time == 0 && (sx.stx_mask & STATX_BTIME)) time = sx.stx_btime.tv_sec;
    return true;
}

bool isVolumeRoot(const std::string& path)
{
    if (path == "/") return true;
    for (const auto& mp : ShellMountPoints())
        if (mp == path) return true;
    return false;
}
}  // namespace

// ---- tree nodes ------------------------------------------------------------------------------

void TSxShTreeData::SetData(TSxShTreeData* ParentData, const PItemIDList& Relative)
{
    // Keeps a plain pointer to the parent's data, so the parent node must outlive this one.
    parent_ = ParentData;
    rel_ = CopyIdList(Relative);
    abs_ = {};
}

const PItemIDList& TSxShTreeData::GetAbsPidl()
{
    // Recurses up to the root node, and each level caches its own list on the way. Changing an
    // ancestor does not reach these caches: a descendant keeps its old absolute list until it is
    // flushed itself.
    if (!abs_) abs_ = parent_ ? ConcatIdLists(parent_->GetAbsPidl(), rel_) : CopyIdList(rel_);
    return abs_;
}

IShellFolderPtr TSxShTreeData::GetThisIShf()
{
    if (this_) return this_;
    // A null or empty absolute list stands for the desktop, which has no parent to bind it from.
    // Failing here raises, while an ordinary folder that cannot be bound gives null.
    if (!GetAbsPidl() || GetAbsPidl().IsEmpty()) {
        if (FAILED(ShellGetDesktopFolder(this_))) throw EOleError("The desktop cannot be opened");
        return this_;
    }
    IShellFolderPtr parent = GetParentIShf();
    // Binding goes through the parent's folder, so a first request deep in the tree opens the
    // folders above it too. A failure is not remembered, and the next call tries again.
    if (parent && FAILED(parent->BindToObject(rel_, this_))) this_.reset();
    return this_;
}

IShellFolderPtr TSxShTreeData::GetParentIShf()
{
    if (parent_) return parent_->GetThisIShf();
    parentFolder_.reset();
    PItemIDList parentList, item;
    // A root node has no parent node to ask, so its containing folder is found by splitting the
    // absolute list, afresh on each call.
    if (FAILED(SxSplitIdList(GetAbsPidl(), parentFolder_, parentList, item))) parentFolder_.reset();
    return parentFolder_;
}

uint32_t TSxShTreeData::GetAttributes()
{
    uint32_t mask = SxTreeNodeAttributes;
    IShellFolderPtr parent;
    PItemIDList item = rel_;
    if (parent_) {
        parent = GetParentIShf();
    } else {
        PItemIDList parentList;
        if (FAILED(SxSplitIdList(GetAbsPidl(), parent, parentList, item))) return mask;
    }
    if (parent && item) parent->GetAttributesOf(1, &item, mask);
    return mask;
}

bool TSxShTreeData::GetEditable()
{
    // The root node and the desktop are never editable, whatever the shell would answer for them.
    if (!parent_ || !GetAbsPidl() || GetAbsPidl().IsEmpty()) return false;
    IShellFolderPtr parent = GetParentIShf();
    if (!parent) return false;
    uint32_t mask = SxEditableAttributes;
    if (FAILED(parent->GetAttributesOf(1, &rel_, mask))) return false;
    return mask & SFGAO_CANRENAME;
}

std::string TSxShTreeData::GetPathName()
{
    return GetAbsPidl() ? ShellGetPathFromIdList(GetAbsPidl()) : std::string();
}

void TSxShTreeData::SetRelPidl(const PItemIDList& Relative)
{
    // The folder and absolute list were made from the old name, so both go before the new absolute
    // list is built.
    this_.reset();
    rel_ = CopyIdList(Relative);
    abs_ = {};
    GetAbsPidl();
}

void TSxShTreeData::Flush()
{
    abs_ = {};
    this_.reset();
}

bool TSxShTreeData::IsRootDir() { return isVolumeRoot(GetPathName()); }

// ---- list items ------------------------------------------------------------------------------

void TSxShListData::SetData(PItemIDList Relative)
{
    rel_ = std::move(Relative);
    Flush();
}

void TSxShListData::Flush()
{
    // The detail texts themselves stay in place; clearing extraRead_ is enough, as GetExtraData
    // empties them before it reads again.
    abs_ = {};
    displayName_.clear();
    displayNameRead_ = false;
    extraRead_ = false;
}

const PItemIDList& TSxShListData::GetAbsoluteIdList()
{
    // Without an owning list the result stays null, because the relative list alone does not say
    // where the item is.
    if (!abs_ && list_) abs_ = ConcatIdLists(list_->ShellListFolderIdList(), rel_);
    return abs_;
}

uint32_t TSxShListData::GetAttributes()
{
    uint32_t mask = SxListItemAttributes;
    IShellFolderPtr folder = list_ ? list_->ShellListFolder() : nullptr;
    if (folder && rel_) folder->GetAttributesOf(1, &rel_, mask);
    return mask;
}

bool TSxShListData::IsValid()
{
    IShellFolderPtr folder = list_ ? list_->ShellListFolder() : nullptr;
    uint32_t mask = SxValidityAttributes;
    // The answer is the call's result code; the attributes left in mask are not looked at.
    return folder && rel_ && SUCCEEDED(folder->GetAttributesOf(1, &rel_, mask));
}

bool TSxShListData::IsLnkShortcut() { return GetAttributes() & SFGAO_LINK; }

std::string TSxShListData::GetPathName() { return ShellGetPathFromIdList(GetAbsoluteIdList()); }

std::string TSxShListData::GetFilename()
{
    const std::string p = GetPathName();
    const size_t sl = p.rfind('/');
    // A path of /home/a/notes.txt gives notes.txt, and one that ends in a slash gives an empty
    // name.
    return sl == std::string::npos ? p : p.substr(sl + 1);
}

std::string TSxShListData::GetDisplayName()
{
    if (!displayNameRead_) {
        IShellFolderPtr folder = list_ ? list_->ShellListFolder() : nullptr;
        displayName_ = SxGetItemName(folder, rel_, SHGDN_NORMAL);
        // Set after a failed lookup as well, so an empty name is kept until Flush rather than
        // asked for on each repaint.
        displayNameRead_ = true;
    }
    return displayName_;
}

void TSxShListData::GetExtraData()
{
    if (extraRead_) return;
    // Set before the work so that an item whose file cannot be read is not looked up again for
    // each column.
    extraRead_ = true;
    size_.clear();
    type_.clear();
    modified_.clear();
    const uint32_t attrs = GetAttributes();
    const std::string path = GetPathName();
    int64_t size = 0, time = 0;
    bool folder = false;
    // A volume root has neither size nor date.
    if (!path.empty() && !isVolumeRoot(path) && findFile(path, size, time, folder)) {
        if (!folder) size_ = SxFormatFileSizeKB(size);
        modified_ = SxFormatFileTime(time);
    }
    type_ =
        (attrs & SFGAO_FILESYSTEM) ? ShellTypeNameOfIdList(GetAbsoluteIdList()) : SxLoadStr(_SSystemFolder);
}

std::string TSxShListData::GetSize()
{
    GetExtraData();
    return size_;
}

std::string TSxShListData::GetFileType()
{
    GetExtraData();
    return type_;
}

std::string TSxShListData::GetModified()
{
    GetExtraData();
    return modified_;
}

std::string TSxShListData::GetColText(int Column)
{
    switch (Column) {
        case 1: return GetSize();
        case 2: return GetFileType();
        case 3: return GetModified();
    }
    return {};
}

// ---- combo entries ---------------------------------------------------------------------------

void TSxShComboData::SetData(IShellFolderPtr ParentFolder, const PItemIDList& ParentList,
                             const PItemIDList& Relative)
{
    parent_ = std::move(ParentFolder);
    parentList_ = CopyIdList(ParentList);
    rel_ = CopyIdList(Relative);
    // Built at once rather than on demand, since the accessors are const and hand out the stored
    // list.
    abs_ = ConcatIdLists(parentList_, rel_);
    this_.reset();
}

IShellFolderPtr TSxShComboData::GetThisIShf()
{
    if (this_) return this_;
    if (!abs_ || abs_.IsEmpty()) {
        if (FAILED(ShellGetDesktopFolder(this_))) throw EOleError("The desktop cannot be opened");
        return this_;
    }
    if (!parent_ || FAILED(parent_->BindToObject(rel_, this_))) {
        // Unlike a tree node, which returns null, a combo entry raises, so callers need no null
        // check but must expect the exception.
        this_.reset();
        throw EOleError("The folder cannot be opened");
    }
    return this_;
}
