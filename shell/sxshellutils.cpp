// ID lists and their containers, namespace requests, device changes, text helpers, the default
// command keys and new folders.
#include "shell/sxshellutils.h"

#include "platform/heldfolder.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/keys.h"
#include "shell/sxshconsts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

// Helpers the shell controls build on: item lists are joined, compared, named and bound through
// the desktop folder, and paths, icons, links and new folders are worked out from them. Failures
// come back as an HRESULT, as an empty or zero result, or as an exception, depending on the
// function, so a caller has to know which one it uses. Mount changes travel from the kernel's
// mount table through a hidden window to subscribers, one posted message later. State shared
// between calls is the flush lock count, the single device change handler, the command key table,
// which is filled on first lookup, and the list of live shell controls, which each control must
// leave when it is destroyed.
const TSxModuleVersion COMCTL32_VER{};

uint32_t FriendlyNameRequest(TSxFriendlyNameFlags Flags)
{
    switch (Flags) {
        case ptfnInFolder: return SHGDN_INFOLDER;
        case ptfnForParsing: return SHGDN_FORPARSING;
        default: return SHGDN_NORMAL;
    }
}

// ---- ID lists --------------------------------------------------------------------------------

size_t IdListLen(const PItemIDList& List) { return List.Size(); }

// A null list becomes the empty list, which stands for the desktop itself. ConcatIdLists relies on
// this, so joining null with X gives X.
PItemIDList CopyIdList(const PItemIDList& List) { return List ? List : PItemIDList::Empty(); }

PItemIDList ConcatIdLists(const PItemIDList& First, const PItemIDList& Second)
{
    return CopyIdList(First) + CopyIdList(Second);
}

// Use the result as an equality test, not as an ordering. Two nulls or two empty lists are equal,
// but a null or empty list against anything else gives -1 whichever side it is on, and a failed
// comparison gives INT32_MAX. The null and empty cases are settled first, so only lists with items
// reach the desktop's CompareIDs.
int CompareAbsIdLists(const PItemIDList& A, const PItemIDList& B)
{
    if (!A && !B) return 0;
    if (!A || !B) return -1;
    if (A.IsEmpty() && B.IsEmpty()) return 0;
    if (A.IsEmpty() || B.IsEmpty()) return -1;
    IShellFolderPtr desktop;
    if (FAILED(ShellGetDesktopFolder(desktop))) return INT32_MAX;
    HRESULT hr = desktop->CompareIDs(0, A, B);
    if (FAILED(hr)) return INT32_MAX;
    return CompareResultOrder(hr);
}

PItemIDList TSxIdListArray::GetItem(int Index) const
{
    if (!list_ || Index < 0) return {};
    // The empty list counts as having one item, itself, at index 0. Past that, null tells the
    // caller there is no such item.
    if (list_.IsEmpty()) return Index == 0 ? PItemIDList::Empty() : PItemIDList();
    return list_.Item(Index);
}

PItemIDList TSxIdListArray::GoUp(int Levels) const
{
    int n = list_.Count();
    if (!list_ || Levels > n) return {};
    // Drops Levels items from the end: with 3 items, GoUp(1) keeps the first 2 and GoUp(3) keeps
    // none. A negative Levels is treated as 0 and gives the whole list, while asking for more
    // levels than there are gives null.
    return list_.Head(n - std::max(Levels, 0));
}

// ---- TSxPidlList -----------------------------------------------------------------------------

