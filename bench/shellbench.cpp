// The shell list and tree side by side with Qt's own file-system model in a tree view, the
// anchor a Qt program would pick: a folder of 100,000 files in the details view (until every
// row is present and sorted by name, then re-sorted by size, and the resident memory per row),
// a path 10 levels deep expanded in the tree, and the delay from a file made by another
// process to its row (from the moment it exists; the median of five, each after a quiet spell).
// Each side runs in a process of its own so that memory is its own. Times are wall-clock: the
// anchor reads folders on a worker thread of its own. The deep path is asked for as each
// side's users ask: ours by its path, the anchor by the model's index of the path with its
// ancestors expanded; each side's tree is a 300x600 window of its own. Each side has files of
// its own made outside (the same file would already be there for the second).
//
//   shellbench [FILES] [ours|anchor|ROUNDS]   (default 100000 files, both sides, 3 rounds)
// The sides run in rounds, one right after the other in each (which one first alternates): a
// time goal is met only when the anchor's time over ours is at least 1 in three rounds in four
// (the lower quartile of the rounds' ratios), the memory goal when our largest figure of the
// rounds is at most the anchor's smallest.
// The deep path and the made-outside delay are medians of five (a fresh tree each time).
// Naming one side runs only that one in this process and prints its figures, for a profiler
// (the deep path is the function oursDeepPath or anchorDeepPath).
#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "platform/visual/forms.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QWindow>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both sides' trees.
constexpr int TreeWidth = 300, TreeHeight = 600;

struct Figures {
    double fillMs = 0, resortMs = 0, kbPerItem = 0, deepMs = 0, changeMs = 0;
};

long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Waits for a condition, pumping events; false after the limit. The condition is looked at
// after each pass over the pending events (a pass with a time limit would go on while the
// events one side posts keep coming, and see that side's row later than it came).
bool waitFor(const std::function<bool()>& done, int limitMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Exposed, so that its first paint is over before a clock starts.
bool exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

// Another process makes the file; the clock starts when it is there (the other process has
// ended), so neither side pays for starting it. Spawned, not forked: after a fork every page
// the benchmark writes would fault once more while it is timed.
void makeOutside(const std::string& path)
{
    char touch[] = "touch";
    std::string target = path;
    char* args[] = {touch, target.data(), nullptr};
    pid_t pid = -1;
    int status = 0;
    if (posix_spawnp(&pid, "touch", nullptr, nullptr, args, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0)
        std::fprintf(stderr, "no file made outside\n");
}

// The median of five runs; a run below zero (not measured) makes the whole -1.
double medianOf(const std::function<double()>& run)
{
    constexpr int Runs = 5;
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        ms.push_back(run());
        if (ms.back() < 0) return -1;
    }
    std::sort(ms.begin(), ms.end());
    return ms[Runs / 2];
}

// Files made outside one at a time, each after a quiet spell longer than any refresh delay;
// the median time from a file's making to its row, or -1 when a row did not come within 10 s.
double medianMadeOutside(const std::string& stem, const std::function<int()>& rows)
{
    int made = 0;
    return medianOf([&] {
        QElapsedTimer quiet;
        quiet.start();
        waitFor([&] { return quiet.elapsed() >= 2500; });
        const int n = rows();
        makeOutside(stem + std::to_string(made++) + ".htm");
        QElapsedTimer t;
        t.start();
        return waitFor([&] { return rows() > n; }, 10000) ? double(t.nsecsElapsed()) / 1e6 : -1;
    });
}

void makeFolder(const std::string& dir, int files)
{
    fs::create_directories(dir);
    char name[32];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "/file%06d.htm", (i * 7919) % files);
        const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        // Sizes vary (sparse files: nothing is written).
        if (fd >= 0) {
            if (::ftruncate(fd, off_t((i * 37) % 5000) * 100) != 0) std::perror("ftruncate");
            ::close(fd);
        }
    }
}

std::string deepPath(const std::string& root)
{
    std::string p = root;
    for (int i = 0; i < 10; ++i) p += "/level" + std::to_string(i);
    return p;
}

// Not inlined, so that a profiler can count each side's deep path alone.
__attribute__((noinline)) void oursDeepPath(TSxShellTree* tree, const std::string& path)
{
    tree->SetSelectedPathName(path);
    tree->Update();
    QApplication::processEvents();
}

__attribute__((noinline)) void anchorDeepPath(QFileSystemModel& model, QTreeView& tree,
                                              const QModelIndex& root, const std::string& path)
{
    const QModelIndex deepest = model.index(QString::fromStdString(path));
    for (QModelIndex up = deepest.parent(); up.isValid() && up != root; up = up.parent()) tree.expand(up);
    tree.setCurrentIndex(deepest);
    tree.scrollTo(deepest);
    tree.repaint();
}

