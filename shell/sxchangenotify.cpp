// Folder watches over one inotify instance, read on the user-interface thread.
#include "shell/sxchangenotify.h"

#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace {
// Caps the sum of watches over the slots of one handler, not over the whole process. The value
// itself is shared by all handlers.
int watchLimit = 1000;

// What every watch asks the kernel for; each handler filters by its own slots' filters.
constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Whether an event matters to a filter.
bool matches(uint32_t mask, uint32_t filter)
{
    // A name change is split by what was renamed: IN_CREATE with IN_ISDIR set needs
    // FILE_NOTIFY_CHANGE_DIR_NAME, so a filter that has just FILE_NOTIFY_CHANGE_FILE_NAME ignores
    // a new folder.
    if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
        return filter & ((mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
    if (mask & IN_ATTRIB) return filter & FILE_NOTIFY_CHANGE_ATTRIBUTES;
    // inotify does not say whether a write changed the size, so either of the two filter bits
    // accepts it.
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
        return filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    // The self events and IN_IGNORED end here; ProcessPendingChanges recognises those before it
    // asks for a match.
    return false;
}
}  // namespace

// The process's one inotify instance and who listens on each of its watches. The kernel
// gives one watch per folder and instance, so several slots may share it.
struct SxChangeWatchTable {
    // Stays negative until open() succeeds, so a failed start is tried again with the next watch.
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    // The handler pointer is not owned. It stays valid because a handler's destructor releases its
    // watches.
    struct Listener {
        TSxChangeHandler* handler;
        int slot;
    };
    std::map<int, std::vector<Listener>> listeners;
    // An event carries just the name inside the watched folder; this supplies the folder part for
    // watching new subfolders.
    std::map<int, std::string> paths;

    static SxChangeWatchTable& get()
    {
        static SxChangeWatchTable t;
        return t;
    }
    bool open()
    {
        if (fd >= 0) return true;
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return false;
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        // The notifier fires in the event loop of the thread that first opened the table.
        QObject::connect(notifier, &QSocketNotifier::activated,
                         [] { TSxChangeHandler::ProcessPendingChanges(); });
        return true;
    }
    void release(int wd, TSxChangeHandler* h, int slot)
    {
        auto it = listeners.find(wd);
        if (it == listeners.end()) return;
        auto& v = it->second;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](const Listener& l) { return l.handler == h && l.slot == slot; }),
                v.end());
        // The kernel watch is shared, so it is removed with its last listener. Events still queued
        // for it then find no entry in listeners and are skipped.
        if (v.empty()) {
            listeners.erase(it);
            paths.erase(wd);
            ::inotify_rm_watch(fd, wd);
        }
    }
};

TSxChangeHandler::TSxChangeHandler(HWND Window, uint32_t Message) : window_(Window), message_(Message) {}

TSxChangeHandler::~TSxChangeHandler() { RemoveAllChangeHandlers(); }

// Lowering the limit removes no existing watch; it just makes addWatch refuse further ones.
void TSxChangeHandler::SetWatchLimit(int Limit) { watchLimit = std::max(1, Limit); }
int TSxChangeHandler::GetWatchLimit() { return watchLimit; }

int TSxChangeHandler::ActiveSlots() const
{
    return int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.used; }));
}

// A folder watched by two slots counts twice here, although the kernel holds one watch for it.
int TSxChangeHandler::WatchCount() const
{
    int n = 0;
    for (const auto& s : slots_) n += int(s.watches.size());
    return n;
}

bool TSxChangeHandler::addWatch(int SlotIndex, const std::string& Path)
{
    if (WatchCount() >= watchLimit) return false;
    SxChangeWatchTable& t = SxChangeWatchTable::get();
    if (!t.open()) return false;
    // For a folder this instance already watches the kernel returns the same number and replaces
    // its mask. With one WatchMask for everybody, sharing takes no events from another slot.
    int wd = ::inotify_add_watch(t.fd, Path.c_str(), WatchMask);
    if (wd < 0) return false;
    auto& v = t.listeners[wd];
    for (const auto& l : v)
        if (l.handler == this && l.slot == SlotIndex) return true;  // already watched for this slot
    v.push_back({this, SlotIndex});
    t.paths[wd] = Path;
    slots_[size_t(SlotIndex)].watches.push_back(wd);
    return true;
}

