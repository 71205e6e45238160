// The editor given many things at once, in the running main window (offscreen), with the time
// of each size and its growth over the size before, also per doubling (a linear step keeps the
// time per unit flat; a quadratic one doubles it with every doubling):
//  - files: N small pages opened as the start-up reopens the last session, then N handed over
//    to the running editor (the remote-command queue, as a second start fills it), then all
//    closed; N = 100, 1,000 and 10,000, the sizes taking turns for three rounds, the fastest
//    round of each size counting;
//  - inserters: the Tag Inserter made from a configuration file of N items in one menu,
//    N = 2,500 to 20,000 by doubling, each made, shown and freed again, in rounds as the
//    files are; then a file of 20 MB (unless "nobig" is given).
// Ends with one line per goal.
//
//   openbench [files|inserters] [nobig] [N...]   (default: both, the sizes above)
#include "bench/bench_editor.h"
#include "bench/bench_files.h"
#include "editor/app/enginebinding.h"
#include "editor/app/instance.h"
#include "editor/app/prgclass.h"
#include "editor/app/prginserter.h"
#include "editor/main/entry_startup.h"
#include "editor/main/mainform.h"
#include "foundation/stringarraystore.h"
#include "platform/folders.h"
#include "platform/uiservice.h"

#include <QApplication>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// How the start-up reopens the last files: no question, no validation, a quiet selection, not
// pushed onto the recent files.
const int ReopenFlags = 0x548;

struct Step {
    int size;
    double seconds;
    double processor = 0;  // user and system time of the process, faults and system calls included
};

