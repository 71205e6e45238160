// One editor per user: finding the running editor and handing it a later start's command line.
#include "editor/app/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "foundation/stringarraystore.h"
#include "foundation/strstore.h"
#include "platform/folders.h"

namespace {

// The first field of every hand-over, so that anything else talking to the socket is told
// apart.
const char HandOverHeader[] = "QOR-HANDOVER-1";
const char QueuedAnswer[] = "queued\n";
const char RefusedAnswer[] = "refused\n";
// How long a start waits for another start to finish its own look for a running editor.
const int StartupLockWaitMs = 5000;
const int StartupLockRetryMs = 20;
// A lock file removed between its opening and its lock again and again is given up.
const int ListenerLockTries = 3;
const int ListenBacklog = 16;

const char* const CommandWords[] = {"-LinkCheckMessage", "-1", "-2", "-4", "-6", BringToFrontCommand, "-x"};

// Where a socket address reaches a file through a descriptor of its folder.
const char DescriptorFolders[] = "/proc/self/fd/";

// The address of a socket file. A path longer than an address holds (a deep runtime folder)
// is reached through a descriptor of its folder, which the kernel resolves to the same file;
// the descriptor lives as long as this object.
struct SocketName {
    explicit SocketName(const std::string& path)
    {
        address.sun_family = AF_UNIX;
        if (path.empty()) return;
        std::string name = path;
        if (name.size() >= sizeof address.sun_path) {
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos || slash == 0) return;
            folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) return;
            name = DescriptorFolders + std::to_string(folder) + path.substr(slash);
            if (name.size() >= sizeof address.sun_path) return;
        }
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        valid = true;
    }
    ~SocketName()
    {
        if (folder >= 0) close(folder);
    }
    SocketName(const SocketName&) = delete;
    SocketName& operator=(const SocketName&) = delete;
    sockaddr* get() { return reinterpret_cast<sockaddr*>(&address); }

    sockaddr_un address{};
    int folder = -1;
    bool valid = false;
};

// The message windows of this process (one in the program), for StopInstanceListeners.
std::vector<TQorEditorMessageWindow*>& messageWindows()
{
    static std::vector<TQorEditorMessageWindow*> windows;
    return windows;
}

uid_t peerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return static_cast<uid_t>(-1);
    return credentials.uid;
}

long long millisecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether the descriptor is the file at the path (not one removed, with another made there).
bool isFileAt(int fd, const std::string& path)
{
    struct stat open, named;
    return fd >= 0 && fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Takes the start-up lock: an flock the kernel drops when the process ends. -1 when it
// could not be had in time (the start then goes on without it).
int takeStartupLock()
{
    const long long deadline = millisecondsNow() + StartupLockWaitMs;
    for (;;) {
        // Asked for each time: an unused runtime folder goes at the end of another start, its
        // lock file with it, and is made again.
        const std::string path = InstanceLockPath();
        if (path.empty()) return -1;
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || millisecondsNow() >= deadline) {
                close(fd);
                return -1;
            }
            // Start-up, before any window: a short pause between tries blocks nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(StartupLockRetryMs));
        }
        // A lock of a file that was removed meanwhile excludes nobody: a start that came later
        // locks the file now of that name. That one is taken instead.
        if (isFileAt(fd, path)) return fd;
        close(fd);
        if (millisecondsNow() >= deadline) return -1;
    }
}

// The lock the listening editor holds while it listens: an flock the kernel drops when the
// process ends, however it ends. Another running editor of the person waits for it, and takes
// the socket over once it is free. -1 when it is held by another editor (or cannot be had).
int openListenerLock()
{
    const std::string path = InstanceListenerLockPath();
    if (path.empty()) return -1;
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int takeListenerLock()
{
    // As with the start-up lock, the lock of a file removed meanwhile is nobody's.
    for (int tries = 0; tries < ListenerLockTries; ++tries) {
        const int fd = openListenerLock();
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        if (isFileAt(fd, InstanceListenerLockPath())) return fd;
        close(fd);
    }
    return -1;
}

// A socket file left by an editor that ended without removing it: nobody answers on it.
void removeStaleSocket(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid()) unlink(path.c_str());
}