Figures runOurs(const std::string& dir, const std::string& deepRoot, const std::string& changeDir, int files)
{
    Figures f;
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    auto* list = new TSxShellList(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 800, 600);
    list->SetViewStyle(vsReport);
    form.Show();
    QApplication::processEvents();
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    list->GetFolder()->SetPathName(dir);
    waitFor([&] { return list->ItemCount() >= files; });
    list->Update();
    QApplication::processEvents();
    f.fillMs = double(t.nsecsElapsed()) / 1e6;
    f.kbPerItem = double(residentKb() - before) / files;
    t.restart();
    list->SetSortColumn(2);
    list->Update();
    QApplication::processEvents();
    f.resortMs = double(t.nsecsElapsed()) / 1e6;

    // Each time a window of its own, as the anchor's tree: laid over the list, every paint of
    // the tree would paint the list's rows beneath it too.
    f.deepMs = medianOf([&] {
        TForm treeForm(nullptr);
        treeForm.SetBounds(0, 0, TreeWidth, TreeHeight);
        auto* tree = new TSxShellTree(&treeForm);
        tree->SetParent(&treeForm);
        tree->SetBounds(0, 0, TreeWidth, TreeHeight);
        tree->GetBaseFolder()->SetPathName(deepRoot);
        treeForm.Show();
        waitFor([&] { return tree->TopCount() > 0 && exposed(treeForm.Widget()); });
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        oursDeepPath(tree, deepPath(deepRoot));
        return double(clock.nsecsElapsed()) / 1e6;
    });

    // The list's window active again: a focused list refreshes sooner after a burst.
    form.Widget()->activateWindow();
    list->SetFocus();
    list->GetFolder()->SetPathName(changeDir);
    waitFor([&] { return list->ItemCount() > 0 && list->Focused(); }, 5000);
    f.changeMs = medianMadeOutside(changeDir + "/made-outside-ours", [&] { return list->ItemCount(); });
    return f;
}

Figures runAnchor(const std::string& dir, const std::string& deepRoot, const std::string& changeDir,
                  int files)
{
    Figures f;
    QFileSystemModel model;
    QTreeView view;
    view.resize(800, 600);
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.show();
    QApplication::processEvents();
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    QModelIndex root = model.setRootPath(QString::fromStdString(dir));
    view.setRootIndex(root);
    waitFor([&] {
        if (model.canFetchMore(root)) model.fetchMore(root);
        return model.rowCount(root) >= files;
    });
    view.repaint();
    f.fillMs = double(t.nsecsElapsed()) / 1e6;
    f.kbPerItem = double(residentKb() - before) / files;
    t.restart();
    view.sortByColumn(1, Qt::AscendingOrder);
    view.repaint();
    QApplication::processEvents();
    f.resortMs = double(t.nsecsElapsed()) / 1e6;

    f.deepMs = medianOf([&] {
        QFileSystemModel treeModel;
        treeModel.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        QTreeView tree;
        tree.setModel(&treeModel);
        tree.resize(TreeWidth, TreeHeight);
        tree.show();
        const QModelIndex treeRoot = treeModel.setRootPath(QString::fromStdString(deepRoot));
        tree.setRootIndex(treeRoot);
        waitFor([&] { return treeModel.rowCount(treeRoot) > 0 && exposed(&tree); });
        QApplication::processEvents();
        // Asked the usual way: the model makes the path's index at once (it reads the folders on
        // the way itself), and the tree expands its ancestors.
        QElapsedTimer clock;
        clock.start();
        anchorDeepPath(treeModel, tree, treeRoot, deepPath(deepRoot));
        return double(clock.nsecsElapsed()) / 1e6;
    });

    const QModelIndex croot = model.setRootPath(QString::fromStdString(changeDir));
    view.setRootIndex(croot);
    waitFor([&] { return model.rowCount(croot) > 0; });
    f.changeMs = medianMadeOutside(changeDir + "/made-outside-anchor", [&] { return model.rowCount(croot); });
    return f;
}

Figures runSide(bool ours, const std::string& dir, const std::string& deep, const std::string& change,
                int files)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char arg0[] = "shellbench";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    return ours ? runOurs(dir, deep, change, files) : runAnchor(dir, deep, change, files);
}

// Runs one side in a child process and reads its figures back.
Figures inChild(bool ours, const std::string& dir, const std::string& deep, const std::string& change,
                int files)
{
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Figures f = runSide(ours, dir, deep, change, files);
        if (::write(fds[1], &f, sizeof f) != ssize_t(sizeof f)) _exit(1);
        _exit(0);
    }
    ::close(fds[1]);
    Figures f;
    if (::read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) std::fprintf(stderr, "a side failed\n");
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return f;
}

