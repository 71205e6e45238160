// Running programs: started through posix_spawnp with an argument vector, never a shell.
#include "components/base/zcapi.h"

#include "platform/uiservice.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

// Starts a program from an argument vector, optionally collects what it prints, and waits for it
// under an optional time limit. ZcRunProcess does the work in one loop that reaps the child and
// drains two pipes, and hands back a TZcProcessResult. RunProgram turns that result into text and
// a yes or no; RunBatFileEx reduces it to a number or, when not waiting, hands the program to the
// platform layer instead. The child leads its own process group, which lets stopGroup end it
// together with descendants still in that group.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A program that writes without end must not exhaust memory: beyond this much per stream the
// output is read and dropped.
constexpr size_t MaxCaptured = size_t(64) << 20;
// How long a stopped program may take to end before it is killed.
constexpr int StopGraceMs = 1000;
// After the program ended, output is collected until the pipes close or stay quiet this long
// (a background child of the program may hold them open).
constexpr int DrainQuietMs = 50;

class Spawn {
public:
    Spawn() { ok_ = posix_spawn_file_actions_init(&actions_) == 0 && posix_spawnattr_init(&attr_) == 0; }
    ~Spawn()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;

    bool ok_ = false;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A program killed by a signal gives 128 plus the signal number, as shells report it: SIGKILL (9)
// gives 137. A program that itself exits with 137 looks the same.
int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Reads what is there; closes the descriptor at its end.
void readSome(int& fd, std::string& into)
{
    char buf[65536];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        // Bytes past the cap are still read, since a full pipe would block the writing program.
        // With 10 bytes of room left and 100 read, 10 are kept.
        if (into.size() < MaxCaptured) into.append(buf, std::min(size_t(n), MaxCaptured - into.size()));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closeFd(fd);
    }
}

// Stops the program's whole process group: asked to end first, killed when it does not.
int stopGroup(pid_t pid)
{
    ::kill(-pid, SIGTERM);
    int status = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(StopGraceMs);
    while (Clock::now() < until) {
        // Ending within the grace time keeps the program's own status: a SIGTERM handler that
        // exits with 3 is reported as 3.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL);  // what the program left behind in its group
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);  // the unreaped leader keeps the group id ours
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Splits the text at its line ends (LF, CR LF) and ends every line with CR LF.
std::string crlfLines(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        // Only one CR is dropped before the LF: "a\r\nb" becomes "a\r\nb\r\n", and an empty text
        // stays empty.
        if (stop > start && text[stop - 1] == '\r') --stop;
        out.append(text, start, stop - start);
        out += "\r\n";
        start = next;
    }
    return out;
}

}  // namespace

