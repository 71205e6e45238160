// The shell namespace over POSIX and Qt: lists, folders, names, icons and types.
#include "shell/sxnamespace.h"

#include "platform/controltext.h"
#include "platform/heldfolder.h"
#include "platform/smallfile.h"
#include "platform/visual/graphics.h"
#include "shell/sxshconsts.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

// ---- results ---------------------------------------------------------------------------------

namespace {
// Failures made from a system error number: a facility of their own, so that no other
// failure code reads as an error number.
constexpr uint32_t ErrnoResultBase = 0x80FF0000u;
}  // namespace

namespace {
// Why the last rename or look was refused, one text per thread, so a thread reads only what its
// own calls left. The HRESULT or errno carries just a number; the words travel beside it until one
// of the two Take functions below empties them.
thread_local std::string renameRefusal, lookRefusal;
}  // namespace

std::string SxTakeRenameRefusal() { return std::exchange(renameRefusal, std::string()); }

std::string SxTakeLookRefusal() { return std::exchange(lookRefusal, std::string()); }

// Packs an errno into the low 16 bits of the failure code, so ErrnoFromHResult can get it back:
// ENOENT (2) becomes 0x80FF0002. Zero, negative numbers and numbers above 0xFFFF do not fit and
// become E_FAIL, so a caller that passes an errno of 0 still returns a failure.
HRESULT HResultFromErrno(int Errno)
{
    if (Errno <= 0 || Errno > 0xFFFF) return E_FAIL;
    return HRESULT(ErrnoResultBase | uint32_t(Errno));
}

// The inverse of HResultFromErrno. It returns 0 for a code of another facility, S_OK and E_FAIL
// included, so 0 means "no error number in here" and not success.
int ErrnoFromHResult(HRESULT hr)
{
    if ((uint32_t(hr) & 0xFFFF0000u) != ErrnoResultBase) return 0;
    return int(uint32_t(hr) & 0xFFFF);
}

// ---- lists -----------------------------------------------------------------------------------