int listenOn(const std::string& path)
{
    SocketName name(path);
    if (!name.valid) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const mode_t previous = umask(0177);
    const int bound = bind(fd, name.get(), sizeof name.address);
    umask(previous);
    if (bound != 0 || listen(fd, ListenBacklog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string socketPathOf(int fd)
{
    sockaddr_un address{};
    socklen_t size = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sun_family != AF_UNIX)
        return {};
    const std::string name(address.sun_path, strnlen(address.sun_path, sizeof address.sun_path));
    // Bound through a folder's descriptor: the editor's own socket, whose path was too long.
    if (name.rfind(DescriptorFolders, 0) == 0) return InstanceSocketPath();
    return name;
}

// Writes everything before the deadline; false when the peer went away or time ran out.
bool sendAll(int fd, const std::string& bytes, long long deadline)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const long long left = deadline - millisecondsNow();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

}  // namespace

std::string InstanceSocketPath()
{
    const std::string folder = qor::platform::runtimeDir();
    return folder.empty() ? std::string() : folder + "/editor.sock";
}

std::string InstanceLockPath()
{
    const std::string folder = qor::platform::runtimeDir();
    return folder.empty() ? std::string() : folder + "/editor.lock";
}

std::string InstanceListenerLockPath()
{
    const std::string folder = qor::platform::runtimeDir();
    return folder.empty() ? std::string() : folder + "/editor-listener.lock";
}

InstanceProbe FindRunningInstance()
{
    InstanceProbe probe;
    const std::string path = InstanceSocketPath();
    SocketName name(path);
    if (!name.valid) return probe;
    const long long deadline = millisecondsNow() + StartupLockWaitMs;
    for (;;) {
        const int lock = takeStartupLock();
        bool again = false;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            if (connect(fd, name.get(), sizeof name.address) == 0) {
                // Only an editor of this user is handed anything; another listener on our
                // socket is left alone, and this start runs by itself.
                if (peerUser(fd) == getuid())
                    probe.connection = fd;
                else
                    close(fd);
            } else {
                const int error = errno;
                close(fd);
                if (error == ECONNREFUSED || error == ENOENT) {
                    probe.listenerLock = takeListenerLock();
                    if (probe.listenerLock >= 0) {
                        if (error == ECONNREFUSED) removeStaleSocket(path);
                        probe.listener = listenOn(path);
                        struct stat made;
                        if (probe.listener >= 0 && lstat(path.c_str(), &made) == 0) {
                            probe.socketDevice = made.st_dev;
                            probe.socketInode = made.st_ino;
                        }
                    } else {
                        // Another running editor is taking the socket over from one that
                        // ended: it is asked once it listens.
                        again = millisecondsNow() < deadline;
                    }
                }
            }
        }
        if (lock >= 0) close(lock);  // closing drops the flock
        if (!again) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(StartupLockRetryMs));
    }
    return probe;
}

void CloseInstanceProbe(InstanceProbe& probe)
{
    if (probe.connection >= 0) close(probe.connection);
    if (probe.listener >= 0) {
        const std::string path = socketPathOf(probe.listener);
        struct stat named;
        if (!path.empty() && lstat(path.c_str(), &named) == 0 && named.st_dev == probe.socketDevice &&
            named.st_ino == probe.socketInode)
            unlink(path.c_str());
        close(probe.listener);
    }
    if (probe.listenerLock >= 0) close(probe.listenerLock);
    probe.connection = probe.listener = probe.listenerLock = -1;
    probe.socketDevice = 0;
    probe.socketInode = 0;
}

bool IsRemoteCommandWord(const std::string& word)
{
    for (const char* command : CommandWords)
        if (strcasecmp(word.c_str(), command) == 0) return true;
    return false;
}

