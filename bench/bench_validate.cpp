// Validation of a large page through the exported functions, as the editor drives the engine:
// a valid HTML 4.01 Strict page of about 1 MB (headings, paragraphs with entities and links,
// lists, tables, images and forms) with the tag database the build ships. The throughput is
// reported in bytes per second; the sizes 256 KB to 4 MB show how the time grows.
//
// A page of NUL bytes, read by the engine from its file as qorvalidate has it read, shows
// that the time per NUL byte does not grow with their number: 80 k and 800 k of them, and
// the goal line "goal NAME: OURS vs ANCHOR (target) met|not met" at the end, with the time
// per NUL of the 80 k page as the anchor.
//
// A page of NUL bytes against a page of blanks, 1 MB and 16 MB, each run in a process of its
// own: the goal lines "goal nul-page-1mb" and "goal nul-page-16mb" hold the NULs' time and
// memory to under four times the blanks'.
//
// Run from the build tree: build/bench/bench_validate (the database is looked up in
// $QOR_INSTALL_DIR, else in ../bin beside this program).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "engine_api/qorvalidator.h"
#include "platform/uiservice.h"

namespace {

// One section of the page, about 1.3 KB; every tenth section also holds a form.
void appendSection(std::string& page, int n)
{
    const std::string id = std::to_string(n);
    page += "<div class=\"section\" id=\"s" + id + "\">\n";
    page += "<h2>Section " + id + ": <a href=\"#s" + id + "\" title=\"Link to section " + id +
            "\">permalink</a></h2>\n";
    page += "<p>Paragraph text of section " + id +
            " with <em>emphasis</em>, <strong>strong "
            "words</strong>, a <a href=\"page.html?id=" +
            id +
            "&amp;ref=list\">link</a> and "
            "entities: caf&eacute;&nbsp;&mdash; &copy; &lt;tag&gt; &#8364;.</p>\n";
    page += "<ul>\n<li>First point of section " + id +
            "</li>\n<li>Second point with "
            "<code>call(" +
            id + ")</code></li>\n<li>Third point</li>\n</ul>\n";
    page += "<table summary=\"Figures of section " + id +
            "\">\n<tr><th scope=\"col\">Item</th>"
            "<th scope=\"col\">Value</th></tr>\n<tr><td>Alpha</td><td>" +
            id +
            "</td></tr>\n"
            "<tr><td>Beta</td><td>" +
            std::to_string(n * 2) + "</td></tr>\n</table>\n";
    page += "<p><img src=\"img/" + id + ".png\" alt=\"Figure " + id +
            "\" width=\"120\" "
            "height=\"80\"> Caption of figure " +
            id + ".</p>\n";
    if (n % 10 == 0) {
        page += "<form action=\"/comment\" method=\"post\"><fieldset><legend>Comment on section " + id +
                "</legend>\n<p><label for=\"c" + id + "\">Comment</label>\n<textarea id=\"c" + id +
                "\" name=\"text\" rows=\"3\" cols=\"40\"></textarea>\n<select name=\"rating\">"
                "<option value=\"1\">1</option><option value=\"2\" selected>2</option></select>\n"
                "<input type=\"submit\" value=\"Send\"></p>\n</fieldset></form>\n";
    }
    page += "</div>\n";
}

// A valid HTML 4.01 Strict page of at least `bytes` characters.
std::string makePage(long bytes)
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
        "\"http://www.w3.org/TR/html4/strict.dtd\">\n<html lang=\"en\">\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
        "<title>A long page</title>\n"
        "<style type=\"text/css\">\n  .section { margin: 1em 0 }\n</style>\n"
        "<script type=\"text/javascript\">\n  function show(id) { return id > 0; }\n</script>\n"
        "</head>\n<body>\n<h1>A long page</h1>\n";
    for (int n = 1; static_cast<long>(page.size()) < bytes; ++n) appendSection(page, n);
    page += "<p>The end.</p>\n</body>\n</html>\n";
    return page;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string databasePath()
{
    const char* install = std::getenv("QOR_INSTALL_DIR");
    if (install && *install) return std::string(install) + "/varuvidiroz35.cfg";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
    folder.erase(folder.rfind('/'));
    return folder + "/../bin/varuvidiroz35.cfg";
}

// The engine with its default options and the shipped tag database; boxes are answered
// silently. The registry store and the runtime folder (where the lock that serialises runs
// across processes lives) are the benchmark's own, so that an editor or another validation
// running meanwhile neither changes nor delays the runs measured.
class Engine {
public:
    Engine()
    {
        qor::platform::setUiService(&ui);
        char name[] = "/tmp/bench-validate-XXXXXX";
        if (mkdtemp(name)) {
            folder = name;
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            setenv("QOR_REGISTRY", (folder + "/registry.db").c_str(), 1);
        }
        config = QorGetNewHandle(1);
        const std::string database = databasePath();
        if (config < 0 || QorSetString(config, 7000, database.c_str()) != 0 ||
            QorHTMLConfiguration(0, config, 1) < 0)
            failure = "the tag database " + database + " does not load";
    }
    ~Engine()
    {
        QorFreeHandle(0, 1);
        if (folder.empty()) return;
        for (const char* file : {"/nul-page.html", "/registry.db", "/registry.db-wal", "/registry.db-shm",
                                 "/qor/QorGetNewHandleSemaphore.lock", "/qor/QorRunJobSemaphore.lock"})
            std::remove((folder + file).c_str());
        rmdir((folder + "/qor").c_str());
        rmdir(folder.c_str());
    }