void TSxPidlList::check(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void TSxPidlList::SetCapacity(int Value)
{
    // A capacity below the present count raises an error instead of cutting entries off.
    if (Value < GetCount()) throw EListError("List capacity out of bounds (" + IntToStr(Value) + ")");
    entries_.reserve(size_t(Value));
}

const PItemIDList& TSxPidlList::GetPIDL(int Index) const
{
    check(Index);
    return entries_[size_t(Index)].list;
}

// The entry is replaced where it stands, with no new sort. On a sorted list the caller must keep
// the order, or BinarySearch will miss entries.
void TSxPidlList::SetPIDL(int Index, PItemIDList List)
{
    check(Index);
    entries_[size_t(Index)].list = std::move(List);
}

void* TSxPidlList::GetObject(int Index) const
{
    check(Index);
    return entries_[size_t(Index)].object;
}

void TSxPidlList::SetObject(int Index, void* Object)
{
    check(Index);
    entries_[size_t(Index)].object = Object;
}

// Negative when Entry comes before Probe, zero when they are equal. With a folder set, the folder
// decides, and a failed comparison gives INT32_MAX, which no search takes for a match. Without
// one, the raw bytes decide, and when one list is a prefix of the other the shorter comes first.
int TSxPidlList::compare(const PItemIDList& Entry, const PItemIDList& Probe) const
{
    if (folder_) {
        HRESULT hr = folder_->CompareIDs(0, Entry, Probe);
        return FAILED(hr) ? INT32_MAX : CompareResultOrder(hr);
    }
    const size_t a = Entry.Size(), b = Probe.Size();
    const size_t n = std::min(a, b);
    for (size_t i = 0; i < n; ++i)
        if (Entry.Data()[i] != Probe.Data()[i]) return int(Entry.Data()[i]) - int(Probe.Data()[i]);
    return int(a) - int(b);
}

// Needs entries already in compare() order. Index receives the match, or the place where List
// would have to be inserted to keep the order, so AddObject can use it either way.
bool TSxPidlList::BinarySearch(const PItemIDList& List, int& Index) const
{
    bool found = false;
    int lo = 0, hi = GetCount() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(entries_[size_t(mid)].list, List);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // When duplicates are not accepted, one match is enough: hi is already mid - 1, so
                // setting lo to mid ends the loop with Index on the match. When they are accepted,
                // the search goes on to the left and ends on the first of the equal entries.
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

bool TSxPidlList::LinearSearch(const PItemIDList& List, int& Index) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (compare(entries_[size_t(i)].list, List) == 0) {
            Index = i;
            return true;
        }
    // Unlike BinarySearch, a miss leaves no insertion place here, only -1.
    Index = -1;
    return false;
}

int TSxPidlList::IndexOf(const PItemIDList& List) const
{
    int i = -1;
    bool found = sorted_ ? BinarySearch(List, i) : LinearSearch(List, i);
    return found ? i : -1;
}

int TSxPidlList::AddObject(PItemIDList List, void* Object)
{
    // An unsorted list appends, and duplicates_ is not consulted for it. On a sorted list
    // BinarySearch overwrites this with the insertion place.
    int at = GetCount();
    if (sorted_ && BinarySearch(List, at)) {
        // With dupIgnore nothing is stored: the caller gets the index of the entry already there,
        // whose object stays as it was. With dupAccept the new entry goes in front of its equals,
        // since the search stops at the first of them.
        if (duplicates_ == dupIgnore) return at;
        if (duplicates_ == dupError) throw EListError("TSxPidlList: Duplicate PIDL");
    }
    InsertObject(at, std::move(List), Object);
    return at;
}

void TSxPidlList::InsertObject(int Index, PItemIDList List, void* Object)
{
    // Index may equal the count, which appends. The sort order is not checked, so on a sorted list
    // the index should come from BinarySearch, as in AddObject.
    if (Index < 0 || Index > GetCount())
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    entries_.insert(entries_.begin() + Index, Entry{std::move(List), Object});
}

void TSxPidlList::Delete(int Index)
{
    check(Index);
    entries_.erase(entries_.begin() + Index);
}

void TSxPidlList::Sort()
{
    // A stable sort, so entries that compare equal keep the order in which they were added.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [this](const Entry& a, const Entry& b) { return compare(a.list, b.list) < 0; });
}

void TSxPidlList::SetSorted(bool Value)
{
    // Sorting happens only when the flag goes from off to on. Setting it again on a list already
    // marked as sorted does not put it back in order.
    if (Value && !sorted_) Sort();
    sorted_ = Value;
}

// ---- namespace requests ----------------------------------------------------------------------

HRESULT ShellGetFolderFromIdList(const PItemIDList& List, IShellFolderPtr& Folder)
{
    Folder.reset();
    IShellFolderPtr desktop;
    HRESULT hr = ShellGetDesktopFolder(desktop);
    if (FAILED(hr)) return hr;
    // A null or empty list means the desktop, which is handed back directly because there is no
    // item to bind to.
    if (!List || List.IsEmpty()) {
        Folder = desktop;
        return S_OK;
    }
    return desktop->BindToObject(List, Folder);
}

HRESULT ShellGetIdListFromPath(const std::string& Path, PItemIDList& List)
{
    List = {};
    IShellFolderPtr desktop;
    HRESULT hr = ShellGetDesktopFolder(desktop);
    if (FAILED(hr)) return hr;
    return desktop->ParseDisplayName(Path, List, nullptr);
}

std::string ShellGetPathFromIdList(const PItemIDList& List)
{
    return ShellPathOfIdList(List ? List : PItemIDList::Empty());
}

// Takes the path through the namespace and back, so the result is the path the shell gives for the
// item. A path that cannot be parsed gives "".
std::string ShellGetDisplayPathName(const std::string& Path)
{
    PItemIDList list;
    if (FAILED(ShellGetIdListFromPath(Path, list))) return {};
    return ShellGetPathFromIdList(list);
}

namespace {
std::string xdgHome(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // The variable counts only when it holds an absolute path. Unset, empty or relative values
    // fall back to a folder under the home directory.
    return (v && *v == '/') ? std::string(v) : ShellHomeDirectory() + fallback;
}

// The file-system folder of a special folder; "" for those that are virtual or have no place.
std::string specialFolderPath(int csidl)
{
    switch (csidl) {
        case csidlDesktopDirectory: return ShellXdgUserDir("DESKTOP");
        case csidlPersonal: return ShellXdgUserDir("DOCUMENTS");
        case csidlMyPictures: return ShellXdgUserDir("PICTURES");
        case csidlTemplates: return ShellXdgUserDir("TEMPLATES");
        case csidlProfile: return ShellHomeDirectory();
        case csidlAppData: return xdgHome("XDG_CONFIG_HOME", "/.config");
        case csidlLocalAppData: return xdgHome("XDG_DATA_HOME", "/.local/share");
        case csidlInternetCache: return xdgHome("XDG_CACHE_HOME", "/.cache");
        case csidlStartup:
        case csidlAltStartup: return xdgHome("XDG_CONFIG_HOME", "/.config") + "/autostart";
        case csidlPrograms:
        case csidlStartMenu: return xdgHome("XDG_DATA_HOME", "/.local/share") + "/applications";
        case csidlFonts: return xdgHome("XDG_DATA_HOME", "/.local/share") + "/fonts";
        case csidlSendTo: return xdgHome("XDG_CONFIG_HOME", "/.config") + "/qor/SendTo";
    }
    return {};
}
}  // namespace

HRESULT ShellGetSpecialFolderIdList(HWND, int Csidl, PItemIDList& List)
{
    List = {};
    // Only the low seven bits choose the folder, so flags OR-ed in above them do not matter:
    // 0x8010 is looked up as 0x10.
    const int csidl = Csidl & 0x7F;
    switch (csidl) {
        // These three are places in the namespace without a path of their own, so they must be
        // answered before the path lookup below, which would give "" for them.
        case csidlDesktop: List = PItemIDList::Empty(); return S_OK;
        case csidlDrives: List = MakeRootItem(RootItemComputer); return S_OK;
        case csidlBitBucket: List = MakeRootItem(RootItemTrash); return S_OK;
    }
    const std::string path = specialFolderPath(csidl);
    // A special folder that has a path but is not there as a folder fails here, so callers can
    // tell known places from usable ones.
    if (!ShellIsFolder(path)) return E_FAIL;
    return ShellIdListOfPath(path, List);
}

// Gives the place even when nothing exists there, unlike ShellGetSpecialFolderPath, which fails
// with "" in that case. The number is used as it is, without the masking done above.
std::string ShellSpecialFolderPlace(int Csidl) { return specialFolderPath(Csidl); }

std::string ShellGetSpecialFolderPath(HWND Owner, int Csidl)
{
    PItemIDList list;
    if (FAILED(ShellGetSpecialFolderIdList(Owner, Csidl, list))) return {};
    return ShellGetPathFromIdList(list);
}

// Tries the numbers in ascending order, so where two special folders share a place, as
// csidlStartup and csidlAltStartup do, the lower number is found. Folders that are not available
// are passed over, and csidlNone means no match.
TCSIDL ShellFindCSIDLFromIdList(const PItemIDList& List)
{
    for (int c = csidlDesktop; c <= csidlNone; ++c) {
        PItemIDList special;
        if (SUCCEEDED(ShellGetSpecialFolderIdList(0, c, special)) && CompareAbsIdLists(special, List) == 0)
            return TCSIDL(c);
    }
    return csidlNone;
}

bool ShellCSIDLEqualsIdList(const PItemIDList& List, TCSIDL Csidl)
{
    PItemIDList special;
    // A missing special folder raises an exception here, so that "not available" is not mistaken
    // for "not equal".
    if (FAILED(ShellGetSpecialFolderIdList(0, Csidl, special)))
        throw EOleError("The special folder " + IntToStr(Csidl) + " is not available");
    return CompareAbsIdLists(special, List) == 0;
}

std::string ShellGetFriendlyNameFromIdList(IShellFolderPtr Folder, const PItemIDList& List,
                                           TSxFriendlyNameFlags Flags)
{
    // Folder is passed by value, so falling back to the desktop does not change the caller's
    // pointer. List must be relative to the folder used.
    if (!Folder && FAILED(ShellGetDesktopFolder(Folder))) return {};
    std::string name;
    if (FAILED(
            Folder->GetDisplayNameOf(List ? List : PItemIDList::Empty(), FriendlyNameRequest(Flags), name)))
        return {};
    return name;
}

std::string ShellGetFriendlyNameForLastIdListElement(const PItemIDList& List)
{
    IShellFolderPtr folder;
    const int n = List.Count();
    // An item is named by its parent: a list of 3 items binds the first 2 and asks that folder for
    // the name of the third. With one item or none, the desktop is the parent, and the empty list
    // asks for the desktop's own name.
    HRESULT hr = n > 1 ? ShellGetFolderFromIdList(List.Head(n - 1), folder) : ShellGetDesktopFolder(folder);
    if (FAILED(hr)) throw EOleError("The folder of the item cannot be opened");
    return ShellGetFriendlyNameFromIdList(folder, n ? List.Last() : PItemIDList::Empty(), ptfnInFolder);
}

// Any exception on the way ends as icon 0, so callers get an index they can use without handling
// errors.
int ShellGetIconIndex(const PItemIDList& List, uint32_t Flags)
{
    try {
        return ShellIconIndexOfName(
            ShellIconNameOfIdList(List ? List : PItemIDList::Empty(), Flags & SHGFI_OPENICON));
    } catch (...) {
        return 0;
    }
}

int ShellGetIconIndexFromPath(const std::string& Path, uint32_t Flags)
{
    PItemIDList list;
    if (FAILED(ShellGetIdListFromPath(Path, list))) return 0;
    return ShellGetIconIndex(list, Flags);
}

int ShellGetIconIndexFromExt(const std::string& Extension, uint32_t)
{
    try {
        return ShellIconIndexOfName(ShellIconNameOfExtension(Extension));
    } catch (...) {
        return 0;
    }
}

int ShellGetSpecialFolderIconIndex(TCSIDL Csidl, uint32_t Flags)
{
    PItemIDList list;
    // Unlike the other icon lookups, a folder that is not available raises an exception instead of
    // giving icon 0.
    if (FAILED(ShellGetSpecialFolderIdList(0, Csidl, list)))
        throw EOleError("The special folder " + IntToStr(Csidl) + " is not available");
    return ShellGetIconIndex(list, Flags);
}

TCustomImageList* ShellGetSystemImageList(TSxShellIconSize Size)
{
    return ShellSystemImageList(Size == ptsizSmall);
}

// ---- shortcuts -------------------------------------------------------------------------------

HRESULT CreateShortcut(const std::string& LinkFile, const TLinkData& Data)
{
    if (LinkFile.empty() || Data.Target.empty()) return E_INVALIDARG;
    // Made in the link's folder held through the door, never over what stands at the name.
    const qor::platform::HeldName at = qor::platform::holdEntry(LinkFile);
    // A hold can fail without an error number, and EPERM then stands in, so that the failure is
    // not turned into a result made from 0.
    if (!at.ok()) return HResultFromErrno(at.error ? at.error : EPERM);
    // symlinkat fails with EEXIST when the name is taken, so an existing file or link is left as
    // it is.
    if (::symlinkat(Data.Target.c_str(), at.folder.fd(), at.leaf.c_str()) != 0)
        return HResultFromErrno(errno);
    return S_OK;
}

HRESULT CreateQuickShortcut(const std::string& LinkFile, const std::string& Target)
{
    TLinkData d;
    d.Target = Target;
    d.Description = Target;
    size_t sl = Target.rfind('/');
    // The folder part of the target: "/bin/ls" gives "/bin". For "/ls" the slash is at 0 and one
    // character is kept, giving "/". A target without a slash gives an empty start folder.
    d.StartFolder = sl == std::string::npos ? std::string() : Target.substr(0, sl ? sl : 1);
    d.LinkOptions = (1 << ldoUseDesc) | (1 << ldoUseWorkDir);
    return CreateShortcut(LinkFile, d);
}

HRESULT ResolveShortcut(const std::string& LinkFile, TLinkData& Data, bool WantIdList)
{
    Data.ItemIdList = {};
    struct stat st {};
    // The link itself must be looked at, not what it leads to, or the S_ISLNK test below would
    // refuse every working link.
    if (!ShellLookAt(LinkFile, st, false)) return HResultFromErrno(errno);
    if (!S_ISLNK(st.st_mode)) return E_INVALIDARG;
    // Where it leads as the door walks it: another user's link on the way leads nowhere.
    if (const qor::platform::HeldFolder folder = qor::platform::holdFolder(LinkFile); folder.held()) {
        // This branch is for links that lead to a folder. An empty held path stands for the root,
        // so it is written as "/".
        Data.Target = folder.path().empty() ? "/" : folder.path();
    } else {
        const qor::platform::HeldName at = qor::platform::holdName(LinkFile);
        if (!at.ok()) return HResultFromErrno(at.error ? at.error : EPERM);  // a loop
        if (at.link.foreign) return HResultFromErrno(EPERM);
        if (!qor::platform::statLeaf(at, &st)) return HResultFromErrno(errno);  // dangling
        Data.Target = at.path;
    }
    size_t sl = Data.Target.rfind('/');
    Data.StartFolder = Data.Target.substr(0, sl ? sl : 1);
    Data.LinkOptions = 0x3F;
    // Target and StartFolder are already filled in at this point, so they stay usable even when
    // the target cannot be turned into an item list and that error is returned.
    if (WantIdList) return ShellGetIdListFromPath(Data.Target, Data.ItemIdList);
    return S_OK;
}

// ---- drives ----------------------------------------------------------------------------------

namespace {
// Counts nested locks. While it is above zero, FlushDriveInfoCache does nothing, and a flush asked
// for in that time is not made up for at unlock.
int flushLock = 0;
}

void FlushDriveInfoCache()
{
    if (flushLock > 0) return;
    ShellFlushMountPoints();
    IShellFolderPtr computer;
    if (FAILED(ShellGetFolderFromIdList(MakeRootItem(RootItemComputer), computer)))
        throw EOleError("Computer cannot be opened");
    // Asking for SFGAO_VALIDATE with no items tells a shell folder to drop what it has cached
    // about its contents, here the drives of Computer.
    uint32_t mask = SFGAO_VALIDATE;
    computer->GetAttributesOf(0, nullptr, mask);
}

void LockFlushDriveInfoCache() { ++flushLock; }
void UnlockFlushDriveInfoCache()
{
    // An unlock without a matching lock is ignored. A count below zero would make the next lock
    // ineffective.
    if (flushLock > 0) --flushLock;
}

// ---- text ------------------------------------------------------------------------------------

namespace {
// Bytes of the UTF-8 character that starts with this byte (1 for a stray byte).
int charLength(unsigned char c)
{
    if (c >= 0xF0 && c < 0xF8) return 4;
    // Bytes from 0xF0 to 0xF7 are already gone, so this sees 0xE0 to 0xEF, which start three
    // bytes, and 0xF8 and up, which start nothing and count as one.
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}
}  // namespace

std::string EnsureTrailingCharDB(const std::string& Text, char Character)
{
    // Empty text stays empty. Adding '/' to it would turn "no path" into the root folder.
    if (Text.empty() || Text.back() == Character) return Text;
    return Text + Character;
}

// Replaces %1, %2 and so on by the strings: "%2: %1" with {"a", "b"} gives "b: a". "%n" is a line
// break and "%0" ends the text there. A number with no string behind it makes the whole result
// empty, not just that insert.
std::string FormatStrPos(const std::string& Pattern, const std::vector<std::string>& Strings)
{
    constexpr size_t MaxInserts = 50;
    if (Strings.size() > MaxInserts) throw Exception("FormatStrPos: Too many substitution strings");
    if (Pattern.empty()) return {};
    std::string out;
    out.reserve(std::max<size_t>(256, Pattern.size()));
    for (size_t i = 0; i < Pattern.size(); ++i) {
        char c = Pattern[i];
        // A '%' as the very last character has nothing to introduce and is kept as text.
        if (c != '%' || i + 1 >= Pattern.size()) {
            out.push_back(c);
            continue;
        }
        char d = Pattern[++i];
        if (d >= '1' && d <= '9') {
            int n = d - '0';
            // Up to two digits are read, so "%12" means string 12, not string 1 followed by a "2".
            if (i + 1 < Pattern.size() && std::isdigit(uint8_t(Pattern[i + 1])))
                n = n * 10 + (Pattern[++i] - '0');
            if (n > int(Strings.size())) return {};
            out += Strings[size_t(n - 1)];
        } else if (d == 'n') {
            out.push_back('\n');
        } else if (d == '0') {
            break;
        } else {
            out.push_back(d);  // "%%", "%." and the like: the character itself
        }
    }
    return out;
}

// Cuts spaces and control characters, that is bytes up to 32. The bytes are compared unsigned
// because those of non-ASCII UTF-8 characters are negative as plain char on many platforms and
// would be cut as well.
std::string TrimRightDB(const std::string& Text)
{
    size_t n = Text.size();
    while (n > 0 && uint8_t(Text[n - 1]) <= 32) --n;
    return Text.substr(0, n);
}

// Position is 1-based and moves past the whole character, so a multi-byte character is not split.
// A character cut short by the end of the text is copied as far as it goes. Out of range, nothing
// is copied and Position stays put.
void CopyCharDB(int& Position, const std::string& Text, std::string& Destination)
{
    if (Position < 1 || size_t(Position) > Text.size()) return;
    size_t at = size_t(Position - 1);
    size_t len = std::min<size_t>(size_t(charLength(uint8_t(Text[at]))), Text.size() - at);
    Destination.append(Text, at, len);
    Position += int(len);
}

// Splits at blanks and quotes: cp "a b"c gives cp, a b and c. A quote ends the word before it,
// there is no escape for a quote inside quotes, and words that are empty after trimming are
// dropped, so "" adds nothing. With null Strings the words are parsed and discarded.
void ParametizeCmdLineDB(const std::string& CommandLine, TStrings* Strings)
{
    enum { Between, InWord, InQuotes } state = Between;
    std::string word;
    auto flush = [&] {
        std::string w = TrimRightDB(word);
        if (!w.empty() && Strings) Strings->Add(w);
        word.clear();
    };
    int pos = 1;
    const int end = int(CommandLine.size());
    while (pos <= end) {
        char c = CommandLine[size_t(pos - 1)];
        switch (state) {
            case Between:
                if (c == ' ' || c == '\t') {
                    ++pos;
                } else if (c == '"') {
                    word.clear();
                    state = InQuotes;
                    ++pos;
                } else {
                    state = InWord;
                    CopyCharDB(pos, CommandLine, word);
                }
                break;
            case InWord:
                if (c == ' ' || c == '\t' || c == '"') {
                    flush();
                    state = c == '"' ? InQuotes : Between;
                    ++pos;
                } else {
                    CopyCharDB(pos, CommandLine, word);
                }
                break;
            case InQuotes:
                if (c == '"') {
                    flush();
                    state = Between;
                    ++pos;
                } else {
                    CopyCharDB(pos, CommandLine, word);
                }
                break;
        }
    }
    // Adds the last word, which has no blank after it, and also the text of a quote that was never
    // closed.
    flush();
}

// ---- file masks ------------------------------------------------------------------------------

std::vector<std::string> SxSplitFileMasks(const std::string& Filter)
{
    std::vector<std::string> out;
    size_t at = 0;
    // The bound includes the size itself, which is harmless: it gives an empty mask, and empty
    // masks are skipped. "*.c; *.h;" gives "*.c" and "*.h".
    while (at <= Filter.size()) {
        size_t end = Filter.find_first_of(";,", at);
        if (end == std::string::npos) end = Filter.size();
        std::string mask = Trim(std::string_view(Filter).substr(at, end - at));
        if (!mask.empty()) out.push_back(mask);
        at = end + 1;
    }
    return out;
}

namespace {
// Walks both texts once and, on a mismatch, goes back to the latest '*' and lets it take one more
// character. "abcbd" against "a*bd": the star first takes nothing, "b" fits, "d" fails on "c", so
// the star grows to "b" and then "bc", after which "bd" fits. Matching is by byte, so a non-ASCII
// character needs more than one '?'.
bool wildMatch(std::string_view s, std::string_view p, bool foldCase)
{
    auto same = [&](char a, char b) {
        if (!foldCase) return a == b;
        return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
    };
    size_t si = 0, pi = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        // The test for '*' keeps a star in the mask from being matched as a plain character when
        // the name itself contains one.
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], s[si])))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Stars left over at the end match nothing at all; any other remainder of the mask means the
    // name was too short.
    return pi == p.size();
}
}  // namespace