namespace {
// Counts are stored low byte first, whatever the machine's byte order, and read byte by byte
// because an item may start at an odd offset. The bytes 05 00 read as 5.
uint16_t readCount(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void appendCount(std::vector<uint8_t>& b, size_t n)
{
    b.push_back(uint8_t(n & 0xFF));
    b.push_back(uint8_t((n >> 8) & 0xFF));
}
// Offsets of the items' counts; the terminator's offset last.
std::vector<size_t> itemOffsets(const std::vector<uint8_t>& b)
{
    // The result holds at least one offset, so the number of items is its size less one. Items of
    // 5 and 4 bytes give {0, 5, 9}; a list without items gives {0}.
    std::vector<size_t> out;
    size_t at = 0;
    while (at + 2 <= b.size()) {
        uint16_t n = readCount(&b[at]);
        if (n == 0) break;
        out.push_back(at);
        // A count covers its own two bytes as well as the payload, so adding it lands on the next
        // item's count.
        at += n;
    }
    out.push_back(at);
    return out;
}
}  // namespace

// The list of no items, just the two zero bytes of the terminator; it stands for the desktop
// itself. A default-constructed list has no bytes at all and means "no list", which Head, Item and
// operator+ tell apart by bytes_.empty().
PItemIDList PItemIDList::Empty()
{
    PItemIDList l;
    l.bytes_ = {0, 0};
    return l;
}

// Copies the leading items that are whole and writes a terminator of its own, so the result is
// well formed for whatever bytes come in. Null data or a broken first item gives the empty list;
// damage further on costs the items from there.
PItemIDList PItemIDList::FromBytes(const uint8_t* Data, size_t Size)
{
    PItemIDList l;
    l.bytes_.reserve(Size);
    size_t at = 0;
    while (Data && at + 2 <= Size) {
        uint16_t n = readCount(Data + at);
        // An item needs its two count bytes and at least one byte of payload, so 3 is the smallest
        // count accepted. Counts 1 and 2 end the copy just as the terminator does.
        if (n < 3 || at + n > Size) break;  // the terminator, or an item that does not fit
        l.bytes_.insert(l.bytes_.end(), Data + at, Data + at + n);
        at += n;
    }
    appendCount(l.bytes_, 0);
    return l;
}

// Builds a list of one item: "ab" becomes 04 00 61 62 00 00. The count has 16 bits and includes
// itself, so 65533 bytes is the longest payload. An empty or longer one gives no list, which
// callers have to test for.
PItemIDList PItemIDList::FromPayload(std::string_view Payload)
{
    if (Payload.empty() || Payload.size() + 2 > 0xFFFF) return {};
    PItemIDList l;
    l.bytes_.reserve(Payload.size() + 4);
    appendCount(l.bytes_, Payload.size() + 2);
    l.bytes_.insert(l.bytes_.end(), Payload.begin(), Payload.end());
    appendCount(l.bytes_, 0);
    return l;
}

int PItemIDList::Count() const
{
    int n = 0;
    for (size_t at = 0; at + 2 <= bytes_.size();) {
        const uint16_t c = readCount(&bytes_[at]);
        if (c == 0) break;
        ++n;
        at += c;
    }
    return n;
}

// The view points into this list's bytes, so it is valid only while the list lives unchanged. An
// index below 0 or past the end gives an empty view; callers rely on this when they ask for
// Count() - 1 of a list without items.
std::string_view PItemIDList::Payload(int Index) const
{
    if (Index < 0) return {};
    for (size_t at = 0; at + 2 <= bytes_.size();) {
        const uint16_t c = readCount(&bytes_[at]);
        if (c == 0) break;
        if (Index-- == 0) return {reinterpret_cast<const char*>(&bytes_[at + 2]), size_t(c - 2)};
        at += c;
    }
    return {};
}

// The first N items, with N clamped to what is there: Head(0) is the empty list and a too large N
// gives the whole list. Only no list at all gives no list back.
PItemIDList PItemIDList::Head(int N) const
{
    if (bytes_.empty()) return {};
    auto offs = itemOffsets(bytes_);
    N = std::clamp(N, 0, int(offs.size()) - 1);
    PItemIDList l;
    // The offset of item N is also the length of the N items before it, and the clamp lets N name
    // the terminator's offset. With offsets {0, 5, 9}, Head(1) copies bytes 0 to 4.
    l.bytes_.assign(bytes_.begin(), bytes_.begin() + long(offs[size_t(N)]));
    appendCount(l.bytes_, 0);
    return l;
}

PItemIDList PItemIDList::Item(int Index) const
{
    if (bytes_.empty() || Index < 0) return {};
    auto offs = itemOffsets(bytes_);
    // The last offset is the terminator's and not an item's, hence the less one.
    if (Index >= int(offs.size()) - 1) return {};
    PItemIDList l;
    l.bytes_.assign(bytes_.begin() + long(offs[size_t(Index)]),
                    bytes_.begin() + long(offs[size_t(Index) + 1]));
    appendCount(l.bytes_, 0);
    return l;
}

// Joins two lists by dropping the terminator of each and writing a single one at the end. The
// empty list is neutral, and no list counts as empty unless both sides are none, in which case the
// result is none too.
PItemIDList PItemIDList::operator+(const PItemIDList& Other) const
{
    if (bytes_.empty() && Other.bytes_.empty()) return {};
    PItemIDList l;
    if (!bytes_.empty()) l.bytes_.assign(bytes_.begin(), bytes_.end() - 2);
    if (!Other.bytes_.empty()) l.bytes_.insert(l.bytes_.end(), Other.bytes_.begin(), Other.bytes_.end() - 2);
    appendCount(l.bytes_, 0);
    return l;
}

// The payload is exactly two bytes, kind and which root. Readers check for this size before they
// look at the second byte, so a change of layout has to be made there as well.
PItemIDList MakeRootItem(uint8_t Which)
{
    const char payload[2] = {char(ItemKindRoot), char(Which)};
    return PItemIDList::FromPayload(std::string_view(payload, 2));
}

// The payload carries the whole mount point and not just its last name, so ShellPathOfIdList can
// take the path from the item without asking the mount table.
PItemIDList MakeMountItem(const std::string& MountPoint)
{
    return PItemIDList::FromPayload(std::string(1, char(ItemKindMount)) + MountPoint);
}

// The name goes in as raw bytes, also when it is not valid UTF-8, so the path built from the item
// later is the one on disk. Folder only picks the kind byte; it is a record of what was found when
// the item was made.
PItemIDList MakeFileSystemItem(const std::string& Name, bool Folder)
{
    return PItemIDList::FromPayload(std::string(1, char(Folder ? ItemKindFolder : ItemKindFile)) + Name);
}

namespace {
uint8_t kindOf(std::string_view payload) { return payload.empty() ? 0 : uint8_t(payload[0]); }
bool isFsKind(uint8_t k) { return k == ItemKindFolder || k == ItemKindFile; }
}  // namespace

// The raw name held by the last item, or an empty string when that item is a root, a mount or
// missing. Callers use the empty string as their test for "not a file or folder item".
std::string FileSystemItemName(const PItemIDList& Item)
{
    std::string_view p = Item.Payload(Item.Count() - 1);
    if (!isFsKind(kindOf(p))) return {};
    return std::string(p.substr(1));
}

// For display only: control characters come out escaped, so the result may differ from the name on
// disk and must not be used to build a path or to look an entry up.
std::string ShellReadableName(std::string_view RawName)
{
    return qor::platform::escapeControls(RawName, qor::platform::KeepBidiControls);
}

// ---- session folders -------------------------------------------------------------------------

namespace {
// Accepts a variable only when it holds an absolute path. Unset, empty and relative values all
// yield the fallback.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v && *v == '/') ? std::string(v) : fallback;
}

// Lets paths be compared as text and extended with "/": "/home/u//" becomes "/home/u". The size
// test leaves "/" itself whole.
std::string stripSlashes(std::string p)
{
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool isDirectory(const std::string& path) { return ShellIsFolder(path); }

std::string mountInfoPath = "/proc/self/mountinfo";

// "\040" and friends of the mount table.
std::string unescapeMount(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(uint8_t(s[i + 1])) &&
            std::isdigit(uint8_t(s[i + 2])) && std::isdigit(uint8_t(s[i + 3]))) {
            // Three octal digits make one byte: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The
            // i += 3 skips the digits and the loop's own step skips the backslash.
            out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// True for dir itself and what lies below it, by whole names: "/media/a" is in "/media", "/mediax"
// is not. Expects dir without a trailing slash; "/" is handled apart because the character after
// it is already part of a name.
bool startsWithDir(const std::string& path, const std::string& dir)
{
    if (dir.empty()) return false;
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}
}  // namespace

// The stat call of the shell's paths. It holds the folder of the entry first and then asks for the
// entry inside that descriptor, so the answer belongs to the folder that was examined. False
// always comes with errno set, which callers turn into an HRESULT; a refusal also leaves its words
// for SxTakeLookRefusal.
bool ShellLookAt(const std::string& Path, struct stat& St, bool FollowLink)
{
    // The root has no folder of its own to be held in.
    if (Path.find_first_not_of('/') == std::string::npos && !Path.empty()) {
        const qor::platform::HeldFolder root = qor::platform::holdFolder("/");
        return root.held() && ::fstat(root.fd(), &St) == 0;
    }
    // The words of the last look refused are kept until taken: looks that succeed on the way
    // from a refused bind to its error leave them.
    const qor::platform::HeldName at =
        FollowLink ? qor::platform::holdName(Path) : qor::platform::holdEntry(Path);
    if (!at.folder.held()) {
        lookRefusal = at.blockedAt.empty() ? std::string() : "\"" + Path + "\" " + at.refusal;
        // Set after the text has been put together, as building strings may change errno. EPERM
        // fills in for a refusal without an error number.
        errno = at.error ? at.error : EPERM;
        return false;
    }
    if (at.link.foreign) {
        // The person's own links may lead to the other user's: both are named.
        const std::string& link = at.link.name;
        lookRefusal = "\"" + Path + "\" " +
                      (link.empty() || link == Path ? std::string() : "leads to \"" + link + "\", which ") +
                      qor::platform::notReadThroughLink(at.link);
        errno = EPERM;
        return false;
    }
    // The link is not followed here even with FollowLink, since that was holdName's work. An entry
    // which is a link at this point is described as the link.
    if (::fstatat(at.folder.fd(), at.leaf.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) return true;
    // An ordinary failure such as ENOENT has no words of its own, so an older refusal must not be
    // left to be shown with it. errno is still the one of fstatat.
    lookRefusal.clear();
    return false;
}

bool ShellIsFolder(const std::string& Path)
{
    return !Path.empty() && qor::platform::holdFolder(Path).held();
}

// Asks whether this process may use the path in the given access mode. A folder is held itself and
// asked about as "."; anything else is held by its parent folder and asked about by name. A path
// that cannot be held, or that leads through another user's link, counts as not usable.
bool ShellMayUse(const std::string& Path, int Mode)
{
    if (Path.empty()) return false;
    const qor::platform::HeldFolder folder = qor::platform::holdFolder(Path);
    const qor::platform::HeldName at =
        folder.held() ? qor::platform::HeldName() : qor::platform::holdName(Path);
    if (!folder.held() && (!at.ok() || at.link.foreign)) return false;
    const int dir = folder.held() ? folder.fd() : at.folder.fd();
    return ::faccessat(dir, folder.held() ? "." : at.leaf.c_str(), Mode,
                       folder.held() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// HOME if it is an absolute path, then the user database, then "/". The result has no trailing
// slash, which the equality test in ShellDesktopDirectory and the prefix tests of
// ShellIdListOfPath depend on.
std::string ShellHomeDirectory()
{
    std::string home = envOr("HOME", "");
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    return stripSlashes(home.empty() ? std::string("/") : home);
}

// Looks up XDG_<Key>_DIR in the user's user-dirs.dirs. The first line for the key with an absolute
// value wins; without one, four keys have a default name below home and other keys give home
// itself.
std::string ShellXdgUserDir(const std::string& Key)
{
    const std::string home = ShellHomeDirectory();
    const std::string config = envOr("XDG_CONFIG_HOME", home + "/.config");
    // The file is read again only when it changed: paths are asked for per item.
    struct Cache {
        std::string file;
        int64_t mtime = -1;
        std::vector<std::string> lines;
    };
    // One cache per thread, so no lock is needed; each thread reads the file for itself.
    thread_local Cache cache;
    const std::string file = config + "/user-dirs.dirs";
    struct stat st {};
    // Nanoseconds, so two edits within one second still differ where the file system records it. A
    // file that cannot be looked at gets -2, distinct from the -1 of a fresh cache, and its
    // absence is cached like any other state.
    const int64_t mtime =
        ShellLookAt(file, st, true) ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -2;
    if (cache.file != file || cache.mtime != mtime) {
        cache = Cache{file, mtime, {}};
        // A small text file of the user's: a named pipe or a huge file there counts as none.
        std::istringstream in(qor::platform::readSmallFile(file, qor::platform::DesktopFileMaxBytes).text);
        std::string l;
        while (std::getline(in, l)) cache.lines.push_back(l);
    }
    std::string want = "XDG_" + Key + "_DIR=";
    for (const std::string& line : cache.lines) {
        // The match is at the start of the line, so a commented line such as
        // "#XDG_DESKTOP_DIR=..." is passed over.
        if (line.compare(0, want.size(), want) != 0) continue;
        std::string v = line.substr(want.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // With home "/home/u" the value "$HOME/Bureau" becomes "/home/u/Bureau". "$HOME/" ends as
        // "/home/u" once the slash is stripped, which ShellDesktopDirectory reads as having no
        // desktop folder.
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        if (!v.empty() && v[0] == '/') return stripSlashes(v);
    }
    if (Key == "DESKTOP") return home + "/Desktop";
    if (Key == "DOCUMENTS") return home + "/Documents";
    if (Key == "PICTURES") return home + "/Pictures";
    if (Key == "TEMPLATES") return home + "/Templates";
    return home;
}

// Empty when there is no desktop folder, either because the setting points at home itself or
// because the folder is not there. Callers must expect that; without the home test the desktop
// would list the whole home folder.
std::string ShellDesktopDirectory()
{
    std::string d = ShellXdgUserDir("DESKTOP");
    if (d == ShellHomeDirectory() || !isDirectory(d)) return {};
    return d;
}

// Only composes the path; the folder need not exist. TrashFolder treats a missing one as an empty
// trash.
std::string ShellTrashDirectory()
{
    return envOr("XDG_DATA_HOME", ShellHomeDirectory() + "/.local/share") + "/Trash/files";
}

namespace {
// The mount points as last read; read again when flushed or after a second, so a listing of
// many items reads the table once.
struct MountCache {
    std::vector<std::string> points;
    std::chrono::steady_clock::time_point read;
    bool valid = false;
} mountCache;
// Measured on the steady clock, so setting the system time neither freezes the cache nor drops it
// early.
constexpr auto MountCacheLife = std::chrono::seconds(1);
std::vector<std::string> readMountPoints();
}  // namespace

// Reads the mount table from another file, or from the system's again when Path is empty. The
// flush is needed because points from the former table would otherwise be served for up to a
// second.
void ShellSetMountInfoPath(const std::string& Path)
{
    mountInfoPath = Path.empty() ? std::string("/proc/self/mountinfo") : Path;
    ShellFlushMountPoints();
}

void ShellFlushMountPoints() { mountCache.valid = false; }

// Returns a copy, so a caller can go on looping over it while the cache is read anew. "/" comes
// first, then the volumes in the order of the table.
std::vector<std::string> ShellMountPoints()
{
    const auto now = std::chrono::steady_clock::now();
    if (!mountCache.valid || now - mountCache.read > MountCacheLife) {
        mountCache.points = readMountPoints();
        mountCache.read = now;
        mountCache.valid = true;
    }
    return mountCache.points;
}

namespace {
std::vector<std::string> readMountPoints()
{
    // File system types that hold no volume a person would look for. An entry of such a type is
    // left out even when it is mounted below /media or /mnt.
    static const char* const pseudo[] = {
        "proc",    "sysfs",       "devtmpfs", "devpts",   "cgroup", "cgroup2",   "tmpfs",  "securityfs",
        "debugfs", "tracefs",     "configfs", "fusectl",  "mqueue", "hugetlbfs", "pstore", "bpf",
        "autofs",  "binfmt_misc", "overlay",  "squashfs", "nsfs",   "efivarfs",  "ramfs",  "rpc_pipefs"};
    // The root is put in without asking the table, so Computer shows at least "File System" when
    // the table cannot be read.
    std::vector<std::string> out{"/"};
    const char* user = std::getenv("USER");
    std::string runMedia = std::string("/run/media/") + (user ? user : "");
    std::ifstream in(mountInfoPath);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::vector<std::string> f;
        size_t at = 0;
        while (at < line.size()) {
            size_t sp = line.find(' ', at);
            if (sp == std::string::npos) sp = line.size();
            f.push_back(line.substr(at, sp - at));
            at = sp + 1;
        }
        // The number of optional fields varies, so the type is found by the lone "-" before it and
        // not by position. In "36 35 98:0 / /mnt/my\040disk rw shared:1 - ext4 /dev/sda1 rw" the
        // mount point is f[4], the dash f[7] and the type f[8].
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || dash + 1 == f.end()) continue;
        const std::string mp = unescapeMount(f[4]);
        const std::string& fstype = *(dash + 1);
        if (std::find(std::begin(pseudo), std::end(pseudo), fstype) != std::end(pseudo)) continue;
        // Only points strictly below the places for removable and hand-made mounts count; "/mnt"
        // itself or "/boot" does not. Without USER the third place is not tried.
        bool userVisible = (startsWithDir(mp, "/media") && mp != "/media") ||
                           (startsWithDir(mp, "/mnt") && mp != "/mnt") ||
                           (user && startsWithDir(mp, runMedia) && mp != runMedia);
        // The table can name one mount point several times when mounts are stacked; it is listed
        // once.
        if (userVisible && std::find(out.begin(), out.end(), mp) == out.end()) out.push_back(mp);
    }
    return out;
}
}  // namespace

// ---- path <-> list ---------------------------------------------------------------------------

namespace {
// Text resolution of "." and "..", repeated and trailing '/'; empty for a relative path.
std::string normalisePath(const std::string& path)
{
    if (path.empty() || path[0] != '/') return {};
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        size_t sl = path.find('/', at);
        if (sl == std::string::npos) sl = path.size();
        std::string c = path.substr(at, sl - at);
        // ".." at the root has nothing to take away and stays at the root. "/a/./b/../c/" collects
        // a, b, drops b, then takes c and gives "/a/c". The disk is not asked, so ".." after a
        // link leaves the link and not its target.
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        at = sl + 1;
    }
    std::string out;
    for (auto& c : parts) out += "/" + c;
    return out.empty() ? "/" : out;
}

bool isFolderPath(const std::string& path) { return isDirectory(path); }

// Appends the file-system items of the names of `rest` ("a/b/c", no leading '/') under `base`.
PItemIDList appendNames(PItemIDList list, const std::string& base, const std::string& rest)
{
    // For the root the running path starts empty, so the first name gives "/a" and not "//a".
    std::string at = base == "/" ? std::string() : base;
    size_t i = 0;
    while (i < rest.size()) {
        size_t sl = rest.find('/', i);
        if (sl == std::string::npos) sl = rest.size();
        std::string name = rest.substr(i, sl - i);
        at += "/" + name;
        // Each step asks the disk whether the path so far is a folder, so the item's kind is what
        // the disk says now. A link that may be followed to a folder gets the folder kind.
        PItemIDList item = MakeFileSystemItem(name, isFolderPath(at));
        if (!item) return {};
        list = list + item;
        i = sl + 1;
    }
    return list;
}

// Expects that dir holds path, as startsWithDir has it. "/home/u/a/b" after "/home/u" gives "a/b";
// after "/" only the one slash is cut.
std::string restAfter(const std::string& path, const std::string& dir)
{
    if (path.size() == dir.size()) return {};
    return path.substr(dir == "/" ? 1 : dir.size() + 1);
}
}  // namespace

// Turns an absolute path into its list as seen from the desktop. The path is resolved as text,
// must exist, and is then hung below the nearest known place. With home "/home/u", "/home/u/a"
// gives Home, a; "/mnt/d/x" gives Computer, the mount /mnt/d, x. On failure Absolute is no list.
HRESULT ShellIdListOfPath(const std::string& Path, PItemIDList& Absolute)
{
    Absolute = {};
    std::string p = normalisePath(Path);
    if (p.empty()) return E_INVALIDARG;
    // System calls stop at a NUL, so a name holding one would be looked up as a shorter path than
    // the list would then record.
    if (Path.find('\0') != std::string::npos) return E_INVALIDARG;
    // Only what exists has a list (a dangling link exists as itself).
    struct stat st {};
    if (!ShellLookAt(p, st, false)) return HResultFromErrno(errno);
    // The longest of home, trash and the mount points that holds the path.
    const std::string home = ShellHomeDirectory(), trash = ShellTrashDirectory();
    std::string best;
    PItemIDList bestList;
    auto consider = [&](const std::string& dir, PItemIDList list) {
        // Only a strictly longer place replaces the best one, so at equal length the first
        // considered stays: a mount point before home. For "/home/u/a" the root "/" is taken first
        // and then gives way to "/home/u".
        if (startsWithDir(p, dir) && (bestList.IsNone() || dir.size() > best.size())) {
            best = dir;
            bestList = std::move(list);
        }
    };
    for (const auto& mp : ShellMountPoints())
        consider(mp, MakeRootItem(RootItemComputer) + MakeMountItem(mp));
    consider(home, MakeRootItem(RootItemHome));
    // The trash folder's own path is not taken for the Trash item, because that item has no path:
    // ShellPathOfIdList would give an empty string for it. The folder gets an ordinary list of
    // names instead.
    if (startsWithDir(p, trash) && p != trash) consider(trash, MakeRootItem(RootItemTrash));
    if (bestList.IsNone()) return E_INVALIDARG;
    Absolute = appendNames(bestList, best, restAfter(p, best));
    return Absolute ? S_OK : E_INVALIDARG;
}

// The way back from a list to a path, worked out from the items alone without looking at the files
// they name. Items are taken in order, each extending the path so far; a list whose items do not
// fit together, or that ends at Computer or Trash, gives an empty string.
std::string ShellPathOfIdList(const PItemIDList& Absolute)
{
    int n = Absolute.Count();
    if (n == 0) return ShellDesktopDirectory();
    std::string path;
    // Set while the item last read has no path to show. Trash sets the path and virt together:
    // Trash alone gives an empty string, while Trash followed by "x" gives the trash folder's path
    // plus "/x".
    bool virt = false;
    for (int i = 0; i < n; ++i) {
        std::string_view p = Absolute.Payload(i);
        uint8_t k = kindOf(p);
        if (k == ItemKindRoot && i == 0 && p.size() == 2) {
            switch (uint8_t(p[1])) {
                case RootItemHome: path = ShellHomeDirectory(); break;
                case RootItemTrash: path = ShellTrashDirectory(); break;
                default: path.clear();
            }
            virt = uint8_t(p[1]) != RootItemHome;
        } else if (k == ItemKindMount && i == 1 && !path.size() && virt) {
            path = std::string(p.substr(1));
            virt = false;
        } else if (isFsKind(k) && p.size() > 1) {
            // A file or folder as the first item is an entry of the desktop folder. Without such a
            // folder the path stays empty and the list has no path; the same test refuses a name
            // directly under Computer.
            if (i == 0) path = ShellDesktopDirectory();
            if (path.empty()) return {};
            path = (path == "/" ? std::string() : path) + "/" + std::string(p.substr(1));
            virt = false;
        } else {
            return {};
        }
    }
    return virt ? std::string() : path;
}

// ---- folders ---------------------------------------------------------------------------------

namespace {
// Order of names as a person expects: letters without case (Unicode case folding), runs of
// digits by their number; bytes decide between names that are otherwise equal. The same
// order under every locale, and no text is copied: folders of many thousand names sort in
// a fraction of a second.
char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const auto c = uint8_t(s[i]);
    // The length of the UTF-8 sequence from the high bits of its first byte; 0 marks a byte that
    // cannot start one.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > s.size()) {
        ++i;
        // Maps into the surrogate range, which well-formed UTF-8 does not encode, so a stray byte
        // does not tie with a real letter: 0xFF becomes 0xDCFF. One byte is consumed, so the loop
        // of compareNames moves on for any input.
        return 0xDC00 + c;  // a stray byte orders by itself
    }
    // The mask removes the length bits of the first byte: 0x1F, 0x0F and 0x07 for lengths 2, 3 and
    // 4. For C3 A9 this gives 3, and the loop makes it 3 * 64 + 0x29 = 0xE9, an e with acute
    // accent.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto t = uint8_t(s[i + size_t(k)]);
        if ((t & 0xC0) != 0x80) {
            // A sequence broken off early gives up only its first byte; what follows is decoded
            // afresh, so a good letter after the break is not swallowed.
            ++i;
            return 0xDC00 + c;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    i += size_t(len);
    return cp;
}

// ASCII is folded by hand, as most calls in a sort are for such letters and need no table.
char32_t folded(char32_t c)
{
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

bool isDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Returns -1, 0 or 1, and 0 only for identical bytes, which keeps the order of a folder definite.
// "file9" comes before "File10": the letters fold equal, then one digit is fewer than two. "a01"
// and "a1" tie as numbers, and the bytes put "a01" first.
int compareNames(std::string_view x, std::string_view y)
{
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigitAt(x, i) && isDigitAt(y, j)) {
            // Numbers: without leading zeros the longer is larger, else digit by digit.
            while (isDigitAt(x, i + 1) && x[i] == '0') ++i;
            while (isDigitAt(y, j + 1) && y[j] == '0') ++j;
            size_t ei = i, ej = j;
            while (isDigitAt(x, ei)) ++ei;
            while (isDigitAt(y, ej)) ++ej;
            // Numbers are compared as text, by length and then by digits, so a run of digits of
            // any length cannot overflow. The zero skipping above leaves the last digit, so "000"
            // is compared as "0".
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            if (int r = x.substr(i, ei - i).compare(y.substr(j, ej - j))) return r < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t ca = folded(nextCodePoint(x, i)), cb = folded(nextCodePoint(y, j));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One name is used up while the other goes on: the shorter one comes first, "a" before "ab".
    if ((i < x.size()) != (j < y.size())) return i < x.size() ? 1 : -1;
    const int r = x.compare(y);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// What one look tells about an entry. link describes the entry itself, the other fields what it
// leads to. exists false means the rest are just defaults.
struct FileFacts {
    bool exists = false;
    bool link = false;
    bool folder = false;
    int64_t size = 0;
    int64_t mtime = 0;
};

FileFacts factsOf(const std::string& path)
{
    FileFacts f;
    struct stat st {};
    if (!ShellLookAt(path, st, false)) return f;
    f.exists = true;
    f.link = S_ISLNK(st.st_mode);
    if (f.link) {
        struct stat t {};
        // Size, time and folder come from the target, so a link to a folder lists and sorts as a
        // folder. f.link has been taken from the first look and stays.
        if (ShellLookAt(path, t, true)) st = t;  // a dangling link or a loop keeps its own facts
    }
    f.folder = S_ISDIR(st.st_mode);
    f.size = int64_t(st.st_size);
    f.mtime = int64_t(st.st_mtime);
    return f;
}

// The folder's entries, read through a descriptor of the folder held through the door: a folder
// on the way swapped for another user's link lists nothing. Null with errno.
DIR* openHeldFolder(const std::string& path)
{
    const qor::platform::HeldFolder folder = qor::platform::holdFolder(path);
    if (!folder.held()) return nullptr;
    // Opens the held folder a second time, for a descriptor with a reading position of its own
    // which can be given to the DIR while the hold ends with this function.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        // After success closedir also closes the descriptor; after a failure it still belongs to
        // this function. close may change errno, which the caller reads.
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return d;
}

// Whether the entry Name of the held folder at Dir (whose path is Folder) is a folder or leads to
// one: a link is followed only as the door follows it (the person's own, never another user's).
bool leadsToFolder(int dir, const std::string& folder, const char* name)
{
    struct stat st {};
    // Asks within the open folder, so the entry is the one readdir just named. Only a link goes on
    // to ShellIsFolder by path.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode);
    return ShellIsFolder((folder == "/" ? std::string() : folder) + "/" + name);
}

// Whether a folder holds a folder: read until the first one, at most this many entries;
// a folder that cannot be read, or that holds more, may have sub-folders.
constexpr int SubfolderScanLimit = 512;
bool mayHaveSubfolders(const std::string& path)
{
    DIR* d = openHeldFolder(path);
    if (!d) return true;
    bool found = false;
    int seen = 0;
    while (dirent* e = ::readdir(d)) {
        // Every folder holds "." and "..", so counting them would give each one a sub-folder.
        // Other names with a leading dot do count.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (++seen > SubfolderScanLimit) {
            found = true;
            break;
        }
        if (e->d_type == DT_DIR) {
            found = true;
            break;
        }
        // Some file systems do not fill in d_type, and a link does not tell where it leads; only
        // these two cases cost a further look.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            if (leadsToFolder(::dirfd(d), path, e->d_name)) {
                found = true;
                break;
            }
        }
    }
    ::closedir(d);
    return found;
}

class DirectoryFolder;
class ComputerFolder;
class TrashFolder;

// A folder that is a directory of the file system (also a mount point and the trash).
class DirectoryFolder : public IShellFolder {
public:
    DirectoryFolder(PItemIDList abs, std::string path) : abs_(std::move(abs)), path_(std::move(path)) {}
    PItemIDList AbsoluteIdList() const override { return abs_; }
    std::string Path() const override { return path_; }

    // Lists in the order the disk gives; sorting is the caller's, through CompareIDs or the sort
    // keys. Each call reads the folder again.
    HRESULT EnumObjects(uint32_t Flags, std::vector<PItemIDList>& Items) override
    {
        Items.clear();
        DIR* d = openHeldFolder(path_);
        // A missing folder is an empty listing for a class that says so, as the trash does. Any
        // other failure, a refusal included, is reported.
        if (!d) return missingIsEmpty() && errno == ENOENT ? S_OK : HResultFromErrno(errno);
        const int fd = ::dirfd(d);
        while (dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
            if (n[0] == '.' && !(Flags & SHCONTF_INCLUDEHIDDEN)) continue;
            bool folder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                folder = leadsToFolder(fd, path_, n);
            }
            // The kind has to be known before this test, as Flags asks for folders and for other
            // entries separately. A link to a folder goes with the folders.
            if (!(Flags & (folder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS))) continue;
            PItemIDList item = MakeFileSystemItem(n, folder);
            if (item) Items.push_back(std::move(item));
        }
        ::closedir(d);
        return S_OK;
    }

protected:
    virtual bool missingIsEmpty() const { return false; }
    // Decides two attributes of the items: whether they count as part of the file system, and
    // whether renaming is offered. It does not change how they are listed.
    virtual bool childrenAreFileSystem() const { return true; }

    // The path of an item directly in this folder, or empty when the item is not a file or folder
    // item.
    std::string childPath(const PItemIDList& Item) const
    {
        std::string n = FileSystemItemName(Item);
        if (n.empty()) return {};
        return (path_ == "/" ? std::string() : path_) + "/" + n;
    }

    HRESULT bindChild(const PItemIDList& Item, IShellFolderPtr& Folder) override;

    // Works out the attributes from one look at the entry. The ones that cost further calls are
    // worked out only if Requested names them, so a bit missing from the result may mean it was
    // not asked for. An entry that is gone has none.
    uint32_t childAttributes(const PItemIDList& Item, uint32_t Requested) override
    {
        const std::string p = childPath(Item);
        FileFacts f = factsOf(p);
        if (!f.exists) return 0;
        const std::string name = FileSystemItemName(Item);
        uint32_t a = SFGAO_CANCOPY | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
        if (childrenAreFileSystem()) a |= SFGAO_FILESYSTEM;
        // Asked only when wanted: a listing asks for every item, and the answer is the folder's.
        constexpr uint32_t byFolder = SFGAO_CANMOVE | SFGAO_CANDELETE | SFGAO_CANRENAME;
        // Moving, deleting and renaming change the folder's list of names, so POSIX asks for write
        // access to the folder and not to the file. Hence path_ here, but the entry's own path for
        // SFGAO_READONLY below.
        if ((Requested & byFolder) && ShellMayUse(path_, W_OK))
            a |= SFGAO_CANMOVE | SFGAO_CANDELETE | (childrenAreFileSystem() ? SFGAO_CANRENAME : 0u);
        if (f.link) a |= SFGAO_LINK;
        if (name[0] == '.') a |= SFGAO_HIDDEN;
        if ((Requested & SFGAO_READONLY) && !ShellMayUse(p, W_OK)) a |= SFGAO_READONLY;
        if (f.folder) {
            a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
            if ((Requested & SFGAO_HASSUBFOLDER) && mayHaveSubfolders(p)) a |= SFGAO_HASSUBFOLDER;
        }
        return a;
    }

    // The entry itself is looked at, so a dangling link exists.
    bool childExists(const PItemIDList& Item) override
    {
        struct stat st {};
        std::string p = childPath(Item);
        return !p.empty() && ShellLookAt(p, st, false);
    }

    // For parsing, the raw full path, or the raw name alone with SHGDN_INFOLDER; both can be given
    // back to the system. Otherwise the escaped form for the eye.
    std::string childName(const PItemIDList& Item, uint32_t Flags) override
    {
        if (Flags & SHGDN_FORPARSING)
            return (Flags & SHGDN_INFOLDER) ? FileSystemItemName(Item) : childPath(Item);
        return ShellReadableName(FileSystemItemName(Item));
    }

    // Name is a single raw name and not a path. "." and ".." are turned away because their items
    // would stand for this folder or its parent and give a second list for the same place.
    HRESULT parseChild(std::string_view Name, PItemIDList& Item) override
    {
        std::string n(Name);
        if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ||
            n.find('\0') != std::string::npos)
            return E_INVALIDARG;
        std::string p = (path_ == "/" ? std::string() : path_) + "/" + n;
        struct stat st {};
        if (!ShellLookAt(p, st, false)) return HResultFromErrno(errno);
        Item = MakeFileSystemItem(n, isDirectory(p));
        return Item ? S_OK : E_INVALIDARG;
    }

