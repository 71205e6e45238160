// What a page costs on each road it can take into the validator, against the same page without
// the fault: time, peak memory and output size. Run by hand from the build tree:
//   build/bench/costbench [--small]
// (--small: the smallest size of each page only, for a quick run or the sanitizer build).
//
// Pages (each written to a folder of the program's own):
//   divs-1line-N   N unclosed <div> on one line (every one an error at the page's end), against
//                  the same N <div> one a line;
//   nul-NMB        N MB of NUL bytes (one line), against as many blanks.
// Roads:
//   name           qorvalidate FILE (the engine reads the page by name)
//   lines          qorvalidate --lines FILE (the text handed over, as the editor's F6 does)
//   dump           qorvalidate --dump FILE (every value of the result, the report included)
//   filejob        the engine's file job, as F12 and the drop window run it: the report
//                  written to FILE.val
// qorvalidate runs with --max-errors 0 on the div pages (every error listed) and with its
// default limits on the NUL pages; the file job likewise (MaximumErrors set to the most, or
// left at 20). Each run is a process of its own: qorvalidate's time is its whole run (its start
// and the tag database's load included, as a person meets it), its memory its peak resident set
// and its output what it writes; the file job's time, memory and output are the job's own (the
// run and the .val file), in a child process that loaded the engine first.
//
// One goal line per page and road: "goal NAME: OURS vs ANCHOR (target) met|not met", the target
// being each of the three under 4x the anchor's. Below a floor a figure is no growth worth the
// name and counts as the floor: 20 ms, 1 MB, 64 KB (twenty messages against none are 4 KB).

#include <fcntl.h>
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
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine_api/qorvalidator.h"
#include "platform/uiservice.h"

namespace {

struct Cost {
    double seconds = -1;
    double kilobytes = 0;
    double outputBytes = 0;
};

constexpr double MaxRatio = 4.0;
constexpr double FloorSeconds = 0.02;
constexpr double FloorKilobytes = 1024;
constexpr double FloorOutputBytes = 64 * 1024;

std::string programFolder()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    folder.erase(folder.rfind('/'));
    return folder;
}

std::string binFolder()
{
    const char* install = std::getenv("QOR_INSTALL_DIR");
    return install && *install ? install : programFolder() + "/../bin";
}

// qorvalidate with the arguments on the page: its whole run, its peak resident set, the bytes
// it wrote to its output.
Cost runQorvalidate(const std::vector<std::string>& options, const std::string& page)
{
    const std::string tool = binFolder() + "/qorvalidate";
    int channel[2];
    if (pipe(channel) != 0) return {};
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
        argv.push_back(const_cast<char*>(page.c_str()));
        argv.push_back(nullptr);
        // Its settings in memory: nothing of the person's store is read or changed.
        unsetenv("QOR_REGISTRY");
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(channel[1]);
    Cost cost;
    if (child < 0) {
        close(channel[0]);
        return cost;
    }
    static char buffer[1 << 16];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) cost.outputBytes += static_cast<double>(got);
    close(channel[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // 0 clean, 1 faults found: both a run; anything else failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) {
        cost.seconds = took.count();
        cost.kilobytes = static_cast<double>(usage.ru_maxrss);
    }
    return cost;
}

// The engine with the shipped tag database, its settings and lock folder the program's own.
class Engine {
public:
    explicit Engine(const std::string& folder)
    {
        qor::platform::setUiService(&ui);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("QOR_REGISTRY", (folder + "/registry.db").c_str(), 1);
        config = QorGetNewHandle(1);
        const std::string database = binFolder() + "/varuvidiroz35.cfg";
        ok = config >= 0 && QorSetString(config, 7000, database.c_str()) == 0 &&
             QorHTMLConfiguration(0, config, 1) >= 0;
        // Reports go to FILE.val; no viewer, no box.
        QorSetFlag(config, 1003, 0x1 | 0x2, 1);
        QorSetFlag(config, 1003, 0x4 | 0x8, 0);
    }
    bool ok = false;
    int config = -1;

private:
    qor::platform::ScriptedUiService ui;
};

