// The shell namespace the browsing controls stand on: item identifier lists, the folder
// objects (the desktop root, Computer, a directory, the trash), item attributes, display
// names, icons and type names, and the special folders.
//
// The namespace is built over POSIX and Qt. The desktop root holds the entries of the
// desktop folder (when it exists and is not the home folder), then Home, Computer and Trash;
// Computer holds "File System" (/) and the volumes mounted under /media, /mnt and
// /run/media/$USER. A path is turned into the list through Home, the trash or the mount it
// lies under, whichever is the longest match. Symbolic links are the shortcuts: a link keeps
// its own name and path, and resolving it is realpath, never a dialog.
//
// Nothing here opens a file: names are listed and stat'ed, so FIFOs and devices appear in a
// listing and are never read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCustomImageList;

// ---- results ---------------------------------------------------------------------------------

using HRESULT = int32_t;
// clang-format off
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
// clang-format on
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A failure carrying a system error number (errno), and the number back (0 for none).
HRESULT HResultFromErrno(int Errno);
int ErrnoFromHResult(HRESULT hr);
// Words for the last rename on this thread that was refused because its folder could not be
// held safely (a clause naming the folder and why); empty when there are none. Taken once.
std::string SxTakeRenameRefusal();
// Words for the last look on this thread (ShellLookAt) that failed, when another user's link
// refused it (the name and why, a sentence without its full stop); empty when that look failed
// for another reason. Taken once.
std::string SxTakeLookRefusal();
// The result of a successful CompareIDs: the low 16 bits hold the signed order.
inline constexpr HRESULT MakeCompareResult(int Order)
{
    return HRESULT(uint16_t(int16_t(Order < 0 ? -1 : Order > 0 ? 1 : 0)));
}
inline constexpr int CompareResultOrder(HRESULT hr) { return int16_t(uint16_t(uint32_t(hr) & 0xFFFF)); }

// ---- item identifier lists -------------------------------------------------------------------

// An item identifier list: items, each a 16-bit byte count (counting itself) and a payload,
// ended by a 16-bit zero. An absolute list starts at the desktop, a relative one at its parent
// folder; the empty list (the terminator alone) is the desktop. A default-made list is "none",
// which is not the empty list. A value type: copies are deep and equal bytes compare equal.
class PItemIDList {
public:
    PItemIDList() = default;
    // The empty list: the desktop.
    static PItemIDList Empty();
    // A list from raw bytes (a clipboard block, a stored property). Reading stops at the
    // terminator; a count that is too small or runs past the end ends the list there.
    static PItemIDList FromBytes(const uint8_t* Data, size_t Size);
    // A list of one item with the given payload (kind byte first). None for a payload
    // that does not fit in one item.
    static PItemIDList FromPayload(std::string_view Payload);

    bool IsNone() const { return bytes_.empty(); }
    explicit operator bool() const { return !bytes_.empty(); }
    // Empty list: the desktop (not none).
    bool IsEmpty() const { return bytes_.size() == 2; }
    // Bytes including the terminator; 0 for none.
    size_t Size() const { return bytes_.size(); }
    const uint8_t* Data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int Count() const;
    // Payload of item Index (0-based); empty for an index out of range.
    std::string_view Payload(int Index) const;
    // The list of the first Count items (clamped).
    PItemIDList Head(int Count) const;
    // The one-item list of item Index; none out of range.
    PItemIDList Item(int Index) const;
    PItemIDList Last() const { return Item(Count() - 1); }
    // This list followed by another; none + none is none, none counts as empty otherwise.
    PItemIDList operator+(const PItemIDList& Other) const;