// The stem is compared with case and the extension without: "*.TXT" takes "a.txt", but "Read*.txt"
// does not take "readme.txt". A mask without a dot is held against the whole name, with case.
bool SxMatchesFileMask(const std::string& Name, const std::string& Mask)
{
    if (Mask == "*" || Mask == "*.*") return true;
    const size_t mdot = Mask.rfind('.');
    if (mdot == std::string::npos) return wildMatch(Name, Mask, false);
    const std::string_view mstem = std::string_view(Mask).substr(0, mdot),
                           mext = std::string_view(Mask).substr(mdot + 1);
    // The name's extension is what follows its last '.'; try the split that the mask's own
    // stem allows ("*.tar.gz" against "a.tar.gz" splits at the last dot of both).
    const size_t ndot = Name.rfind('.');
    const std::string_view nstem =
        ndot == std::string::npos ? std::string_view(Name) : std::string_view(Name).substr(0, ndot);
    // A name without a dot has an empty extension, so "*.txt" does not take "README", while "*."
    // does.
    const std::string_view next =
        ndot == std::string::npos ? std::string_view() : std::string_view(Name).substr(ndot + 1);
    return wildMatch(nstem, mstem, false) && wildMatch(next, mext, true);
}

// ---- device changes --------------------------------------------------------------------------