std::vector<std::string> HandOverEntries(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder)
{
    std::vector<std::string> entries;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        if (options && argument == EndOfOptions) {
            options = false;
            continue;
        }
        if (argument[0] == '/' || (options && IsRemoteCommandWord(argument)))
            entries.push_back(argument);
        else if (workingFolder.empty())
            entries.push_back(argument[0] == '-' ? "./" + argument : argument);
        else if (workingFolder.back() == '/')
            entries.push_back(workingFolder + argument);
        else
            entries.push_back(workingFolder + "/" + argument);
    }
    if (entries.empty()) entries.push_back(BringToFrontCommand);
    return entries;
}

HandOverResult PostToRunningInstance(int connection, const std::vector<std::string>& entries, int timeoutMs)
{
    if (connection < 0) return HandOverResult::NoAnswer;
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || !token[0]) token = std::getenv("DESKTOP_STARTUP_ID");
    std::string message(HandOverHeader, sizeof HandOverHeader);  // with its terminator
    message += token ? token : "";
    message += '\0';
    for (const std::string& entry : entries) {
        // A NUL ends an entry; none can be part of a file name or an argument.
        message += entry;
        message += '\0';
    }
    const long long deadline = millisecondsNow() + timeoutMs;
    HandOverResult result = HandOverResult::NoAnswer;
    // When the editor stops reading (it refused a hand-over too large), its answer may wait
    // all the same.
    if (sendAll(connection, message, deadline)) shutdown(connection, SHUT_WR);
    {
        std::string answer;
        char buffer[64];
        for (;;) {
            const long long left = deadline - millisecondsNow();
            if (left <= 0) break;
            pollfd p{connection, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
            if (answer.find('\n') != std::string::npos || answer.size() > sizeof buffer) break;
        }
        // An answer that came in as the time ran out still counts: the editor has taken the
        // entries, and this start must not open them as well.
        if (answer.empty()) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
        }
        if (answer == QueuedAnswer)
            result = HandOverResult::Queued;
        else if (answer == RefusedAnswer)
            result = HandOverResult::Refused;
    }
    close(connection);
    return result;
}

// ---- the receiving side ---------------------------------------------------------------------

struct TQorEditorMessageWindow::Listener {
    struct Connection {
        int fd = -1;
        std::string bytes;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> deadline;
    };

    Listener(TQorEditorMessageWindow& window, int fd, int lock) : window(window), fd(fd), lock(lock)
    {
        socketPath = socketPathOf(fd);
        struct stat st;
        if (!socketPath.empty() && lstat(socketPath.c_str(), &st) == 0) {
            socketDevice = st.st_dev;
            socketInode = st.st_ino;
        }
        accepting = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(accepting.get(), &QSocketNotifier::activated, [this] { acceptAll(); });
        reclaimLater = std::make_unique<QTimer>();
        reclaimLater->setSingleShot(true);
        QObject::connect(reclaimLater.get(), &QTimer::timeout, [w = &window] { w->ReclaimSocket(); });
        watchFolder();
        // Removed already between the start's look for an editor and this window.
        if (!socketPath.empty() && !socketStillOurs()) reclaimLater->start(0);
    }

    ~Listener()
    {
        reclaimLater.reset();
        watching.reset();
        if (watch >= 0) close(watch);
        accepting.reset();
        for (auto& c : connections) close(c->fd);
        connections.clear();
        close(fd);
        // The socket file goes only while it is still ours: a later editor may have replaced it.
        if (!socketPath.empty() && socketStillOurs()) unlink(socketPath.c_str());
        // Then another running editor of the person may take the socket over.
        if (lock >= 0) close(lock);
    }

    void acceptAll()
    {
        for (;;) {
            const int c = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (peerUser(c) != window.PeerUser) {
                answer(c, RefusedAnswer);
                continue;
            }
            auto connection = std::make_unique<Connection>();
            Connection* raw = connection.get();
            raw->fd = c;
            raw->notifier = std::make_unique<QSocketNotifier>(c, QSocketNotifier::Read);
            QObject::connect(raw->notifier.get(), &QSocketNotifier::activated,
                             [this, raw] { readFrom(raw); });
            // A peer that connects and never finishes is dropped without an answer.
            raw->deadline = std::make_unique<QTimer>();
            raw->deadline->setSingleShot(true);
            QObject::connect(raw->deadline.get(), &QTimer::timeout, [this, raw] { drop(raw); });
            raw->deadline->start(HandOverTimeoutMs);
            connections.push_back(std::move(connection));
        }
    }

