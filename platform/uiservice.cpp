// The one seam through which non-GUI code talks to the person at the screen and to the desktop.
#include "platform/uiservice.h"

#include "platform/controltext.h"
#include "platform/heldfolder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

// Why this copy of the layer refused its last launch on the calling thread, in Buffer; answers
// the reason's length. The program exports it beside its UI service (CMakeLists.txt), so that
// the engine's copies can tell the reason of a launch they handed to the program.
extern "C" __attribute__((visibility("default"))) size_t qorProcessLaunchRefusal(char* buffer, size_t size);

namespace qor::platform {

namespace {

// Why the last refused launch of this thread was refused.
thread_local std::string refusal;

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool isAddress(const std::string& target)
{
    return startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://") ||
           startsWithNoCase(target, "mailto:") || startsWithNoCase(target, "file:");
}

std::atomic<UiService*> current{nullptr};

}  // namespace

std::vector<int> messageBoxButtons(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int defaultAnswer(unsigned flags)
{
    const std::vector<int> buttons = messageBoxButtons(flags);
    const size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

int unattendedAnswer(unsigned flags)
{
    const unsigned type = flags & MB_TYPEMASK;
    if (type == MB_YESNO || type == MB_YESNOCANCEL) return IDNO;
    return defaultAnswer(flags);
}

bool isOpenableTarget(const std::string& target)
{
    if (target.empty()) return false;
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f) return false;
    if (isAddress(target)) return true;
    struct stat st;
    return stat(target.c_str(), &st) == 0;
}

HeldProgram holdProgram(const std::string& path, std::string* why, const struct stat* expected)
{
    const auto refuse = [why](const std::string& clause, int error) {
        if (why) *why = clause;
        errno = error;
        return HeldProgram();
    };
    const HeldName at = holdName(path);
    if (at.link.foreign)
        return refuse(
            "is " + linkDescription(at.link) + ", and no program is started through another user's link",
            EPERM);
    if (!at.ok()) return refuse(at.refusal, at.error ? at.error : EPERM);
    // The file found by the walk, as it stands now: a link put at the name since is opened as
    // the link it is and refused below, never followed.
    const int fd = ::openat(at.folder.fd(), at.leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return refuse(e == ENOENT ? "is not there" : std::string("cannot be opened: ") + std::strerror(e), e);
    }
    HeldProgram program;
    program.fd_ = std::shared_ptr<const int>(new int(fd), [](const int* p) {
        ::close(*p);
        delete p;
    });
    program.name_ = path;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        return refuse(std::string("cannot be looked at: ") + std::strerror(e), e);
    }
    if (!S_ISREG(st.st_mode)) return refuse("is " + entryInWords(at, st) + ", not a program", EACCES);
    // Another user who owns the program, or may write it, chooses what it does when it runs as
    // this user: such a file is not started (the superuser's programs are the system's).
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return refuse("is " + entryInWords(at, st) + ", and no program of another user is started", EPERM);
    if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid()))
        return refuse("may be changed by other users, and no such program is started", EPERM);
    if (expected && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino))
        return refuse("is another file than the one looked at a moment ago", EAGAIN);
    // Asked of the open file itself, as the system will ask at the start (its mode, its owner's
    // and group's, its folder's mount).
    if (::faccessat(fd, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) != 0) {
        const int e = errno;
        return refuse(
            e == EACCES ? "is not a program" : std::string("cannot be looked at: ") + std::strerror(e), e);
    }
    return program;
}

// ---- UiService ----------------------------------------------------------------------------

UiService::~UiService() = default;

bool UiService::openDocument(const std::string& target)
{
    refusal.clear();
    if (!isOpenableTarget(target)) {
        refusal = "It is neither an address nor a file that exists.";
        return false;
    }
    if (isAddress(target)) return launchDocument(target);
    // A file name goes out absolute, so that it can never be taken for an option.
    char resolved[PATH_MAX];
    if (!realpath(target.c_str(), resolved)) {
        refusal = std::string(std::strerror(errno)) + ".";
        return false;
    }
    return launchDocument(resolved);
}

namespace {

// A program's name and words as a command line can hold them: no empty name, no NUL.
bool startable(const std::string& program, const std::vector<std::string>& args)
{
    if (program.empty() || program.find('\0') != std::string::npos) return false;
    for (const std::string& a : args)
        if (a.find('\0') != std::string::npos) return false;
    return true;
}

}  // namespace

bool UiService::startProgram(const std::string& program, const std::vector<std::string>& args)
{
    refusal.clear();
    return startable(program, args) && launchProgram(program, args);
}