    // A validation job holding the lines, as the editor builds it (progress window off).
    int newJob(const std::vector<std::string>& lines) const
    {
        const int job = QorGetNewHandle(2);
        QorSetInteger(job, 5001, 6);
        QorSetFlag(job, 2000, 0x4000 | 0x8000, 1);
        QorSetFlag(job, 2000, 0x20000 | 0x40000, 0);
        QorSetInteger(job, 5003, 0);
        for (const std::string& line : lines) QorSetString(job, 8002, line.c_str());
        QorSetString(job, 8000, "long-page.html");
        return job;
    }

    // Runs the job; the number of errors and warnings, or -1 when the run failed.
    int run(int job) const
    {
        const int result = QorRunJob(0, config, job, 0);
        if (result < 0) return -1;
        const int faults = QorGetIntegerEZ(result, 6000) + QorGetIntegerEZ(result, 6001);
        QorFreeHandle(result, 0);
        return faults;
    }

    // Runs the job and hands back its result (the caller frees it), or -1 when the run failed.
    int runKeepingResult(int job) const { return QorRunJob(0, config, job, 0); }

    // A validation job that reads the page from its file, as qorvalidate's jobs do.
    int newFileJob(const std::string& path) const
    {
        const int job = QorGetNewHandle(2);
        QorSetInteger(job, 5001, 6);
        QorSetFlag(job, 2000, 0x4000 | 0x8000, 1);
        QorSetFlag(job, 2000, 0x20000 | 0x40000, 0);
        QorSetInteger(job, 5000, 1);
        QorSetString(job, 8000, path.c_str());
        return job;
    }

    // A file of the benchmark's own folder holding those bytes; its name.
    std::string writeFile(const char* name, const std::string& bytes) const
    {
        const std::string path = folder + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    }