bool TSxChangeHandler::AddChangeHandler(const std::string& Path, uint32_t Filter, int& SlotOut,
                                        bool WatchSubtree)
{
    SlotOut = -1;
    // A path that is no folder fails at the kernel (IN_ONLYDIR): no stat of our own first.
    if (Path.empty()) return false;
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.used; });
    // The lowest free slot is reused: with 0 and 2 in use the index is 1. It is worked out before
    // emplace_back, which invalidates the iterator. Slots never shift, because listeners and
    // posted messages hold their indices.
    const int index = int(free == slots_.end() ? slots_.size() : size_t(free - slots_.begin()));
    if (free == slots_.end()) slots_.emplace_back();
    Slot& slot = slots_[size_t(index)];
    slot = Slot{};
    // The slot's own folder must be added first: dropWatch takes the first watch in the list for
    // it. On failure the slot stays unused.
    if (!addWatch(index, Path)) return false;
    slot.used = true;
    slot.filter = Filter;
    slot.subtree = WatchSubtree;
    if (WatchSubtree) {
        // Breadth first, so a limit leaves the deep levels unwatched rather than a whole branch.
        // Links are not followed: a link to an ancestor would never end.
        std::deque<std::string> queue{Path};
        while (!queue.empty() && WatchCount() < watchLimit) {
            const std::string dir = queue.front();
            queue.pop_front();
            DIR* d = ::opendir(dir.c_str());
            if (!d) continue;
            while (dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                bool isDir = e->d_type == DT_DIR;
                // Some file systems leave the type unknown, so the entry is looked up, without
                // following a link.
                if (e->d_type == DT_UNKNOWN) {
                    struct stat s {};
                    isDir =
                        ::fstatat(::dirfd(d), e->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(s.st_mode);
                }
                if (!isDir) continue;
                const std::string sub = (dir == "/" ? std::string() : dir) + "/" + e->d_name;
                if (!addWatch(index, sub)) break;
                queue.push_back(sub);
            }
            ::closedir(d);
        }
    }
    SlotOut = index;
    return true;
}

void TSxChangeHandler::dropWatch(int Watch)
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        auto& w = slots_[i].watches;
        auto it = std::find(w.begin(), w.end(), Watch);
        if (it == w.end()) continue;
        // With watches 4, 5 and 6, losing 5 leaves 4 and 6, while losing 4 releases the other two
        // and frees the slot.
        const bool own = it == w.begin();
        w.erase(it);
        SxChangeWatchTable::get().release(Watch, this, int(i));
        // The watched folder itself went: the slot is free again.
        if (own) {
            for (int wd : w) SxChangeWatchTable::get().release(wd, this, int(i));
            slots_[i] = Slot{};
        }
    }
}

void TSxChangeHandler::RemoveAllChangeHandlers()
{
    for (size_t i = 0; i < slots_.size(); ++i)
        for (int wd : slots_[i].watches) SxChangeWatchTable::get().release(wd, this, int(i));
    slots_.clear();
}

// Drains the queue for all handlers at once. Reading just collects; watches are added and dropped
// afterwards, since either could change the listener lists being walked.
void TSxChangeHandler::ProcessPendingChanges()
{
    SxChangeWatchTable& t = SxChangeWatchTable::get();
    if (t.fd < 0) return;
    // One message per slot however many changes arrived together; (handler, slot) pairs.
    std::set<std::pair<TSxChangeHandler*, int>> changed;
    std::vector<std::pair<int, std::string>> newFolders;  // (watch, path) to watch in subtrees
    std::vector<int> gone;
    alignas(inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = ::read(t.fd, buf, sizeof buf);
        // The descriptor does not block, so an empty queue ends the loop with an error result.
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            // The name's length varies and includes its padding: a 16-byte header with a len of 16
            // moves on 32 bytes.
            p += sizeof(inotify_event) + ev->len;
            // An overflow belongs to no watch, so it must be handled before the lookup by number.
            if (ev->mask & IN_Q_OVERFLOW) {
                // Lost events: every watch may have changed.
                for (auto& [wd, ls] : t.listeners)
                    for (auto& l : ls) changed.insert({l.handler, l.slot});
                continue;
            }
            auto it = t.listeners.find(ev->wd);
            if (it == t.listeners.end()) continue;
            const bool selfGone = ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED);
            for (auto& l : it->second) {
                const Slot& s = l.handler->slots_[size_t(l.slot)];
                // The loss of the watched folder is reported whatever the filter says.
                if (selfGone || matches(ev->mask, s.filter)) changed.insert({l.handler, l.slot});
                if (s.subtree && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->len)
                    newFolders.push_back({ev->wd, t.paths[ev->wd] + "/" + ev->name});
            }
            // One deletion can bring both IN_DELETE_SELF and IN_IGNORED, so a number may be listed
            // twice; the second pass finds no listeners.
            if (selfGone) gone.push_back(ev->wd);
        }
    }
    for (auto& [wd, path] : newFolders) {
        auto it = t.listeners.find(wd);
        if (it == t.listeners.end()) continue;
        // Copied because addWatch may append to this very list.
        auto ls = it->second;
        for (auto& l : ls)
            if (l.handler->slots_[size_t(l.slot)].subtree) l.handler->addWatch(l.slot, path);
    }
    for (int wd : gone) {
        auto it = t.listeners.find(wd);
        if (it == t.listeners.end()) continue;
        // Copied because dropWatch removes listeners, and with the last one the whole entry.
        auto ls = it->second;
        for (auto& l : ls) l.handler->dropWatch(wd);
    }
    // Posted last, so a message can name a slot that was freed just above. Handlers without a
    // window get none.
    for (auto& [h, slot] : changed)
        if (h->window_) PostMessage(h->window_, h->message_, WPARAM(slot), 0);
}
