// Exporting the coloured 10 MB page from the editor view to HTML and RTF, and reading that RTF
// back into a view, as a person does it (the whole document, the view's own colours). Run by hand:
//   build/bench/exportbench [RUNS]
// Each figure is the best of RUNS rounds (default 3) in processor time of this thread; the
// colours of the whole page are made before the clock, since a person exports a page that is
// already shown. No anchor does this work, so each goal is the time a person waits.
// Ends with one line per goal: "goal NAME: OURS (target) met|not met".
#include "bench/bench_pages.h"
#include "bench/bench_support.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/view/zovedu.h"
#include "platform/classes/streams.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

struct PageView {
    PageView(const std::string& page, bool html)
    {
        view = std::make_unique<TZOVedu>(nullptr);
        view->SetBounds(0, 0, 900, 700);
        view->GetSource()->SetTextUtf8(page);
        if (html) {
            parser = std::make_unique<THTMLParser>(nullptr);
            view->GetSource()->SetSyntaxParser(parser.get());
            // Colour every line now, as the shown page already is.
            TCustomMemoSource* s = view->GetSource();
            for (int32_t i = 0; i < s->GetStrCount(); ++i) s->GetColorData(i);
        }
    }
    ~PageView()
    {
        view->GetSource()->SetSyntaxParser(nullptr);
        view.reset();
    }
    std::unique_ptr<THTMLParser> parser;
    std::unique_ptr<TZOVedu> view;
};

double best(int runs, const std::function<void()>& step)
{
    double b = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double t = threadCpuMs();
        step();
        b = std::min(b, threadCpuMs() - t);
    }
    return b;
}

void goal(const char* name, double ms, double targetMs)
{
    std::printf("goal %s: %.2f s (%.0f s) %s\n", name, ms / 1000, targetMs / 1000,
                ms <= targetMs ? "met" : "not met");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string page = bigPage();
    PageView source(page, true);
    std::printf("fixture: %zu bytes, %d lines, coloured by the HTML parser\n", page.size(),
                source.view->GetSource()->GetStrCount());

    int64_t htmlBytes = 0, rtfBytes = 0;
    const double html = best(runs, [&] {
        TMemoryStream ms;
        source.view->ExportToHtmlStream(&ms);
        htmlBytes = ms.Size();
    });
    std::printf("export to HTML: %.1f ms, %lld bytes\n", html, (long long)htmlBytes);
    TMemoryStream rtf;
    const double rtfMs = best(runs, [&] {
        rtf.Clear();
        source.view->ExportToRtfStream(&rtf);
        rtfBytes = rtf.Size();
    });
    std::printf("export to RTF: %.1f ms, %lld bytes\n", rtfMs, (long long)rtfBytes);

    PageView target("", false);
    const double import = best(runs, [&] {
        rtf.SetPosition(0);
        target.view->LoadFromRtfStream(&rtf);
    });
    std::printf("import the RTF: %.1f ms, %d lines\n", import, target.view->GetSource()->GetStrCount());

    goal("export-html-10MB", html, 2000);
    goal("export-rtf-10MB", rtfMs, 2000);
    goal("import-rtf-10MB", import, 2000);
    return 0;
}