namespace {
TSxDeviceChangeHandler* deviceChangeHandler = nullptr;
}

TSxDeviceChangeHandler::TSxDeviceChangeHandler()
{
    window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    // The starting state that the first CheckMounts compares with.
    mounts_ = ShellMountPoints();
    // The kernel marks the mount table with an exceptional condition when it changes.
    mountFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mountFd_ >= 0) {
        notifier_ = new QSocketNotifier(mountFd_, QSocketNotifier::Exception);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { CheckMounts(); });
    }
}

TSxDeviceChangeHandler::~TSxDeviceChangeHandler()
{
    // The notifier watches the descriptor, so it has to go before the descriptor is closed.
    delete notifier_;
    if (mountFd_ >= 0) ::close(mountFd_);
    DeallocateHWnd(window_);
}

void TSxDeviceChangeHandler::Add(TSxDeviceChangeEvent Event) { subscribers_.push_back(Event); }

// Takes out one entry. A subscriber that was added twice is called twice, and needs two removals.
void TSxDeviceChangeHandler::Remove(TSxDeviceChangeEvent Event)
{
    auto it = std::find(subscribers_.begin(), subscribers_.end(), Event);
    if (it != subscribers_.end()) subscribers_.erase(it);
}

void TSxDeviceChangeHandler::DeleteItem(int Index)
{
    if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    subscribers_.erase(subscribers_.begin() + Index);
}