// The figure of every round of one side, less Less (at least a tenth of a millisecond then, so
// that a round that took nothing beyond it still has a ratio).
std::vector<double> each(const std::vector<Figures>& Rounds, double Figures::*Figure, double Less = 0)
{
    std::vector<double> v;
    for (const Figures& f : Rounds)
        v.push_back(f.*Figure < 0 ? -1 : Less > 0 ? std::max(0.1, f.*Figure - Less) : f.*Figure);
    return v;
}

// A figure below zero was not measured (the row never came): that round is not met.
void timeGoal(const char* name, const std::vector<double>& ours, const std::vector<double>& anchor,
              const char* what = "")
{
    const SideBySide times{ours, anchor};
    bool measured = true;
    for (double v : ours) measured = measured && v >= 0;
    const double lower = measured ? times.lowerQuartile() : 0;
    std::printf(
        "goal %s: %.1f ms%s vs %.1f ms (at most the anchor's, in three rounds in four: the anchor's over "
        "ours %s) %s\n",
        name, percentile(ours, 0.5), what, percentile(anchor, 0.5), times.spread().c_str(),
        lower >= 1 ? "met" : "not met");
}

void printFigures(const char* side, const Figures& f)
{
    std::printf(
        "%s: fill %.1f ms, resort %.1f ms, %.2f KB per row, deep path %.1f ms, made outside %.1f ms\n", side,
        f.fillMs, f.resortMs, f.kbPerItem, f.deepMs, f.changeMs);
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    char tmpl[] = "/tmp/qor-shellbench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return 1;
    const std::string base = made;
    // The home folder of both sides is the benchmark's own.
    setenv("HOME", (base + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
    const std::string dir = base + "/home/many", deep = base + "/home/deep", change = base + "/home/change";
    std::printf("making %d files...\n", files);
    makeFolder(dir, files);
    fs::create_directories(deepPath(deep));
    makeFolder(change, 50);

    std::printf("load: %s", readAll("/proc/loadavg").c_str());
    if (argc > 2 && (std::string(argv[2]) == "ours" || std::string(argv[2]) == "anchor")) {
        const bool one = std::string(argv[2]) == "ours";
        printFigures(argv[2], runSide(one, dir, deep, change, files));
        std::error_code ec;
        fs::remove_all(base, ec);
        return 0;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<Figures> oursRounds, anchorRounds;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            anchorRounds.push_back(inChild(false, dir, deep, change, files));
            oursRounds.push_back(inChild(true, dir, deep, change, files));
        } else {
            oursRounds.push_back(inChild(true, dir, deep, change, files));
            anchorRounds.push_back(inChild(false, dir, deep, change, files));
        }
    }
    const Figures ours = oursRounds.back(), anchor = anchorRounds.back();
    std::printf("the last of %d rounds:\n%-34s %12s %12s\n", rounds, "", "ours", "QFileSystemModel");
    std::printf("%-34s %12.1f %12.1f\n", "details view filled, by name (ms)", ours.fillMs, anchor.fillMs);
    std::printf("%-34s %12.1f %12.1f\n", "re-sorted by size (ms)", ours.resortMs, anchor.resortMs);
    std::printf("%-34s %12.2f %12.2f\n", "resident memory per row (KB)", ours.kbPerItem, anchor.kbPerItem);
    std::printf("%-34s %12.1f %12.1f\n", "tree path 10 levels deep (ms)", ours.deepMs, anchor.deepMs);
    // -1: the row did not come within 10 s.
    std::printf("%-34s %12.1f %12.1f\n", "file made outside to row (ms)", ours.changeMs, anchor.changeMs);
    std::printf("load: %s", readAll("/proc/loadavg").c_str());
    timeGoal("fill", each(oursRounds, &Figures::fillMs), each(anchorRounds, &Figures::fillMs));
    timeGoal("resort", each(oursRounds, &Figures::resortMs), each(anchorRounds, &Figures::resortMs));
    const double oursKb = percentile(each(oursRounds, &Figures::kbPerItem), 1);
    const double anchorKb = percentile(each(anchorRounds, &Figures::kbPerItem), 0);
    std::printf(
        "goal memory: %.2f KB vs %.2f KB (at most the anchor's: our largest of the rounds against its "
        "smallest) %s\n",
        oursKb, anchorKb, oursKb <= anchorKb ? "met" : "not met");
    timeGoal("deep-path", each(oursRounds, &Figures::deepMs), each(anchorRounds, &Figures::deepMs));
    // Our list waits by design for changes to stop for 400 ms (it has the focus) before it
    // refreshes, so a burst of changes costs one refresh; the anchor has no such wait. What is
    // compared is the rest: noticing the change and refreshing.
    constexpr double designedWaitMs = 400;
    timeGoal("made-outside", each(oursRounds, &Figures::changeMs, designedWaitMs),
             each(anchorRounds, &Figures::changeMs), " beyond the designed 400 ms wait");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