bool UiService::startProgram(const HeldProgram& program, const std::vector<std::string>& args)
{
    refusal.clear();
    return program.held() && startable(program.name(), args) && launchHeldProgram(program, args);
}

namespace {

std::string notStartedBecause(const std::string& program, int error)
{
    if (error == ENOENT) return "The program \"" + program + "\" was not found.";
    return "The program \"" + program + "\" could not be started: " + std::strerror(error) + ".";
}

std::mutex launchFailedMutex;
std::function<void(const LaunchFailure&)> launchFailedHandler;

void reportLaunchFailed(const LaunchFailure& failure)
{
    std::function<void(const LaunchFailure&)> handler;
    {
        std::lock_guard<std::mutex> lock(launchFailedMutex);
        handler = launchFailedHandler;
    }
    if (handler) handler(failure);
}

// The end of a started program: a failure when it ended with an error code. A program ended
// by a signal was ended by someone (the person closed it), which is no failure of the start.
std::function<void(int, const std::string&)> reportFailureOf(bool document, const std::string& target)
{
    return [document, target](int status, const std::string& errors) {
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            reportLaunchFailed({document, target, launchFailureReason(status, errors)});
    };
}

// A file without a name for a child's standard error: it is gone once nothing has it open.
int anonymousFile()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/qor-errors-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// The last `limit` bytes of the file.
std::string tailOf(int fd, size_t limit)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) return {};
    const off_t size = st.st_size;
    const off_t from = size > off_t(limit) ? size - off_t(limit) : 0;
    std::string text(size_t(size - from), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), from);
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
}

}  // namespace

std::string lastLaunchRefusal() { return refusal; }

void setLaunchFailedHandler(std::function<void(const LaunchFailure&)> Handler)
{
    std::lock_guard<std::mutex> lock(launchFailedMutex);
    launchFailedHandler = std::move(Handler);
}

std::string launchFailureReason(int status, const std::string& errors)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    const size_t keep = 3;
    if (lines.size() > keep) lines.erase(lines.begin(), lines.end() - keep);
    std::string reason;
    for (const std::string& line : lines) reason += (reason.empty() ? "" : "\n") + line;
    if (!reason.empty()) return reason;
    if (WIFEXITED(status)) return "It ended with exit code " + std::to_string(WEXITSTATUS(status)) + ".";
    return {};
}

namespace {

// Starts `path` (searched along PATH when `search`) with argv[0] `shownName`, detached. `keepFd`,
// when not -1, stays open in the program (the held file a script's interpreter reads again).
bool spawnDetachedAt(const std::string& path, bool search, const std::string& shownName, int keepFd,
                     const std::vector<std::string>& args, std::function<void(int, const std::string&)> Ended)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(shownName.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &all);
    short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    spawnFlags |= POSIX_SPAWN_SETSID;  // the program outlives our terminal session
#endif
    posix_spawnattr_setflags(&attr, spawnFlags);
    // A child whose end is heard writes its errors where they can be read back.
    const int errorsFd = Ended ? anonymousFile() : -1;
    posix_spawn_file_actions_t actions;
    const bool withActions = (errorsFd >= 0 || keepFd >= 0) && posix_spawn_file_actions_init(&actions) == 0;
    if (withActions && errorsFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorsFd, STDERR_FILENO);
    // The held file is open close-on-exec here, so that no other program started meanwhile gets
    // it; in this child alone it is kept across the exec (a descriptor put onto itself loses
    // the mark).
    if (withActions && keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
    pid_t pid = 0;
    const int rc =
        search
            ? posix_spawnp(&pid, path.c_str(), withActions ? &actions : nullptr, &attr, argv.data(), environ)
            : posix_spawn(&pid, path.c_str(), withActions ? &actions : nullptr, &attr, argv.data(), environ);
    if (withActions) posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (errorsFd >= 0) ::close(errorsFd);
        refusal = notStartedBecause(shownName, rc);
        return false;
    }
    // Reap the child when it ends, so that no zombie is left behind.
    std::thread([pid, errorsFd, Ended = std::move(Ended)] {
        int status = 0;
        pid_t r;
        while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
        std::string errors;
        if (errorsFd >= 0) {
            errors = tailOf(errorsFd, 4096);
            ::close(errorsFd);
            // What a terminal showed before the errors were kept.
            if (!errors.empty()) (void)!::write(STDERR_FILENO, errors.data(), errors.size());
        }
        if (r == pid && Ended) Ended(status, errors);
    }).detach();
    return true;
}

}  // namespace

