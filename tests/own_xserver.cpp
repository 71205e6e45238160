// An X server of a test's own: started on a display it picks, checked, ended cleanly.
#include "own_xserver.h"

#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long a start may take on a machine busy with other tests, and how long the server has to
// end after SIGTERM: it ends in milliseconds unless something is wrong.
const auto StartLimit = std::chrono::seconds(30);
const auto EndLimit = std::chrono::seconds(10);
// Servers that could not take a number that looked free (another took it at the same moment)
// before the numbered start gives up.
const int NumberedAttempts = 20;
const int HighestNumber = 1000;

std::string lockFile(int Number) { return "/tmp/.X" + std::to_string(Number) + "-lock"; }
std::string socketFile(int Number) { return "/tmp/.X11-unix/X" + std::to_string(Number); }

// The process a display's lock file names; 0 when there is no lock or it names none.
pid_t lockHolder(int Number)
{
    FILE* f = std::fopen(lockFile(Number).c_str(), "r");
    if (!f) return 0;
    long pid = 0;
    if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
    std::fclose(f);
    return pid > 0 ? pid_t(pid) : 0;
}

bool alive(pid_t Pid) { return ::kill(Pid, 0) == 0 || errno == EPERM; }

// Whether the process has ended (left a zombie, not reaped: its number stays its own, so a lock
// that names it still counts as held); false while it runs.
bool ended(pid_t Pid)
{
    siginfo_t info{};
    while (waitid(P_PID, id_t(Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return true;
    return info.si_pid == Pid;
}

// The process that listens at the other end of a local socket; -1 when it cannot be told.
pid_t peerOf(int Socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(Socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return -1;
    return peer.pid;
}

// Whether the process is the one a client of the display reaches: it listens on the display's
// local socket that a client tries first (the abstract name where one listens, else the file).
// Told from the sockets the system lists, not by connecting: a client that connects and leaves
// makes the server reset, and one that connects while it resets is dropped.
bool listensOn(pid_t Pid, int Number)
{
    std::set<unsigned long> own;
    const std::string fds = "/proc/" + std::to_string(Pid) + "/fd";
    if (DIR* dir = opendir(fds.c_str())) {
        while (const dirent* e = readdir(dir)) {
            char target[64];
            const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
            unsigned long inode = 0;
            if (n > 0 && (target[n] = 0, std::sscanf(target, "socket:[%lu]", &inode) == 1)) own.insert(inode);
        }
        closedir(dir);
    }
    const std::string file = socketFile(Number), abstract = "@" + file;
    unsigned long fileListener = 0, abstractListener = 0;
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    std::getline(sockets, line);  // the heading
    while (std::getline(sockets, line)) {
        // Num RefCount Protocol Flags Type St Inode Path; a listener's flags hold 00010000.
        std::istringstream words(line);
        std::string num, refs, protocol, flags, type, state, path;
        unsigned long inode = 0;
        if (!(words >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
        if (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000) {
            if (path == abstract) abstractListener = inode;
            if (path == file) fileListener = inode;
        }
    }
    const unsigned long reached = abstractListener ? abstractListener : fileListener;
    return reached && own.count(reached);
}

// How the process ended, not reaped; si_pid 0 while it runs.
siginfo_t endOf(pid_t Pid)
{
    siginfo_t info{};
    while (waitid(P_PID, id_t(Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == EINTR) {}
    return info;
}

// The child found no program to run (its exit code after a failed exec).
bool notRun(const siginfo_t& End)
{
    return End.si_pid != 0 && End.si_code == CLD_EXITED && End.si_status == 127;
}

std::string endText(const siginfo_t& End)
{
    if (End.si_pid == 0) return "runs";
    if (notRun(End)) return "could not be run";
    if (End.si_code == CLD_EXITED) return "ended with " + std::to_string(End.si_status);
    return std::string("ended by ") + strsignal(End.si_status);
}

void pause20ms() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

OwnXServer::OwnXServer(int Width, int Height, const std::vector<std::string>& Environment)
    : environment_(Environment),
      screen_{"-screen", "0", std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten",
              "tcp"}
{
    if (environment_.empty())
        for (char** e = environ; *e; ++e) environment_.push_back(*e);
    if (!startNamed()) startNumbered();
}

OwnXServer::~OwnXServer() { end(); }

pid_t OwnXServer::spawn(const std::vector<std::string>& Words, int KeptDescriptor)
{
    // Everything the child uses is made before the fork: in a process with threads the child may
    // only make calls that take no lock until it runs the server.
    ExecWords argv(Words), envp(environment_);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // SIGTERM when the test process dies, so that the server still clears its display. A
    // signal the test blocked or ignored would stay so in the server: both put back.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaction(s, &plain, nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // None of the test's descriptors goes with it (a pipe a test waits to see closed), but the
    // one it writes its display to.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (KeptDescriptor >= 0) fcntl(KeptDescriptor, F_SETFD, 0);
    execvpe(argv.first(), argv.data(), envp.data());
    _exit(127);
}

bool OwnXServer::startNamed()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe: ") + std::strerror(errno);
        return true;
    }
    std::vector<std::string> words{"Xvfb", "-displayfd", std::to_string(pipeEnds[1])};
    words.insert(words.end(), screen_.begin(), screen_.end());
    pid_ = spawn(words, pipeEnds[1]);
    close(pipeEnds[1]);
    if (pid_ < 0) {
        close(pipeEnds[0]);
        failure_ = std::string("no fork: ") + std::strerror(errno);
        return true;
    }
    // It writes the number once it takes connections, and a newline; the pipe closes without
    // one when it ends first (an Xvfb that does not know -displayfd).
    std::string number;
    bool whole = false;
    const auto until = Clock::now() + StartLimit;
    while (!whole && Clock::now() < until) {
        pollfd p{pipeEnds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        const ssize_t got = read(pipeEnds[0], &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (c == '\n')
            whole = !number.empty();
        else if (c >= '0' && c <= '9')
            number += c;
    }
    close(pipeEnds[0]);
    if (whole) {
        display_ = ":" + number;
        if (!confirmed())
            failure_ =
                "Xvfb named " + display_ + " but " + endText(endOf(pid_)) + " and does not answer there";
        return true;
    }
    if (Clock::now() >= until && !ended(pid_)) {
        failure_ = "Xvfb named no display in time";
        return true;
    }
    // It could not name one: 127 is a server that could not be run at all, which a number does
    // not change.
    const siginfo_t why = endOf(pid_);
    end();
    if (notRun(why)) {
        failure_ = "Xvfb could not be run";
        return true;
    }
    return false;
}

void OwnXServer::startNumbered()
{
    int attempts = 0;
    for (int n = 0; n < HighestNumber && attempts < NumberedAttempts; ++n) {
        // A lock that names no live process is what a killed server left: the server takes
        // that number over itself.
        const pid_t holder = lockHolder(n);
        if (holder > 0 && alive(holder)) continue;
        ++attempts;
        display_ = ":" + std::to_string(n);
        std::vector<std::string> words{"Xvfb", display_};
        words.insert(words.end(), screen_.begin(), screen_.end());
        pid_ = spawn(words, -1);
        if (pid_ < 0) {
            failure_ = std::string("no fork: ") + std::strerror(errno);
            return;
        }
        if (confirmed()) return;
        // Ended: the number was taken after all, the next is tried.
        const siginfo_t why = endOf(pid_);
        end();
        if (why.si_pid == 0 || notRun(why)) {
            failure_ =
                "Xvfb on " + display_ + " " + (why.si_pid == 0 ? "did not answer in time" : endText(why));
            return;
        }
    }
    failure_ = "Xvfb found no free display";
    display_.clear();
}

bool OwnXServer::confirmed()
{
    const int number = std::atoi(display_.c_str() + 1);
    const auto until = Clock::now() + StartLimit;
    while (Clock::now() < until && !ended(pid_)) {
        if (listensOn(pid_, number)) return true;
        pause20ms();
    }
    return false;
}

bool OwnXServer::Serves(int ConnectionDescriptor) const
{
    return pid_ > 0 && peerOf(ConnectionDescriptor) == pid_;
}

void OwnXServer::end()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = Clock::now() + EndLimit;
    while (!ended(pid_) && Clock::now() < until) pause20ms();
    if (!ended(pid_)) {
        ::kill(pid_, SIGKILL);
        siginfo_t info{};
        while (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {}
    }
    // What it left (killed, or it failed before clearing up): while it is not reaped no other
    // process has its number, so a lock that names it is still its own.
    if (!display_.empty()) {
        const int n = std::atoi(display_.c_str() + 1);
        if (lockHolder(n) == pid_) {
            ::unlink(socketFile(n).c_str());
            ::unlink(lockFile(n).c_str());
        }
    }
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
}
