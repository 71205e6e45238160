// What a line and a replaced match cost the text buffer at its peak, beside two editors given the
// same files: the QScintilla component (built in when installed) and Kate (started as a program
// when installed). Run by hand:
//   build/bench/linememorybench [LINES]   (default 2,000,000 empty lines)
//
// Two files are made in a temporary folder: LINES empty lines (LF each), and a page of about
// 2 MB whose every line holds 63 letters "a", for Replace All of "a" by "b" (about two million
// matches); the anchor component is given the first 256 of those lines (16,128 matches), as
// its replacing grows with the square of the matches (129,024 took it 106 s). Each measure runs in a process of its own (this program started again), so that no
// measure inherits another's heap: the peak resident memory (VmHWM) above what the process held
// just before the step, divided by the lines made or the matches replaced.
//   - open: our buffer reads the file's bytes and loads them as the editor opens a document;
//     the anchor component is handed the same bytes; Kate opens the file on the X server (this
//     program runs itself under xvfb-run when there is no display), its peak taken against its
//     peak on an empty file.
//   - Replace All: our buffer's Replace All with its undo kept; the anchor replaces every match
//     in one undo action. Kate is not driven: it has no way to be told to replace from outside.
// Ends with one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met".
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_options.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#endif

extern char** environ;

namespace {

// A value of /proc/PID/status in bytes (its "kB" lines), -1 when the process is gone.
long long statusBytes(pid_t Pid, const char* Key)
{
    std::ifstream f(Pid ? "/proc/" + std::to_string(Pid) + "/status" : std::string("/proc/self/status"));
    for (std::string line; std::getline(f, line);)
        if (line.rfind(Key, 0) == 0) return std::stoll(line.substr(std::strlen(Key))) * 1024;
    return -1;
}

// The peak is counted from here: the kernel's high-water mark goes back to what is held now.
long long startPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes(0, "VmRSS:");
}

std::string readFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- the measures, each in a process of its own -------------------------------------------------

// Prints "PEAK COUNT": the peak above the start in bytes, and the lines or matches.
int measure(const std::string& What, const std::string& Path)
{
    long long base = 0;
    long long count = 0;
    if (What == "ours-open" || What == "ours-replace") {
        TCustomMemoSource buffer(nullptr);
        if (What == "ours-open") {
            base = startPeak();
            // As the editor opens a document: the file's bytes, loaded with tabs kept.
            const std::string bytes = readFile(Path);
            buffer.LoadFromBytes(bytes);
            count = buffer.GetStrCount();
        } else {
            buffer.LoadFromBytes(readFile(Path));
            TSearchOptions* O = GetSearchOptions();
            O->InitValues();
            O->TextToFind = "a";
            O->ReplaceWith = "b";
            O->ReplaceAll = true;
            O->PromptOnReplace = false;
            base = startPeak();
            buffer.Replace();
            count = buffer.ReplaceCount;
        }
    }
#ifdef QOR_HAVE_QSCINTILLA
    else if (What == "qsci-open" || What == "qsci-replace") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "linememorybench";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QsciScintilla sci;
        sci.setUtf8(true);
        const std::string bytes = readFile(Path);
        if (What == "qsci-open") {
            base = startPeak();
            sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.c_str());
            count = sci.lines();
        } else {
            sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.c_str());
            base = startPeak();
            using S = QsciScintillaBase;
            sci.SendScintilla(S::SCI_BEGINUNDOACTION);
            const long end = sci.SendScintilla(S::SCI_GETLENGTH);
            long from = 0, to = end;
            for (;;) {
                sci.SendScintilla(S::SCI_SETTARGETSTART, from);
                sci.SendScintilla(S::SCI_SETTARGETEND, to);
                if (long(sci.SendScintilla(S::SCI_SEARCHINTARGET, 1UL, "a")) < 0) break;
                sci.SendScintilla(S::SCI_REPLACETARGET, 1UL, "b");
                from = long(sci.SendScintilla(S::SCI_GETTARGETEND));
                to = long(sci.SendScintilla(S::SCI_GETLENGTH));
                ++count;
            }
            sci.SendScintilla(S::SCI_ENDUNDOACTION);
        }
    }
#endif
    else {
        return 2;
    }
    std::printf("%lld %lld\n", statusBytes(0, "VmHWM:") - base, count);
    return 0;
}

// ---- the parent -------------------------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& Args, const std::vector<std::string>& Env, int Out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (Out >= 0) posix_spawn_file_actions_adddup2(&actions, Out, 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    std::vector<char*> argv, envp;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : Env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, Args[0].c_str(), &actions, nullptr, argv.data(), Env.empty() ? environ : envp.data()))
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    return pid;
}

struct Figure {
    bool ok = false;
    double perItem = 0;  // bytes
    long long items = 0;
};