    std::string failure;

private:
    qor::platform::ScriptedUiService ui;
    std::string folder;
    int config = -1;
};

Engine& engine()
{
    static Engine instance;
    return instance;
}

// The validation alone: the job holds the page already.
void BM_ValidatePage(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.failure.empty()) {
        state.SkipWithError(e.failure.c_str());
        return;
    }
    const std::string page = makePage(state.range(0));
    const int job = e.newJob(splitLines(page));
    for (auto _ : state) {
        const int faults = e.run(job);
        if (faults != 0) {
            state.SkipWithError(faults < 0 ? "the run failed" : "the page is not clean");
            break;
        }
    }
    QorFreeHandle(job, 0);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
    state.SetComplexityN(static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ValidatePage)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The editor's whole road for the 1 MB page: a new job, the lines handed over one by one, the
// run, the counters, and the handles freed.
void BM_HandOverAndValidatePage(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.failure.empty()) {
        state.SkipWithError(e.failure.c_str());
        return;
    }
    const std::string page = makePage(1 << 20);
    const std::vector<std::string> lines = splitLines(page);
    for (auto _ : state) {
        const int job = e.newJob(lines);
        const int faults = e.run(job);
        QorFreeHandle(job, 0);
        if (faults != 0) {
            state.SkipWithError(faults < 0 ? "the run failed" : "the page is not clean");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_HandOverAndValidatePage)->Unit(benchmark::kMillisecond);

// The validation and then everything the editor can show of the result: the report (first
// text) and the document structure (second text), every line read. A result makes its texts
// only when they are first read, so this is what a caller that shows them pays.
void BM_ValidateAndReadTexts(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.failure.empty()) {
        state.SkipWithError(e.failure.c_str());
        return;
    }
    const std::string page = makePage(1 << 20);
    const int job = e.newJob(splitLines(page));
    int64_t characters = 0;
    for (auto _ : state) {
        const int result = e.runKeepingResult(job);
        if (result < 0) {
            state.SkipWithError("the run failed");
            break;
        }
        const int reportLines = QorGetIntegerEZ(result, 6002);
        for (int i = 1; i <= reportLines; ++i) {
            const char* line = QorGetString2(result, 12000, i);
            characters += line ? static_cast<int64_t>(line[0] != 0) : 0;
        }
        const int structureLines = QorGetIntegerEZ(result, 6004);
        for (int i = 1; i <= structureLines; ++i) {
            const char* line = QorGetString2(result, 12002, i);
            characters += line ? static_cast<int64_t>(line[0] != 0) : 0;
        }
        QorFreeHandle(result, 0);
        if (reportLines == 0 || structureLines == 0) {
            state.SkipWithError("the result has no texts");
            break;
        }
    }
    benchmark::DoNotOptimize(characters);
    QorFreeHandle(job, 0);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ValidateAndReadTexts)->Unit(benchmark::kMillisecond);

// The time per NUL byte of the best run of each page, and the goal line they give, printed
// when the program ends (after every benchmark ran).
class NulGoal {
public:
    ~NulGoal()
    {
        const auto small = best.find(SmallNulPage);
        const auto large = best.find(LargeNulPage);
        if (small == best.end() || large == best.end()) {
            std::printf("goal time per NUL byte of 800 k against 80 k: - vs - (within 2x) not measured\n");
            return;
        }
        const double ours = large->second;
        const double anchor = small->second;
        std::printf("goal time per NUL byte of 800 k against 80 k: %.1f ns vs %.1f ns (within 2x) %s\n", ours,
                    anchor, ours <= MaxGrowth * anchor ? "met" : "not met");
    }
    void note(long nuls, double nanosecondsPerNul)
    {
        auto [at, added] = best.emplace(nuls, nanosecondsPerNul);
        if (!added && nanosecondsPerNul < at->second) at->second = nanosecondsPerNul;
    }

    static constexpr long SmallNulPage = 80000;
    static constexpr long LargeNulPage = 800000;
    static constexpr double MaxGrowth = 2.0;

private:
    std::map<long, double> best;
} nulGoal;

// A page of nothing but NUL bytes, each one reported (up to the message limit) and read as a
// space: the NUL places and the messages must grow linearly with their number.
void BM_ValidateNulPage(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.failure.empty()) {
        state.SkipWithError(e.failure.c_str());
        return;
    }
    const long nuls = static_cast<long>(state.range(0));
    const std::string path = e.writeFile("nul-page.html", std::string(static_cast<size_t>(nuls), '\0'));
    const int job = e.newFileJob(path);
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const int faults = e.run(job);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - started;
        if (faults <= 0) {
            state.SkipWithError(faults < 0 ? "the run failed" : "the NUL bytes were not reported");
            break;
        }
        nulGoal.note(nuls, took.count() / static_cast<double>(nuls));
    }
    QorFreeHandle(job, 0);
    state.SetItemsProcessed(state.iterations() * nuls);
}
BENCHMARK(BM_ValidateNulPage)
    ->Arg(NulGoal::SmallNulPage)
    ->Arg(NulGoal::LargeNulPage)
    ->Unit(benchmark::kMillisecond);