bool spawnDetached(const std::string& program, const std::vector<std::string>& args,
                   std::function<void(int, const std::string&)> Ended)
{
    return spawnDetachedAt(program, true, program, -1, args, std::move(Ended));
}

bool spawnDetached(const HeldProgram& program, const std::vector<std::string>& args,
                   std::function<void(int, const std::string&)> Ended)
{
    if (!program.held()) return false;
    // The open file itself, by the name the kernel gives it in the new process: nothing on the
    // way to it is looked up again.
    return spawnDetachedAt("/proc/self/fd/" + std::to_string(program.fd()), false, program.name(),
                           program.fd(), args, std::move(Ended));
}

bool UiService::launchHeldProgram(const HeldProgram& program, const std::vector<std::string>& args)
{
    return spawnDetached(program, args, reportFailureOf(false, program.name()));
}

// ---- NonInteractiveUiService --------------------------------------------------------------

int NonInteractiveUiService::messageBox(uint32_t, const std::string& caption, const std::string& text,
                                        unsigned flags)
{
    // A box names files and quotes pages: their control characters must not reach the terminal.
    std::fprintf(stderr, "[%s]\n%s\n", escapeControls(caption).c_str(),
                 escapeControls(text, KeepLineFeeds).c_str());
    std::fflush(stderr);
    return unattendedAnswer(flags);
}

std::string NonInteractiveUiService::chooseOpenFile(uint32_t, const std::string&, const std::string&,
                                                    const std::string&)
{
    return {};
}

bool NonInteractiveUiService::launchDocument(const std::string& target)
{
    return spawnDetached("xdg-open", {target}, reportFailureOf(true, target));
}

bool NonInteractiveUiService::launchProgram(const std::string& program, const std::vector<std::string>& args)
{
    return spawnDetached(program, args, reportFailureOf(false, program));
}

// ---- ScriptedUiService --------------------------------------------------------------------

void ScriptedUiService::queueAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
}

void ScriptedUiService::queueChosenFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_.push_back(path);
}

void ScriptedUiService::setLaunchResult(bool ok)
{
    std::lock_guard<std::mutex> lock(mutex_);
    launchResult_ = ok;
}

std::vector<ScriptedUiService::Call> ScriptedUiService::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

size_t ScriptedUiService::callCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
}

void ScriptedUiService::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    answers_.clear();
    files_.clear();
    launchResult_ = true;
}

int ScriptedUiService::messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                                  unsigned flags)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{"messageBox", ownerWindow, caption, text, flags, {}});
    if (answers_.empty()) return defaultAnswer(flags);
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::string ScriptedUiService::chooseOpenFile(uint32_t ownerWindow, const std::string& title,
                                              const std::string& filter, const std::string& initialFolder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{"chooseOpenFile", ownerWindow, title, filter, 0, {initialFolder}});
    if (files_.empty()) return {};
    std::string path = files_.front();
    files_.pop_front();
    return path;
}

bool ScriptedUiService::launchDocument(const std::string& target)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{"openDocument", 0, target, {}, 0, {}});
    return launchResult_;
}

bool ScriptedUiService::launchProgram(const std::string& program, const std::vector<std::string>& args)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{"startProgram", 0, program, {}, 0, args});
    return launchResult_;
}

bool ScriptedUiService::launchHeldProgram(const HeldProgram& program, const std::vector<std::string>& args)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(Call{"startProgram", 0, program.name(), {}, 0, args, true});
    return launchResult_;
}

// ---- one service for the whole process ----------------------------------------------------

