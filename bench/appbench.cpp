// The editor program side by side with Kate and FeatherPad starting on the same page, and its
// F6 side by side with onsgmls validating the same page. Ends with one "goal" line per goal.
//
//   appbench [RUNS] [f6|startup|firstwindow]   (default: 5 runs of each, all three parts)
//
// It always runs on a virtual X server of its own with no window manager: without the marker
// variable it sets, it starts itself again under xvfb-run (screen 1600x1200x24), so a desktop's
// window manager or compositor never changes what is measured.
//
// Start-up. Each program opens a page of about 1 MB, then one of about 10 MB, given on its
// command line. The clock runs from just before the program is spawned until the page is shown,
// read from the X server the same way for all three: every 10 ms or so the bench looks for
// a mapped top-level window whose title holds the page's file name and compares the screen's
// pixels under it with the last look. The page counts as shown at the last change in the
// window's top left corner (two thirds of its width and height), where every editor shows the
// document's first lines; changes no bigger than a caret's do not count, so neither does a
// blinking caret, and neither does decoration an editor keeps drawing in the background at the
// edges (an overview strip filled in by degrees, a status bar). The bench stops looking once
// nothing in the whole window has changed for a second while the program's processes used almost
// no processor time (or for six seconds, or ten seconds after the page was shown); the line of
// each run also gives that time ("all settled"). Resident memory is summed over the process tree
// (every process descended from the one spawned, and the helpers it had started that carry the
// run's session bus: those the bus started for it, those it left to the system) when the page is
// shown, and again when the bench stops looking; what the first run of each showed is written to
// build/screenshots/ for a person to check. Every start-up gets fresh home, configuration, data, cache,
// runtime and temporary folders, so no run profits from another's session or caches, and a session bus of its own, started
// before the clock, as a desktop has one. Every window is 960x720 (the editor's and FeatherPad's fresh
// settings say so, Kate is told by -qwindowgeometry). The editor's store is also seeded with the answers to
// its two first-start questions (the welcome page and the update check), which would otherwise hold the
// start-up in a box until someone answers them. The programs take turns; medians are compared.
//
// First window. Each program is started on a page of about 50 MB given on its command line; the
// clock runs from the spawn until the program's window is mapped and drawn (a hundredth of its
// pixels or more differ from its top left one: a window nothing has drawn into yet is all one
// colour), and until its title names the page (the page is in). The editor's window is its main
// window (its splash does not count), Kate's any window whose title holds "Kate". Kate is told
// the same window size as the editor has; the homes are fresh and seeded as for the start-up.
//
// F6. In a child process the editor's own start-up (WinMain) runs in this program on the 1 MB
// page, on the same X server. Once its window is up and active, F6 goes to the editor view as a
// key event; the time runs until the command has filled the messages list, the caret stands on
// the selected first message, every repaint asked for has been drawn and the X server has
// carried out what Qt sent it. Between presses the editor's own event loop runs as for a person.
// onsgmls -s validates the same page with the catalogue of the DTDs the tag database is built
// from, timed from spawn to exit; the page has fewer faults than either stops at, so both read
// all of it. Medians of the runs are compared. The same is measured on a page of 10,000 faults,
// with both told to go on past their usual limits (the editor through its engine's maximum number
// of errors, onsgmls with -E0), held to the same goal, F6 pressed as many times as onsgmls runs
// (the first press, on memory the editor has not used yet, among them); then Alt+Down is
// pressed 1,000 times on it, each step timed the same way until its repaint has reached the
// server.
#include "bench/appbench_x.h"
#include "bench/bench_files.h"
#include "bench/bench_pages.h"
#include "bench/bench_support.h"

#include "components/editor/view/zovedu.h"
#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgupdatecheck.h"
#include "editor/app/results.h"
#include "editor/app/splash.h"
#include "editor/main/entry.h"
#include "editor/main/mainform.h"
#include "editor/main/validation.h"
#include "platform/registry.h"
#include "platform/visual/forms.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const InXvfb = "QOR_APPBENCH_ON_XVFB";
const char* const DtdCatalogue = "/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc";

// Set when a program's output is worth reading afterwards: the work folder is then kept.
bool keepWork = false;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The figure P of the way up (0.5 the median), -1 when there are none.
double figureAt(const std::vector<double>& V, double P) { return V.empty() ? -1 : percentile(V, P); }