    static void answer(int c, const char* text)
    {
        (void)!send(c, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT);
        close(c);
    }

    void drop(Connection* raw, const char* reply = nullptr)
    {
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (it->get() == raw) {
                raw->notifier->setEnabled(false);
                if (reply)
                    answer(raw->fd, reply);
                else
                    close(raw->fd);
                // Deleted later: this may run inside the connection's own notifier or timer.
                raw->notifier.release()->deleteLater();
                raw->deadline.release()->deleteLater();
                connections.erase(it);
                return;
            }
    }

    void readFrom(Connection* raw)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = recv(raw->fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                raw->bytes.append(buffer, static_cast<size_t>(n));
                if (raw->bytes.size() > HandOverLimitBytes) return drop(raw, RefusedAnswer);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            break;  // the end of the hand-over (or an error)
        }
        const std::string& bytes = raw->bytes;
        // A start that found this editor and then chose to run by itself closes without a word.
        if (bytes.empty()) return drop(raw);
        if (bytes.size() < sizeof HandOverHeader ||
            bytes.compare(0, sizeof HandOverHeader, std::string(HandOverHeader, sizeof HandOverHeader)) !=
                0 ||
            bytes.back() != '\0')
            return drop(raw, RefusedAnswer);
        std::vector<std::string> fields;
        size_t at = sizeof HandOverHeader;
        while (at < bytes.size()) {
            const size_t end = bytes.find('\0', at);
            fields.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        if (fields.empty()) return drop(raw, RefusedAnswer);
        const std::string token = fields.front();
        fields.erase(fields.begin());
        if (!window.TakesHandOver()) return drop(raw, RefusedAnswer);
        // The later start waits only so long for the answer and then runs as an editor of its
        // own. An editor that was frozen meanwhile reads the hand-over once it resumes, long
        // after that start has given up and closed: the entries are taken only when the
        // answer still reaches a start that waits for it, so that no file opens in both.
        const bool waiting =
            send(raw->fd, QueuedAnswer, std::strlen(QueuedAnswer), MSG_NOSIGNAL | MSG_DONTWAIT) ==
            static_cast<ssize_t>(std::strlen(QueuedAnswer));
        drop(raw);
        if (waiting) window.Receive(token, fields);
    }

    // A cleaner of the runtime folder may remove the socket file (or the whole folder) while
    // the editor runs: nobody could reach it then, and every later start would run as an
    // editor of its own. The folder is watched, and a socket file that is no longer this
    // one's is made again.
    void watchFolder()
    {
        const size_t slash = socketPath.rfind('/');
        if (slash == std::string::npos || slash == 0) return;
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0) return;
        if (inotify_add_watch(watch, socketPath.substr(0, slash).c_str(),
                              IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
            close(watch);
            watch = -1;
            return;
        }
        watching = std::make_unique<QSocketNotifier>(watch, QSocketNotifier::Read);
        QObject::connect(watching.get(), &QSocketNotifier::activated, [this] { folderChanged(); });
    }

    bool socketStillOurs() const
    {
        struct stat st;
        return lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == socketDevice &&
               st.st_ino == socketInode;
    }

    void folderChanged()
    {
        alignas(inotify_event) char events[4096];
        while (read(watch, events, sizeof events) > 0) {}
        if (socketStillOurs()) return;
        watching->setEnabled(false);
        // Later, from the event loop: the window replaces this listener.
        reclaimLater->start(0);
    }

    TQorEditorMessageWindow& window;
    int fd;
    int lock;
    std::string socketPath;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    std::unique_ptr<QSocketNotifier> accepting;
    std::vector<std::unique_ptr<Connection>> connections;
    int watch = -1;
    std::unique_ptr<QSocketNotifier> watching;
    std::unique_ptr<QTimer> reclaimLater;
};

