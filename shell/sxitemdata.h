// The data each node of a shell tree, item of a shell list and entry of a shell folder combo
// carries: its list relative to its parent folder, a cached absolute list, cached folders and,
// for list items, the texts of the detail columns. Also the few requests the three share.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/object.h"
#include "shell/sxnamespace.h"

#include <string>

// Attribute requests of the data objects.
inline constexpr uint32_t SxTreeNodeAttributes =
    0xF00F0037;  // copy..delete, link..hidden, fs ancestor..has subfolder
inline constexpr uint32_t SxListItemAttributes = 0x700F0037;  // the same without has-subfolder
inline constexpr uint32_t SxEditableAttributes = 0x40000177;  // copy..delete, property sheet, drop target, fs
inline constexpr uint32_t SxValidityAttributes = SFGAO_VALIDATE;

// Whether an item of a folder becomes a node or an item: AllowAdd arrives true.
using TSxShAddItemEvent =
    TEvent<void(TObject* Sender, const IShellFolderPtr& ParentFolder, const PItemIDList& ParentAbsolute,
                const PItemIDList& ItemRelative, uint32_t Attributes, bool& AllowAdd)>;
// The help text of the shell menu item under the cursor (empty when none).
using TSxShPopupHintEvent = TEvent<void(TObject* Sender, const std::string& Hint)>;

// What a list item's data asks of the list that owns it: the folder the list shows.
class TSxShListDataOwner {
public:
    virtual ~TSxShListDataOwner() = default;
    virtual PItemIDList ShellListFolderIdList() const = 0;
    virtual IShellFolderPtr ShellListFolder() const = 0;
};

// Splits an absolute list into its containing folder, the parent's list (none for a child of
// the desktop) and the last item. The empty list (the desktop) is split as the desktop
// folder's path.
HRESULT SxSplitIdList(const PItemIDList& Absolute, IShellFolderPtr& Folder, PItemIDList& Parent,
                      PItemIDList& Item);
// The folder's name of a relative list (SHGDN_* flags); empty on failure.
std::string SxGetItemName(const IShellFolderPtr& Folder, const PItemIDList& Relative, uint32_t Flags);

// A node of a shell tree.
class TSxShTreeData : public TObject {
public:
    explicit TSxShTreeData(TObject* Tree) : tree_(Tree) {}
    // The parent node's data (null for the root node) and the node's relative list.
    void SetData(TSxShTreeData* ParentData, const PItemIDList& Relative);
    TObject* GetTree() const { return tree_; }
    TSxShTreeData* GetParentData() const { return parent_; }
    const PItemIDList& GetRelPidl() const { return rel_; }
    const PItemIDList& GetAbsPidl();
    // The item's own folder, bound on first use; null when it cannot be bound.
    IShellFolderPtr GetThisIShf();
    // The root node's folder, set by the tree when it fills the root.
    void SetThisIShf(IShellFolderPtr Folder) { this_ = std::move(Folder); }
    IShellFolderPtr GetParentIShf();
    uint32_t GetAttributes();
    bool GetEditable();
    std::string GetPathName();
    // After a rename: the new relative list, caches dropped.
    void SetRelPidl(const PItemIDList& Relative);
    // Drops the absolute list and the folder; both come back on demand.
    void Flush();
    // A volume root ("/" or a mount point).
    bool IsRootDir();

private:
    TObject* tree_;
    TSxShTreeData* parent_ = nullptr;
    PItemIDList rel_;
    PItemIDList abs_;
    IShellFolderPtr this_;
    IShellFolderPtr parentFolder_;
};

// An item of a shell list.
class TSxShListData : public TObject {
public:
    explicit TSxShListData(TSxShListDataOwner* List) : list_(List) {}
    void SetData(PItemIDList Relative);
    const PItemIDList& GetRelativeIdList() const { return rel_; }
    void Flush();
    const PItemIDList& GetAbsoluteIdList();
    uint32_t GetAttributes();
    bool IsFolder() { return GetAttributes() & SFGAO_FOLDER; }
    bool IsFileSystem() { return GetAttributes() & SFGAO_FILESYSTEM; }
    bool GetEditable() { return GetAttributes() & SFGAO_CANRENAME; }
    bool IsValid();
    // A shortcut: a symbolic link.
    bool IsLnkShortcut();
    std::string GetPathName();
    std::string GetFilename();
    std::string GetDisplayName();
    void GetExtraData();
    std::string GetSize();
    std::string GetFileType();
    std::string GetModified();
    // Column 0 is empty (the list shows the name), 1 size, 2 type, 3 modified.
    std::string GetColText(int Column);

private:
    TSxShListDataOwner* list_;
    PItemIDList abs_;
    PItemIDList rel_;
    std::string displayName_;
    bool displayNameRead_ = false;
    bool extraRead_ = false;
    std::string size_, type_, modified_;
};

// An entry of a shell folder combo.
class TSxShComboData : public TObject {
public:
    explicit TSxShComboData(TObject* Combo) : combo_(Combo) {}
    void SetData(IShellFolderPtr ParentFolder, const PItemIDList& ParentList, const PItemIDList& Relative);
    TObject* GetCombo() const { return combo_; }
    const IShellFolderPtr& GetParentIShf() const { return parent_; }
    const PItemIDList& GetParentPidl() const { return parentList_; }
    const PItemIDList& GetRelPidl() const { return rel_; }
    const PItemIDList& GetAbsPidl() const { return abs_; }
    // Raises EOleError when the folder cannot be bound.
    IShellFolderPtr GetThisIShf();

private:
    TObject* combo_;
    IShellFolderPtr parent_;
    PItemIDList parentList_, rel_, abs_;
    IShellFolderPtr this_;
};

// The texts of the size and modified columns (exposed for the controls' own use).
std::string SxFormatFileSizeKB(int64_t Bytes);
std::string SxFormatFileTime(int64_t UnixSeconds);
