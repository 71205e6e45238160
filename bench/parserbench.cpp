// Syntax colouring of the 10 MB page with our HTML parser, from the first line to the last as
// a text buffer does it, and with a widely used editing component's HTML lexer side by side
// when it is installed. Run by hand:
//   build/bench/parserbench
// Ends with one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met".
#include "bench/bench_pages.h"
#include "components/editor/zcparser.h"
#include "components/editor/zcstring.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#endif

namespace {
// Processor time of this thread in milliseconds, so that other programs do not change it.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
#ifdef QOR_HAVE_QSCINTILLA
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    const std::string page = bigPage();
    const TMemoLines lines = SplitMemoLines(Utf8ToMemo(page));
    std::printf("fixture: %zu bytes, %zu lines\n", page.size(), lines.size());

    // Ours: every line prepared and coloured from the previous line's end state.
    THTMLParser parser(nullptr);
    double best = 1e30;
    size_t coloured = 0;
    for (int run = 0; run < 3; ++run) {
        std::string colours;
        int32_t state = 0;
        const double t = cpuMs();
        for (size_t i = 0; i < lines.size(); ++i) {
            parser.PrepareColorData(int32_t(i), lines[i], colours);
            parser.UpdateLinePos(int32_t(i));
            state = parser.ColorString(lines[i], state, colours);
            coloured += colours.size();
        }
        best = std::min(best, cpuMs() - t);
    }
    std::printf("ours: %.1f ms for the whole page (best of 3), %zu characters coloured\n", best,
                coloured / 3);

    double anchor = -1;
#ifdef QOR_HAVE_QSCINTILLA
    {
        double bestAnchor = 1e30;
        for (int run = 0; run < 3; ++run) {
            QsciScintilla sci;
            QsciLexerHTML lexer;
            sci.setLexer(&lexer);
            sci.setText(QString::fromUtf8(page.data(), int(page.size())));
            const double t = cpuMs();
            sci.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
            bestAnchor = std::min(bestAnchor, cpuMs() - t);
            sci.setLexer(nullptr);
        }
        anchor = bestAnchor;
        std::printf("anchor: %.1f ms for the whole page (best of 3)\n", anchor);
    }
#endif
    if (anchor >= 0)
        std::printf("goal colour the 10 MB page: %.1f ms vs %.1f ms (at least as fast) %s\n", best, anchor,
                    best <= anchor ? "met" : "not met");
    else
        std::printf("goal colour the 10 MB page: %.1f ms vs - (at least as fast) not measured\n", best);
    return 0;
}
