// The editor view on generated documents, with a widely used editing component doing the same
// work side by side when it is installed. Both views are real top-level windows on the offscreen
// platform, the same size and font, with a line-number margin; the anchor's margin is set so that
// its text area is as wide as ours (measured in our run of the same fixture), so that typing
// along a line reaches the right edge at the same keystroke on both sides. Run by hand:
//   build/bench/viewbench [RUNS] [ours|both] [FIXTURE]
// ("ours" skips the anchor, and FIXTURE, the start of a fixture's name such as "2 MB", keeps only
// that fixture: for quick runs while working on the view.)
// Every figure is the best of RUNS rounds (default 3). In each round each side measures each
// fixture in a process of its own, started from this program, so that both begin from the
// same heap state (a side that ran second in one process would reuse the memory the other
// freed, and take fewer page faults and less time for it). Times are the
// processor time of this thread (Qt paints on it), so other programs on a busy machine do not
// change them; a step counts as done when the view has handled its paint event. Idle work a
// view leaves behind (wrapping or colouring in the background) is let finish before the next
// timed step, so that no step is charged with it. Each side opens the file itself: ours with
// its own load, the anchor by reading the file with one read() and handing the bytes over
// through its byte interface. The one-line page scrolls sideways.
// Ends with one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met".
#include "bench/bench_files.h"
#include "bench/bench_pages.h"
#include "bench/bench_support.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/view/zovedu.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#endif

namespace {

double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

constexpr int kWidth = 900, kHeight = 700;
// The environment variable that gives the measuring processes the folder of the pages.
const char* const kPagesFolderVariable = "QOR_VIEWBENCH_PAGES";
const char* const kFontName = "DejaVu Sans Mono";
constexpr int kFontSize = 10;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

// Runs the event loop until the widget has painted since Before (or half a second of wall time
// has gone by, for a step that changes nothing on screen). Waiting costs no processor time.
// Returns the processor time at the end of the first pass, the step's cost when nothing paints.
double flushPaint(const PaintCounter& pc, int before)
{
    QCoreApplication::processEvents();
    const double handled = cpuMs();
    QElapsedTimer wall;
    wall.start();
    while (pc.count == before && wall.elapsed() < 500) {
        usleep(200);
        QCoreApplication::processEvents();
    }
    return handled;
}

// One view under test, driven through the same steps for ours and the anchor.
struct Subject {
    virtual ~Subject() = default;
    virtual QWidget* paintTarget() = 0;  // the widget that receives the text's paint events
    // Repaints the text area (the anchor's viewport; our view without its scroll bars).
    virtual void repaintText() { paintTarget()->repaint(); }
    virtual QWidget* keyTarget() = 0;
    virtual void open(const std::string& file, bool html) = 0;
    virtual void scrollLines(int n) = 0;
    virtual int pageLines() = 0;
    virtual void scrollColumns(int n) = 0;
    virtual int pageColumns() = 0;
    virtual void placeCaret(int line) = 0;
    virtual int lineCount() = 0;
    virtual void setWrap(bool on) = 0;
    virtual int caretLine() = 0;
    // The width of the area the text is drawn in, in pixels, once a page is open.
    virtual int textWidth() = 0;
    // Gives the text the same width as the other side's: both then scroll sideways at the same
    // keystroke (or neither does), and the keystroke figures compare the same work.
    virtual void matchTextWidth(int) {}
    // How far the text is scrolled sideways, in pixels.
    virtual int xOffset() = 0;
};

class Ours : public Subject {
public:
    Ours()
    {
        view_ = std::make_unique<TZOVedu>(nullptr);
        view_->GetFont()->SetName(kFontName);
        view_->GetFont()->SetSize(kFontSize);
        view_->SetOptions(view_->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers));
        view_->SetScrollBars(ssBoth);
        view_->SetBounds(0, 0, kWidth, kHeight);
    }
    ~Ours() override
    {
        view_->GetSource()->SetSyntaxParser(nullptr);
        view_.reset();
    }
    QWidget* paintTarget() override { return view_->Widget(); }
    void repaintText() override
    {
        view_->Widget()->repaint(0, 0, view_->ClientWidth(), view_->ClientHeight());
    }
    QWidget* keyTarget() override { return view_->Widget(); }
    void open(const std::string& file, bool html) override
    {
        view_->GetSource()->LoadFromFile(file);
        if (html) {
            parser_ = std::make_unique<THTMLParser>(nullptr);
            view_->GetSource()->SetSyntaxParser(parser_.get());
        }
        view_->Widget()->show();
    }
    void scrollLines(int n) override { view_->SetWinLine(view_->GetWinLine() + n); }
    int pageLines() override { return view_->VisibleLineCount(); }
    void scrollColumns(int n) override { view_->ScrollScreenHorz(n); }
    int pageColumns() override { return view_->ClientWidth() / std::max(1, view_->CharWidth()); }
    void placeCaret(int line) override
    {
        view_->GetSource()->JumpTo(0, line);
        view_->MakeCaretVisible();
    }
    int lineCount() override { return view_->GetSource()->GetStrCount(); }
    void setWrap(bool on) override { view_->SetWordWrap(on); }
    int caretLine() override { return view_->GetSource()->GetCurLine(); }
    int textWidth() override { return view_->ClientWidth() - view_->PaintX(); }
    int xOffset() override { return view_->GetWinChar() * view_->CharWidth(); }

private:
    std::unique_ptr<THTMLParser> parser_;
    std::unique_ptr<TZOVedu> view_;
};