    // Column 1 orders by size, 2 by type name, 3 by time; any other column gives 0. A tie also
    // gives 0 and leaves the decision to CompareIDs, which then goes by name. Each call looks at
    // the disk for both items, which SortKeyOf spares a sort.
    int compareChildren(intptr_t Column, const PItemIDList& A, const PItemIDList& B) override
    {
        if (Column == 1 || Column == 3) {
            FileFacts fa = factsOf(childPath(A)), fb = factsOf(childPath(B));
            int64_t va = Column == 1 ? fa.size : fa.mtime, vb = Column == 1 ? fb.size : fb.mtime;
            if (Column == 1 && fa.folder) va = 0;  // folders have no size of their own
            if (Column == 1 && fb.folder) vb = 0;
            if (va != vb) return va < vb ? -1 : 1;
        } else if (Column == 2) {
            std::string ta = ShellTypeNameOfIdList(abs_ + A), tb = ShellTypeNameOfIdList(abs_ + B);
            if (int r = compareNames(ta, tb)) return r;
        }
        return 0;
    }

    // Gathers what the column needs once per item, so sorting n items takes n looks at the disk
    // and not two for every comparison. The key points at the caller's list, which has to outlive
    // it.
    ShellSortKey SortKeyOf(intptr_t Column, const PItemIDList& Item) override
    {
        ShellSortKey k;
        k.Item = &Item;
        if (Item.Count() != 1) return k;
        k.Kind = kindOf(Item.Payload(0));
        if (!isFsKind(k.Kind)) return k;
        k.Name = Item.Payload(0).substr(1);
        if (Column == 1 || Column == 3) {
            const FileFacts f = factsOf(childPath(Item));
            k.Value = Column == 3 ? f.mtime : f.folder ? 0 : f.size;  // folders have no size of their own
        } else if (Column == 2) {
            k.Text = ShellTypeNameOfIdList(abs_ + Item);
        }
        return k;
    }