TQorEditorMessageWindow::TQorEditorMessageWindow(TComponent* AOwner) : TComponent(AOwner), PeerUser(getuid())
{
    handle_ = CreateWindowHandle(
        MessageWindowClassName, MessageWindowTitle,
        [this](HWND, uint32_t Msg, WPARAM WParam, LPARAM LParam) { return WndProc(Msg, WParam, LParam); });
    messageWindows().push_back(this);
}

// An editor that runs beside the listening one waits for the listener's lock on a thread of
// its own, and is told on a socket pair when it holds it (the lock's descriptor goes along).
// Should the window be gone by then, the thread lets the lock go for the next editor.
struct TQorEditorMessageWindow::Waiter {
    explicit Waiter(TQorEditorMessageWindow& window) : window(window)
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        const int lock = openListenerLock();
        if (lock < 0) {
            close(pair[0]);
            close(pair[1]);
            return;
        }
        told = pair[0];
        const int tell = pair[1];
        std::thread([lock, tell] {
            int r;
            do r = flock(lock, LOCK_EX);
            while (r != 0 && errno == EINTR);
            if (r != 0 || send(tell, &lock, sizeof lock, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof lock))
                close(lock);
            close(tell);
        }).detach();
        notifier = std::make_unique<QSocketNotifier>(told, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { takeOver(); });
    }
    ~Waiter()
    {
        notifier.reset();
        if (told >= 0) close(told);
    }

    void takeOver()
    {
        int lock = -1;
        const ssize_t n = recv(told, &lock, sizeof lock, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        notifier->setEnabled(false);
        // Last: the window ends this waiter.
        window.TakeOverSocket(n == sizeof lock ? lock : -1);
    }

    TQorEditorMessageWindow& window;
    int told = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

TQorEditorMessageWindow::~TQorEditorMessageWindow()
{
    std::erase(messageWindows(), this);
    StopListening();
    if (handle_) DestroyWindow(handle_);
}

void TQorEditorMessageWindow::StopListening()
{
    waiter_.reset();
    listener_.reset();
}

void StopInstanceListeners()
{
    for (TQorEditorMessageWindow* window : messageWindows()) window->StopListening();
}

void TQorEditorMessageWindow::Listen(int listener, int lock)
{
    waiter_.reset();
    listener_.reset();
    if (listener >= 0)
        listener_ = std::make_unique<Listener>(*this, listener, lock);
    else {
        if (lock >= 0) close(lock);
        // Another editor of the person listens: this one takes its place when it ends, so that
        // a later start finds an editor as long as one runs.
        waiter_ = std::make_unique<Waiter>(*this);
    }
}

bool TQorEditorMessageWindow::Listening() const { return listener_ != nullptr; }

void TQorEditorMessageWindow::TakeOverSocket(int lock)
{
    // Called from the waiter's own notifier, which goes once its signal has returned.
    if (waiter_ && waiter_->notifier) waiter_->notifier.release()->deleteLater();
    waiter_.reset();
    if (lock < 0) return;
    const std::string path = InstanceSocketPath();
    SocketName name(path);
    const int startup = takeStartupLock();
    // A lock whose file was removed with the runtime folder is nobody's any more: the lock of
    // the file that stands there now decides, and another editor may hold that one.
    if (!isFileAt(lock, InstanceListenerLockPath())) {
        close(lock);
        lock = takeListenerLock();
        if (lock < 0) {
            if (startup >= 0) close(startup);
            waiter_ = std::make_unique<Waiter>(*this);
            return;
        }
    }
    int listener = -1;
    const int fd = name.valid ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        if (connect(fd, name.get(), sizeof name.address) != 0) {
            const int error = errno;
            if (error == ECONNREFUSED) removeStaleSocket(path);
            if (error == ECONNREFUSED || error == ENOENT) listener = listenOn(path);
        }
        // One that answers listens without the lock: it stays the one the starts find.
        close(fd);
    }
    if (startup >= 0) close(startup);
    if (listener >= 0)
        listener_ = std::make_unique<Listener>(*this, listener, lock);
    else
        close(lock);
}