std::string selfDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string exe(buf, size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

// Where a program is found on the search path ("" when it is not installed).
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        const std::string candidate =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

// ---- The pages -------------------------------------------------------------------------------

const char* const Head =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
    "<html lang=\"en\">\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
    "<title>A long page</title>\n</head>\n<body>\n<h1>A long page</h1>\n";

// A strict HTML 4.01 page of about `bytes` with sections of headings, paragraphs, lists and
// tables; every `faultEvery`-th section holds one element the DTD does not have (each one a
// message for both validators: onsgmls reports an unknown attribute only once per element type).
std::string sectionPage(size_t bytes, int faultEvery)
{
    std::string s = Head;
    for (int n = 1; s.size() < bytes; ++n) {
        const std::string k = std::to_string(n);
        s += "<div class=\"section\" id=\"s" + k + "\">\n<h2>Section " + k + ": <a href=\"#s" + k +
             "\">permalink</a></h2>\n<p>" + (n % faultEvery == 0 ? "<bogus>x</bogus> " : "") +
             "Paragraph text of section " + k +
             " with <em>emphasis</em>, <strong>strong words</strong>, a <a href=\"page.html?id=" + k +
             "&amp;ref=list\">link</a> and entities: caf&eacute;&nbsp;&mdash; &copy; &lt;tag&gt;.</p>\n"
             "<ul>\n<li>First point of section " +
             k + "</li>\n<li>Second point with <code>call(" + k +
             ")</code></li>\n</ul>\n<table summary=\"Figures\">\n<tr><th>Item</th><th>Value</th></tr>\n"
             "<tr><td>Alpha</td><td>" +
             k + "</td></tr>\n</table>\n</div>\n";
    }
    return s + "<p>The end.</p>\n</body>\n</html>\n";
}

// A strict HTML 4.01 page of `faults` paragraphs, each with one element the DTD does not have.
std::string faultyPage(int faults)
{
    std::string s = Head;
    for (int n = 1; n <= faults; ++n)
        s += "<p>Paragraph " + std::to_string(n) + " holds <bogus>an element</bogus> no DTD knows.</p>\n";
    return s + "</body>\n</html>\n";
}

struct Pages {
    std::string small, big, faulty;  // about 1 MB, about 10 MB, about 10,000 messages
};

// ---- Processes -----------------------------------------------------------------------------

// The processes descended from Root (Root included), read from /proc.
std::vector<pid_t> processTree(pid_t Root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0) continue;
            const std::string stat = readAll("/proc/" + std::string(e->d_name) + "/stat");
            const size_t paren = stat.rfind(')');
            if (paren == std::string::npos) continue;
            char state;
            int ppid = 0;
            if (std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) == 2)
                children.emplace(ppid, pid);
        }
        closedir(d);
    }
    std::vector<pid_t> tree{Root};
    for (size_t i = 0; i < tree.size(); ++i) {
        auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it) tree.push_back(it->second);
    }
    return tree;
}

// The session bus of the run under way: an editor's helpers are the processes it has the bus
// start, and those it starts itself and leaves to the system; both carry the bus's address,
// which is the run's own. Empty outside a run.
std::string RunBusAddress;
pid_t RunBusPid = -1;

// The processes that work for the program started as Root: its tree, and every process (the
// bus itself aside, which every program is given alike) whose environment names the run's bus,
// with their own trees.
std::vector<pid_t> runProcesses(pid_t Root)
{
    std::vector<pid_t> all = processTree(Root);
    if (RunBusAddress.empty()) return all;
    const std::string needle = "DBUS_SESSION_BUS_ADDRESS=" + RunBusAddress;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0 || pid == RunBusPid || std::find(all.begin(), all.end(), pid) != all.end()) continue;
            const std::string environment = readAll("/proc/" + std::string(e->d_name) + "/environ");
            // Every entry ends in a NUL: the address matches only a whole entry.
            if (('\0' + environment).find('\0' + needle + '\0') == std::string::npos) continue;
            for (pid_t helper : processTree(pid))
                if (helper != RunBusPid && std::find(all.begin(), all.end(), helper) == all.end())
                    all.push_back(helper);
        }
        closedir(d);
    }
    return all;
}

long treeResidentKb(pid_t Root)
{
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    long kb = 0;
    for (pid_t pid : runProcesses(Root)) {
        long pages = 0, resident = 0;
        const std::string statm = readAll("/proc/" + std::to_string(pid) + "/statm");
        if (std::sscanf(statm.c_str(), "%ld %ld", &pages, &resident) == 2) kb += resident * pageKb;
    }
    return kb;
}