    // The order CompareIDs gives one-item file-system lists, from the keys.
    int CompareSortKeys(intptr_t Column, const ShellSortKey& A, const ShellSortKey& B) override
    {
        // Keys without a file or folder item have no values to compare, so they take the base
        // class's way through CompareIDs. The steps below follow the ones of CompareIDs and
        // compareChildren; a change to one order has to be made in the other too.
        if (!isFsKind(A.Kind) || !isFsKind(B.Kind)) return IShellFolder::CompareSortKeys(Column, A, B);
        if (A.Kind != B.Kind) return A.Kind == ItemKindFolder ? -1 : 1;
        if ((Column == 1 || Column == 3) && A.Value != B.Value) return A.Value < B.Value ? -1 : 1;
        if (Column == 2)
            if (int r = compareNames(A.Text, B.Text)) return r;
        return compareNames(A.Name, B.Name);
    }

    // Renames within this folder only. On success NewItem is the one-item list of the new name; on
    // failure it is no list. A refusal to hold the folder leaves its words for
    // SxTakeRenameRefusal.
    HRESULT renameChild(const PItemIDList& Item, const std::string& NewName, PItemIDList& NewItem) override
    {
        NewItem = {};
        // 255 bytes is the usual limit of a name on Linux. A "/" would turn the rename into a move
        // to another folder.
        if (NewName.empty() || NewName == "." || NewName == ".." || NewName.find('/') != std::string::npos ||
            NewName.find('\0') != std::string::npos || NewName.size() > 255)
            return E_INVALIDARG;
        const std::string from = FileSystemItemName(Item);
        if (from.empty()) return E_INVALIDARG;
        // Handled before the rename, since RENAME_NOREPLACE would answer EEXIST for a name that is
        // its own target.
        if (from == NewName) {
            NewItem = Item.Last();
            return S_OK;
        }
        // In the folder held as it is now: another user who swapped it (or one on the way) for a
        // link does not choose where the rename happens.
        std::string why;
        const qor::platform::HeldFolder folder = qor::platform::holdFolder(path_, &why);
        if (!folder.held()) {
            renameRefusal = "\"" + path_ + "\" " + why;
            return HResultFromErrno(errno ? errno : EPERM);
        }
        // Never replaces an existing name: the kernel refuses atomically where it can.
        const int at = folder.fd();
        if (::renameat2(at, from.c_str(), at, NewName.c_str(), RENAME_NOREPLACE) != 0) {
            // EINVAL and ENOSYS say that the file system or the kernel does not know the flag;
            // only then is the name looked for first and a plain rename used. Any other error is
            // the real answer, EEXIST for a taken name among them.
            if (errno != EINVAL && errno != ENOSYS) return HResultFromErrno(errno);
            struct stat st {};
            if (::fstatat(at, NewName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return HResultFromErrno(EEXIST);
            if (::renameat(at, from.c_str(), at, NewName.c_str()) != 0) return HResultFromErrno(errno);
        }
        // The kind is read again from the renamed entry, as the old item may have been made when
        // something else had that name.
        const bool folderNow = leadsToFolder(at, path_, NewName.c_str());
        NewItem = MakeFileSystemItem(NewName, folderNow);
        return S_OK;
    }

    PItemIDList abs_;
    std::string path_;
};

// The trash: its files folder, whose items are no longer part of the file system a person
// browses (they cannot be renamed in place). A trash that was never used is empty.
class TrashFolder : public DirectoryFolder {
public:
    TrashFolder() : DirectoryFolder(MakeRootItem(RootItemTrash), ShellTrashDirectory()) {}
    // The trash shows no path of its own, though path_ is set: listing, looking and binding inside
    // the base class go on using path_.
    std::string Path() const override { return {}; }

protected:
    bool missingIsEmpty() const override { return true; }
    bool childrenAreFileSystem() const override { return false; }
};

// Follows a link, so a link to a folder can be opened. The new folder keeps the path through the
// link, and its list is this folder's list plus the item, so both still lead back here.
HRESULT DirectoryFolder::bindChild(const PItemIDList& Item, IShellFolderPtr& Folder)
{
    const std::string p = childPath(Item);
    if (p.empty()) return E_INVALIDARG;
    struct stat st {};
    if (!ShellLookAt(p, st, true)) return HResultFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return HResultFromErrno(ENOTDIR);
    Folder = std::make_shared<DirectoryFolder>(abs_ + Item.Last(), p);
    return S_OK;
}

// The last name of the mount point: "/mnt/disk" shows as "disk". Two mounts may share a display
// name; ComputerFolder::parseChild then takes the first.
std::string mountDisplayName(const std::string& mp)
{
    if (mp == "/") return "File System";
    size_t sl = mp.rfind('/');
    return ShellReadableName(sl == std::string::npos ? mp : mp.substr(sl + 1));
}

// Computer: "File System" and the mounted volumes a person sees.
class ComputerFolder : public IShellFolder {
public:
    PItemIDList AbsoluteIdList() const override { return MakeRootItem(RootItemComputer); }
    std::string Path() const override { return {}; }
    HRESULT EnumObjects(uint32_t Flags, std::vector<PItemIDList>& Items) override
    {
        Items.clear();
        // Everything in Computer is a folder, so a listing that does not ask for folders is empty.
        if (!(Flags & SHCONTF_FOLDERS)) return S_OK;
        for (const auto& mp : ShellMountPoints())
            if (PItemIDList item = MakeMountItem(mp)) Items.push_back(std::move(item));
        return S_OK;
    }

protected:
    static std::string mountOf(const PItemIDList& Item)
    {
        std::string_view p = Item.Payload(Item.Count() - 1);
        return kindOf(p) == ItemKindMount ? std::string(p.substr(1)) : std::string();
    }
    HRESULT bindChild(const PItemIDList& Item, IShellFolderPtr& Folder) override
    {
        std::string mp = mountOf(Item);
        if (mp.empty()) return E_INVALIDARG;
        // A list can outlast its volume, for example when it was stored before the volume was
        // unmounted.
        if (!isDirectory(mp)) return HResultFromErrno(ENOENT);
        Folder = std::make_shared<DirectoryFolder>(AbsoluteIdList() + Item.Last(), mp);
        return S_OK;
    }
    // Volumes are said to have sub-folders without a look, so showing Computer does not read every
    // disk. The only question put to the system is the one for write access.
    uint32_t childAttributes(const PItemIDList& Item, uint32_t) override
    {
        std::string mp = mountOf(Item);
        if (mp.empty()) return 0;
        uint32_t a = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER |
                     SFGAO_DROPTARGET | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
        if (!ShellMayUse(mp, W_OK)) a |= SFGAO_READONLY;
        return a;
    }
    bool childExists(const PItemIDList& Item) override { return isDirectory(mountOf(Item)); }
    std::string childName(const PItemIDList& Item, uint32_t Flags) override
    {
        std::string mp = mountOf(Item);
        return (Flags & SHGDN_FORPARSING) ? mp : mountDisplayName(mp);
    }
    HRESULT parseChild(std::string_view Name, PItemIDList& Item) override
    {
        for (const auto& mp : ShellMountPoints())
            if (mp == Name || mountDisplayName(mp) == Name) {
                Item = MakeMountItem(mp);
                return S_OK;
            }
        return E_INVALIDARG;
    }
    int compareChildren(intptr_t, const PItemIDList& A, const PItemIDList& B) override
    {
        // "/" first, then by mount point.
        std::string a = mountOf(A), b = mountOf(B);
        if (a == b) return 0;
        if (a == "/") return -1;
        if (b == "/") return 1;
        return compareNames(a, b);
    }
};

// These names are both shown and parsed: DesktopFolder::parseChild compares against them, so
// changing one changes which text is accepted.
const char* rootItemName(uint8_t which)
{
    switch (which) {
        case RootItemHome: return "Home";
        case RootItemComputer: return "Computer";
        case RootItemTrash: return "Trash";
    }
    return "";
}

// The desktop: the entries of the desktop folder, then Home, Computer and Trash.
class DesktopFolder : public IShellFolder {
public:
    // The desktop is the root of the namespace, so its own list is empty and lists relative to it
    // are absolute.
    PItemIDList AbsoluteIdList() const override { return PItemIDList::Empty(); }
    std::string Path() const override { return ShellDesktopDirectory(); }
    HRESULT EnumObjects(uint32_t Flags, std::vector<PItemIDList>& Items) override
    {
        Items.clear();
        // The result is passed over on purpose of the listing: when the desktop folder is missing
        // or cannot be read, Home, Computer and Trash still appear.
        if (auto dir = desktopDir()) dir->EnumObjects(Flags, Items);
        if (Flags & SHCONTF_FOLDERS)
            for (uint8_t w : {RootItemHome, RootItemComputer, RootItemTrash})
                Items.push_back(MakeRootItem(w));
        return S_OK;
    }
    HRESULT ParseDisplayName(const std::string& Name, PItemIDList& Relative, uint32_t* Attributes) override
    {
        Relative = {};
        // A path from the root is not walked name by name here, as "/" does not name a desktop
        // item. ShellIdListOfPath finds its place, and its absolute list is also relative to the
        // desktop. Other text, such as "Computer/File System", takes the common way.
        if (!Name.empty() && Name[0] == '/') {
            HRESULT hr = ShellIdListOfPath(Name, Relative);
            if (SUCCEEDED(hr) && Attributes) GetAttributesOf(1, &Relative, *Attributes);
            return hr;
        }
        return IShellFolder::ParseDisplayName(Name, Relative, Attributes);
    }

protected:
    // Made anew for each call, so a change of the desktop setting is seen at once. It carries the
    // empty list, which makes its entries one-item lists, first-level items of the desktop. Null
    // when there is no desktop folder.
    std::shared_ptr<DirectoryFolder> desktopDir() const
    {
        std::string d = ShellDesktopDirectory();
        if (d.empty()) return {};
        return std::make_shared<DirectoryFolder>(PItemIDList::Empty(), d);
    }
    // Which root the last item names, or 0 for any other item. Callers use 0 as "an entry of the
    // desktop folder", so no root may have the number 0.
    static int rootKind(const PItemIDList& Item)
    {
        std::string_view p = Item.Payload(Item.Count() - 1);
        return (kindOf(p) == ItemKindRoot && p.size() == 2) ? uint8_t(p[1]) : 0;
    }
    HRESULT bindChild(const PItemIDList& Item, IShellFolderPtr& Folder) override
    {
        switch (rootKind(Item)) {
            case RootItemHome:
                Folder = std::make_shared<DirectoryFolder>(Item.Last(), ShellHomeDirectory());
                return S_OK;
            case RootItemComputer: Folder = std::make_shared<ComputerFolder>(); return S_OK;
            case RootItemTrash: Folder = std::make_shared<TrashFolder>(); return S_OK;
        }
        auto dir = desktopDir();
        if (!dir) return E_INVALIDARG;
        // Goes through the public method because bindChild of another folder class is protected.
        // The same holds for the other calls to dir in this class.
        return dir->BindToObject(Item, Folder);
    }
    uint32_t childAttributes(const PItemIDList& Item, uint32_t Requested) override
    {
        switch (rootKind(Item)) {
            case RootItemHome:
                return SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER |
                       SFGAO_DROPTARGET | SFGAO_CANLINK | SFGAO_CANCOPY | SFGAO_HASPROPSHEET;
            case RootItemComputer: return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
            case RootItemTrash: return SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_HASPROPSHEET;
        }
        auto dir = desktopDir();
        if (!dir) return 0;
        uint32_t m = Requested;
        // GetAttributesOf takes the wish and gives the answer in the same variable, hence the copy
        // in m.
        return SUCCEEDED(dir->GetAttributesOf(1, &Item, m)) ? m : 0;
    }
    bool childExists(const PItemIDList& Item) override
    {
        if (rootKind(Item)) return true;
        auto dir = desktopDir();
        // With this bit GetAttributesOf first asks childExists and fails for an entry that is
        // gone, so its success is the answer; the resulting mask is not looked at.
        uint32_t m = SFGAO_VALIDATE;
        return dir && SUCCEEDED(dir->GetAttributesOf(1, &Item, m));
    }
    std::string childName(const PItemIDList& Item, uint32_t Flags) override
    {
        int k = rootKind(Item);
        // Home is the only one of the three with a path. Computer and Trash give their names for
        // parsing as well, which parseChild accepts again.
        if (k == RootItemHome && (Flags & SHGDN_FORPARSING)) return ShellHomeDirectory();
        if (k) return rootItemName(uint8_t(k));
        auto dir = desktopDir();
        std::string name;
        if (dir) dir->GetDisplayNameOf(Item, Flags, name);
        return name;
    }
    // The three fixed names are tried first, so a desktop entry called "Home" is not reached by
    // that name.
    HRESULT parseChild(std::string_view Name, PItemIDList& Item) override
    {
        for (uint8_t w : {RootItemHome, RootItemComputer, RootItemTrash})
            if (Name == rootItemName(w)) {
                Item = MakeRootItem(w);
                return S_OK;
            }
        auto dir = desktopDir();
        return dir ? dir->ParseDisplayName(std::string(Name), Item, nullptr) : E_INVALIDARG;
    }
    // The entries of the desktop folder are renamed there; Home, Computer and Trash keep
    // their names.
    HRESULT renameChild(const PItemIDList& Item, const std::string& NewName, PItemIDList& NewItem) override
    {
        NewItem = {};
        if (rootKind(Item)) return E_INVALIDARG;
        auto dir = desktopDir();
        return dir ? dir->SetNameOf(Item, NewName, NewItem) : E_INVALIDARG;
    }
    int compareChildren(intptr_t Column, const PItemIDList& A, const PItemIDList& B) override
    {
        // Desktop entries come before Home, Computer and Trash, which keep their order.
        int ka = rootKind(A), kb = rootKind(B);
        // A kind of 0 is a desktop entry: 0 against a root gives -1, a root against 0 gives 1. Two
        // roots go by their numbers. Only two desktop entries reach the folder's own comparison.
        if (ka || kb) return ka == kb ? 0 : !ka ? -1 : !kb ? 1 : ka < kb ? -1 : 1;
        auto dir = desktopDir();
        if (!dir) return 0;
        // CompareIDs packs the order into a HRESULT, while compareChildren returns a bare number,
        // so it is unpacked here and packed again by the caller.
        return CompareResultOrder(dir->CompareIDs(Column, A, B));
    }
};
}  // namespace

// ---- the folder interface's shared logic -----------------------------------------------------

IShellFolder::~IShellFolder() = default;

// Walks down one item at a time, each folder binding the next. Folder is cleared at the start and
// set only when every step succeeded, so a caller never sees a folder from halfway down.
HRESULT IShellFolder::BindToObject(const PItemIDList& Relative, IShellFolderPtr& Folder)
{
    Folder.reset();
    int n = Relative.Count();
    if (n == 0) return E_INVALIDARG;
    IShellFolderPtr at;
    HRESULT hr = bindChild(Relative.Item(0), at);
    for (int i = 1; SUCCEEDED(hr) && i < n; ++i) {
        IShellFolderPtr next;
        hr = at->bindChild(Relative.Item(i), next);
        // The former folder may go once the next one exists, as each folder here holds its own
        // list and path and does not refer to its parent.
        at = std::move(next);
    }
    if (SUCCEEDED(hr)) Folder = std::move(at);
    return hr;
}

// Mask goes in as the attributes wanted and comes out as those which all the items share. Wanted
// copy and delete, where one item has both and the other only copy, gives copy. On failure Mask is
// left as it was.
HRESULT IShellFolder::GetAttributesOf(unsigned Count, const PItemIDList* Items, uint32_t& Mask)
{
    const uint32_t requested = Mask;
    uint32_t result = requested;
    for (unsigned i = 0; i < Count; ++i) {
        const PItemIDList& item = Items[i];
        int n = item.Count();
        if (n == 0) return E_INVALIDARG;
        IShellFolder* owner = this;
        IShellFolderPtr parent;
        if (n > 1) {
            if (FAILED(BindToObject(item.Head(n - 1), parent))) return E_FAIL;
            owner = parent.get();
        }
        PItemIDList last = item.Last();
        if ((requested & SFGAO_VALIDATE) && !owner->childExists(last)) return E_FAIL;
        // SFGAO_VALIDATE is a request and not an attribute, so it is added on both sides and taken
        // out at the end. Bits a folder reports without being asked are dropped, since result
        // starts from what was requested.
        result &= owner->childAttributes(last, requested) | SFGAO_VALIDATE;
    }
    Mask = result & ~uint32_t(SFGAO_VALIDATE);
    if (Count == 0) Mask = requested;
    return S_OK;
}

HRESULT IShellFolder::GetDisplayNameOf(const PItemIDList& Relative, uint32_t Flags, std::string& Name)
{
    Name.clear();
    int n = Relative.Count();
    if (n == 0) {
        // The folder itself: the desktop names the others.
        const PItemIDList self = AbsoluteIdList();
        if (!self.IsEmpty()) {
            IShellFolderPtr desktop;
            ShellGetDesktopFolder(desktop);
            return desktop->GetDisplayNameOf(self, Flags, Name);
        }
        if (Flags & SHGDN_FORPARSING) Name = Path();
        if (Name.empty()) Name = "Desktop";
        return S_OK;
    }
    if (n > 1) {
        IShellFolderPtr parent;
        HRESULT hr = BindToObject(Relative.Head(n - 1), parent);
        if (FAILED(hr)) return hr;
        return parent->GetDisplayNameOf(Relative.Last(), Flags, Name);
    }
    Name = childName(Relative, Flags);
    // An empty name for display is a failure, as there is nothing to show. For parsing, empty is a
    // valid answer meaning the item has no path.
    return Name.empty() && !(Flags & SHGDN_FORPARSING) ? E_FAIL : S_OK;
}

// Parses name by name, binding to each folder on the way, and joins the items into one list. Empty
// parts are skipped, so "a//b" reads as "a/b". Relative is set only when all the names were found.
HRESULT IShellFolder::ParseDisplayName(const std::string& Name, PItemIDList& Relative, uint32_t* Attributes)
{
    Relative = {};
    if (Name.empty()) return E_INVALIDARG;
    PItemIDList list = PItemIDList::Empty();
    IShellFolderPtr at;
    size_t i = 0;
    while (i < Name.size()) {
        size_t sl = Name.find('/', i);
        if (sl == std::string::npos) sl = Name.size();
        std::string part = Name.substr(i, sl - i);
        i = sl + 1;
        if (part.empty()) continue;
        PItemIDList item;
        HRESULT hr = at ? at->parseChild(part, item) : parseChild(part, item);
        if (FAILED(hr)) return hr;
        list = list + item;
        // The last name is not bound, so it may be a file. For "a/b", i is 2 after "a", less than
        // the size 3, and "a" is opened; after "b" it is 4 and the loop ends. A single trailing
        // slash opens nothing either.
        if (i < Name.size()) {
            IShellFolderPtr next;
            hr = at ? at->bindChild(item, next) : bindChild(item, next);
            if (FAILED(hr)) return hr;
            at = std::move(next);
        }
    }
    Relative = std::move(list);
    if (Attributes) GetAttributesOf(1, &Relative, *Attributes);
    return S_OK;
}

// Orders two lists by their first items, and if those are equal by the rest, inside the folder
// they share. Folders come before files in every column, the column decides next, then the name.
// The order is packed by MakeCompareResult, so a negative order is not mistaken for a failure.
HRESULT IShellFolder::CompareIDs(intptr_t Column, const PItemIDList& A, const PItemIDList& B)
{
    if (A == B) return MakeCompareResult(0);
    int na = A.Count(), nb = B.Count();
    // The empty list is the folder itself and comes before everything in it.
    if (na == 0 || nb == 0) return MakeCompareResult(na - nb);
    // Lists of one item are compared as they are: sorting a folder makes many such calls.
    PItemIDList firstA, firstB;
    // References bind to the caller's lists when they have one item, and to the two locals
    // otherwise. The locals must therefore be declared outside and live as long as a0 and b0.
    const PItemIDList& a0 = na == 1 ? A : (firstA = A.Item(0));
    const PItemIDList& b0 = nb == 1 ? B : (firstB = B.Item(0));
    if (a0 != b0) {
        std::string_view pa = a0.Payload(0), pb = b0.Payload(0);
        uint8_t ka = kindOf(pa), kb = kindOf(pb);
        if (isFsKind(ka) && isFsKind(kb)) {
            if (ka != kb) return MakeCompareResult(ka == ItemKindFolder ? -1 : 1);
            if (int r = compareChildren(Column, a0, b0)) return MakeCompareResult(r);
            return MakeCompareResult(compareNames(pa.substr(1), pb.substr(1)));
        }
        if (int r = compareChildren(Column, a0, b0)) return MakeCompareResult(r);
        if (isFsKind(ka) != isFsKind(kb)) return MakeCompareResult(isFsKind(ka) ? -1 : 1);
        // For items that are not both files or folders and that compareChildren finds equal, the
        // bytes decide, so different items do not tie without a reason.
        return MakeCompareResult(std::string(pa).compare(std::string(pb)));
    }
    // With equal first items a list of one is the parent of the longer one, and the parent comes
    // first.
    if (na == 1 || nb == 1) return MakeCompareResult(na - nb);
    // Same first item: compare what follows it inside that item's folder; a folder that is
    // gone still orders its items, by their bytes.
    PItemIDList ra = PItemIDList::Empty(), rb = PItemIDList::Empty();
    for (int i = 1; i < na; ++i) ra = ra + A.Item(i);
    for (int i = 1; i < nb; ++i) rb = rb + B.Item(i);
    IShellFolderPtr sub;
    if (FAILED(bindChild(a0, sub))) return MakeCompareResult(ra.Bytes() < rb.Bytes() ? -1 : 1);
    return sub->CompareIDs(Column, ra, rb);
}

// Goes down to the folder that holds the item and renames there. NewItem is a single item relative
// to that folder, not a list relative to this one.
HRESULT IShellFolder::SetNameOf(const PItemIDList& Item, const std::string& NewName, PItemIDList& NewItem)
{
    NewItem = {};
    int n = Item.Count();
    if (n == 0) return E_INVALIDARG;
    if (n > 1) {
        IShellFolderPtr parent;
        HRESULT hr = BindToObject(Item.Head(n - 1), parent);
        if (FAILED(hr)) return hr;
        return parent->SetNameOf(Item.Last(), NewName, NewItem);
    }
    return renameChild(Item, NewName, NewItem);
}

// For folders without keys of their own, the key is just the item, and CompareSortKeys compares
// through CompareIDs. The list is pointed at and must outlive the key.
ShellSortKey IShellFolder::SortKeyOf(intptr_t, const PItemIDList& Item)
{
    ShellSortKey k;
    k.Item = &Item;
    return k;
}

int IShellFolder::CompareSortKeys(intptr_t Column, const ShellSortKey& A, const ShellSortKey& B)
{
    if (!A.Item || !B.Item) return 0;
    const HRESULT hr = CompareIDs(Column, *A.Item, *B.Item);
    // A sort has no way to report an error, so a failed comparison counts as equal.
    return FAILED(hr) ? 0 : CompareResultOrder(hr);
}

// The answers for a folder that overrides none of these: no name can be parsed, the column does
// not order, and renaming is not offered. Computer keeps the last one, so volumes cannot be
// renamed.
HRESULT IShellFolder::parseChild(std::string_view, PItemIDList&) { return E_INVALIDARG; }
int IShellFolder::compareChildren(intptr_t, const PItemIDList&, const PItemIDList&) { return 0; }
HRESULT IShellFolder::renameChild(const PItemIDList&, const std::string&, PItemIDList&) { return E_NOTIMPL; }

// Each call makes a new object. That is cheap, as DesktopFolder has no fields and works everything
// out when asked.
HRESULT ShellGetDesktopFolder(IShellFolderPtr& Folder)
{
    Folder = std::make_shared<DesktopFolder>();
    return S_OK;
}

// ---- icons and types -------------------------------------------------------------------------

namespace {
QMimeDatabase& mimeDb()
{
    static QMimeDatabase db;
    return db;
}

// The MIME type of a file-system path, decided by stat and the name only: contents are never
// read, so special files and large files cost nothing.
QMimeType mimeOfPath(const std::string& path)
{
    struct stat st {};
    const char* special = nullptr;
    // The target of a link decides, so a link to a pipe counts as a pipe. Only when the target
    // cannot be reached is the entry itself looked at, and a dangling link then has the type of a
    // link.
    if (ShellLookAt(path, st, true)) {
        if (S_ISDIR(st.st_mode))
            special = "inode/directory";
        else if (S_ISFIFO(st.st_mode))
            special = "inode/fifo";
        else if (S_ISCHR(st.st_mode))
            special = "inode/chardevice";
        else if (S_ISBLK(st.st_mode))
            special = "inode/blockdevice";
        else if (S_ISSOCK(st.st_mode))
            special = "inode/socket";
    } else if (ShellLookAt(path, st, false) && S_ISLNK(st.st_mode)) {
        special = "inode/symlink";
    }
    if (special) return mimeDb().mimeTypeForName(QString::fromLatin1(special));
    // Regular files, and paths that cannot be looked at, go by the extension.
    return mimeDb().mimeTypeForFile(QString::fromUtf8(path.data(), qsizetype(path.size())),
                                    QMimeDatabase::MatchExtension);
}
std::string iconNameOfMime(const QMimeType& t)
{
    if (!t.isValid()) return "text-x-generic";
    if (QIcon::hasThemeIcon(t.iconName())) return t.iconName().toStdString();
    // No theme that knows the exact name: the family's name, so the image list stays small.
    return t.genericIconName().isEmpty() ? std::string("text-x-generic") : t.genericIconName().toStdString();
}
}  // namespace

// Picks an icon name by the last item, asking the disk as little as possible: the desktop, roots
// and mounts are settled by kind alone. The name goes to ShellIconIndexOfName to become an image
// index.
std::string ShellIconNameOfIdList(const PItemIDList& Absolute, bool Open)
{
    int n = Absolute.Count();
    if (n == 0) return "user-desktop";
    if (n == 1) {
        std::string_view p = Absolute.Payload(0);
        if (kindOf(p) == ItemKindRoot && p.size() == 2) {
            switch (uint8_t(p[1])) {
                case RootItemHome: return "user-home";
                case RootItemComputer: return "computer";
                case RootItemTrash: return "user-trash";
            }
        }
    }
    std::string_view last = Absolute.Payload(n - 1);
    if (kindOf(last) == ItemKindMount) return "drive-harddisk";
    const std::string path = ShellPathOfIdList(Absolute);
    // The kind in the item is trusted when it says folder. A file item is checked against the
    // disk, since the entry may have become a folder since the item was made.
    if (kindOf(last) == ItemKindFolder || (path.size() && isDirectory(path)))
        return Open ? "folder-open" : "folder";
    if (path.empty()) return "text-x-generic";
    return iconNameOfMime(mimeOfPath(path));
}

std::string ShellIconNameOfExtension(const std::string& Extension)
{
    // The extension may come with or without its dot: "txt" and ".txt" both give "x.txt". The "x"
    // is needed because ".txt" alone would be a hidden file's name without an extension. No such
    // file has to exist.
    const std::string name = "x" + (Extension.empty() || Extension[0] == '.' ? Extension : "." + Extension);
    return iconNameOfMime(mimeDb().mimeTypeForFile(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                                   QMimeDatabase::MatchExtension));
}

namespace {
// The images of the whole process. An index means the same picture in both lists, which is why
// images are added only through addImage. byName maps icon names to indexes; an overlay of -1 has
// not been drawn yet.
struct SystemImages {
    TCustomImageList* small = nullptr;
    TCustomImageList* large = nullptr;
    std::map<std::string, int> byName;
    int overlay[3] = {-1, -1, -1};
};

// A drawn stand-in for an icon the theme does not have: the style's own icons by family.
QIcon fallbackIcon(const std::string& name)
{
    static QFileIconProvider provider;
    // rfind with position 0 is a test for the beginning, so "folder" and "folder-open" share this
    // picture.
    if (name.rfind("folder", 0) == 0 || name == "user-desktop")
        return provider.icon(QFileIconProvider::Folder);
    if (name == "user-home") return provider.icon(QFileIconProvider::Folder);
    if (name == "computer") return provider.icon(QFileIconProvider::Computer);
    if (name == "user-trash") return provider.icon(QFileIconProvider::Trashcan);
    if (name.rfind("drive-", 0) == 0) return provider.icon(QFileIconProvider::Drive);
    return provider.icon(QFileIconProvider::File);
}

QImage iconImage(const QIcon& icon, int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, the parts the icon leaves open would
    // show rubbish.
    img.fill(Qt::transparent);
    QPainter p(&img);
    icon.paint(&p, QRect(0, 0, size, size));
    return img;
}

// The link overlay: a small arrow in a white box at the bottom left.
QImage linkOverlay(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal b = size * 0.45;
    // The half pixel keeps the outline, one pixel wide, inside the image. At size 16 the side is
    // 7.2, so the box runs from 0.5 to 7.7 across and from 8.3 to 15.5 down.
    const QRectF box(0.5, size - b - 0.5, b, b);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    QPen arrow(Qt::black, qMax<qreal>(1.0, size / 16.0));
    p.setPen(arrow);
    // The shaft runs from bottom left to top right; the two lines after it start at the tip and go
    // left and down to make the head. The pen is 1 wide at size 16 and 2 at size 32.
    p.drawLine(QPointF(box.left() + b * 0.25, box.bottom() - b * 0.25),
               QPointF(box.right() - b * 0.25, box.top() + b * 0.25));
    p.drawLine(QPointF(box.right() - b * 0.25, box.top() + b * 0.25),
               QPointF(box.right() - b * 0.6, box.top() + b * 0.25));
    p.drawLine(QPointF(box.right() - b * 0.25, box.top() + b * 0.25),
               QPointF(box.right() - b * 0.25, box.top() + b * 0.6));
    return img;
}

// Adds to both lists in one step and returns the small list's index for both. An image added to
// just one of them would shift all later pairs apart.
int addImage(SystemImages& s, const QImage& smallImg, const QImage& largeImg)
{
    TBitmap bs, bl;
    bs.SetImage(smallImg);
    bl.SetImage(largeImg);
    int i = s.small->Add(&bs, nullptr);
    s.large->Add(&bl, nullptr);
    return i;
}

SystemImages& systemImages()
{
    static SystemImages s;
    // The lists are set before the first icon is asked for below. ShellIconIndexOfName calls back
    // into this function, finds small set and returns at once; with the order reversed the calls
    // would not end.
    if (!s.small) {
        s.small = new TCustomImageList(nullptr);
        s.large = new TCustomImageList(nullptr);
        s.large->SetWidth(32);
        s.large->SetHeight(32);
        // Index 0 is the plain document, the answer for anything that cannot be asked.
        ShellIconIndexOfName("text-x-generic");
    }
    return s;
}
}  // namespace

// Loads an icon the first time its name is asked for and returns the remembered index afterwards.
// Indexes are not given back, so a caller may keep one for the life of the process.
int ShellIconIndexOfName(const std::string& IconName)
{
    SystemImages& s = systemImages();
    auto it = s.byName.find(IconName);
    if (it != s.byName.end()) return it->second;
    QIcon icon = QIcon::fromTheme(QString::fromStdString(IconName));
    if (icon.isNull()) icon = fallbackIcon(IconName);
    int i = addImage(s, iconImage(icon, 16), iconImage(icon, 32));
    s.byName.emplace(IconName, i);
    return i;
}

TCustomImageList* ShellSystemImageList(bool Small)
{
    SystemImages& s = systemImages();
    return Small ? s.small : s.large;
}

int ShellOverlayImageIndex(int Overlay)
{
    SystemImages& s = systemImages();
    // Also guards the array access below, as other numbers could lie outside overlay.
    if (Overlay != ShellOverlayShare && Overlay != ShellOverlayLink) return -1;
    if (s.overlay[Overlay] < 0) {
        if (Overlay == ShellOverlayLink) {
            s.overlay[Overlay] = addImage(s, linkOverlay(16), linkOverlay(32));
        } else {
            // Shared items: an open hand is customary; a small blue dot serves.
            QImage a(16, 16, QImage::Format_ARGB32_Premultiplied),
                b(32, 32, QImage::Format_ARGB32_Premultiplied);
            for (QImage* img : {&a, &b}) {
                img->fill(Qt::transparent);
                QPainter p(img);
                p.setBrush(QColor(40, 90, 200));
                p.setPen(Qt::NoPen);
                // A circle in the bottom left corner, 40 percent of the side across: at size 16 it
                // starts at 9.6 from the top and is 6.4 wide.
                p.drawEllipse(QRectF(0, img->height() * 0.6, img->width() * 0.4, img->height() * 0.4));
            }
            s.overlay[Overlay] = addImage(s, a, b);
        }
    }
    return s.overlay[Overlay];
}

// The type as shown to a person and used for sorting by column 2. Roots and the desktop have one
// common text, mounts take theirs from the MIME database, and the rest go by mimeOfPath. A list
// without a path gives an empty string.
std::string ShellTypeNameOfIdList(const PItemIDList& Absolute)
{
    int n = Absolute.Count();
    std::string_view last = n ? Absolute.Payload(n - 1) : std::string_view();
    if (n == 0 || kindOf(last) == ItemKindRoot) return SxLoadStr(_SSystemFolder);
    if (kindOf(last) == ItemKindMount)
        return mimeDb().mimeTypeForName(QStringLiteral("inode/mount-point")).comment().toStdString();
    const std::string path = ShellPathOfIdList(Absolute);
    if (path.empty()) return {};
    QMimeType t = mimeOfPath(path);
    return t.isValid() ? t.comment().toStdString() : std::string();
}