void TQorEditorMessageWindow::ReclaimSocket()
{
    if (!listener_) return;
    // The lock stays held meanwhile: no editor beside this one takes the socket over.
    const int lock = listener_->lock;
    listener_->lock = -1;
    // Called from the listener's own timer: it goes once that has returned.
    listener_->reclaimLater.release()->deleteLater();
    listener_.reset();
    TakeOverSocket(lock);
}

bool TQorEditorMessageWindow::Accepts() const { return !AcceptsCommands || AcceptsCommands(); }

bool TQorEditorMessageWindow::TakesHandOver() const { return TakesHandOvers ? TakesHandOvers() : Accepts(); }

void TQorEditorMessageWindow::Receive(const std::string& token, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        const intptr_t number = nextEntry_++;
        held_[number] = entry;
        PostMessage(handle_, HandOverMessage, 0, number);
    }
    if (!token.empty() && OnActivationToken) OnActivationToken(token);
}

LRESULT TQorEditorMessageWindow::WndProc(uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg != HandOverMessage) return DefWindowProc(handle_, Msg, WParam, LParam);
    if (LParam == 0) return 0;
    auto it = held_.find(LParam);
    if (it == held_.end()) return 0;
    const std::string entry = std::move(it->second);
    held_.erase(it);
    // Entries that arrive once the shut-down has begun are dropped.
    if ((!AcceptsCommands || AcceptsCommands()) && OnCommand) OnCommand(entry);
    return 0;
}

// ---- the command queue ----------------------------------------------------------------------

std::vector<std::string> QueuedFiles(const StringArrayStore& queue)
{
    std::vector<std::string> files;
    for (int i = 0; i < queue.getCount(); ++i) {
        const auto* item = static_cast<const StrStore*>(queue.getPointer(i));
        if (item && item->getStringLength() > 0 && !IsRemoteCommandWord(item->getString()))
            files.emplace_back(item->getString());
    }
    return files;
}

int ProcessCommandQueue(StringArrayStore& queue, const RemoteCommandActions& actions)
{
    const intptr_t foreground = actions.ForegroundWindow ? actions.ForegroundWindow() : 0;
    const auto run = [](const std::function<void()>& action) {
        if (action) action();
    };
    const auto giveBack = [&] {
        if (actions.RestoreForeground) actions.RestoreForeground(foreground);
    };
    // The entries there now are taken out at once: taking them one by one from the front
    // moved the rest every time, and a hand-over of thousands of files grew with the square
    // of their number. A command may open a box whose event loop lets further hand-overs in;
    // they come after the entries taken, as before, and run in this same pass.
    std::deque<std::string> words;
    while (!words.empty() || queue.getCount() > 0) {
        if (words.empty()) {
            for (int i = 0; i < queue.getCount(); ++i) {
                const auto* item = static_cast<const StrStore*>(queue.getPointer(i));
                words.emplace_back(item ? item->getString() : "");
            }
            queue.clear(1, 0);
        }
        const std::string word = std::move(words.front());
        words.pop_front();
        const auto is = [&](const char* command) { return strcasecmp(word.c_str(), command) == 0; };
        if (word.empty() || is("-LinkCheckMessage")) {
        } else if (is("-1") || is("-2") || is("-4")) {
            run(actions.BringToFront);
            run(is("-1")   ? actions.ValidatorOptions
                : is("-2") ? actions.ConfigurationEditor
                           : actions.EditorOptions);
            giveBack();
        } else if (is("-6")) {
            run(actions.AddAssociations);
        } else if (is(BringToFrontCommand)) {
            run(actions.BringToFront);
        } else if (is("-x")) {
            run(actions.RemoveAssociations);
        } else {
            run(actions.BringToFront);
            if (actions.OpenFile) actions.OpenFile(word);
        }
    }
    return 0;
}