TZcProcessResult ZcRunProcess(const std::vector<std::string>& Args, const std::string& Folder, bool Capture,
                              int TimeLimitMs)
{
    TZcProcessResult r;
    bool valid = !Args.empty() && !Args[0].empty() && Folder.find('\0') == std::string::npos;
    // Arguments travel as C strings, so an embedded NUL would silently cut one short.
    for (const std::string& a : Args) valid = valid && a.find('\0') == std::string::npos;
    if (!valid) {
        r.ErrorCode = EINVAL;
        r.Error = std::strerror(EINVAL);
        return r;
    }

    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Closes the pipe ends opened so far; the others are -1 and are skipped. The code arrives as a
    // value, so a close that changes errno cannot spoil it.
    const auto fail = [&](int code) {
        for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) closeFd(*fd);
        r.ErrorCode = code;
        r.Error = std::strerror(code);
        return r;
    };
    if (Capture && (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) return fail(errno);

    Spawn sp;
    if (!sp.ok_) return fail(ENOMEM);
    posix_spawn_file_actions_addopen(&sp.actions_, 0, "/dev/null", O_RDONLY, 0);
    if (Capture) {
        // dup2 clears close-on-exec on the copy, so the program keeps 1 and 2 while the original
        // pipe ends vanish at exec.
        posix_spawn_file_actions_adddup2(&sp.actions_, out[1], 1);
        posix_spawn_file_actions_adddup2(&sp.actions_, err[1], 2);
    }
    if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&sp.actions_, Folder.c_str());
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&sp.attr_, &empty);
    // Ignored signals stay ignored across exec; without this the program would inherit, for
    // example, an ignored SIGPIPE.
    posix_spawnattr_setsigdefault(&sp.attr_, &all);
    // A group of its own, so that stopping it also stops what it started.
    posix_spawnattr_setpgroup(&sp.attr_, 0);
    posix_spawnattr_setflags(&sp.attr_,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &sp.actions_, &sp.attr_, argv.data(), environ);
    if (rc != 0) return fail(rc);
    r.Started = true;
    // The parent's write ends must go, or the pipes would never report their end.
    closeFd(out[1]);
    closeFd(err[1]);

    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeLimitMs);
    bool exited = false;
    int status = 0;
    for (;;) {
        if (!exited) {
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            // ECHILD means the child can no longer be waited for, for instance because it was
            // reaped elsewhere; without this case the loop could wait for it forever.
            exited = w == pid || (w < 0 && errno == ECHILD);
        }
        const bool pipesOpen = out[0] >= 0 || err[0] >= 0;
        if (exited && !pipesOpen) break;
        int wait = exited ? DrainQuietMs : 50;
        if (!exited && TimeLimitMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                status = stopGroup(pid);
                exited = true;
                r.TimedOut = true;
                // No break here: what the program wrote before it was stopped is still drained.
                continue;
            }
            // The shorter wait wins: with 20 ms left of the limit, the wait is 20 ms rather than
            // 50.
            wait = int(std::min<long long>(wait, left));
        }
        if (pipesOpen) {
            // poll ignores a negative descriptor and leaves its revents 0, so a closed stream
            // needs no special case.
            pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
            const int n = ::poll(fds, 2, wait);
            if (n < 0 && errno != EINTR) break;
            if (n == 0 && exited) break;
            if (n > 0) {
                if (fds[0].revents) readSome(out[0], r.StdOut);
                if (fds[1].revents) readSome(err[0], r.StdErr);
            }
        } else if (TimeLimitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else {
            // Without pipes or a limit there is nothing else to watch, so a blocking wait replaces
            // polling.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            exited = true;
        }
    }
    closeFd(out[0]);
    closeFd(err[0]);
    r.ExitCode = exitCodeOf(status);
    return r;
}

// Waiting gives the exit code, or -1 when the program did not start; not waiting gives
// STILL_ACTIVE or -1.
int RunBatFileEx(const std::vector<std::string>& Args, bool Wait)
{
    if (!Wait) {
        for (const std::string& a : Args)
            if (a.find('\0') != std::string::npos) return -1;
        if (Args.empty() || Args[0].empty()) return -1;
        const std::vector<std::string> rest(Args.begin() + 1, Args.end());
        return qor::platform::spawnDetached(Args[0], rest) ? STILL_ACTIVE : -1;
    }
    const TZcProcessResult r = ZcRunProcess(Args, {}, false);
    return r.Started ? r.ExitCode : -1;
}

int RunBatFile(const std::vector<std::string>& Args) { return RunBatFileEx(Args, false); }

bool RunProgram(const std::vector<std::string>& Args, const std::string& Folder, std::string& Output,
                bool Capture, int TimeLimitMs)
{
    const TZcProcessResult r = ZcRunProcess(Args, Folder, Capture, TimeLimitMs);
    if (!r.Started) {
        Output.clear();
        if (!r.Error.empty()) Output = r.Error + ". ";
        Output += "ErrorCode=" + std::to_string(r.ErrorCode);
        return false;
    }
    // All of standard output comes before all of standard error; the order in which the two were
    // written is lost.
    if (Capture) Output = crlfLines(r.StdOut) + crlfLines(r.StdErr);
    if (r.TimedOut) {
        Output = "Program stopped at its time limit of " + std::to_string(TimeLimitMs) + " ms\r\n" + Output;
        return false;
    }
    if (r.ExitCode != 0) {
        Output = "Program failed with code (" + std::to_string(r.ExitCode) + ")\r\n" + Output;
        return false;
    }
    return true;
}
