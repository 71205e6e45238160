// Real servers started by the tests on loopback ports.
#include "realpeers.h"

#include "net_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#ifndef QOR_NET_PEER_DIR
// Used when the build names no folder; each RealPeer makes its own folder under it.
#define QOR_NET_PEER_DIR "/tmp/qor-netpeers"
#endif

namespace {

// The search goes on after the inserted text, so a replacement that contains `what` is not
// expanded again. `what` must not be empty, or the loop would not end.
void replaceAll(std::string& s, const std::string& what, const std::string& with)
{
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

// Makes a real connection and drops it at once, so the server sees one brief client before the
// test's own.
bool accepts(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the last 600 bytes, enough for a failure message; a file that cannot be opened gives an
    // empty string.
    return s.size() > 600 ? s.substr(s.size() - 600) : s;
}

// Calls mkdir at each slash and at the end: "/a/b" tries "/", "/a/" and "/a/b". Results are
// ignored, since folders that exist already fail here.
void makeDirs(const std::string& path)
{
    std::string cur;
    for (size_t i = 0; i < path.size(); ++i) {
        cur += path[i];
        if (path[i] == '/' || i + 1 == path.size()) ::mkdir(cur.c_str(), 0755);
    }
}

}  // namespace

std::string MissingProgram(const std::string& Path)
{
    if (::access(Path.c_str(), X_OK) == 0) return std::string();
    return Path + " is not installed (scripts/install-deps installs it)";
}

RealPeer::RealPeer(const std::string& Name, const std::string& ConfigName, const std::string& Config,
                   std::vector<std::string> Argv)
{
    static std::atomic<int> serial{0};
    // Process id and serial together keep apart the folders of peers in one process and in test
    // processes running side by side.
    dir_ = std::string(QOR_NET_PEER_DIR) + "/" + Name + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++serial);
    makeDirs(dir_);
    problem_ = MissingProgram(Argv.front());
    if (!problem_.empty()) return;
    // The port is only known to be free when probed, so a failed start is tried again on a new
    // one. Each attempt fills in fresh copies of Config and Argv, whose placeholders must survive
    // for the next.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeLoopbackPort();
        std::string config = Config;
        replaceAll(config, "@DIR@", dir_);
        replaceAll(config, "@PORT@", std::to_string(port_));
        if (!ConfigName.empty()) WriteFile(ConfigName, config);
        std::vector<std::string> args = Argv;
        for (std::string& a : args) {
            replaceAll(a, "@DIR@", dir_);
            replaceAll(a, "@PORT@", std::to_string(port_));
        }
        // Pointers into args, which must stay unchanged until execv. They are built before the
        // fork so that the child need not allocate: another thread may have held the heap's lock
        // at that moment.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string out = dir_ + "/output.log";
        pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server dies with the test process, whatever ends it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent ended before prctl took effect, no death signal would ever come; a
            // changed parent id shows that.
            if (::getppid() != parent) ::_exit(127);
            ::setpgid(0, 0);
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0) ::dup2(devnull, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid_ < 0) {
            problem_ = std::string("fork failed: ") + std::strerror(errno);
            return;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // Already reaped, so stop() must not signal this id, which the system may give to
                // another process.
                pid_ = -1;
                problem_ = Name + " exited at start: " + readFile(out) + readFile(dir_ + "/error.log");
                break;
            }
            if (accepts(port_)) {
                // Drops the message of an earlier failed attempt.
                problem_.clear();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Keeps an exit message, from this attempt or an earlier one, rather than replacing it
        // with the time-out.
        if (problem_.empty())
            problem_ = Name + " did not take connections within 5 seconds: " + readFile(out);
        stop();
    }
}

RealPeer::~RealPeer() { stop(); }

void RealPeer::stop()
{
    // Also guards the negated id below: 0 would signal the test's own process group.
    if (pid_ <= 0) return;
    // The server and every process it started (its own process group).
    ::kill(-pid_, SIGTERM);
    // Up to 100 checks 20 ms apart give the server about 2 seconds to end by itself before
    // SIGKILL.
    for (int i = 0; i < 100; ++i) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ::kill(-pid_, SIGKILL);  // helpers left behind by the server
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void RealPeer::WriteFile(const std::string& Relative, const std::string& Content)
{
    std::string path = dir_ + "/" + Relative;
    // Relative may name subfolders; dir_ and the slash before it ensure that rfind finds one.
    makeDirs(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << Content;
}