#ifdef QOR_HAVE_QSCINTILLA
class Anchor : public Subject {
public:
    Anchor()
    {
        sci_ = std::make_unique<QsciScintilla>();
        sci_->setUtf8(true);
        // A steady caret, as ours in the bench: a blink would be timed as a step's paint.
        sci_->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0L);
        sci_->setFont(QFont(kFontName, kFontSize));
        sci_->setMarginLineNumbers(0, true);
        sci_->setMarginWidth(0, QString("0000000"));
        sci_->resize(kWidth, kHeight);
    }
    QWidget* paintTarget() override { return sci_->viewport(); }
    QWidget* keyTarget() override { return sci_.get(); }
    void open(const std::string& file, bool html) override
    {
        if (html) {
            lexer_ = std::make_unique<QsciLexerHTML>();
            lexer_->setDefaultFont(QFont(kFontName, kFontSize));
            lexer_->setFont(QFont(kFontName, kFontSize));
            sci_->setLexer(lexer_.get());
        }
        // Read with one read(), as ours reads its file.
        const std::string bytes = readAtOnce(file);
        sci_->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.c_str());
        sci_->show();
    }
    void scrollLines(int n) override { sci_->SendScintilla(QsciScintillaBase::SCI_LINESCROLL, 0L, long(n)); }
    int pageLines() override { return int(sci_->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)); }
    void scrollColumns(int n) override { sci_->SendScintilla(QsciScintillaBase::SCI_LINESCROLL, long(n), 0L); }
    int pageColumns() override
    {
        const long width = sci_->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, 0UL, "0");
        return int(sci_->viewport()->width() / std::max(1L, width));
    }
    void placeCaret(int line) override
    {
        sci_->setCursorPosition(line, 0);
        sci_->ensureCursorVisible();
    }
    int lineCount() override { return sci_->lines(); }
    void setWrap(bool on) override
    {
        sci_->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    }
    int caretLine() override
    {
        int line, index;
        sci_->getCursorPosition(&line, &index);
        return line;
    }
    // The text starts after the margins: where the first character of the page is drawn.
    int textWidth() override
    {
        const long left = sci_->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 0L);
        return sci_->viewport()->width() - int(left);
    }
    int xOffset() override { return int(sci_->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET)); }
    void matchTextWidth(int Width) override
    {
        const long margin = sci_->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL);
        const long wider = long(textWidth() - Width);
        sci_->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0UL, std::max(0L, margin + wider));
    }