// A page of NUL bytes against a page of blanks of the same size, with the default limits:
// past the error limit the NULs are only counted, so the page costs about what the blanks
// do. Each run is a child process of its own, which tells its time and the memory it took
// beyond what it held when it began (its peak resident set); the best of each is kept, and
// the goal lines are printed when the program ends.
class NulAgainstBlanks {
public:
    ~NulAgainstBlanks()
    {
        for (long bytes : {Megabyte, Large}) {
            const std::string name = "nul-page-" + std::to_string(bytes / Megabyte) + "mb";
            const auto nuls = best.find({bytes, true});
            const auto blanks = best.find({bytes, false});
            if (nuls == best.end() || blanks == best.end()) {
                std::printf("goal %s: - vs - (under %.0fx the blank page's time and memory) not measured\n",
                            name.c_str(), MaxRatio);
                continue;
            }
            const Cost ours = nuls->second;
            const Cost anchor = blanks->second;
            // Memory below a megabyte is noise against the page itself.
            const double floor = 1024;
            const bool met = ours.seconds < MaxRatio * anchor.seconds &&
                             std::max(ours.kilobytes, floor) < MaxRatio * std::max(anchor.kilobytes, floor);
            std::printf("goal %s: %.1f ms, %.1f MB vs blank page %.1f ms, %.1f MB (under %.0fx time and memory) %s\n",
                        name.c_str(), ours.seconds * 1e3, ours.kilobytes / 1024, anchor.seconds * 1e3,
                        anchor.kilobytes / 1024, MaxRatio, met ? "met" : "not met");
        }
    }
    struct Cost {
        double seconds;
        double kilobytes;
    };
    void note(long bytes, bool nuls, Cost cost)
    {
        auto [at, added] = best.emplace(std::make_pair(bytes, nuls), cost);
        if (added) return;
        at->second.seconds = std::min(at->second.seconds, cost.seconds);
        at->second.kilobytes = std::min(at->second.kilobytes, cost.kilobytes);
    }

    static constexpr long Megabyte = 1 << 20;
    static constexpr long Large = 16 << 20;
    static constexpr double MaxRatio = 4.0;

private:
    std::map<std::pair<long, bool>, Cost> best;
} nulAgainstBlanks;

void BM_NulPageAgainstBlankPage(benchmark::State& state)
{
    Engine& e = engine();
    if (!e.failure.empty()) {
        state.SkipWithError(e.failure.c_str());
        return;
    }
    const long bytes = static_cast<long>(state.range(0));
    const bool nuls = state.range(1) != 0;
    const std::string path = e.writeFile("nul-page.html", std::string(static_cast<size_t>(bytes), nuls ? '\0' : ' '));
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            const long before = statusKilobytes("VmRSS:");
            const auto started = std::chrono::steady_clock::now();
            const int job = e.newFileJob(path);
            const int faults = e.run(job);
            QorFreeHandle(job, 0);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            const NulAgainstBlanks::Cost cost{faults < 0 ? -1 : took.count(),
                                              static_cast<double>(statusKilobytes("VmHWM:") - before)};
            const bool sent = write(channel[1], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost);
            _exit(sent ? 0 : 1);
        }
        close(channel[1]);
        NulAgainstBlanks::Cost cost{-1, 0};
        const bool got = child > 0 && read(channel[0], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost);
        close(channel[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        if (!got || cost.seconds < 0) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(cost.seconds);
        nulAgainstBlanks.note(bytes, nuls, cost);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_NulPageAgainstBlankPage)
    ->ArgsProduct({{NulAgainstBlanks::Megabyte, NulAgainstBlanks::Large}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
