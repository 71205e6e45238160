// The shell list and tree side by side with Qt's own file-system model in a tree view, the
// anchor a Qt program would pick: a folder of 100,000 files in the details view (until every
// row is present and sorted by name, then re-sorted by size, and the resident memory per row),
// a path 10 levels deep expanded in the tree, and the delay from a file made by another
// process to its row. Each side runs in a process of its own so that memory is its own.
// Times are wall-clock: the anchor reads folders on a worker thread of its own. The deep path is
// asked for as each side's users ask: ours by its path, the anchor by the model's index of the
// path with its ancestors expanded. Each side has a file of its own made outside (the same
// file would already be there for the second).
//
//   shellbench [FILES]     (default 100000)
#include "bench/bench_files.h"
#include "platform/visual/forms.h"
#include "shell/sxshelllist.h"
#include "shell/sxshelltree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QProcess>
#include <QTreeView>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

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

// Waits for a condition, pumping events; false after the limit.
bool waitFor(const std::function<bool()>& done, int limitMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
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

    auto* tree = new TSxShellTree(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 300, 600);
    tree->GetBaseFolder()->SetPathName(deepRoot);
    waitFor([&] { return tree->TopCount() > 0; });
    t.restart();
    tree->SetSelectedPathName(deepPath(deepRoot));
    tree->Update();
    QApplication::processEvents();
    f.deepMs = double(t.nsecsElapsed()) / 1e6;

    list->SetFocus();
    list->GetFolder()->SetPathName(changeDir);
    waitFor([&] { return list->ItemCount() > 0; });
    const int n = list->ItemCount();
    t.restart();
    QProcess::execute("touch", {QString::fromStdString(changeDir + "/made-outside-ours.htm")});
    const bool shown = waitFor([&] { return list->ItemCount() > n; }, 10000);
    f.changeMs = shown ? double(t.nsecsElapsed()) / 1e6 : -1;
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

    QFileSystemModel treeModel;
    treeModel.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    QTreeView tree;
    tree.setModel(&treeModel);
    tree.show();
    const QModelIndex treeRoot = treeModel.setRootPath(QString::fromStdString(deepRoot));
    tree.setRootIndex(treeRoot);
    waitFor([&] { return treeModel.rowCount(treeRoot) > 0; });
    // Asked the usual way: the model makes the path's index at once (it reads the folders on
    // the way itself), and the tree expands its ancestors.
    t.restart();
    const QModelIndex deepest = treeModel.index(QString::fromStdString(deepPath(deepRoot)));
    for (QModelIndex up = deepest.parent(); up.isValid() && up != treeRoot; up = up.parent()) tree.expand(up);
    tree.setCurrentIndex(deepest);
    tree.scrollTo(deepest);
    tree.repaint();
    f.deepMs = double(t.nsecsElapsed()) / 1e6;

    const QModelIndex croot = model.setRootPath(QString::fromStdString(changeDir));
    view.setRootIndex(croot);
    waitFor([&] { return model.rowCount(croot) > 0; });
    const int n = model.rowCount(croot);
    t.restart();
    QProcess::execute("touch", {QString::fromStdString(changeDir + "/made-outside-anchor.htm")});
    const bool shown = waitFor([&] { return model.rowCount(croot) > n; }, 10000);
    f.changeMs = shown ? double(t.nsecsElapsed()) / 1e6 : -1;
    return f;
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
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char arg0[] = "shellbench";
        char* argv[] = {arg0, nullptr};
        QApplication app(argc, argv);
        const Figures f = ours ? runOurs(dir, deep, change, files) : runAnchor(dir, deep, change, files);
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

void goal(const char* name, double ours, double anchor, const char* unit)
{
    std::printf("goal %s: %.1f%s vs %.1f%s (at most the anchor's) %s\n", name, ours, unit, anchor, unit,
                ours <= anchor ? "met" : "not met");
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
    const Figures ours = inChild(true, dir, deep, change, files);
    const Figures anchor = inChild(false, dir, deep, change, files);
    std::printf("%-34s %12s %12s\n", "", "ours", "QFileSystemModel");
    std::printf("%-34s %12.1f %12.1f\n", "details view filled, by name (ms)", ours.fillMs, anchor.fillMs);
    std::printf("%-34s %12.1f %12.1f\n", "re-sorted by size (ms)", ours.resortMs, anchor.resortMs);
    std::printf("%-34s %12.2f %12.2f\n", "resident memory per row (KB)", ours.kbPerItem, anchor.kbPerItem);
    std::printf("%-34s %12.1f %12.1f\n", "tree path 10 levels deep (ms)", ours.deepMs, anchor.deepMs);
    // -1: the row did not come within 10 s.
    std::printf("%-34s %12.1f %12.1f\n", "file made outside to row (ms)", ours.changeMs, anchor.changeMs);
    std::printf("load: %s", readAll("/proc/loadavg").c_str());
    goal("fill", ours.fillMs, anchor.fillMs, " ms");
    goal("resort", ours.resortMs, anchor.resortMs, " ms");
    goal("memory", ours.kbPerItem, anchor.kbPerItem, " KB");
    goal("deep-path", ours.deepMs, anchor.deepMs, " ms");
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
