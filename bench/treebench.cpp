// The tree view against QTreeWidget doing the same work, side by side in one run: a tree of
// 1,000,000 nodes (10 levels, random texts) is built, fully expanded, scrolled from top to
// bottom by pages with a repaint after each page, sorted at every level and deleted. Memory
// per node is the growth of the heap while the nodes are built (texts included). Each side
// runs in a process of its own, started afresh from this program: in one process the second
// side would build its nodes in the heap the first one freed, and be timed on that. Ends with
// one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met". The sides run in
// rounds, one right after the other in each (which one first alternates): a time goal is met
// only when the anchor's time over ours is at least 1 in three rounds in four (the lower
// quartile of the rounds' ratios), the memory goal when our largest figure of the rounds is at
// most the anchor's smallest.
//
// Usage: treebench [nodes] [ours|anchor|ROUNDS] (default 1000000 nodes, both sides, 3 rounds).
// Naming one side runs only that one in this process and prints its figures, for a profiler.
// Runs on any Qt platform (offscreen by default).
#include "bench/bench_files.h"
#include "bench/bench_support.h"
#include "components/tree/view/zcntree_view.h"
#include "platform/visual/forms.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Bytes the heap has handed out (the resident set would hide what one run reuses of the
// other's freed memory).
long heapBytes()
{
    struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

// The shape of the tree: node i has parent parents[i] (-1 for a top-level node) and text
// texts[i]; parents come before children (depth first), 10 levels deep.
struct Shape {
    std::vector<int> parents;
    std::vector<std::string> texts;
};

Shape makeShape(int count)
{
    Shape s;
    s.parents.reserve(size_t(count));
    s.texts.reserve(size_t(count));
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> len(4, 24), ch('a', 'z'), kids(2, 6);
    std::vector<int> stack;  // the open ancestors
    while (int(s.parents.size()) < count) {
        // Depth first: descend while below 10 levels, with a random fan-out.
        const int level = int(stack.size());
        const int parent = stack.empty() ? -1 : stack.back();
        std::string t;
        const int l = len(rng);
        for (int i = 0; i < l; ++i) t += char(ch(rng));
        s.parents.push_back(parent);
        s.texts.push_back(std::move(t));
        const int me = int(s.parents.size()) - 1;
        if (level < 9 && kids(rng) > 2) {
            stack.push_back(me);
        } else {
            while (!stack.empty() && kids(rng) <= 3) stack.pop_back();
        }
    }
    return s;
}

struct Figures {
    double build = 0, expand = 0, scroll = 0, sort = 0, del = 0;
    double bytesPerNode = 0;
    int pages = 0;
};

Figures runOurs(const Shape& s)
{
    Figures f;
    auto* form = new TForm(nullptr);
    form->SetClientWidth(640);
    form->SetClientHeight(480);
    auto* tree = new TZcTree(form);
    tree->SetParent(form);
    tree->SetAlign(alClient);
    form->Show();
    QApplication::processEvents();

    const long before = heapBytes();
    auto t = Clock::now();
    std::vector<TZcTreeNode*> nodes(s.parents.size());
    tree->Items()->BeginUpdate();
    for (size_t i = 0; i < s.parents.size(); ++i)
        nodes[i] =
            tree->Items()->AddChild(s.parents[i] < 0 ? nullptr : nodes[size_t(s.parents[i])], s.texts[i]);
    tree->Items()->EndUpdate();
    f.build = seconds(t);
    f.bytesPerNode = double(heapBytes() - before) / double(s.parents.size());

    t = Clock::now();
    tree->FullExpand();
    QApplication::processEvents();
    f.expand = seconds(t);

    t = Clock::now();
    QWidget* w = tree->Widget();
    w->repaint();
    // The scroll message repaints the control before it returns (the window is updated at
    // once, as the anchor's repaint() does).
    for (TZcTreeNode* last = nullptr; tree->GetTopItem() != last;) {
        last = tree->GetTopItem();
        tree->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
        ++f.pages;
    }
    f.scroll = seconds(t);

    t = Clock::now();
    tree->AlphaSort();
    QApplication::processEvents();
    f.sort = seconds(t);

    t = Clock::now();
    tree->Items()->Clear();
    QApplication::processEvents();
    f.del = seconds(t);
    form->Free();
    QApplication::processEvents();
    return f;
}

Figures runAnchor(const Shape& s)
{
    Figures f;
    QTreeWidget tw;
    tw.resize(640, 480);
    tw.setHeaderHidden(true);
    tw.show();
    QApplication::processEvents();

    const long before = heapBytes();
    auto t = Clock::now();
    std::vector<QTreeWidgetItem*> items(s.parents.size());
    QList<QTreeWidgetItem*> top;
    for (size_t i = 0; i < s.parents.size(); ++i) {
        const QString text = QString::fromStdString(s.texts[i]);
        if (s.parents[i] < 0) {
            items[i] = new QTreeWidgetItem(QStringList(text));
            top.append(items[i]);
        } else {
            items[i] = new QTreeWidgetItem(items[size_t(s.parents[i])], QStringList(text));
        }
    }
    tw.addTopLevelItems(top);
    QApplication::processEvents();
    f.build = seconds(t);
    f.bytesPerNode = double(heapBytes() - before) / double(s.parents.size());

    t = Clock::now();
    tw.expandAll();
    QApplication::processEvents();
    f.expand = seconds(t);

    t = Clock::now();
    QScrollBar* bar = tw.verticalScrollBar();
    tw.viewport()->repaint();
    for (int last = -1; bar->value() != last;) {
        last = bar->value();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        tw.viewport()->repaint();
        ++f.pages;
    }
    f.scroll = seconds(t);

    t = Clock::now();
    tw.sortItems(0, Qt::AscendingOrder);
    QApplication::processEvents();
    f.sort = seconds(t);

    t = Clock::now();
    tw.clear();
    QApplication::processEvents();
    f.del = seconds(t);
    return f;
}

// The figure of every round of one side.
std::vector<double> each(const std::vector<Figures>& Rounds, double Figures::*Figure)
{
    std::vector<double> v;
    for (const Figures& f : Rounds) v.push_back(f.*Figure);
    return v;
}

void timeGoal(const char* name, const std::vector<Figures>& ours, const std::vector<Figures>& anchor,
              double Figures::*Figure)
{
    const SideBySide times{each(ours, Figure), each(anchor, Figure)};
    std::printf(
        "goal %s: %.3fs vs %.3fs (at most the anchor's, in three rounds in four: the anchor's over ours %s) "
        "%s\n",
        name, percentile(times.ours, 0.5), percentile(times.anchor, 0.5), times.spread().c_str(),
        times.lowerQuartile() >= 1 ? "met" : "not met");
}

// The one line a side's process prints for the parent to read.
void printFigures(const Figures& f)
{
    std::printf("figures %.6f %.6f %.6f %.6f %.6f %.3f %d\n", f.build, f.expand, f.scroll, f.sort, f.del,
                f.bytesPerNode, f.pages);
}

// Runs this program again for one side and reads that side's figures from its output.
bool runSide(const char* self, int count, const char* side, Figures& f)
{
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string nodes = std::to_string(count);
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, nodes.c_str(), side, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    int status = 0;
    const std::string text = readToEndAndWait(out[0], pid, status);
    const size_t at = text.rfind("figures ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        std::fprintf(stderr, "treebench: the %s side failed\n", side);
        return false;
    }
    return std::sscanf(text.c_str() + at, "figures %lf %lf %lf %lf %lf %lf %d", &f.build, &f.expand,
                       &f.scroll, &f.sort, &f.del, &f.bytesPerNode, &f.pages) == 7;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000000;
    const std::string only = argc > 2 ? argv[2] : "";
    const int rounds = argc > 2 && only != "ours" && only != "anchor" ? std::max(1, std::atoi(argv[2])) : 3;
    if (only == "ours" || only == "anchor") {
        QApplication app(argc, argv);
        const Shape s = makeShape(count);
        const Figures f = only == "ours" ? runOurs(s) : runAnchor(s);
        std::printf(
            "%s, %d nodes: build %.3f s, expand %.3f s, scroll %.3f s (%d pages), sort %.3f s, "
            "delete %.3f s, %.1f B a node\n",
            only.c_str(), count, f.build, f.expand, f.scroll, f.pages, f.sort, f.del, f.bytesPerNode);
        printFigures(f);
        return 0;
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "treebench: cannot find its own program\n");
        return 1;
    }
    self[length] = '\0';
    std::fflush(stdout);
    std::vector<Figures> oursRounds, anchorRounds;
    for (int r = 0; r < rounds; ++r) {
        Figures o, a;
        const bool ran = r % 2 == 0 ? runSide(self, count, "anchor", a) && runSide(self, count, "ours", o)
                                    : runSide(self, count, "ours", o) && runSide(self, count, "anchor", a);
        if (!ran) return 1;
        oursRounds.push_back(o);
        anchorRounds.push_back(a);
        std::printf(
            "round %d: build %.3f s vs %.3f s, expand %.3f vs %.3f, scroll %.3f vs %.3f, sort %.3f vs "
            "%.3f, delete %.3f vs %.3f, %.1f B vs %.1f B a node\n",
            r + 1, o.build, a.build, o.expand, a.expand, o.scroll, a.scroll, o.sort, a.sort, o.del, a.del,
            o.bytesPerNode, a.bytesPerNode);
        std::fflush(stdout);
    }
    const Figures o = oursRounds.back(), a = anchorRounds.back();
    std::printf(
        "%d nodes, each side in a process of its own; pages scrolled: ours %d, anchor %d "
        "(%.2f ms and %.2f ms a page)\n",
        count, o.pages, a.pages, 1000.0 * o.scroll / std::max(o.pages, 1),
        1000.0 * a.scroll / std::max(a.pages, 1));
    std::printf("the last round:\n%-10s %10s %10s\n", "step", "ours s", "anchor s");
    std::printf("%-10s %10.3f %10.3f\n", "build", o.build, a.build);
    std::printf("%-10s %10.3f %10.3f\n", "expand", o.expand, a.expand);
    std::printf("%-10s %10.3f %10.3f\n", "scroll", o.scroll, a.scroll);
    std::printf("%-10s %10.3f %10.3f\n", "sort", o.sort, a.sort);
    std::printf("%-10s %10.3f %10.3f\n", "delete", o.del, a.del);
    timeGoal("build", oursRounds, anchorRounds, &Figures::build);
    timeGoal("expand-all", oursRounds, anchorRounds, &Figures::expand);
    timeGoal("scroll-by-pages", oursRounds, anchorRounds, &Figures::scroll);
    timeGoal("sort-siblings", oursRounds, anchorRounds, &Figures::sort);
    timeGoal("delete", oursRounds, anchorRounds, &Figures::del);
    const double oursBytes = percentile(each(oursRounds, &Figures::bytesPerNode), 1);
    const double anchorBytes = percentile(each(anchorRounds, &Figures::bytesPerNode), 0);
    std::printf(
        "goal memory-per-node: %.3fB vs %.3fB (at most the anchor's: our largest of the rounds against its "
        "smallest) %s\n",
        oursBytes, anchorBytes, oursBytes <= anchorBytes ? "met" : "not met");
    return 0;
}