private:
    std::unique_ptr<QsciLexerHTML> lexer_;
    std::unique_ptr<QsciScintilla> sci_;
};
#endif

struct Fixture {
    std::string name, file;
    bool html, keystrokes, sideways;
    std::string (*make)();
};

// Figures of one side: name → milliseconds, the best over the rounds.
using Figures = std::map<std::string, double>;
void keep(Figures& f, const std::string& name, double ms)
{
    std::fprintf(stderr, "  %s: %.2f ms\n", name.c_str(), ms);
    auto it = f.find(name);
    if (it == f.end() || ms < it->second) f[name] = ms;
}

// Timed steps after which the view painted nothing within the wait (their figure is the
// handling and the events it posted, without a paint).
int unpainted[2] = {0, 0};
int side = 0;  // 0 ours, 1 the anchor

// Lets the idle work the view left finish: events are handled until 50 ms go by in which
// handling them costs next to no processor time (20 s at most). Returns the processor time
// the idle work took.
double settle()
{
    const double start = cpuMs();
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer quiet;
    quiet.start();
    while (wall.elapsed() < 20000 && quiet.elapsed() < 50) {
        const double t = cpuMs();
        QCoreApplication::processEvents();
        if (cpuMs() - t > 0.05) quiet.restart();
        usleep(500);
    }
    return cpuMs() - start;
}

// Times Step until the view has painted.
// The minor page faults of this thread so far: a first touch of fresh memory costs far more
// than the instructions around it on a busy machine.
long threadFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// Per side: fixture → the fewest page faults an open took over the rounds.
std::map<std::string, long> openFaults[2];

double timed(const PaintCounter& pc, const std::function<void()>& step)
{
    const int before = pc.count;
    const double t = cpuMs();
    step();
    const double handled = flushPaint(pc, before);
    if (pc.count != before) return cpuMs() - t;
    // The polling of the wait is not the step's cost.
    ++unpainted[side];
    return handled - t;
}

void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
}

// 100 typed characters and 100 backspaces at Line, each timed from the key event to the paint.
// How far the typing scrolled the text sideways is printed under Name: the 100th character
// ends past the right edge of the text area, and a side that scrolls there does work that a
// side letting its caret stand past the edge does not.
std::vector<double> keystrokes(Subject& s, const PaintCounter& pc, int line, const std::string& Name)
{
    s.placeCaret(line);
    flushPaint(pc, pc.count);
    settle();
    std::vector<double> v;
    for (int i = 0; i < 100; ++i)
        v.push_back(timed(pc, [&] { sendKey(s.keyTarget(), Qt::Key_X, Qt::NoModifier, "x"); }));
    std::fprintf(stderr, "  %s: scrolled sideways by the typing: %d px\n", Name.c_str(), s.xOffset());
    for (int i = 0; i < 100; ++i)
        v.push_back(timed(pc, [&] { sendKey(s.keyTarget(), Qt::Key_Backspace, Qt::NoModifier, {}); }));
    return v;
}