// Processor time (user and system) the tree has used so far, in seconds.
double treeCpuSeconds(pid_t Root)
{
    unsigned long long ticks = 0;
    for (pid_t pid : runProcesses(Root)) {
        const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos) continue;
        // Fields after the name: state, then 10 more before utime and stime.
        unsigned long long user = 0, system = 0;
        if (std::sscanf(stat.c_str() + paren + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                        &user, &system) == 2)
            ticks += user + system;
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// Spawns Argv in a process group of its own with this environment, its output into Log.
pid_t spawn(const std::vector<std::string>& Argv, const std::vector<std::string>& Env, const std::string& Log)
{
    std::vector<char*> argv, envp;
    for (const auto& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : Env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Ends the program and everything it started.
void killTree(pid_t Root)
{
    const std::vector<pid_t> tree = runProcesses(Root);
    kill(-Root, SIGKILL);
    for (pid_t pid : tree) kill(pid, SIGKILL);
    int status;
    while (waitpid(Root, &status, 0) < 0 && errno == EINTR) {}
}

// Wall time of one run of Argv from spawn to exit, in seconds (-1 when it could not run).
double timedRun(const std::vector<std::string>& Argv, std::vector<double>* Faults = nullptr,
                std::vector<double>* Processor = nullptr)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    const double t0 = now();
    const pid_t pid = spawn(Argv, env, "/dev/null");
    if (pid < 0) return -1;
    int status = 0;
    rusage u{};
    while (wait4(pid, &status, 0, &u) < 0 && errno == EINTR) {}
    const double t = now() - t0;
    if (Faults) Faults->push_back(double(u.ru_minflt));
    if (Processor)
        Processor->push_back(
            (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
            1000);
    return WIFEXITED(status) && WEXITSTATUS(status) != 127 ? t : -1;
}

// Every editor's window: ours and FeatherPad's through their settings, Kate's through Qt's
// -qwindowgeometry; each run's line says the size the window had.
const int WindowWidth = 960, WindowHeight = 720;
const char WindowGeometry[] = "960x720+0+0";

// ---- A fresh home ----------------------------------------------------------------------------

struct Home {
    std::string dir;
    std::vector<std::string> variables;  // NAME=VALUE of the folders
};

Home freshHome(const std::string& Dir)
{
    Home h{Dir, {}};
    for (const char* sub : {"", "/.config", "/.local", "/.local/share", "/.cache", "/runtime", "/tmp"})
        if (mkdir((Dir + sub).c_str(), 0700) != 0 && errno != EEXIST) std::perror((Dir + sub).c_str());
    // A temporary folder of its own too: an editor keeps what it finds there from one start to
    // the next (unsaved text kept for the person), so a shared one could hold this start up
    // with what another run of the same user left.
    h.variables = {"HOME=" + Dir,
                   "XDG_CONFIG_HOME=" + Dir + "/.config",
                   "XDG_DATA_HOME=" + Dir + "/.local/share",
                   "XDG_CACHE_HOME=" + Dir + "/.cache",
                   "XDG_RUNTIME_DIR=" + Dir + "/runtime",
                   "TMPDIR=" + Dir + "/tmp"};
    return h;
}

// The editor's settings store in Home, holding the answers to the first-start questions.
void seedEditorSettings(const Home& H)
{
    const std::string folder = H.dir + "/.config/qor";
    mkdir(folder.c_str(), 0700);
    qor::platform::registryReopen(folder + "/registry.db");
    {
        qor::platform::TRegistry product;
        product.OpenKey(ProductKey, true);
        product.WriteBool("FirstTimeAfterInstall", false);
        qor::platform::TRegistry control;
        control.OpenKey(ControlKey, true);
        control.WriteInteger("LastUpdateCheck", UpdateCheckState::GetDayNumber());
        // The window every editor gets.
        qor::platform::TRegistry window;
        window.OpenKey(InterfaceKey, true);
        window.WriteInteger("MainFormLeft", 0);
        window.WriteInteger("MainFormTop", 0);
        window.WriteInteger("MainFormWidth", WindowWidth);
        window.WriteInteger("MainFormHeight", WindowHeight);
    }
    // Closes the file: the program opens it next.
    qor::platform::registryReopen(H.dir + "/.config/qor/unused.db");
}

// FeatherPad's settings in Home giving it the window every editor gets: it takes a Qt option on
// its command line for a file name, so -qwindowgeometry would open a tab of that name instead
// of the page.
void seedFeatherPadSettings(const Home& H)
{
    const std::string folder = H.dir + "/.config/featherpad";
    mkdir(folder.c_str(), 0700);
    if (FILE* f = std::fopen((folder + "/fp.conf").c_str(), "w")) {
        std::fprintf(f, "[window]\nsize=@Size(%d %d)\nstartSize=@Size(%d %d)\n", WindowWidth, WindowHeight,
                     WindowWidth, WindowHeight);
        std::fclose(f);
    }
}

// A session bus of the run's own, started before the clock and ended after the run: every
// program finds one, as on a desktop, and none starts one for itself inside the clock.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
};

SessionBus startSessionBus(const Home& H)
{
    SessionBus bus;
    if (onPath("dbus-daemon").empty()) return bus;
    const std::string command =
        "dbus-daemon --session --fork --nopidfile --print-pid=1 --print-address=1 "
        "--address=unix:path=" +
        H.dir + "/runtime/bus </dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
        char address[512] = "", pid[32] = "";
        if (std::fgets(address, sizeof address, p) && std::fgets(pid, sizeof pid, p)) {
            bus.address = address;
            while (!bus.address.empty() && bus.address.back() == '\n') bus.address.pop_back();
            bus.pid = pid_t(std::atol(pid));
        }
        pclose(p);
    }
    return bus;
}

void stopSessionBus(const SessionBus& Bus)
{
    if (Bus.pid > 0) kill(Bus.pid, SIGTERM);
}

struct StartRun {
    double shown = -1;           // seconds until the page was shown; -1 when it never was
    double settled = -1;         // seconds until the last change anywhere in the window
    long residentKb = 0;         // of the process tree when the page was shown
    long settledResidentKb = 0;  // and when the bench stopped looking
    QImage picture;              // what the window showed when the page was shown
    int width = 0, height = 0;   // the window's size
};

StartRun startOnce(ScreenWatch& X, const std::vector<std::string>& Argv, const Home& H,
                   const std::string& Needle, const std::string& Log)
{
    std::vector<std::string> env = H.variables;
    for (const char* keep : {"PATH", "DISPLAY", "XAUTHORITY"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    env.push_back("LANG=C.UTF-8");
    const SessionBus bus = startSessionBus(H);
    if (!bus.address.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address);
    RunBusAddress = bus.address;
    RunBusPid = bus.pid;

    StartRun run;
    const double t0 = now();
    const pid_t pid = spawn(Argv, env, Log);
    if (pid < 0) return run;
    unsigned long w = 0;
    double shown = -1, changed = -1, cpuAt = now(), cpu = treeCpuSeconds(pid), recentCpu = 1;
    while (true) {
        const double t = now();
        if (shown < 0 && t - t0 > 60) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return run;  // it ended by itself
        if (!w) w = X.Find(Needle);
        if (w) {
            const ScreenWatch::Change c = X.Look(w);
            if (!c.readable) w = 0;  // unmapped again: look for the window anew
            if (c.anywhere) changed = now();
            if (c.inCorner) {
                shown = now();
                run.residentKb = treeResidentKb(pid);
                run.picture = QImage(reinterpret_cast<const uchar*>(X.Pixels().data()), X.Width(), X.Height(),
                                     X.Stride(), QImage::Format_RGB32)
                                  .copy();
            }
        }
        // Processor time of the last half second, looked at twice a second.
        if (t - cpuAt >= 0.5) {
            const double c = treeCpuSeconds(pid);
            recentCpu = (c - cpu) / (t - cpuAt);
            cpu = c, cpuAt = t;
        }
        if (shown >= 0 && ((t - changed >= 1.0 && recentCpu < 0.05) || t - changed >= 6.0 || t - shown >= 10))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (shown >= 0) {
        run.shown = shown - t0;
        run.settled = changed - t0;
        run.settledResidentKb = treeResidentKb(pid);
        run.width = X.Width();
        run.height = X.Height();
    }
    killTree(pid);
    stopSessionBus(bus);
    RunBusAddress.clear();
    RunBusPid = -1;
    return run;
}

struct Program {
    std::string name, path;
    std::vector<std::string> options;  // before the file name
};

// What the start-up runs of one program gave, a figure per round (-1: it never showed the page).
struct Startups {
    std::vector<double> seconds, kb;
};

// Start-up of every program on the page, Runs times each in turns (a round runs each once).
std::map<std::string, Startups> startups(ScreenWatch& X, const std::vector<Program>& Programs,
                                         const std::string& Page, const std::string& Work, int Runs)
{
    std::map<std::string, Startups> result;
    const std::string needle = Page.substr(Page.rfind('/') + 1);
    for (int r = 0; r < Runs; ++r)
        for (size_t i = 0; i < Programs.size(); ++i) {
            // Each round starts with another program, so that none always runs after the same one.
            const Program& p = Programs[(i + size_t(r)) % Programs.size()];
            const std::string dir = Work + "/home-" + p.name + "-" + needle + "-" + std::to_string(r);
            const Home h = freshHome(dir);
            if (p.name == "qor") seedEditorSettings(h);
            if (p.name == "featherpad") seedFeatherPadSettings(h);
            std::vector<std::string> argv{p.path};
            argv.insert(argv.end(), p.options.begin(), p.options.end());
            argv.push_back(Page);
            const StartRun run = startOnce(X, argv, h, needle, dir + ".log");
            std::printf(
                "  %-10s %-18s run %d: shown %5.0f ms %6.1f MB (all settled %5.0f ms %6.1f MB; window %dx%d; "
                "load %.14s)\n",
                p.name.c_str(), needle.c_str(), r + 1, run.shown * 1000, double(run.residentKb) / 1024,
                run.settled * 1000, double(run.settledResidentKb) / 1024, run.width, run.height,
                readAll("/proc/loadavg").c_str());
            std::fflush(stdout);
            // What the first run showed, for a person to check that it is the page.
            if (r == 0 && !run.picture.isNull()) {
                const std::string folder = selfDir() + "/../screenshots";
                mkdir(folder.c_str(), 0755);
                run.picture.save(
                    QString::fromStdString(folder + "/appbench-" + p.name + "-" + needle + ".png"));
            }
            if (run.shown < 0) {
                std::printf("  (%s never showed the page; its output: %s.log)\n", p.name.c_str(),
                            dir.c_str());
                keepWork = true;
            }
            result[p.name].seconds.push_back(run.shown);
            result[p.name].kb.push_back(run.shown < 0 ? -1 : double(run.residentKb));
        }
    return result;
}

// The figures of the rounds in which the program showed the page.
std::vector<double> shownOnly(const std::vector<double>& V)
{
    std::vector<double> out;
    for (double v : V)
        if (v >= 0) out.push_back(v);
    return out;
}

// The anchor's time divided by ours in each round in which both showed the page.
std::vector<double> roundRatios(const Startups& Ours, const Startups& Anchor)
{
    std::vector<double> out;
    for (size_t r = 0; r < Ours.seconds.size() && r < Anchor.seconds.size(); ++r)
        if (Ours.seconds[r] > 0 && Anchor.seconds[r] > 0) out.push_back(Anchor.seconds[r] / Ours.seconds[r]);
    return out;
}

// ---- F6 in the running editor ----------------------------------------------------------------

// Returns once every repaint asked for has been drawn and the X server has carried out what Qt
// sent it.
void drawnAndDelivered()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// This process's processor time so far (user and system), in milliseconds: unlike the wall
// time, it does not grow while other processes have the processors.
double processorMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
           1000;
}

// What one key cost beside its wall time: the part until its command returned, the pages first
// touched on the way (each costs the kernel a fault and a cleared page) and the processor time.
struct KeyCosts {
    std::vector<double> command, faults, processor;
};

// One key to the editor view, timed until its effect is on the screen; in milliseconds.
double timedKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers, KeyCosts* Costs = nullptr)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QorQEForm->ZOVedu->Widget();
    const long f0 = minorFaults();
    const double p0 = processorMs();
    const double t0 = now();
    QTest::keyClick(target, Key, Modifiers);
    if (Costs) Costs->command.push_back((now() - t0) * 1000);
    drawnAndDelivered();
    const double t = (now() - t0) * 1000;
    if (Costs) {
        Costs->faults.push_back(double(minorFaults() - f0));
        Costs->processor.push_back(processorMs() - p0);
    }
    return t;
}

// True when the messages list is filled and the caret stands on the selected message's line.
bool caretOnSelectedMessage()
{
    fileinfoclass* f = QorQEForm->GetCurrentDocument();
    TListView* list = QorQEForm->ResultsListView;
    if (!f || list->ItemCount() == 0 || list->GetItemIndex() < 0) return false;
    msginfoclass* m = ListedMessage(QorQEForm->Results(), f, list->GetItemIndex());
    return m && (m->line < 1 || QorQEForm->ZOVedu->GetSource()->GetCurLine() == m->line - 1);
}

struct F6Figures {
    std::vector<double> f6Small, f6Faulty, steps;
    KeyCosts small, faulty;
    int messagesSmall = 0, messagesFaulty = 0, stepsAdvanced = 0, stepsOnTarget = 0;
    bool caretSmall = true, caretFaulty = true;
    std::string problem;
};

// Runs the steps one after the other from the editor's event loop, each when the loop comes
// back to it, then quits the application.
class Driver {
public:
    Driver(const Pages& P, int Runs, F6Figures& Out) : pages_(P), runs_(Runs), out_(Out) {}
    void Start()
    {
        next(0, [this] { waitForWindow(now()); });
    }

private:
    void next(int Ms, std::function<void()> Step) { QTimer::singleShot(Ms, qApp, std::move(Step)); }
    void fail(const std::string& Why)
    {
        out_.problem = Why;
        Application->Terminate();
    }
    void waitForWindow(double Since)
    {
        fileinfoclass* f = QorQEForm ? QorQEForm->GetCurrentDocument() : nullptr;
        if (!f || !QorQEForm->Widget()->isVisible() || SplashForm ||
            f->filename.getString() != pages_.small) {
            if (now() - Since > 60) return fail("the editor's window did not show the page");
            return next(20, [this, Since] { waitForWindow(Since); });
        }
        QorQEForm->Widget()->activateWindow();
        next(300, [this] { waitForActive(now()); });
    }
    void waitForActive(double Since)
    {
        if (!QorQEForm->Widget()->isActiveWindow()) {
            if (now() - Since > 5) return fail("the editor's window did not become active");
            return next(20, [this, Since] { waitForActive(Since); });
        }
        pressF6(runs_, &out_.f6Small, &out_.small, &out_.messagesSmall, &out_.caretSmall,
                [this] { openFaulty(); });
    }
    void pressF6(int Left, std::vector<double>* Times, KeyCosts* Costs, int* Messages, bool* Caret,
                 std::function<void()> Then)
    {
        if (Left == 0) return next(0, std::move(Then));
        QorQEForm->ZOVedu->SetFocus();
        QorQEForm->ZOVedu->GetSource()->JumpTo(0, 0);
        drawnAndDelivered();
        Times->push_back(timedKey(Qt::Key_F6, Qt::NoModifier, Costs));
        *Messages = QorQEForm->ResultsListView->ItemCount();
        *Caret = *Caret && caretOnSelectedMessage();
        // The loop runs its idle pass before the next press, as between two presses of a person.
        next(200, [=, this] { pressF6(Left - 1, Times, Costs, Messages, Caret, Then); });
    }
    void openFaulty()
    {
        if (QorQEForm->AddNewFileTab(nullptr, pages_.faulty.c_str(), 0) != 0)
            return fail("the page did not open");
        // More messages than line marks: the editor says so in a box once a session. It is
        // taken as said, so that the box's wait for a person is not timed.
        BookmarkLimitNoticeShown = true;
        // The engine stops after 20 errors unless told otherwise, as a person would in its options.
        EngineApi.QorSetInteger(prg->vol->ConfigurationHandle, 4001, 100000);
        next(200, [this] {
            pressF6(runs_, &out_.f6Faulty, &out_.faulty, &out_.messagesFaulty,
                    &out_.caretFaulty, [this] { stepDown(1000); });
        });
    }
    void stepDown(int Left)
    {
        if (Left == 0) return Application->Terminate();
        TListView* list = QorQEForm->ResultsListView;
        const int before = list->GetItemIndex();
        out_.steps.push_back(timedKey(Qt::Key_Down, Qt::AltModifier));
        if (list->ItemCount() > 1 && list->GetItemIndex() == (before + 1) % list->ItemCount()) {
            ++out_.stepsAdvanced;
            // Past the editor's last line mark the caret may stay where it was.
            if (caretOnSelectedMessage()) ++out_.stepsOnTarget;
        }
        // Key repeat comes about every 30 ms; the loop gets its turn between steps.
        next(0, [this, Left] { stepDown(Left - 1); });
    }

    const Pages& pages_;
    int runs_;
    F6Figures& out_;
};

// In this process (a child made before any window existed): the editor's start-up on the 1 MB
// page, driven by the steps above. Prints the figures as "f6 NAME VALUE" lines.
int f6Child(const Pages& P, const std::string& Work, int Runs)
{
    const Home h = freshHome(Work + "/home-f6");
    for (const std::string& v : h.variables) putenv(strdup(v.c_str()));
    unsetenv("QOR_REGISTRY");
    seedEditorSettings(h);
    qor::platform::registryReopen();
    setenv("QOR_INSTALL_DIR", (selfDir() + "/../bin").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "appbench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    F6Figures out;
    // A box waiting for an answer would stop the run: it ends with the box's caption.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            std::printf("f6 problem a box waits for an answer: %s\n",
                        box->windowTitle().toUtf8().constData());
            std::fflush(stdout);
            std::_Exit(1);
        }
    });
    boxWatch.start(2000);
    Driver driver(P, Runs, out);
    driver.Start();
    const int code = WinMain({P.small});
    if (!out.problem.empty()) {
        std::printf("f6 problem %s\n", out.problem.c_str());
        std::fflush(stdout);
        std::_Exit(1);
    }
    (void)code;
    auto print = [](const char* name, const std::vector<double>& v) {
        for (double x : v) std::printf("f6 %s %.3f\n", name, x);
    };
    print("small", out.f6Small);
    print("faulty", out.f6Faulty);
    print("small-command", out.small.command);
    print("faulty-command", out.faulty.command);
    print("small-faults", out.small.faults);
    print("faulty-faults", out.faulty.faults);
    print("small-processor", out.small.processor);
    print("faulty-processor", out.faulty.processor);
    print("step", out.steps);
    std::printf("f6 messages-small %d\nf6 messages-faulty %d\nf6 steps-advanced %d\nf6 steps-on-target %d\n",
                out.messagesSmall, out.messagesFaulty, out.stepsAdvanced, out.stepsOnTarget);
    std::printf("f6 caret-small %d\nf6 caret-faulty %d\n", int(out.caretSmall), int(out.caretFaulty));
    std::fflush(stdout);
    // The tear-down is not measured.
    std::_Exit(0);
}