void TSxDeviceChangeHandler::BroadcastToList(TMessage& Message)
{
    // A copy: a subscriber may remove itself while it is called.
    std::vector<TSxDeviceChangeEvent> subs = subscribers_;
    for (auto& e : subs) {
        try {
            e(this, Message);
        } catch (...) {
            // An exception from one subscriber is reported and the round goes on, so the others
            // still hear of the change.
            if (Application) Application->HandleException(this);
        }
    }
}

void TSxDeviceChangeHandler::CheckMounts()
{
    if (mountFd_ >= 0) {
        // Reading to the end re-arms the kernel's change mark.
        char buf[4096];
        ::lseek(mountFd_, 0, SEEK_SET);
        while (::read(mountFd_, buf, sizeof buf) > 0) {}
    }
    ShellFlushMountPoints();
    std::vector<std::string> now = ShellMountPoints();
    bool arrived = false, removed = false;
    // The two lists are compared in both directions, because one check can find both kinds of
    // change: if "/media/a" has given way to "/media/b", an arrival and a removal are both sent.
    for (auto& m : now) arrived |= std::find(mounts_.begin(), mounts_.end(), m) == mounts_.end();
    for (auto& m : mounts_) removed |= std::find(now.begin(), now.end(), m) == now.end();
    // Stored before the messages go out, so that a check started while they are handled compares
    // with the new state.
    mounts_ = std::move(now);
    if (arrived) SendMessage(window_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    if (removed) SendMessage(window_, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
}

// A change passes through here twice: WM_DEVICECHANGE is sent, posted on as AM_DEVICECHANGE with
// the same parameters, and only then broadcast. Subscribers therefore see AM_DEVICECHANGE in Msg
// and the kind of change in WParam.
void TSxDeviceChangeHandler::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_DEVICECHANGE) {
        // Handled after the change's own delivery has returned.
        PostMessage(window_, AM_DEVICECHANGE, Message.WParam, Message.LParam);
        Message.Result = DefWindowProc(window_, Message.Msg, Message.WParam, Message.LParam);
    } else if (Message.Msg == AM_DEVICECHANGE) {
        BroadcastToList(Message);
    } else {
        Message.Result = DefWindowProc(window_, Message.Msg, Message.WParam, Message.LParam);
    }
}