// The keystrokes that set a p99 (the three slowest of 200, counted from 1: 1 to 100 typed,
// 101 to 200 backspaces), so that a peak can be traced to the step that makes it (the first
// keystroke, or one that scrolls the view sideways).
void printPeaks(const std::string& Name, const std::vector<double>& V)
{
    std::vector<size_t> order(V.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t n = std::min<size_t>(3, order.size());
    std::partial_sort(order.begin(), order.begin() + long(n), order.end(),
                      [&](size_t A, size_t B) { return V[A] > V[B]; });
    std::string line = "  " + Name + " slowest:";
    for (size_t i = 0; i < n; ++i) {
        char one[48];
        std::snprintf(one, sizeof one, " #%zu %.2f ms", order[i] + 1, V[order[i]]);
        line += one;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Our text area's width per fixture, which the anchor is given (0 where not known yet).
std::map<std::string, int> oursTextWidth;
int textWidths[2] = {0, 0};

void measure(Subject& s, const Fixture& fx, Figures& f)
{
    PaintCounter pc(s.paintTarget());
    const std::string p = fx.name + ": ";
    const long faultsBefore = threadFaults();
    keep(f, p + "open to first paint", timed(pc, [&] { s.open(fx.file, fx.html); }));
    const long faults = threadFaults() - faultsBefore;
    const auto known = openFaults[side].find(fx.name);
    if (known == openFaults[side].end() || faults < known->second) openFaults[side][fx.name] = faults;
    if (const auto w = oursTextWidth.find(fx.name); w != oursTextWidth.end() && w->second > 0)
        s.matchTextWidth(w->second);
    settle();
    textWidths[side] = s.textWidth();
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(timed(pc, [&] { s.repaintText(); }));
    keep(f, p + "full repaint", percentile(v, 0.5));
    v.clear();
    if (fx.sideways) {
        // A page of one line scrolls only sideways: a column, then a screen's width.
        for (int i = 0; i < 50; ++i) v.push_back(timed(pc, [&] { s.scrollColumns(1); }));
        keep(f, p + "scroll sideways one column", percentile(v, 0.5));
        v.clear();
        const int page = s.pageColumns();
        for (int i = 0; i < 20; ++i) v.push_back(timed(pc, [&] { s.scrollColumns(page); }));
        keep(f, p + "scroll sideways one page", percentile(v, 0.5));
    } else {
        for (int i = 0; i < 50; ++i) v.push_back(timed(pc, [&] { s.scrollLines(1); }));
        keep(f, p + "scroll one line", percentile(v, 0.5));
        v.clear();
        const int page = s.pageLines();
        for (int i = 0; i < 20; ++i) v.push_back(timed(pc, [&] { s.scrollLines(page); }));
        keep(f, p + "scroll one page", percentile(v, 0.5));
    }
    keep(f, p + "jump to end",
         timed(pc, [&] { sendKey(s.keyTarget(), Qt::Key_End, Qt::ControlModifier, {}); }));
    if (s.caretLine() < s.lineCount() - 2)
        std::printf("  (%s: Ctrl+End left the caret on line %d)\n", fx.name.c_str(), s.caretLine());
    if (fx.keystrokes) {
        const int n = s.lineCount();
        const std::pair<const char*, int> where[] = {
            {"top", 0}, {"middle", n / 2}, {"end", std::max(0, n - 2)}};
        for (bool wrap : {false, true}) {
            if (wrap) {
                flushPaint(pc, pc.count);
                settle();
                keep(f, p + "switch wrap on", timed(pc, [&] { s.setWrap(true); }));
                std::fprintf(stderr, "  %s: idle work after wrap on: %.2f ms\n", fx.name.c_str(), settle());
            }
            for (auto& [name, line] : where) {
                const std::string w = std::string(" wrap ") + (wrap ? "on" : "off");
                const auto k = keystrokes(s, pc, line, p + "keystroke " + name + w);
                keep(f, p + "keystroke " + name + w + " median", percentile(k, 0.5));
                keep(f, p + "keystroke " + name + w + " p99", percentile(k, 0.99));
                printPeaks(p + "keystroke " + name + w, k);
            }
        }
    } else {
        flushPaint(pc, pc.count);
        settle();
        keep(f, p + "switch wrap on", timed(pc, [&] { s.setWrap(true); }));
    }
}

// One side on one fixture in this process: prints each figure as "F MS NAME", the open's page
// faults as "P FAULTS", and the steps that painted nothing as "U COUNT".
int measureHere(int argc, char** argv, int which, const Fixture& fx)
{
    int qargc = 1;
    QApplication app(qargc, argv);
    (void)argc;
    // A steady caret in both views: a blink during a step's wait would be timed as its paint.
    QApplication::setCursorFlashTime(0);
    side = which;
    Figures f;
    if (which == 0) {
        Ours s;
        measure(s, fx, f);
    }
#ifdef QOR_HAVE_QSCINTILLA
    else {
        Anchor s;
        measure(s, fx, f);
    }
#endif
    for (const auto& [name, ms] : f) std::printf("F %.6f %s\n", ms, name.c_str());
    const auto faults = openFaults[which].find(fx.name);
    if (faults != openFaults[which].end()) std::printf("P %ld\n", faults->second);
    std::printf("U %d\n", unpainted[which]);
    std::printf("W %d\n", textWidths[which]);
    return 0;
}

// Per side: fixture → the width of its text area in the last round.
std::map<std::string, int> widthsSeen[2];
// Per side: the runs whose figures were not kept because a step painted nothing.
int discarded[2] = {0, 0};

// Runs one side on one fixture in a fresh process of this program and keeps its figures. A
// run in which a timed step painted nothing did not do the work the other side did (a window
// that never got exposed paints nothing, and its steps cost next to nothing): its figures are
// not kept and the run is made again, up to Attempts times. Returns false when no run gave
// figures.
bool measureApart(int which, const Fixture& fx, Figures& f)
{
    constexpr int Attempts = 3;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        int out[2];
        if (pipe(out) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string which_ = std::to_string(which);
            const std::string width = std::to_string(oursTextWidth[fx.name]);
            execl(self, self, "--measure", which_.c_str(), fx.name.c_str(), width.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        int status = 0;
        const std::string text = readToEndAndWait(out[0], pid, status);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        std::vector<std::pair<std::string, double>> figures;
        long faults = -1;
        int width = -1, count = 0;
        std::istringstream lines(text);
        std::string kind;
        while (lines >> kind) {
            if (kind == "F") {
                double ms = 0;
                std::string name;
                lines >> ms;
                std::getline(lines >> std::ws, name);
                figures.emplace_back(name, ms);
            } else if (kind == "P") {
                lines >> faults;
            } else if (kind == "W") {
                lines >> width;
            } else if (kind == "U") {
                lines >> count;
            }
        }
        if (count > 0) {
            unpainted[which] += count;
            ++discarded[which];
            std::fprintf(stderr, "  (%s on %s: %d timed steps painted nothing; run %d of %d not kept)\n",
                         which == 0 ? "ours" : "the anchor", fx.name.c_str(), count, attempt, Attempts);
            continue;
        }
        for (const auto& [name, ms] : figures) keep(f, name, ms);
        if (faults >= 0) {
            const auto known = openFaults[which].find(fx.name);
            if (known == openFaults[which].end() || faults < known->second)
                openFaults[which][fx.name] = faults;
        }
        if (width >= 0) {
            if (which == 0) oursTextWidth[fx.name] = width;
            widthsSeen[which][fx.name] = width;
        }
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pages live in a folder of this run's own, which the measuring processes it starts are
    // told of: two runs at once would otherwise write and remove each other's pages, and a side
    // would time an empty view.
    const bool measuring = argc == 5 && std::string(argv[1]) == "--measure";
    std::string dir;
    if (measuring) {
        const char* given = getenv(kPagesFolderVariable);
        if (!given) return 2;
        dir = given;
    } else {
        const std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/viewbench.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("viewbench: a folder for the pages");
            return 1;
        }
        dir = pattern;
        setenv(kPagesFolderVariable, dir.c_str(), 1);
    }
    std::vector<Fixture> fixtures = {{"10 MB page", dir + "/viewbench-page.html", true, true, false, bigPage},
                                     {"2 MB line", dir + "/viewbench-line.html", true, false, true, minifiedPage},
                                     {"tab-heavy", dir + "/viewbench-tabs.txt", false, false, false, tabHeavyPage}};
    if (measuring) {
        oursTextWidth[argv[3]] = std::atoi(argv[4]);
        for (const Fixture& fx : fixtures)
            if (fx.name == argv[3]) return measureHere(argc, argv, std::atoi(argv[2]), fx);
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    [[maybe_unused]] const bool oursOnly = argc > 2 && std::string(argv[2]) == "ours";
    const std::string only = argc > 3 ? argv[3] : "";
    std::erase_if(fixtures, [&](const Fixture& f) { return f.name.rfind(only, 0) != 0; });
    for (const Fixture& fx : fixtures) std::ofstream(fx.file, std::ios::binary) << fx.make();

    Figures ours, anchor;
    for (int r = 0; r < runs; ++r) {
        std::fprintf(stderr, "round %d of %d\n", r + 1, runs);
        for (const Fixture& fx : fixtures) {
            if (!measureApart(0, fx, ours))
                std::fprintf(stderr, "viewbench: ours failed on %s\n", fx.name.c_str());
#ifdef QOR_HAVE_QSCINTILLA
            if (!oursOnly && !measureApart(1, fx, anchor))
                std::fprintf(stderr, "viewbench: the anchor failed on %s\n", fx.name.c_str());
#endif
        }
    }
    for (const Fixture& fx : fixtures) unlink(fx.file.c_str());
    rmdir(dir.c_str());

#ifndef QOR_HAVE_QSCINTILLA
    std::printf("anchor: not built (Debian libqscintilla2-qt6-dev missing)\n");
#endif
    std::printf(
        "open: ours loads the file itself; the anchor reads it with one read() and takes the bytes "
        "(SCI_SETTEXT)\n");
    for (const auto& [name, width] : widthsSeen[0]) {
        const auto a = widthsSeen[1].find(name);
        std::printf("text area width, %s: ours %d px, anchor %s px\n", name.c_str(), width,
                    a == widthsSeen[1].end() ? "-" : std::to_string(a->second).c_str());
    }
    std::printf(
        "timed steps that painted nothing: ours %d, anchor %d (runs not kept for it: ours %d, anchor %d)\n",
        unpainted[0], unpainted[1], discarded[0], discarded[1]);
    std::printf("%-48s %12s %12s\n", "step (ms, best of rounds)", "ours", "anchor");
    for (const auto& [name, ms] : ours) {
        const auto a = anchor.find(name);
        if (a == anchor.end())
            std::printf("%-48s %12.2f %12s\n", name.c_str(), ms, "-");
        else
            std::printf("%-48s %12.2f %12.2f\n", name.c_str(), ms, a->second);
    }
    for (const auto& [name, faults] : openFaults[0]) {
        const auto a = openFaults[1].find(name);
        std::printf("page faults of the open, %s (fewest of rounds): ours %ld, anchor %s\n", name.c_str(), faults,
                    a == openFaults[1].end() ? "-" : std::to_string(a->second).c_str());
    }
    for (const auto& [name, ms] : ours) {
        char o[32], an[32] = "-";
        std::snprintf(o, sizeof o, "%.2f ms", ms);
        const auto a = anchor.find(name);
        if (name.find(" p99") != std::string::npos) {
            const bool ok = ms < 16.0;
            if (a != anchor.end()) std::snprintf(an, sizeof an, "%.2f ms", a->second);
            std::printf("goal %s under 16 ms: %s vs %s (< 16 ms) %s\n", name.c_str(), o, an,
                        ok ? "met" : "not met");
        }
        if (a == anchor.end()) continue;
        std::snprintf(an, sizeof an, "%.2f ms", a->second);
        std::printf("goal %s: %s vs %s (at least as fast) %s\n", name.c_str(), o, an,
                    ms <= a->second ? "met" : "not met");
    }
    return 0;
}