// One measure in a child: its peak per line or match.
Figure child(const std::string& Self, const std::string& What, const std::string& Path)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t pid = spawn({Self, "--measure", What, Path}, {}, channel[1]);
    ::close(channel[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(channel[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(channel[0]);
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    Figure f;
    long long peak = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(out.c_str(), "%lld %lld", &peak, &f.items) != 2 ||
        f.items <= 0)
        return f;
    f.ok = true;
    f.perItem = double(peak) / double(f.items);
    return f;
}

bool onPath(const std::string& Program)
{
    const char* path = std::getenv("PATH");
    std::stringstream s(path ? path : "");
    for (std::string dir; std::getline(s, dir, ':');)
        if (::access((dir + "/" + Program).c_str(), X_OK) == 0) return true;
    return false;
}

// Kate's peak resident memory opening Path: the program started with a home of its own, watched
// until its memory has not moved for three seconds (or a minute has gone), then ended.
long long katePeak(const std::string& Path, const std::string& Home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) && v.rfind("XDG_", 0) && v.rfind("DBUS_", 0)) env.push_back(v);
    }
    for (const char* sub : {"", "/config", "/data", "/cache", "/runtime"}) ::mkdir((Home + sub).c_str(), 0700);
    env.insert(env.end(), {"HOME=" + Home, "XDG_CONFIG_HOME=" + Home + "/config", "XDG_DATA_HOME=" + Home + "/data",
                           "XDG_CACHE_HOME=" + Home + "/cache", "XDG_RUNTIME_DIR=" + Home + "/runtime"});
    const pid_t pid = spawn({"kate", "--new", Path}, env, -1);
    if (pid <= 0) return -1;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto still = start;
    long long last = 0, peak = -1;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long long rss = statusBytes(pid, "VmRSS:");
        if (rss < 0) break;
        peak = statusBytes(pid, "VmHWM:");
        if (std::llabs(rss - last) > last / 200) still = Clock::now();
        last = rss;
        if (Clock::now() - still > std::chrono::seconds(3) && Clock::now() - start > std::chrono::seconds(4)) break;
    }
    ::kill(pid, SIGTERM);
    int status;
    for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return peak;
}

std::string bytesText(const Figure& F)
{
    if (!F.ok) return "not measured";
    char b[64];
    std::snprintf(b, sizeof b, "%.0f B", F.perItem);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--measure") return measure(argv[2], argv[3]);
    const char* const InXvfb = "QOR_LINEMEMORYBENCH_ON_XVFB";
    const bool withKate = onPath("kate");
    if (withKate && !std::getenv("DISPLAY") && !std::getenv(InXvfb) && onPath("xvfb-run")) {
        ::setenv(InXvfb, "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("linememorybench: xvfb-run");
        return 1;
    }
    const long lines = argc > 1 ? std::atol(argv[1]) : 2'000'000;
    const std::string self = "/proc/self/exe";
    char dirTemplate[] = "/tmp/qor-linememory-XXXXXX";
    if (!::mkdtemp(dirTemplate)) return 1;
    const std::string dir = dirTemplate;
    const std::string empty = dir + "/empty-lines.txt", page = dir + "/replace.txt", none = dir + "/none.txt";
    const std::string smallPage = dir + "/replace-small.txt";
    std::ofstream(empty, std::ios::binary) << std::string(size_t(lines), '\n');
    {
        std::ofstream f(page, std::ios::binary);
        const std::string row = std::string(63, 'a') + "\n";
        for (size_t written = 0; written < (size_t(2) << 20); written += row.size()) f << row;
        std::ofstream small(smallPage, std::ios::binary);
        for (int i = 0; i < 256; ++i) small << row;
    }
    std::ofstream(none, std::ios::binary) << "";
    // The program itself, not a link that a child would read as its own.
    char exe[4096];
    const ssize_t n = ::readlink(self.c_str(), exe, sizeof exe - 1);
    if (n <= 0) return 1;
    exe[n] = '\0';

    // Our goals hold the largest figure of three runs, each in a process of its own: the one a
    // person may meet.
    auto largestOf = [&](const char* what, const std::string& file) {
        Figure worst;
        for (int run = 0; run < 3; ++run) {
            const Figure f = child(exe, what, file);
            if (!f.ok) return f;
            if (!worst.ok || f.perItem > worst.perItem) worst = f;
        }
        return worst;
    };
    const Figure oursOpen = largestOf("ours-open", empty);
    const Figure oursReplace = largestOf("ours-replace", page);
    const Figure sciOpen = child(exe, "qsci-open", empty);
    const Figure sciReplace = child(exe, "qsci-replace", smallPage);
    Figure kateOpen;
    if (withKate && std::getenv("DISPLAY")) {
        const long long base = katePeak(none, dir + "/kate-home-0");
        const long long full = katePeak(empty, dir + "/kate-home-1");
        if (base > 0 && full > 0) {
            kateOpen.ok = true;
            kateOpen.items = lines;
            kateOpen.perItem = double(full - base) / double(lines);
        }
    }
    std::printf("open %ld empty lines: ours %s a line, QScintilla %s, Kate %s\n", lines, bytesText(oursOpen).c_str(),
                bytesText(sciOpen).c_str(), bytesText(kateOpen).c_str());
    std::printf("Replace All of %lld matches: ours %s a match, QScintilla %s (%lld matches), Kate not driven\n",
                oursReplace.items, bytesText(oursReplace).c_str(), bytesText(sciReplace).c_str(), sciReplace.items);
    std::error_code gone;
    std::filesystem::remove_all(dir, gone);

    const double Target = 64;
    std::printf("goal empty-line: %s vs QScintilla %s, Kate %s (<= 64 B a line, the largest of 3 runs) %s\n",
                bytesText(oursOpen).c_str(), bytesText(sciOpen).c_str(), bytesText(kateOpen).c_str(),
                oursOpen.ok && oursOpen.perItem <= Target ? "met" : "not met");
    std::printf("goal replace-all-match: %s vs QScintilla %s (<= 64 B a match, the largest of 3 runs) %s\n",
                bytesText(oursReplace).c_str(), bytesText(sciReplace).c_str(),
                oursReplace.ok && oursReplace.perItem <= Target ? "met" : "not met");
    return 0;
}