// The child's figures by name.
std::map<std::string, std::vector<double>> runF6Child(const Pages& P, const std::string& Work, int Runs)
{
    std::fflush(stdout);
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        close(out[1]);
        f6Child(P, Work, Runs);
    }
    close(out[1]);
    int status = 0;
    const std::string text = readToEndAndWait(out[0], pid, status);
    std::map<std::string, std::vector<double>> figures;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        char key[64], value[256];
        if (std::sscanf(line.c_str(), "f6 %63s %255[^\n]", key, value) != 2) continue;
        if (std::strcmp(key, "problem") == 0) {
            std::printf("F6: %s\n", value);
            keepWork = true;
            continue;
        }
        figures[key].push_back(std::atof(value));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("F6: the editor's run ended with status %d\n", status);
    return figures;
}

std::string mb(double Kb) { return std::to_string(int(Kb / 1024 + 0.5)) + " MB"; }

}  // namespace

// ---- The first window on a 50 MB page ---------------------------------------------------------

// Whether the window of the last look is drawn: a window nothing has drawn into yet is one
// colour (the server's black, or its background).
bool lookedDrawn(const ScreenWatch& X)
{
    const std::string& p = X.Pixels();
    const int w = X.Width(), h = X.Height(), stride = X.Stride();
    if (w <= 0 || h <= 0 || p.size() < size_t(stride) * size_t(h)) return false;
    const uint32_t first = *reinterpret_cast<const uint32_t*>(p.data()) & 0xFFFFFF;
    size_t differ = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(p.data() + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) differ += (row[x] & 0xFFFFFF) != first;
    }
    return differ * 100 >= size_t(w) * size_t(h);
}

