// The bottom layer of the shell controls: item identifier lists and the two containers built
// on them, requests to the namespace (folders, paths, names, icons, special folders,
// shortcuts), the device-change notification, text helpers, the default command keys and
// the making of new folders.
#pragma once

#include "platform/classes/events.h"
#include "platform/classes/lists.h"
#include "platform/classes/messages.h"
#include "platform/classes/object.h"
#include "platform/classes/sysutils.h"
#include "platform/visual/controls.h"
#include "shell/sxnamespace.h"

#include <cstdint>
#include <string>
#include <vector>

class TStrings;
class QSocketNotifier;

// A request the namespace refused where the caller cannot go on (a missing special folder, a
// folder that cannot be bound).
QOR_EXCEPTION(EOleError, Exception);

// ---- facts of the platform -------------------------------------------------------------------

// A module's version: the low word (build, revision) first, then the high word (major in the
// upper 16 bits, minor in the lower).
struct TSxModuleVersion {
    uint32_t LS = 0;
    uint32_t MS = 0;
};
// The common-controls version the controls compare against. There is no such library here:
// all zero, as when it cannot be read.
extern const TSxModuleVersion COMCTL32_VER;

// ---- special folders -------------------------------------------------------------------------

// clang-format off
enum TCSIDL {
    csidlDesktop, csidl_None1, csidlPrograms, csidlControls, csidlPrinters, csidlPersonal,
    csidlFavorites, csidlStartup, csidlRecent, csidlSendTo, csidlBitBucket, csidlStartMenu,
    csidl_None2, csidl_None3, csidl_None4, csidl_None5, csidlDesktopDirectory, csidlDrives,
    csidlNetwork, csidlNethood, csidlFonts, csidlTemplates, csidlCommonStartMenu,
    csidlCommonPrograms, csidlCommonStartup, csidlCommonDesktopDirectory, csidlAppData,
    csidlPrintHood, csidlLocalAppData, csidlAltStartup, csidlCommonAltStartup,
    csidlCommonFavorites, csidlInternetCache, csidlCookies, csidlHistory, csidlCommonAppData,
    csidlWindows, csidlSystem, csidlProgramFiles, csidlMyPictures, csidlProfile, csidlSystemX86,
    csidlProgramFilesX86, csidlProgramFilesCommon, csidlProgramFilesCommonX86,
    csidlCommonTemplates, csidlCommonDocuments, csidlCommonAdminTools, csidlAdminTools,
    csidlConnections, csidlNone,
};
// clang-format on

enum TSxFriendlyNameFlags { ptfnNormal, ptfnInFolder, ptfnForParsing };
// The display-name request of each (SHGDN_*).
uint32_t FriendlyNameRequest(TSxFriendlyNameFlags Flags);
enum TSxShellIconSize { ptsizSmall, ptsizLarge };

// ---- item identifier lists -------------------------------------------------------------------

// Bytes including the terminator; 0 for none.
size_t IdListLen(const PItemIDList& List);
// A copy; none gives the empty list.
PItemIDList CopyIdList(const PItemIDList& List);
// The second appended to the first; an empty or absent input contributes nothing.
PItemIDList ConcatIdLists(const PItemIDList& First, const PItemIDList& Second);
// 0 equal, else negative or positive; none before anything, the empty list before any other;
// INT32_MAX (never equal) when the desktop cannot compare them.
int CompareAbsIdLists(const PItemIDList& A, const PItemIDList& B);

// One absolute list seen as an array of its items.
class TSxIdListArray : public TObject {
public:
    explicit TSxIdListArray(PItemIDList List) : list_(std::move(List)) {}
    int GetCount() const { return list_.Count(); }
    // The one-item list of item Index; none out of range. Of the empty list, index 0 gives
    // the empty list.
    PItemIDList GetItem(int Index) const;
    // The list Levels items up; none when Levels exceeds the count.
    PItemIDList GoUp(int Levels) const;

private:
    PItemIDList list_;
};

// A list of ID lists, each with an object, in insertion order or sorted (by ShellFolder's
// CompareIDs when one is set, else by bytes).
class TSxPidlList : public TObject {
public:
    TSxPidlList() = default;
    int GetCount() const { return int(entries_.size()); }
    int GetCapacity() const { return int(entries_.capacity()); }
    void SetCapacity(int Value);
    const PItemIDList& GetPIDL(int Index) const;
    void SetPIDL(int Index, PItemIDList List);
    void* GetObject(int Index) const;
    void SetObject(int Index, void* Object);

    int Add(PItemIDList List) { return AddObject(std::move(List), nullptr); }
    // Sorted lists: dupIgnore answers the existing index, dupError raises EListError
    // "TSxPidlList: Duplicate PIDL" and leaves the list unchanged, dupAccept inserts.
    int AddObject(PItemIDList List, void* Object);
    void Insert(int Index, PItemIDList List) { InsertObject(Index, std::move(List), nullptr); }
    void InsertObject(int Index, PItemIDList List, void* Object);
    void Delete(int Index);
    void Clear() { entries_.clear(); }
    // -1 when not found.
    int IndexOf(const PItemIDList& List) const;
    // Sorted search: the match, or the place it would go.
    bool BinarySearch(const PItemIDList& List, int& Index) const;
    bool LinearSearch(const PItemIDList& List, int& Index) const;
    void Sort();