namespace {

const int ProcessServiceVersion = 1;

// The program's side: the service set in this copy, behind C calls. Nothing may be thrown
// across, so a failing backend answers as nobody had seen the call.
int exportedMessageBox(uint32_t owner, const char* caption, const char* text, unsigned flags)
{
    try {
        return uiService().messageBox(owner, caption ? caption : "", text ? text : "", flags);
    } catch (...) {
        return unattendedAnswer(flags);
    }
}

void exportedChooseOpenFile(uint32_t owner, const char* title, const char* filter, const char* initialFolder,
                            void* context, void (*answer)(void*, const char*, size_t))
{
    try {
        const std::string path = uiService().chooseOpenFile(owner, title ? title : "", filter ? filter : "",
                                                            initialFolder ? initialFolder : "");
        if (!path.empty() && answer) answer(context, path.data(), path.size());
    } catch (...) {}
}

int exportedAttended() { return uiService().attended() ? 1 : 0; }

int exportedLaunchDocument(const char* target)
{
    try {
        return target && uiService().openDocument(target) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int exportedLaunchProgram(const char* program, const char* const* args, size_t count)
{
    try {
        std::vector<std::string> list;
        for (size_t i = 0; i < count; ++i) list.emplace_back(args[i] ? args[i] : "");
        return program && uiService().startProgram(program, list) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

const QorProcessUiService exportedService = {ProcessServiceVersion,  exportedMessageBox,
                                             exportedChooseOpenFile, exportedAttended,
                                             exportedLaunchDocument, exportedLaunchProgram};

using ProcessServiceGetter = const QorProcessUiService* (*)();

// The program's service when this copy is not the program's own and the program has set one.
const QorProcessUiService* programService()
{
    static std::atomic<ProcessServiceGetter> found{nullptr};
    ProcessServiceGetter getter = found.load();
    if (!getter) {
        getter = reinterpret_cast<ProcessServiceGetter>(dlsym(RTLD_DEFAULT, "qorProcessUiService"));
        if (getter == &qorProcessUiService) getter = nullptr;  // this copy is the program's
        if (!getter) return nullptr;
        found.store(getter);
    }
    const QorProcessUiService* table = getter();
    return table && table->version == ProcessServiceVersion ? table : nullptr;
}

using RefusalGetter = size_t (*)(char* buffer, size_t size);

// Why the program's copy refused its last launch on this thread: the launch ran there, so its
// reason was kept there.
std::string programRefusal()
{
    static const auto getter = [] {
        auto* found = reinterpret_cast<RefusalGetter>(dlsym(RTLD_DEFAULT, "qorProcessLaunchRefusal"));
        return found == &qorProcessLaunchRefusal ? nullptr : found;  // this copy is the program's
    }();
    if (!getter) return {};
    char text[1024];
    const size_t size = getter(text, sizeof text);
    return std::string(text, std::min(size, sizeof text));
}

// This copy's calls, carried to the program's service while it has one; else the built-in
// answers.
class ProgramUiService : public NonInteractiveUiService {
public:
    int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                   unsigned flags) override
    {
        if (const QorProcessUiService* s = programService())
            return s->messageBox(ownerWindow, caption.c_str(), text.c_str(), flags);
        return NonInteractiveUiService::messageBox(ownerWindow, caption, text, flags);
    }
    std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override
    {
        const QorProcessUiService* s = programService();
        if (!s) return NonInteractiveUiService::chooseOpenFile(ownerWindow, title, filter, initialFolder);
        std::string chosen;
        s->chooseOpenFile(ownerWindow, title.c_str(), filter.c_str(), initialFolder.c_str(), &chosen,
                          [](void* context, const char* path, size_t size) {
                              static_cast<std::string*>(context)->assign(path, size);
                          });
        return chosen;
    }
    bool attended() const override
    {
        const QorProcessUiService* s = programService();
        return s && s->attended() != 0;
    }

protected:
    bool launchDocument(const std::string& target) override
    {
        const QorProcessUiService* s = programService();
        if (!s) return NonInteractiveUiService::launchDocument(target);
        if (s->launchDocument(target.c_str()) != 0) return true;
        refusal = programRefusal();
        return false;
    }
    bool launchProgram(const std::string& program, const std::vector<std::string>& args) override
    {
        const QorProcessUiService* s = programService();
        if (!s) return NonInteractiveUiService::launchProgram(program, args);
        std::vector<const char*> list;
        for (const std::string& a : args) list.push_back(a.c_str());
        if (s->launchProgram(program.c_str(), list.data(), list.size()) != 0) return true;
        refusal = programRefusal();
        return false;
    }
};

}  // namespace

// ---- the service in force -----------------------------------------------------------------

UiService& uiService()
{
    if (UiService* s = current.load()) return *s;
    static ProgramUiService fallback;
    return fallback;
}

UiService* setUiService(UiService* service) { return current.exchange(service); }

bool uiServiceIsSet() { return current.load() != nullptr || programService() != nullptr; }

}  // namespace qor::platform

size_t qorProcessLaunchRefusal(char* buffer, size_t size)
{
    const std::string& why = qor::platform::refusal;
    if (buffer && size) std::memcpy(buffer, why.data(), std::min(size, why.size()));
    return why.size();
}

const QorProcessUiService* qorProcessUiService()
{
    return qor::platform::current.load() ? &qor::platform::exportedService : nullptr;
}