// The processor time of the process so far, in seconds: on a loaded machine the wall time of a
// step says more about the others than about the step.
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One line per size: the time, the time per unit and its growth against the size before.
void printGrowth(const char* what, const char* unit, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const double perUnit = steps[i].seconds / steps[i].size * 1e6;
        std::printf("%s %6d %s: %8.3f s, %8.1f us per %s", what, steps[i].size, unit, steps[i].seconds,
                    perUnit, unit);
        if (steps[i].processor > 0)
            std::printf(" (processor %.3f s, %.1f us per %s)", steps[i].processor,
                        steps[i].processor / steps[i].size * 1e6, unit);
        if (i > 0) {
            const double before = steps[i - 1].seconds / steps[i - 1].size * 1e6;
            const double ratio = double(steps[i].size) / steps[i - 1].size;
            // The same growth spread over the doublings between the sizes: 1.00 is linear,
            // 2.00 quadratic.
            std::printf(", per %s x%.2f for x%.0f as many (x%.2f per doubling)", unit, perUnit / before,
                        ratio, std::pow(perUnit / before, 1 / std::log2(ratio)));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void settle() { QApplication::processEvents(); }

// The cost of each unit more at the largest sizes against the smallest: at most this much is
// linear with the noise of a busy machine.
const double LinearGrowth = 2.0;

// How many times each size of the files is run; the fastest counts.
const int Rounds = 3;

// The time a growth is judged by: the processor time of the process where it was measured,
// since the wall time of a step on a busy machine holds whatever else ran meanwhile, and the
// steps of different sizes do not see the same load; else the wall time.
double judged(const Step& s) { return s.processor > 0 ? s.processor : s.seconds; }
bool byProcessor(const std::vector<Step>& steps)
{
    return !steps.empty() &&
           std::all_of(steps.begin(), steps.end(), [](const Step& s) { return s.processor > 0; });
}

// What one unit more costs between two sizes: the time a run takes whatever its size (making
// the window's tab bar, the first menu) falls out, as do the one-time costs of the first run,
// paid by a warm-up run before the timed ones.
double perUnitMore(const Step& smaller, const Step& larger, bool processor)
{
    const double more = processor ? larger.processor - smaller.processor : larger.seconds - smaller.seconds;
    return more / (larger.size - smaller.size);
}

// The cost of a unit more between the two largest sizes and between the two smallest, in
// microseconds; with one size, its time per unit for both.
std::pair<double, double> growthBaseline(const std::vector<Step>& steps)
{
    if (steps.size() < 2) {
        const double each = steps.empty() ? 0 : judged(steps.front()) / steps.front().size * 1e6;
        return {each, each};
    }
    const bool processor = byProcessor(steps);
    return {perUnitMore(steps[steps.size() - 2], steps.back(), processor) * 1e6,
            perUnitMore(steps[0], steps[1], processor) * 1e6};
}

bool linear(const std::vector<Step>& steps)
{
    const auto [last, first] = growthBaseline(steps);
    return steps.size() >= 2 && last <= LinearGrowth * std::max(first, 0.0);
}

// The goal line of a growth: the cost of a unit more at the largest sizes against the smallest.
void linearGoal(const char* name, const char* unit, const std::vector<Step>& steps)
{
    const auto [last, first] = growthBaseline(steps);
    const size_t n = steps.size();
    std::printf(
        "goal %s-linear: %.1f us vs %.1f us %s per %s more, from %d to %d and from %d to %d %ss (at most "
        "%.0fx) "
        "%s\n",
        name, last, first, byProcessor(steps) ? "processor" : "wall", unit, n >= 2 ? steps[n - 2].size : 0,
        n ? steps[n - 1].size : 0, n ? steps[0].size : 0, n >= 2 ? steps[1].size : 0, unit, LinearGrowth,
        linear(steps) ? "met" : "not met");
}

// Keeps the faster wall time and the smaller processor time of two runs of one size.
void keepFaster(Step& kept, const Step& now)
{
    if (kept.size == 0 || now.processor < kept.processor) kept.processor = now.processor;
    if (kept.size == 0 || now.seconds < kept.seconds) kept.seconds = now.seconds;
    kept.size = now.size;
}

void filesPart(TQorQEForm* form, const std::string& home, const std::vector<int>& sizes)
{
    const std::string folder = home + "/pages";
    mkdir(folder.c_str(), 0700);
    const int most = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    std::vector<std::string> pages;
    for (int i = 0; i < most; ++i) {
        // Names of one length, so that a larger size does not measure wider tab captions.
        char name[32];
        std::snprintf(name, sizeof name, "/page%06d.html", i);
        pages.push_back(folder + name);
        writeAll(pages.back(), "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>Page " +
                                   std::to_string(i) + "</title>\n<p>A page.\n");
    }
    const auto closeAll = [&](int n) {
        const auto start = Clock::now();
        const double cpu = processorSeconds();
        form->CloseALLFiles(0);
        settle();
        return Step{n, seconds(start, Clock::now()), processorSeconds() - cpu};
    };
    // Each size is run Rounds times, the sizes taking turns, and the fastest round of each
    // counts: on a shared machine one short run can land in a busy moment, and a load that
    // changes while the sizes run one after the other would bend the growth either way. The
    // first round also pays what is done once (code and fonts paged in, the first tabs and
    // menus); a warm-up run of the smallest size, not timed, takes most of it out of the
    // smallest size's figures too.
    std::vector<Step> reopened(sizes.size()), handed(sizes.size()), closed(sizes.size());
    const auto runOnce = [&](int n, size_t at, bool timed) {
        auto start = Clock::now();
        double cpu = processorSeconds();
        for (int i = 0; i < n; ++i) form->AddNewFileTab(nullptr, pages[size_t(i)].c_str(), ReopenFlags);
        settle();
        const Step reopen{n, seconds(start, Clock::now()), processorSeconds() - cpu};
        const Step close = closeAll(n);

        // A second start's entries, each a file, run by the idle pass of the running editor.
        prg->vol->IdleStarted = 1;
        StringArrayStore& queue = prg->vol->commandqueue;
        for (int i = 0; i < n; ++i) queue.addPointer(new StrStore(pages[size_t(i)].c_str()), nullptr);
        start = Clock::now();
        cpu = processorSeconds();
        ProcessCommandQueue(queue, EditorRemoteCommands());
        settle();
        const Step hand{n, seconds(start, Clock::now()), processorSeconds() - cpu};
        prg->vol->IdleStarted = 0;
        const int open = form->GetCurrentTabControl() ? form->GetCurrentTabControl()->Tabs()->Count() : -1;
        if (open < n) std::printf("only %d of %d handed-over files open\n", open, n);
        closeAll(n);
        if (!timed) return;
        keepFaster(reopened[at], reopen);
        keepFaster(closed[at], close);
        keepFaster(handed[at], hand);
    };
    if (!sizes.empty()) runOnce(sizes.front(), 0, false);
    for (int round = 0; round < Rounds; ++round)
        for (size_t at = 0; at < sizes.size(); ++at) runOnce(sizes[at], at, true);
    std::printf("the fastest of %d rounds per size, the sizes taking turns\n", Rounds);
    printGrowth("reopen", "file", reopened);
    printGrowth("hand-over", "file", handed);
    printGrowth("close", "file", closed);
    for (const auto& [name, steps] : {std::pair{"reopen", &reopened}, std::pair{"hand-over", &handed}}) {
        const Step& last = steps->back();
        std::printf("goal %s-%d-files: %.1f s vs 30 s (under 30 s at 10,000 files) %s\n", name, last.size,
                    last.seconds, last.size >= 10000 && last.seconds < 30 ? "met" : "not met");
        linearGoal(name, "file", *steps);
    }
}

void insertersPart(const std::string& home, const std::vector<int>& sizes, bool bigFile)
{
    inserterclass* inserter = FindInserterByKind(prg->vol->inserters, interfaceclass::TagInserter);
    if (!inserter) {
        std::printf("no tag inserter\n");
        return;
    }
    // As for the files: a warm-up run of the smallest size, not timed, then the sizes taking
    // turns for Rounds rounds, the fastest of each counting.
    std::vector<Step> made(sizes.size()), freed(sizes.size());
    std::vector<int> runs;
    if (!sizes.empty()) runs.push_back(sizes.front());
    for (int round = 0; round < Rounds; ++round) runs.insert(runs.end(), sizes.begin(), sizes.end());
    for (size_t run = 0; run < runs.size(); ++run) {
        const int n = runs[run];
        std::string text = "<qortaginserterconfiguration>\n";
        for (int i = 0; i < n; ++i)
            text += "<tag menu=\"All\" caption=\"Item " + std::to_string(i) + "\" inserttext=\"<i" +
                    std::to_string(i) + ">|</i" + std::to_string(i) + ">\" hint=\"Item number " +
                    std::to_string(i) + "\">\n";
        text += "</qortaginserterconfiguration>\n";
        const std::string file = home + "/inserter" + std::to_string(n) + ".txt";
        writeAll(file, text);
        inserter->ConfigFile = file.c_str();
        prg->intf->Flags2V45 |= interfaceclass::TagInserter;
        auto start = Clock::now();
        double cpu = processorSeconds();
        inserter->UpdateToolbar(inserterclass::ShowByBit);
        settle();
        const Step make{n, seconds(start, Clock::now()), processorSeconds() - cpu};
        // The box of a refused file is answered at once; the toolbar is not made.
        if (!inserter->toolbar) std::printf("%d items (%zu bytes): refused\n", n, text.size());
        start = Clock::now();
        cpu = processorSeconds();
        inserter->UpdateToolbar(inserterclass::Destroy);
        delete inserter->items;
        inserter->items = nullptr;
        settle();
        const Step free{n, seconds(start, Clock::now()), processorSeconds() - cpu};
        if (run == 0) continue;
        const size_t at = (run - 1) % sizes.size();
        keepFaster(made[at], make);
        keepFaster(freed[at], free);
    }
    if (bigFile) {
        // A file of 20 MB, as a person may pick by mistake: the time until the start goes on.
        std::string text = "<qortaginserterconfiguration>\n";
        for (int i = 0; text.size() < (20u << 20); ++i)
            text += "<tag menu=\"M" + std::to_string(i % 50) + "\" caption=\"Item " + std::to_string(i) +
                    "\" inserttext=\"<i>|</i>\">\n";
        text += "</qortaginserterconfiguration>\n";
        const std::string file = home + "/inserter-20mb.txt";
        writeAll(file, text);
        inserter->ConfigFile = file.c_str();
        prg->intf->Flags2V45 |= interfaceclass::TagInserter;
        const auto start = Clock::now();
        inserter->UpdateToolbar(inserterclass::ShowByBit);
        settle();
        inserter->UpdateToolbar(inserterclass::Destroy);
        delete inserter->items;
        inserter->items = nullptr;
        settle();
        std::printf("inserter file of 20 MB: %.3f s (%s)\n", seconds(start, Clock::now()),
                    inserter->toolbar ? "made" : "made and freed, or refused");
    }
    printGrowth("inserter made", "item", made);
    printGrowth("inserter freed", "item", freed);
    linearGoal("inserter", "item", made);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string part = "both";
    std::vector<int> sizes;
    bool bigFile = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "files") == 0 || std::strcmp(argv[i], "inserters") == 0)
            part = argv[i];
        else if (std::strcmp(argv[i], "nobig") == 0)
            bigFile = false;
        else if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    }
    const std::string h = makeBenchHome("openbench");
    if (h.empty()) return 1;
    int qargc = 1;
    QApplication app(qargc, argv);
    // Boxes answer at once: the time is the editor's, not a person's.
    qor::platform::ScriptedUiService boxes;
    qor::platform::setUiService(&boxes);

    int config = -1;
    TQorQEForm* form = startBenchEditor(benchProgramDir(), config);
    if (!form) return 1;
    settle();

    if (part != "inserters")
        filesPart(form, h, part == "files" && !sizes.empty() ? sizes : std::vector{100, 1000, 10000});
    if (part != "files")
        insertersPart(h,
                      part == "inserters" && !sizes.empty() ? sizes : std::vector{2500, 5000, 10000, 20000},
                      bigFile);

    delete form;
    EngineApi.QorFreeHandle(config, 0);
    delete prg;
    prg = nullptr;
    qor::platform::setUiService(nullptr);
    std::filesystem::remove_all(h);
    return 0;
}