    bool GetSorted() const { return sorted_; }
    // Setting true sorts at once; false only clears the flag.
    void SetSorted(bool Value);
    TDuplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
    IShellFolderPtr GetShellFolder() const { return folder_; }
    void SetShellFolder(IShellFolderPtr Folder) { folder_ = std::move(Folder); }

private:
    struct Entry {
        PItemIDList list;
        void* object = nullptr;
    };
    int compare(const PItemIDList& Entry, const PItemIDList& Probe) const;
    void check(int Index) const;
    std::vector<Entry> entries_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupError;
    IShellFolderPtr folder_;
};

// ---- the namespace ---------------------------------------------------------------------------

HRESULT ShellGetDesktopFolder(IShellFolderPtr& Folder);
// The folder of an absolute list: the desktop for none or the empty list.
HRESULT ShellGetFolderFromIdList(const PItemIDList& List, IShellFolderPtr& Folder);
HRESULT ShellGetIdListFromPath(const std::string& Path, PItemIDList& List);
// Empty when the item has no path; none means the desktop.
std::string ShellGetPathFromIdList(const PItemIDList& List);
// The path parsed and turned back (the namespace's spelling); empty on failure.
std::string ShellGetDisplayPathName(const std::string& Path);
// Special folders: the XDG locations where Linux has them; the others are unavailable
// (E_FAIL, an empty path).
HRESULT ShellGetSpecialFolderIdList(HWND Owner, int Csidl, PItemIDList& List);
std::string ShellGetSpecialFolderPath(HWND Owner, int Csidl);
// Where a special folder with a place in the file system lives, whether it exists yet or not;
// "" for the virtual ones.
std::string ShellSpecialFolderPlace(int Csidl);
TCSIDL ShellFindCSIDLFromIdList(const PItemIDList& List);
// Raises EOleError when the special folder is unavailable.
bool ShellCSIDLEqualsIdList(const PItemIDList& List, TCSIDL Csidl);

// Empty when the folder cannot answer; no folder means the desktop.
std::string ShellGetFriendlyNameFromIdList(IShellFolderPtr Folder, const PItemIDList& List,
                                           TSxFriendlyNameFlags Flags);
// The in-folder name of the list's last item; raises EOleError when its folder cannot be had.
std::string ShellGetFriendlyNameForLastIdListElement(const PItemIDList& List);

// Icon request bits.
enum : uint32_t { SHGFI_SMALLICON = 0x1, SHGFI_OPENICON = 0x2 };
// Indexes into the system image lists; 0 (the plain document) when anything fails.
int ShellGetIconIndex(const PItemIDList& List, uint32_t Flags);
int ShellGetIconIndexFromPath(const std::string& Path, uint32_t Flags);
// By the extension alone ("txt" or ".txt"); the disk is not asked.
int ShellGetIconIndexFromExt(const std::string& Extension, uint32_t Flags);
// Raises EOleError when the special folder is unavailable.
int ShellGetSpecialFolderIconIndex(TCSIDL Csidl, uint32_t Flags);
TCustomImageList* ShellGetSystemImageList(TSxShellIconSize Size);

// ---- shortcuts (symbolic links) --------------------------------------------------------------

enum TLinkDataOption { ldoUseDesc, ldoUseArgs, ldoUseIcon, ldoUseWorkDir, ldoUseHotKey, ldoUseShowCmd };
struct TLinkData {
    std::string Target;
    uint8_t LinkOptions = 0;  // bit per TLinkDataOption
    std::string Description;
    std::string Arguments;
    std::string IconFile;
    int32_t IconNumber = 0;
    std::string StartFolder;
    int32_t ShowCommand = 0;
    uint16_t Key = 0;
    bool Silent = false;
    PItemIDList ItemIdList;
};
// A link is a symbolic link to Target; the other fields have no place in one.
HRESULT CreateShortcut(const std::string& LinkFile, const TLinkData& Data);
HRESULT CreateQuickShortcut(const std::string& LinkFile, const std::string& Target);
// Resolves a link (the real path of its target, never a dialog); the ID list when asked.
HRESULT ResolveShortcut(const std::string& LinkFile, TLinkData& Data, bool WantIdList);

// ---- drives ----------------------------------------------------------------------------------

// Checks the mounted volumes again, unless locked.
void FlushDriveInfoCache();
void LockFlushDriveInfoCache();
void UnlockFlushDriveInfoCache();

// ---- text ------------------------------------------------------------------------------------