TSxDeviceChangeHandler* SxDeviceChangeHandler()
{
    // Made on first use. After SxFreeDeviceChangeHandler the next call makes a new one, which
    // knows none of the earlier subscribers.
    if (!deviceChangeHandler) deviceChangeHandler = new TSxDeviceChangeHandler();
    return deviceChangeHandler;
}

void SxFreeDeviceChangeHandler()
{
    delete deviceChangeHandler;
    deviceChangeHandler = nullptr;
}

// ---- default command keys --------------------------------------------------------------------

std::string SxShortCutToText(TSxShortCut ShortCut)
{
    // Indexed by key code minus 32, so the order must follow the codes: 32 is Space, 37 is Left,
    // 40 is Down.
    static const char* const named[] = {"Space", "PgUp", "PgDn",  "End", "Home",
                                        "Left",  "Up",   "Right", "Down"};
    const int code = ShortCut & 0xFF;
    std::string key;
    switch (code) {
        case 8: key = "BkSp"; break;
        case 9: key = "Tab"; break;
        case 13: key = "Enter"; break;
        case 27: key = "Esc"; break;
        case 45: key = "Ins"; break;
        case 46: key = "Del"; break;
        default:
            if (code >= 32 && code <= 40)
                key = named[code - 32];
            else if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
                key = std::string(1, char(code));
            else if (code >= 96 && code <= 105)
                key = std::string(1, char('0' + code - 96));
            else if (code >= 112 && code <= 135)
                key = "F" + IntToStr(code - 111);
            else
                key = "#" + IntToStr(ShortCut);
    }
    if (key.empty()) return {};
    std::string out;
    // The modifiers come out in a fixed order, as in "Shift+Ctrl+Del", whereas SxTextToShortCut
    // takes them in any order.
    if (ShortCut & scShift) out += "Shift+";
    if (ShortCut & scCtrl) out += "Ctrl+";
    if (ShortCut & scAlt) out += "Alt+";
    return out + key;
}