// The file job of F12 and the drop window on the page, in a child process: the job's time,
// the memory it took beyond what the process held, and the size of the .val it wrote.
Cost runFileJob(Engine& engine, const std::string& page, bool everyError)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string report = page + ".val";
        std::remove(report.c_str());
        QorSetInteger(engine.config, 4001, everyError ? INT_MAX : 20);
        const long before = statusKilobytes("VmRSS:");
        const auto started = std::chrono::steady_clock::now();
        const int job = QorGetNewHandle(2);
        QorSetInteger(job, 5001, 6);
        QorSetString(job, 8000, page.c_str());
        QorSetFlag(job, 2000, 0x10 | 0x800 | 0x2 | 0x4000 | 0x8000, 1);
        QorSetFlag(job, 2000, 0x20000 | 0x40000, 0);
        const int result = QorRunJob(0, engine.config, job, 0);
        QorFreeHandle(result, 0);
        QorFreeHandle(job, 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        struct stat written {};
        Cost cost;
        if (result >= 0 && stat(report.c_str(), &written) == 0) {
            cost.seconds = took.count();
            cost.kilobytes = static_cast<double>(statusKilobytes("VmHWM:") - before);
            cost.outputBytes = static_cast<double>(written.st_size);
        }
        std::remove(report.c_str());
        const bool sent = write(channel[1], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Cost cost;
    if (child > 0 && read(channel[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost)) cost = Cost{};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return cost;
}

std::string writePage(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name + ".html";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

std::string size(double bytes)
{
    char text[32];
    if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else if (bytes >= 1e3)
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
}

std::string describe(const Cost& cost)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.3f s, %.1f MB peak, %s out", cost.seconds, cost.kilobytes / 1024,
                  size(cost.outputBytes).c_str());
    return text;
}

bool under(double ours, double anchor, double floor)
{
    return std::max(ours, floor) < MaxRatio * std::max(anchor, floor);
}

void goal(const std::string& name, const Cost& ours, const Cost& anchor, const char* anchorName)
{
    if (ours.seconds < 0 || anchor.seconds < 0) {
        std::printf("goal %s: - vs - (under %.0fx time, memory and output) not measured\n", name.c_str(), MaxRatio);
        return;
    }
    const bool met = under(ours.seconds, anchor.seconds, FloorSeconds) &&
                     under(ours.kilobytes, anchor.kilobytes, FloorKilobytes) &&
                     under(ours.outputBytes, anchor.outputBytes, FloorOutputBytes);
    std::printf("goal %s: %s vs %s %s (under %.0fx time, memory and output) %s\n", name.c_str(),
                describe(ours).c_str(), anchorName, describe(anchor).c_str(), MaxRatio, met ? "met" : "not met");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    char name[] = "/tmp/costbench-XXXXXX";
    if (!mkdtemp(name)) return 2;
    const std::string folder = name;
    Engine engine(folder);
    if (!engine.ok) {
        std::fprintf(stderr, "costbench: the tag database in %s does not load\n", binFolder().c_str());
        return 2;
    }

    struct Page {
        std::string name;
        std::string ours;
        std::string anchor;
        const char* anchorName;
        bool everyError;
    };
    std::vector<long> divCounts = {10000, 100000, 1000000};
    std::vector<long> nulMegabytes = {1, 16, 100};
    if (small) {
        divCounts.resize(1);
        nulMegabytes.resize(1);
    }
    std::vector<Page> pages;
    for (long n : divCounts) {
        std::string oneLine, lines;
        for (long i = 0; i < n; ++i) {
            oneLine += "<div>";
            lines += "<div>\n";
        }
        oneLine += "\n";
        const std::string label = "divs-1line-" + (n >= 1000000 ? std::to_string(n / 1000000) + "m" : std::to_string(n / 1000) + "k");
        pages.push_back({label, writePage(folder, label, oneLine), writePage(folder, label + "-anchor", lines),
                         "one a line", true});
    }
    for (long mb : nulMegabytes) {
        const size_t bytes = static_cast<size_t>(mb) << 20;
        const std::string label = "nul-" + std::to_string(mb) + "mb";
        pages.push_back({label, writePage(folder, label, std::string(bytes, '\0')),
                         writePage(folder, label + "-anchor", std::string(bytes, ' ')), "blanks", false});
    }

    for (const Page& page : pages) {
        std::vector<std::string> every;
        if (page.everyError) every = {"--max-errors", "0"};
        const struct {
            const char* road;
            std::vector<std::string> options;
        } roads[] = {{"name", {}}, {"lines", {"--lines"}}, {"dump", {"--dump"}}};
        for (const auto& road : roads) {
            std::vector<std::string> options = road.options;
            options.insert(options.end(), every.begin(), every.end());
            const Cost ours = runQorvalidate(options, page.ours);
            const Cost anchor = runQorvalidate(options, page.anchor);
            goal(page.name + "-" + road.road, ours, anchor, page.anchorName);
        }
        const Cost ours = runFileJob(engine, page.ours, page.everyError);
        const Cost anchor = runFileJob(engine, page.anchor, page.everyError);
        goal(page.name + "-filejob", ours, anchor, page.anchorName);
        std::remove(page.ours.c_str());
        std::remove(page.anchor.c_str());
    }

    QorFreeHandle(0, 1);
    for (const char* file : {"/registry.db", "/registry.db-wal", "/registry.db-shm",
                             "/qor/QorGetNewHandleSemaphore.lock", "/qor/QorRunJobSemaphore.lock"})
        std::remove((folder + file).c_str());
    rmdir((folder + "/qor").c_str());
    rmdir(folder.c_str());
    return 0;
}
