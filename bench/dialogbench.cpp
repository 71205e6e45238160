// The program's open dialog side by side with Qt's widget-based file dialog (not the desktop's
// native one), the anchor a Qt program would pick: a folder of 10,000 files, the time from
// opening the dialog until its list is filled and the dialog painted, then the time to apply a
// "*.html" mask until the list shows only the pages and is painted again. Each side runs
// several rounds in this one process, the side that goes first alternating from round to
// round; the median counts. Times are wall-clock.
//
//   dialogbench [FILES] [ROUNDS]     (default 10000 and 5)
#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "shell/sxdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>

#include <fcntl.h>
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

struct Round {
    double openMs = 0, filterMs = 0;
};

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

// FILES names, every fifth a page.
int makeFolder(const std::string& dir, int files)
{
    fs::create_directories(dir);
    int pages = 0;
    for (int i = 0; i < files; ++i) {
        const bool page = i % 5 == 0;
        pages += page;
        const std::string name = dir + "/file" + std::to_string(i) + (page ? ".html" : ".txt");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::close(fd);
    }
    return pages;
}

Round ours(const std::string& dir, int files, int pages)
{
    Round r;
    TSxOpenDlg d(nullptr);
    d.InitialDir = dir;
    d.FormWidth = 640;
    d.FormHeight = 480;
    QElapsedTimer t;
    QTimer::singleShot(0, [&] {
        TSxFrmOpenDlg* f = d.DialogForm();
        TSxShellList* list = f->SxShellList1;
        if (!waitFor([&] { return f->FormShown() && list->ItemCount() == files; }))
            std::fprintf(stderr, "ours: the list never filled (%d)\n", list->ItemCount());
        f->Widget()->repaint();
        r.openMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // As typed into the name edit and confirmed: the mask filters the list.
        f->FileNameEdt->SetText("*.html");
        f->SetModalResult(mrOk);
        if (f->CloseQuery()) std::fprintf(stderr, "ours: the mask closed the dialog\n");
        f->SetModalResult(mrNone);
        if (!waitFor([&] { return list->ItemCount() == pages; }))
            std::fprintf(stderr, "ours: the mask left %d items\n", list->ItemCount());
        f->Widget()->repaint();
        r.filterMs = double(t.nsecsElapsed()) / 1e6;
        f->CancelBtn->Click();
    });
    t.start();
    d.Execute();
    return r;
}

Round anchor(const std::string& dir, int files, int pages)
{
    Round r;
    QElapsedTimer t;
    t.start();
    QFileDialog dialog(nullptr, "Open", QString::fromStdString(dir));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.resize(640, 480);
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QListView*>("listView");
    const QModelIndex root = model ? model->index(QString::fromStdString(dir)) : QModelIndex();
    if (!model || !waitFor([&] { return model->rowCount(root) == files; }))
        std::fprintf(stderr, "anchor: the list never filled\n");
    dialog.repaint();
    if (view) view->viewport()->repaint();
    r.openMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    dialog.setNameFilter("*.html");
    if (!model || !waitFor([&] { return model->rowCount(root) == pages; }))
        std::fprintf(stderr, "anchor: the mask left %d rows\n", model ? model->rowCount(root) : -1);
    dialog.repaint();
    if (view) view->viewport()->repaint();
    r.filterMs = double(t.nsecsElapsed()) / 1e6;
    dialog.hide();
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QApplication app(argc, argv);
    char tmpl[] = "/tmp/qor-dialogbench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/files";
    const int pages = makeFolder(dir, files);

    std::vector<double> oursOpen, oursFilter, anchorOpen, anchorFilter;
    for (int i = 0; i < rounds; ++i) {
        // The side that goes first alternates, so neither always meets a warmer cache.
        Round a, o;
        if (i % 2 == 0) {
            a = anchor(dir, files, pages);
            o = ours(dir, files, pages);
        } else {
            o = ours(dir, files, pages);
            a = anchor(dir, files, pages);
        }
        anchorOpen.push_back(a.openMs);
        anchorFilter.push_back(a.filterMs);
        oursOpen.push_back(o.openMs);
        oursFilter.push_back(o.filterMs);
        std::printf("round %d (%s first): open %.1f ms vs %.1f ms, mask %.1f ms vs %.1f ms\n", i + 1,
                    i % 2 == 0 ? "anchor" : "ours", o.openMs, a.openMs, o.filterMs, a.filterMs);
    }
    fs::remove_all(tmpl);
    const double oo = median(oursOpen), ao = median(anchorOpen);
    const double of = median(oursFilter), af = median(anchorFilter);
    std::printf("load: %s", readAll("/proc/loadavg").c_str());
    // Met only when the anchor's time over ours is at least 1 in three rounds in four.
    const SideBySide open{oursOpen, anchorOpen}, mask{oursFilter, anchorFilter};
    std::printf(
        "goal open-%d-files-filled-and-painted: %.1f ms vs %.1f ms (at least as fast, the anchor's "
        "over ours %s) %s\n",
        files, oo, ao, open.spread().c_str(), open.lowerQuartile() >= 1 ? "met" : "not met");
    std::printf("goal apply-html-mask: %.1f ms vs %.1f ms (at least as fast, the anchor's over ours %s) %s\n",
                of, af, mask.spread().c_str(), mask.lowerQuartile() >= 1 ? "met" : "not met");
    return 0;
}