struct FirstWindow {
    double drawn = -1;  // seconds until the window was mapped and drawn; -1 when never
    double shown = -1;  // until its title named the page, drawn
};

FirstWindow firstWindowOnce(ScreenWatch& X, const std::vector<std::string>& Argv, const Home& H,
                            const std::string& WindowNeedle, const std::string& PageNeedle,
                            const std::string& Log)
{
    std::vector<std::string> env = H.variables;
    for (const char* keep : {"PATH", "DISPLAY", "XAUTHORITY"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    env.push_back("LANG=C.UTF-8");
    const SessionBus bus = startSessionBus(H);
    if (!bus.address.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address);
    RunBusAddress = bus.address;
    RunBusPid = bus.pid;
    FirstWindow run;
    const double t0 = now();
    const pid_t pid = spawn(Argv, env, Log);
    while (pid >= 0 && now() - t0 < 60 && run.shown < 0) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        if (run.drawn < 0) {
            if (const unsigned long w = X.Find(WindowNeedle); w && X.Look(w).readable && lookedDrawn(X))
                run.drawn = now() - t0;
        }
        if (run.drawn >= 0) {
            if (const unsigned long w = X.Find(PageNeedle); w && X.Look(w).readable && lookedDrawn(X))
                run.shown = now() - t0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid >= 0) killTree(pid);
    stopSessionBus(bus);
    RunBusAddress.clear();
    RunBusPid = -1;
    return run;
}

// The first window of the editor and of Kate on the page, Runs rounds in turns. Answers each
// program's times until drawn, a figure per round (-1: never drawn).
std::map<std::string, std::vector<double>> firstWindows(ScreenWatch& X, const std::string& Page,
                                                        const std::string& Work, int Runs)
{
    std::map<std::string, std::vector<double>> drawn;
    const std::string needle = Page.substr(Page.rfind('/') + 1);
    struct Runner {
        std::string name, path, window;
        std::vector<std::string> options;
    };
    std::vector<Runner> runners{{"qor", selfDir() + "/../bin/qor", "Rezevazev Lite v3.50 - ", {}}};
    if (const std::string kate = onPath("kate"); !kate.empty())
        runners.push_back({"kate", kate, "Kate", {"-qwindowgeometry", WindowGeometry}});
    else
        std::printf("  kate: not measured (not installed; scripts/install-deps --bench installs it)\n");
    for (int r = 0; r < Runs; ++r)
        for (size_t i = 0; i < runners.size(); ++i) {
            const Runner& p = runners[(i + size_t(r)) % runners.size()];
            const std::string dir = Work + "/home-first-" + p.name + "-" + std::to_string(r);
            const Home h = freshHome(dir);
            if (p.name == "qor") seedEditorSettings(h);
            std::vector<std::string> argv{p.path};
            argv.insert(argv.end(), p.options.begin(), p.options.end());
            argv.push_back(Page);
            const FirstWindow f = firstWindowOnce(X, argv, h, p.window, needle, dir + ".log");
            std::printf("  %-6s run %d: window drawn %6.0f ms, page in %6.0f ms (load %.14s)\n", p.name.c_str(),
                        r + 1, f.drawn * 1000, f.shown * 1000, readAll("/proc/loadavg").c_str());
            std::fflush(stdout);
            if (f.drawn < 0) keepWork = true;
            drawn[p.name].push_back(f.drawn);
        }
    return drawn;
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    if (!std::getenv(InXvfb)) {
        if (onPath("xvfb-run").empty()) {
            std::fprintf(stderr, "appbench: xvfb-run is missing (Debian package xvfb)\n");
            return 1;
        }
        setenv(InXvfb, "1", 1);
        std::vector<std::string> args{"xvfb-run", "-a", "-s", "-screen 0 1600x1200x24",
                                      selfDir() + "/appbench"};
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        std::vector<char*> v;
        for (auto& a : args) v.push_back(a.data());
        v.push_back(nullptr);
        execvp(v[0], v.data());
        std::perror("appbench: xvfb-run");
        return 1;
    }

    char tmpl[] = "/tmp/appbench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string work = tmpl;
    Pages pages{work + "/appbench-1mb.html", work + "/appbench-10mb.html",
                work + "/appbench-10k-messages.html"};
    // Fewer faults than either validator stops at by default, so both read the whole page.
    writeAll(pages.small, sectionPage(1 << 20, 150));
    writeAll(pages.big, bigPage());
    writeAll(pages.faulty, faultyPage(10000));
    const std::string huge = work + "/appbench-50mb.html";
    if (only.empty() || only == "firstwindow") writeAll(huge, sectionPage(50 << 20, 150));
    std::printf("pages in %s, %ld cores, load %s", work.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                readAll("/proc/loadavg").c_str());

    // ---- F6 against onsgmls ----
    const bool f6Runs = only.empty() || only == "f6";
    if (f6Runs)
        std::printf("\nF6 in the running editor (%d presses) against onsgmls -s (%d runs), milliseconds:\n",
                    runs, runs);
    const std::map<std::string, std::vector<double>> f6 =
        !f6Runs ? std::map<std::string, std::vector<double>>{} : runF6Child(pages, work, runs);
    auto figure = [&](const char* name) {
        auto it = f6.find(name);
        return it == f6.end() || it->second.empty() ? -1.0 : it->second.front();
    };
    auto list = [&](const char* name) {
        auto it = f6.find(name);
        return it == f6.end() ? std::vector<double>{} : it->second;
    };
    const bool haveOnsgmls = !onPath("onsgmls").empty();
    std::vector<double> onsSmall, onsFaulty, onsSmallFaults, onsFaultyFaults, onsSmallProcessor, onsFaultyProcessor;
    for (int r = 0; haveOnsgmls && f6Runs && r < runs; ++r) {
        onsSmall.push_back(timedRun({onPath("onsgmls"), "-s", "-c", DtdCatalogue, pages.small}, &onsSmallFaults,
                                    &onsSmallProcessor) *
                           1000);
        onsFaulty.push_back(timedRun({onPath("onsgmls"), "-s", "-E0", "-c", DtdCatalogue, pages.faulty},
                                     &onsFaultyFaults, &onsFaultyProcessor) *
                            1000);
    }
    const double f6Small = figureAt(list("small"), 0.5), f6Faulty = figureAt(list("faulty"), 0.5);
    const double oSmall = figureAt(onsSmall, 0.5), oFaulty = figureAt(onsFaulty, 0.5);
    const std::vector<double> steps = list("step");
    if (f6Runs) {
        std::printf(
            "  1 MB page (%.0f messages, caret on the first: %s): F6 median %.1f ms (best %.1f; the command "
            "alone %.1f; processor %.1f ms; %.0f page faults), onsgmls %.1f ms (processor %.1f ms; %.0f page "
            "faults)\n",
            figure("messages-small"), figure("caret-small") == 1 ? "yes" : "NO", f6Small,
            figureAt(list("small"), 0), figureAt(list("small-command"), 0.5),
            figureAt(list("small-processor"), 0.5), figureAt(list("small-faults"), 0.5), oSmall,
            figureAt(onsSmallProcessor, 0.5), figureAt(onsSmallFaults, 0.5));
        std::printf(
            "  10,000-message page (%.0f messages, caret on the first: %s): F6 median %.1f ms (the command "
            "alone %.1f; processor %.1f ms; %.0f page faults), onsgmls -E0 %.1f ms (processor %.1f ms; %.0f "
            "page faults)\n",
            figure("messages-faulty"), figure("caret-faulty") == 1 ? "yes" : "NO", f6Faulty,
            figureAt(list("faulty-command"), 0.5), figureAt(list("faulty-processor"), 0.5),
            figureAt(list("faulty-faults"), 0.5), oFaulty, figureAt(onsFaultyProcessor, 0.5),
            figureAt(onsFaultyFaults, 0.5));
        std::printf(
            "  Alt+Down x %zu (%.0f selected the next message, %.0f with the caret on its line): median %.2f "
            "ms, p99 %.2f ms, max %.2f ms\n",
            steps.size(), figure("steps-advanced"), figure("steps-on-target"), figureAt(steps, 0.5),
            figureAt(steps, 0.99), figureAt(steps, 1));
    }
    std::fflush(stdout);

    // ---- Start-up against Kate and FeatherPad ----
    std::vector<Program> programs{{"qor", selfDir() + "/../bin/qor", {}}};
    std::vector<std::string> missing;
    for (const char* anchor : {"kate", "featherpad"}) {
        const std::string path = onPath(anchor);
        if (path.empty())
            missing.push_back(anchor);
        else if (std::string(anchor) == "kate")
            programs.push_back({anchor, path, {"-qwindowgeometry", WindowGeometry}});
        else
            programs.push_back({anchor, path, {}});
    }
    for (const std::string& m : missing)
        std::printf("anchor: not built (%s is not installed; scripts/install-deps --bench installs it)\n",
                    m.c_str());
    ScreenWatch x;
    std::map<std::string, std::map<std::string, Startups>> start;
    if (only == "f6" || only == "firstwindow") {
    } else if (!x.Ok()) {
        std::printf("start-up: no X server to watch\n");
    } else {
        for (const auto& [label, page] :
             {std::pair<std::string, std::string>{"1mb", pages.small}, {"10mb", pages.big}}) {
            std::printf("\nstart-up on the %s page until shown, %d runs each (load %s):\n", label.c_str(),
                        runs, readAll("/proc/loadavg").substr(0, 14).c_str());
            start[label] = startups(x, programs, page, work, runs);
            for (const auto& [name, f] : start[label])
                std::printf("  median %-10s %8.0f ms, largest peak %8.1f MB\n", name.c_str(),
                            figureAt(shownOnly(f.seconds), 0.5) * 1000, figureAt(shownOnly(f.kb), 1) / 1024);
        }
    }
    std::map<std::string, std::vector<double>> first;
    if ((only.empty() || only == "firstwindow") && x.Ok()) {
        std::printf("\nfirst window on the 50 MB page, %d runs each (load %s):\n", runs,
                    readAll("/proc/loadavg").substr(0, 14).c_str());
        first = firstWindows(x, huge, work, runs);
    }
    std::printf("\nload at the end: %s\n", readAll("/proc/loadavg").c_str());

    // ---- Goals ----
    // A time goal takes the ratio of the anchor's time to ours in each round (the programs of a
    // round meet nearly the same load) and is met only when the lower quartile of those ratios
    // is past the target: three rounds in four at least. A memory goal holds our largest peak
    // of the rounds, the one a person may meet, against the anchor's smallest.
    for (const char* label : {"1mb", "10mb"}) {
        auto& s = start[label];
        const bool all = s.count("qor") && s.count("kate") && s.count("featherpad") &&
                         !shownOnly(s["qor"].seconds).empty() && !shownOnly(s["kate"].seconds).empty() &&
                         !shownOnly(s["featherpad"].seconds).empty();
        if (!all) {
            std::printf("goal startup-time-%s: not measured\ngoal startup-memory-%s: not measured\n", label,
                        label);
            continue;
        }
        const std::vector<double> kate = roundRatios(s["qor"], s["kate"]);
        const std::vector<double> feather = roundRatios(s["qor"], s["featherpad"]);
        auto spread = [](const std::vector<double>& v) {
            char text[160];
            std::snprintf(text, sizeof text, "lower quartile %.2fx (min %.2fx, median %.2fx, max %.2fx)",
                          figureAt(v, 0.25), figureAt(v, 0), figureAt(v, 0.5), figureAt(v, 1));
            return std::string(text);
        };
        auto ms = [&](const char* p) {
            return std::to_string(int(figureAt(shownOnly(s[p].seconds), 0.5) * 1000 + 0.5)) + " ms";
        };
        const bool timeMet =
            !kate.empty() && !feather.empty() && figureAt(kate, 0.25) >= 3 && figureAt(feather, 0.25) >= 1;
        std::printf(
            "goal startup-time-%s: median %s vs kate %s, featherpad %s; per round kate's time over ours %s, "
            "featherpad's %s (kate's at least 3x, its helper processes counted, and featherpad's at "
            "least 1x, in three rounds in four) %s\n",
            label, ms("qor").c_str(), ms("kate").c_str(), ms("featherpad").c_str(), spread(kate).c_str(),
            spread(feather).c_str(), timeMet ? "met" : "not met");
        const double ours = figureAt(shownOnly(s["qor"].kb), 1);
        const double kateKb = figureAt(shownOnly(s["kate"].kb), 0);
        const double featherKb = figureAt(shownOnly(s["featherpad"].kb), 0);
        std::printf(
            "goal startup-memory-%s: %s vs kate %s, featherpad %s (our largest peak of the rounds against "
            "each "
            "anchor's smallest: <= a third of kate's, its helper processes counted, and <= featherpad's) "
            "%s\n",
            label, mb(ours).c_str(), mb(kateKb).c_str(), mb(featherKb).c_str(),
            ours <= kateKb / 3 && ours <= featherKb ? "met" : "not met");
    }
    // The window a person waits for: drawn no later than Kate draws its own, in three rounds in
    // four (Kate's time over ours, per round, at least 1 in the lower quartile).
    {
        const std::vector<double> ours = shownOnly(first["qor"]), kate = shownOnly(first["kate"]);
        if (ours.empty() || kate.empty()) {
            std::printf("goal first-window-50mb: not measured\n");
        } else {
            std::vector<double> ratios;
            for (size_t r = 0; r < first["qor"].size() && r < first["kate"].size(); ++r)
                if (first["qor"][r] > 0 && first["kate"][r] > 0) ratios.push_back(first["kate"][r] / first["qor"][r]);
            std::printf(
                "goal first-window-50mb: median %.0f ms vs kate %.0f ms; per round kate's time over ours: lower "
                "quartile %.2fx (at least 1x) %s\n",
                figureAt(ours, 0.5) * 1000, figureAt(kate, 0.5) * 1000, figureAt(ratios, 0.25),
                !ratios.empty() && figureAt(ratios, 0.25) >= 1 ? "met" : "not met");
        }
    }
    if (f6Small < 0 || oSmall < 0)
        std::printf("goal f6-1mb: not measured\n");
    else
        std::printf("goal f6-1mb: %.0f ms vs onsgmls -s %.0f ms (at least 2x faster; %.1fx) %s\n", f6Small,
                    oSmall, oSmall / f6Small,
                    f6Small * 2 <= oSmall && figure("caret-small") == 1 ? "met" : "not met");
    if (f6Faulty < 0 || oFaulty < 0)
        std::printf("goal f6-10000-messages: not measured\n");
    else
        std::printf(
            "goal f6-10000-messages: %.0f ms for %.0f messages vs onsgmls -s -E0 %.0f ms (at least 2x "
            "faster, as "
            "on the 1 MB page; %.1fx) %s\n",
            f6Faulty, figure("messages-faulty"), oFaulty, oFaulty / f6Faulty,
            f6Faulty * 2 <= oFaulty && figure("caret-faulty") == 1 ? "met" : "not met");
    if (steps.size() < 1000)
        std::printf("goal alt-down-p99: not measured\n");
    else
        std::printf("goal alt-down-p99: %.2f ms vs 16 ms over %zu steps (p99 under 16 ms) %s\n",
                    figureAt(steps, 0.99), steps.size(),
                    figureAt(steps, 0.99) < 16 && figure("steps-advanced") >= 1000 ? "met" : "not met");

    // The pages and homes are kept only when something failed to show.
    if (keepWork)
        std::printf("appbench: the pages and the programs' output are kept in %s\n", work.c_str());
    else if (std::system(("rm -rf '" + work + "'").c_str()) != 0)
        std::printf("appbench: %s not removed\n", work.c_str());
    return 0;
}