    bool operator==(const PItemIDList& Other) const { return bytes_ == Other.bytes_; }
    bool operator!=(const PItemIDList& Other) const { return bytes_ != Other.bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Kinds of item payloads (the first payload byte).
enum : uint8_t {
    ItemKindRoot = 0x01,    // a fixed child of the desktop; one byte follows: RootItem*
    ItemKindMount = 0x02,   // a mounted volume under Computer; its mount point path follows
    ItemKindFolder = 0x31,  // a file-system name that is a folder (or a link to one)
    ItemKindFile = 0x32,    // any other file-system name
};
enum : uint8_t { RootItemHome = 1, RootItemComputer = 2, RootItemTrash = 3 };

// One-item lists of the namespace's own kinds.
PItemIDList MakeRootItem(uint8_t Which);
PItemIDList MakeMountItem(const std::string& MountPoint);
PItemIDList MakeFileSystemItem(const std::string& Name, bool Folder);
// The file-system name of an item list's last item ("" when it is not a file-system item).
std::string FileSystemItemName(const PItemIDList& Item);

// ---- attributes, flags, names ----------------------------------------------------------------

// clang-format off
enum : uint32_t {
    SFGAO_CANCOPY = 0x1,
    SFGAO_CANMOVE = 0x2,
    SFGAO_CANLINK = 0x4,
    SFGAO_CANRENAME = 0x10,
    SFGAO_CANDELETE = 0x20,
    SFGAO_HASPROPSHEET = 0x40,
    SFGAO_DROPTARGET = 0x100,
    SFGAO_LINK = 0x10000,
    SFGAO_SHARE = 0x20000,
    SFGAO_READONLY = 0x40000,
    SFGAO_HIDDEN = 0x80000,
    SFGAO_VALIDATE = 0x01000000,      // check that the items still exist
    SFGAO_FILESYSANCESTOR = 0x10000000,
    SFGAO_FOLDER = 0x20000000,
    SFGAO_FILESYSTEM = 0x40000000,
    SFGAO_HASSUBFOLDER = 0x80000000,
};
// What EnumObjects lists.
enum : uint32_t { SHCONTF_FOLDERS = 0x20, SHCONTF_NONFOLDERS = 0x40, SHCONTF_INCLUDEHIDDEN = 0x80 };
// Display-name kinds.
enum : uint32_t { SHGDN_NORMAL = 0, SHGDN_INFOLDER = 1, SHGDN_FORPARSING = 0x8000 };
// clang-format on

// The name a person reads for raw name bytes: valid UTF-8 as it is, control characters (ESC, a
// line feed) and bytes that start no UTF-8 character escaped (escapeControls), so that no name
// drives the display and two names never read alike. The controls of the bidirectional order
// stay for the views to escape when they show the name (and an edit to keep).
std::string ShellReadableName(std::string_view RawName);

// ---- folders ---------------------------------------------------------------------------------

class IShellFolder;
using IShellFolderPtr = std::shared_ptr<IShellFolder>;

// What a folder orders one item by in one column, read once for sorting many items.
struct ShellSortKey {
    const PItemIDList* Item = nullptr;  // borrowed: lives as long as the sort
    uint8_t Kind = 0;
    int64_t Value = 0;  // size or modified time
    std::string Text;   // type name
    std::string_view Name;  // a file-system item's name, in the item's bytes
};

// A folder of the namespace. Relative lists given to a folder may hold several items; the
// folder then walks down through its sub-folders.
class IShellFolder : public std::enable_shared_from_this<IShellFolder> {
public:
    virtual ~IShellFolder();
    // This folder's absolute list.
    virtual PItemIDList AbsoluteIdList() const = 0;
    // This folder's file-system path; empty for a virtual folder.
    virtual std::string Path() const = 0;
    // The one-item lists of the folder's children (SHCONTF_* flags), in no particular order.
    // A folder that cannot be read answers its failure and no items.
    virtual HRESULT EnumObjects(uint32_t Flags, std::vector<PItemIDList>& Items) = 0;
    virtual HRESULT BindToObject(const PItemIDList& Relative, IShellFolderPtr& Folder);
    // Ands the mask with the attributes of every item; with SFGAO_VALIDATE an item that no
    // longer exists fails the request. No items: only the validate request means anything.
    virtual HRESULT GetAttributesOf(unsigned Count, const PItemIDList* Items, uint32_t& Mask);
    virtual HRESULT GetDisplayNameOf(const PItemIDList& Relative, uint32_t Flags, std::string& Name);
    // Parses a name relative to this folder (the desktop parses absolute paths).
    virtual HRESULT ParseDisplayName(const std::string& Name, PItemIDList& Relative, uint32_t* Attributes);
    // Order of two relative lists by column (0 name, 1 size, 2 type, 3 modified): folders
    // first, then as the column says, names last; never 0 for different items.
    virtual HRESULT CompareIDs(intptr_t Column, const PItemIDList& A, const PItemIDList& B);
    // Renames one item; a new name that exists, is empty or holds '/' is refused and
    // nothing is touched. NewItem receives the item's new relative list.
    virtual HRESULT SetNameOf(const PItemIDList& Item, const std::string& NewName, PItemIDList& NewItem);
    // Sorting many items: the facts an item is ordered by, read once per item (a sort of n
    // items reads the disk n times, not once per comparison). CompareSortKeys of two keys of
    // one column answers what CompareIDs answers for their items (0 when that fails).
    virtual ShellSortKey SortKeyOf(intptr_t Column, const PItemIDList& Item);
    virtual int CompareSortKeys(intptr_t Column, const ShellSortKey& A, const ShellSortKey& B);

protected:
    // The one-item forms the public calls fall back to.
    virtual HRESULT bindChild(const PItemIDList& Item, IShellFolderPtr& Folder) = 0;
    virtual uint32_t childAttributes(const PItemIDList& Item, uint32_t Requested) = 0;
    virtual bool childExists(const PItemIDList& Item) = 0;
    virtual std::string childName(const PItemIDList& Item, uint32_t Flags) = 0;
    virtual HRESULT parseChild(std::string_view Name, PItemIDList& Item);
    // Children that are no file-system names order by this key, before or after names.
    virtual int compareChildren(intptr_t Column, const PItemIDList& A, const PItemIDList& B);
    virtual HRESULT renameChild(const PItemIDList& Item, const std::string& NewName, PItemIDList& NewItem);
};

// The desktop, root of the namespace.
HRESULT ShellGetDesktopFolder(IShellFolderPtr& Folder);

// Paths and lists. The path of a list is empty when the item has none (virtual folders).
// Parsing takes an absolute path ('/' first); "." and ".." and repeated '/' are resolved
// by text, links are kept.
std::string ShellPathOfIdList(const PItemIDList& Absolute);
HRESULT ShellIdListOfPath(const std::string& Path, PItemIDList& Absolute);

// The folders of the person's own session: the desktop folder (empty when it is missing or is
// the home folder), the home folder, the trash's files folder, and the mount points listed
// under Computer ("/" first).
std::string ShellDesktopDirectory();
std::string ShellHomeDirectory();
std::string ShellTrashDirectory();
std::vector<std::string> ShellMountPoints();
// The mount points are kept for a second; flushing reads them again on the next request.
void ShellFlushMountPoints();
// Where mount points are read from (default /proc/self/mountinfo); for tests.
void ShellSetMountInfoPath(const std::string& Path);
// Looks at a name through the door (platform/heldfolder.h): the folders on the way are walked
// as the door walks them, the person's own links followed and another user's refused, so a
// folder swapped for another user's link shows nothing of what the link leads to. Without
// FollowLink a link at the name is looked at itself; with it the person's own link there is
// followed (another user's link, or one that leads nowhere, answers false). False with errno.
bool ShellLookAt(const std::string& Path, struct stat& St, bool FollowLink);
// Whether the name leads to a folder, walked through the door.
bool ShellIsFolder(const std::string& Path);
// Whether this user may read, write or run (Mode: R_OK, W_OK, X_OK, as access takes) the entry
// the name leads to (a folder written: names made and removed in it), asked at the descriptor
// of its folder held through the door; false when the walk is refused.
bool ShellMayUse(const std::string& Path, int Mode);
// An XDG user folder by its key ("DESKTOP", "DOCUMENTS", "PICTURES", "TEMPLATES"), from
// user-dirs.dirs, with the customary defaults.
std::string ShellXdgUserDir(const std::string& Key);

// ---- icons and types -------------------------------------------------------------------------

// Icon request flags.
enum : uint32_t { ShellIconSmall = 1, ShellIconOpen = 2 };
// Overlay images drawn over an item's icon: 1 shared, 2 link.
enum : int { ShellOverlayShare = 1, ShellOverlayLink = 2 };

// The theme icon name of an item (the desktop for none or the empty list).
std::string ShellIconNameOfIdList(const PItemIDList& Absolute, bool Open);
// The theme icon name of a file extension ("txt" or ".txt"); the disk is not asked.
std::string ShellIconNameOfExtension(const std::string& Extension);
// The index in the system image lists of an icon name; the image is added on first use.
int ShellIconIndexOfName(const std::string& IconName);
// The system image lists (16 and 32 pixels), made on first use; every index is valid in both.
TCustomImageList* ShellSystemImageList(bool Small);
// The image index of an overlay (ShellOverlay*) in the system image lists.
int ShellOverlayImageIndex(int Overlay);
// The type name of an item: the MIME type's description, "System Folder" for virtual items.
std::string ShellTypeNameOfIdList(const PItemIDList& Absolute);