TSxShortCut SxTextToShortCut(const std::string& Text)
{
    std::string_view rest = Text;
    TSxShortCut mods = 0;
    auto strip = [&](std::string_view prefix) {
        if (rest.size() >= prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
            rest.remove_prefix(prefix.size());
            return true;
        }
        return false;
    };
    // Strips prefixes until none fits, so order and repetition do not matter, and "^C" means the
    // same as "Ctrl+C".
    for (;;) {
        if (strip("Shift+"))
            mods |= scShift;
        else if (strip("^") || strip("Ctrl+"))
            mods |= scCtrl;
        else if (strip("Alt+"))
            mods |= scAlt;
        else
            break;
    }
    if (rest.empty()) return 0;
    // The key name is found by writing out each code and comparing without case, so both
    // directions share one set of names. The lowest code wins: "5" gives 53, the digit row, not
    // 101 on the number pad, which has the same text.
    for (int code = 8; code <= 255; ++code)
        if (SameText(rest, SxShortCutToText(TSxShortCut(code)))) return TSxShortCut(code | mods);
    return 0;
}

// The row index is the command number that SxShellControlDefKeyOf returns and compares with
// skDelete, so the rows must stay in the order of those constants. A ShortCut of 0 means that the
// command has no key.
TSxShellControlDefKeyRec SxShellControlDefKeys[SxShellControlDefKeyCount] = {
    {_SShKey_SelectAll.Text, 0}, {_SShKey_Delete.Text, 0},  {_SShKey_Copy.Text, 0}, {_SShKey_Cut.Text, 0},
    {_SShKey_Paste.Text, 0},     {_SShKey_Refresh.Text, 0}, {_SShKey_Edit.Text, 0},
};

void InitShellControlDefKeys()
{
    // Filled once only, so shortcuts changed in the table afterwards are not overwritten by later
    // lookups.
    static bool done = false;
    if (done) return;
    for (auto& row : SxShellControlDefKeys) row.ShortCut = SxTextToShortCut(SxLoadStr(row.Text));
    done = true;
}

int SxShellControlDefKeyOf(uint16_t Key, TShiftState Shift)
{
    InitShellControlDefKeys();
    TSxShortCut sc = TSxShortCut(Key);
    if (Shift & ssShift) sc |= scShift;
    if (Shift & ssCtrl) sc |= scCtrl;
    if (Shift & ssAlt) sc |= scAlt;
    for (int k = 0; k < SxShellControlDefKeyCount; ++k) {
        const TSxShortCut want = SxShellControlDefKeys[k].ShortCut;
        // Delete also answers with Shift held: Shift+Del has its Shift bit cleared before the
        // second comparison. Rows without a key are skipped first, and the first matching row
        // wins.
        if (want && (sc == want || (k == skDelete && (sc & ~scShift) == want))) return k;
    }
    return -1;
}

// Reasons are tried from the most telling to the most general: a refusal recorded by the rename, a
// taken name, an invalid name, the system's error text, and at last a plain statement when the
// result carries no error number.
void SxWarnRenameRefused(HRESULT Result, const std::string& OldName, const std::string& NewName)
{
    const std::string old = "\"" + OldName + "\"";
    const int error = ErrnoFromHResult(Result);
    std::string text;
    if (const std::string refusal = SxTakeRenameRefusal(); !refusal.empty())
        text = "Cannot rename " + old + ": " + refusal + ".";
    else if (error == EEXIST || error == ENOTEMPTY)
        text = "Cannot rename " + old + ": a file or folder named \"" + NewName + "\" is already there.";
    else if (Result == E_INVALIDARG)
        text = "Cannot rename " + old + ": \"" + NewName +
               "\" is not a valid name. A name cannot be empty, \".\" or \"..\", hold a \"/\", or be longer "
               "than "
               "255 bytes.";
    else if (error)
        text = "Cannot rename " + old + " to \"" + NewName + "\": " + std::strerror(error) + ".";
    else
        text = old + " cannot be renamed here.";
    qor::platform::uiService().messageBox(0, "Rename", text,
                                          qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
}

// ---- window helpers --------------------------------------------------------------------------

HWND SxShellOwnerWindow(TControl* Control)
{
    if (!Control) return 0;
    // Climbs to the outermost parent. If that is not a form, or there is no control, the result is
    // 0, meaning no owner window.
    TControl* top = Control;
    while (top->GetParent()) top = top->GetParent();
    auto* form = dynamic_cast<TCustomForm*>(top);
    return form ? form->Handle() : 0;
}

void SxScrollStep(TWinControl* Control, bool Horizontal, int Code)
{
    // Only a widget that already exists is scrolled; none is created for it. A bar whose range is
    // empty has nothing to scroll and is left alone.
    auto* area = Control ? qobject_cast<QAbstractScrollArea*>(Control->WidgetIfAllocated()) : nullptr;
    QScrollBar* bar = area ? (Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar()) : nullptr;
    if (!bar || bar->maximum() <= bar->minimum()) return;
    switch (Code) {
        case SB_LINEUP: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case SB_LINEDOWN: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case SB_PAGEUP: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case SB_PAGEDOWN: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        default: break;
    }
}

WPARAM SxWheelWParam(TShiftState Shift, bool Down)
{
    WPARAM keys = 0;
    if (Shift & ssShift) keys |= MK_SHIFT;
    if (Shift & ssCtrl) keys |= MK_CONTROL;
    if (Shift & ssLeft) keys |= MK_LBUTTON;
    if (Shift & ssRight) keys |= MK_RBUTTON;
    if (Shift & ssMiddle) keys |= MK_MBUTTON;
    // The high word is the signed wheel distance, 120 for one notch. Going down, -120 becomes
    // 0xFF88 and then 0xFF880000; the cast to 16 unsigned bits keeps the sign from spilling into
    // the bits above.
    return keys | (WPARAM(uint16_t(int16_t(Down ? -120 : 120))) << 16);
}

void SxWheelScroll(TWinControl* Control, bool Horizontal, bool Down)
{
    const int lines = QApplication::wheelScrollLines();
    // A negative line count is taken as a page for each notch. A count of 3 makes three line
    // steps, and 0 scrolls nothing.
    if (lines < 0) {
        SxScrollStep(Control, Horizontal, Down ? SB_PAGEDOWN : SB_PAGEUP);
        return;
    }
    for (int i = 0; i < lines; ++i) SxScrollStep(Control, Horizontal, Down ? SB_LINEDOWN : SB_LINEUP);
}

namespace {
std::vector<TWinControl*>& shellControls()
{
    // A local static exists from the first call on, so controls can register however early they
    // are made. The pointers are not owned, which is why SxShellControlDestroyed has to be called
    // before a control is gone.
    static std::vector<TWinControl*> controls;
    return controls;
}
}  // namespace

void SxShellControlCreated(TWinControl* Control) { shellControls().push_back(Control); }

void SxShellControlDestroyed(TWinControl* Control)
{
    auto& c = shellControls();
    c.erase(std::remove(c.begin(), c.end(), Control), c.end());
}

TWinControl* SxShellControlAt(TPoint Screen)
{
    const QPoint p(Screen.X, Screen.Y);
    // The widget under the mouse is often an inner part of a control, such as its viewport, so the
    // search climbs through the parents until one belongs to a registered control. The innermost
    // control wins.
    for (const QWidget* under = QApplication::widgetAt(p); under; under = under->parentWidget())
        for (TWinControl* c : shellControls())
            if (c->WidgetIfAllocated() == under) return c;
    // A window system that cannot say which window is where: the shown control whose
    // rectangle holds the point.
    for (TWinControl* c : shellControls())
        if (const QWidget* w = c->WidgetIfAllocated();
            w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(p))
            return c;
    return nullptr;
}

// Blocks the calling thread for the whole time, so no events are handled meanwhile. A negative
// time counts as 0.
void SxHourglassWait(int Milliseconds)
{
    const TCursor old = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, Milliseconds)));
    Screen->SetCursor(old);
}