// Texts are UTF-8: a character's bytes are never split.
std::string EnsureTrailingCharDB(const std::string& Text, char Character);
// %1 ... %99 replaced by the strings, "%%" a percent sign, "%n" a line break; an empty pattern
// or an insert with no string gives "". Raises Exception for more than 50 strings.
std::string FormatStrPos(const std::string& Pattern, const std::vector<std::string>& Strings);
void ParametizeCmdLineDB(const std::string& CommandLine, TStrings* Strings);
std::string TrimRightDB(const std::string& Text);
// Appends the character at the 1-based Position and advances past it.
void CopyCharDB(int& Position, const std::string& Text, std::string& Destination);

// ---- file masks ------------------------------------------------------------------------------

// The masks of a filter text ("*.htm;*.html", "*.pl,*.pm"): split at ';' and at ',', blanks
// around a mask dropped, empty masks skipped.
std::vector<std::string> SxSplitFileMasks(const std::string& Filter);
// Whether a file name matches a mask of '*' and '?' wildcards. File names respect case; only
// the extension (after the mask's last '.') is compared without case. "*" and "*.*" match
// every name.
bool SxMatchesFileMask(const std::string& Name, const std::string& Mask);

// ---- device changes --------------------------------------------------------------------------

inline constexpr uint32_t AM_DEVICECHANGE = WM_USER + 100;  // re-posted after the broadcast
// Device-change event codes (WParam).
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

using TSxDeviceChangeEvent = TEvent<void(TObject* Sender, TMessage& Message)>;

// Tells its subscribers when volumes are mounted (arrival) or unmounted (removal complete).
// The mount table is watched on the user-interface thread; WM_DEVICECHANGE sent to Handle()
// is re-posted and then broadcast.
class TSxDeviceChangeHandler : public TObject {
public:
    TSxDeviceChangeHandler();
    ~TSxDeviceChangeHandler() override;
    void Add(TSxDeviceChangeEvent Event);
    void Remove(TSxDeviceChangeEvent Event);
    void DeleteItem(int Index);
    int Count() const { return int(subscribers_.size()); }
    // Calls every subscriber in order; one that raises is reported and the others still run.
    void BroadcastToList(TMessage& Message);
    HWND Handle() const { return window_; }
    // Compares the mount table with what was seen last and sends the changes.
    void CheckMounts();

private:
    void WndProc(TMessage& Message);
    HWND window_ = 0;
    std::vector<TSxDeviceChangeEvent> subscribers_;
    std::vector<std::string> mounts_;
    int mountFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
TSxDeviceChangeHandler* SxDeviceChangeHandler();
// Frees the handler (at program end; tests).
void SxFreeDeviceChangeHandler();

// ---- default command keys --------------------------------------------------------------------

using TSxShortCut = TShortCut;  // a key code with scShift, scCtrl, scAlt
std::string SxShortCutToText(TSxShortCut ShortCut);
TSxShortCut SxTextToShortCut(const std::string& Text);

struct TSxShellControlDefKeyRec {
    std::string Text;
    TSxShortCut ShortCut = 0;
};
enum TSxShellControlDefKey { skSelectAll, skDelete, skCopy, skCut, skPaste, skRefresh, skEdit };
inline constexpr int SxShellControlDefKeyCount = 7;
extern TSxShellControlDefKeyRec SxShellControlDefKeys[SxShellControlDefKeyCount];
// Fills the shortcut column once, from the texts through SxLoadStr.
void InitShellControlDefKeys();
// Which default command a key is (Delete with or without Shift); -1 for any other key.
int SxShellControlDefKeyOf(uint16_t Key, TShiftState Shift);

// Tells the person why a rename in place was refused (the name is taken, not a valid name, the
// system's reason); the item keeps its name.
void SxWarnRenameRefused(HRESULT Result, const std::string& OldName, const std::string& NewName);

// ---- window helpers --------------------------------------------------------------------------

// The window shell requests are made for: the control's top-most parent's when that is a
// form, else none.
HWND SxShellOwnerWindow(TControl* Control);
// One scroll step (SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN) of a control's horizontal
// or vertical scroll bar, only when the bar has more range than one page.
void SxScrollStep(TWinControl* Control, bool Horizontal, int Code);
// The word parameter of one wheel notch down or up with the given keys held.
WPARAM SxWheelWParam(TShiftState Shift, bool Down);
// Scrolls a control by the desktop's wheel setting: that many lines, or a page when the
// setting says pages.
void SxWheelScroll(TWinControl* Control, bool Horizontal, bool Down);
// The shell trees and lists that exist, so that one can hand the mouse wheel to the one under
// the mouse; and that one for a screen point (none when the point is over no shell control).
void SxShellControlCreated(TWinControl* Control);
void SxShellControlDestroyed(TWinControl* Control);
TWinControl* SxShellControlAt(TPoint Screen);
// The hourglass for the given time, then the cursor as it was.
void SxHourglassWait(int Milliseconds);
// Raises Exception with the system's text for an error number.
[[noreturn]] void SxRaiseSystemError(int Error);

// ---- new folders -----------------------------------------------------------------------------

// Creates "New Folder", "New Folder (2)" ... (then "fldr", "fldr2" ...) in the folder (the
// current folder when empty) and answers its name; false, after a warning, when none could be
// made.
bool SxShCreateNewFolder(const std::string& FolderPath, std::string& NewName);
