// Exporting the coloured 10 MB page from the editor view to HTML and RTF, and reading that RTF
// back into a view, as a person does it (the whole document, the view's own colours). Run by hand:
//   build/bench/exportbench [RUNS [BYTES]]
// BYTES cuts the page at the last line end before it (to count instructions on a smaller page).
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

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

// FNV-1a of the bytes, so that runs before and after a change can be compared by their output.
uint64_t digest(TMemoryStream& S)
{
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const unsigned char*>(S.Memory());
    for (int64_t i = 0; i < S.Size(); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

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
    // The machine's load beside the figures: processor time still grows with it.
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        if (std::fscanf(f, "%lf", &load) == 1) std::printf("load: %.1f\n", load);
        std::fclose(f);
    }
    std::string page = bigPage();
    if (argc > 2) {
        const size_t cut = page.rfind('\n', size_t(std::max(1L, std::atol(argv[2]))));
        if (cut != std::string::npos) page.resize(cut + 1);
    }
    PageView source(page, true);
    std::printf("fixture: %zu bytes, %d lines, coloured by the HTML parser\n", page.size(),
                source.view->GetSource()->GetStrCount());

    int64_t htmlBytes = 0, rtfBytes = 0;
    TMemoryStream htmlOut;
    const double html = best(runs, [&] {
        htmlOut.Clear();
        source.view->ExportToHtmlStream(&htmlOut);
        htmlBytes = htmlOut.Size();
    });
    std::printf("export to HTML: %.1f ms, %lld bytes, digest %016llx\n", html, (long long)htmlBytes,
                (unsigned long long)digest(htmlOut));
    htmlOut.Clear();
    TMemoryStream rtf;
    const double rtfMs = best(runs, [&] {
        rtf.Clear();
        source.view->ExportToRtfStream(&rtf);
        rtfBytes = rtf.Size();
    });
    std::printf("export to RTF: %.1f ms, %lld bytes, digest %016llx\n", rtfMs, (long long)rtfBytes,
                (unsigned long long)digest(rtf));

    // The export commands write to a file: the same work, and the writes reach the system.
    const std::string file = "/tmp/exportbench-" + std::to_string(getpid());
    const double htmlFile = best(1, [&] { source.view->ExportToHtmlFile(file + ".html"); });
    const double rtfFile = best(1, [&] { source.view->ExportToRtfFile(file + ".rtf"); });
    std::remove((file + ".html").c_str());
    std::remove((file + ".rtf").c_str());
    std::printf("export to files: HTML %.1f ms, RTF %.1f ms\n", htmlFile, rtfFile);

    PageView target("", false);
    const double import = best(runs, [&] {
        rtf.SetPosition(0);
        target.view->LoadFromRtfStream(&rtf);
    });
    std::printf("import the RTF: %.1f ms, %d lines\n", import, target.view->GetSource()->GetStrCount());
    // What was read back, exported again, must be what was read.
    TMemoryStream again;
    target.view->ExportToRtfStream(&again);
    std::printf("the import exported again: %s\n",
                again.Size() == rtf.Size() && digest(again) == digest(rtf) ? "the same bytes" : "DIFFERENT");

    // Copying the whole page puts RTF on the clipboard beside the text; pasting it reads the RTF
    // back. Once each: the clipboard belongs to the whole desktop.
    source.view->SetClipboardType(cbRtf);
    source.view->GetSource()->SelectAll();
    const double copy = best(1, [&] { source.view->CopyToClipboard(); });
    target.view->SetClipboardType(cbRtf);
    target.view->GetSource()->Clear();
    const double paste = best(1, [&] { target.view->PasteFromClipboard(); });
    std::printf("copy the page with its RTF: %.1f ms; paste it: %.1f ms, %d lines\n", copy, paste,
                target.view->GetSource()->GetStrCount());

    goal("export-html-10MB", html, 2000);
    goal("export-rtf-10MB", rtfMs, 2000);
    goal("import-rtf-10MB", import, 2000);
    return 0;
}