// Does not return. Error is an errno value, and the recorded refusal replaces its text only for
// EPERM, so it is not shown for an unrelated failure.
void SxRaiseSystemError(int Error)
{
    // A folder refused because another user's link stands on its way is told as such.
    const std::string refused = SxTakeLookRefusal();
    throw Exception(Error == EPERM && !refused.empty() ? refused + "." : std::string(std::strerror(Error)));
}

// ---- new folders -----------------------------------------------------------------------------

namespace {
void warnCannotCreate(int error, const std::string& name)
{
    // The message text receives the reason as %1 and the folder name as %2.
    std::string text = FormatStrPos(SxLoadStr(_SUnableToCreateFolder), {std::strerror(error), name});
    qor::platform::uiService().messageBox(0, "Warning", text,
                                          qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
}
}  // namespace

bool SxShCreateNewFolder(const std::string& FolderPath, std::string& NewName)
{
    std::string folder = FolderPath;
    // No folder given means the current directory. getcwd allocates the buffer itself here, so it
    // must be freed, and freeing null after a failure does nothing.
    if (folder.empty()) {
        char* cwd = ::getcwd(nullptr, 0);
        folder = cwd ? cwd : ".";
        std::free(cwd);
    }
    folder = EnsureTrailingCharDB(folder, '/');
    const std::string base = SxLoadStr(_SNewFolder);
    // A failure other than a taken name (no such folder, no permission, a read-only disk) is
    // the folder's and would meet every other name too: one warning with its reason is all.
    bool refused = false;
    // Made in the folder held as it is now: a folder on the way swapped for another user's
    // link does not choose where the new folder appears.
    std::string why;
    const qor::platform::HeldFolder held = qor::platform::holdFolder(folder, &why);
    if (!held.held()) {
        // Read at once, before another call can change errno.
        const int error = errno;
        // Another user's link on the way is named; a folder that is missing or shut says why.
        if (error != EPERM) {
            warnCannotCreate(error, base);
            return false;
        }
        qor::platform::uiService().messageBox(0, "Warning",
                                              "Cannot create a folder in \"" + folder + "\": it " + why + ".",
                                              qor::platform::MB_OK | qor::platform::MB_ICONWARNING);
        return false;
    }
    // Tries up to 50 names in turn. False means either that they were all taken or, with refused
    // set, that the folder itself said no and the user has already been told.
    auto pass = [&](auto nameOf) {
        for (int i = 1; i <= 50; ++i) {
            std::string name = nameOf(i);
            // Creating is also the test for a free name, so nothing can take the name between a
            // check and the creation. The mode is narrowed by the process's umask.
            if (::mkdirat(held.fd(), name.c_str(), 0777) == 0) {
                NewName = name;
                return true;
            }
            if (errno == EEXIST) continue;
            warnCannotCreate(errno, name);
            refused = true;
            return false;
        }
        return false;
    };
    // The first round tries the plain name, then "(2)" up to "(50)" after it. If all are taken, a
    // second round tries "fldr", "fldr2" and so on up to "fldr50". NewName is set only on success
    // and holds the bare name, without the path.
    if (pass([&](int i) { return i > 1 ? base + " (" + IntToStr(i) + ")" : base; })) return true;
    if (refused) return false;
    if (pass([](int i) { return i > 1 ? "fldr" + IntToStr(i) : std::string("fldr"); })) return true;
    // Reached with refused unset only when both rounds ran out of names; a refusal in the second
    // round has already shown its warning.
    if (!refused) warnCannotCreate(EEXIST, base);
    return false;
}
