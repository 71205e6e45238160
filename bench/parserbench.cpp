// Syntax colouring of the 10 MB page with our HTML parser, from the first line to the last as
// the editor's text buffer does it, and with a widely used editing component's HTML lexer side
// by side when it is installed. Both start from the page's bytes and end with the colours of
// every character kept: our timed span has the buffer take the bytes in as opening a file does
// (decoding, finding the lines) and colour every line, keeping each line's colours; the
// anchor's takes them in (SCI_SETTEXT, which finds the lines) before its lexer colours them
// into its style bytes. Run by hand:
//   build/bench/parserbench
// It also times exporting the coloured page to HTML and to RTF as the editor view drives an
// exporter (one coloured run per token), and importing the RTF back.
// Ends with one line per goal: "goal NAME: OURS vs ANCHOR (target) met|not met".
#include "bench/bench_pages.h"
#include "bench/bench_support.h"
#include "components/editor/export/zcexport.h"
#include "components/editor/export/zcimport.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/buffer/zcstring.h"
#include "platform/classes/streams.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef QOR_HAVE_QSCINTILLA
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#endif

namespace {
// The coloured page through an exporter: every run of equal style in its own colour.
void exportPage(TZcExporter& E, const TMemoLines& Lines, const std::vector<std::string>& Colours)
{
    static const TColor palette[] = {0x000000, 0x000080, 0x808080, 0x000000, 0x008000, 0x008000, 0xFF0000,
                                     0x000000, 0x008000, 0x008000, 0xFF0000, 0x800000, 0xFF0000};
    E.StartDocument("page");
    E.StartFontWithCharSet("Courier New", 1);
    E.StartFontSize(10);
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) E.NewLine();
        const std::u32string& line = Lines[i];
        const std::string& c = Colours[i];
        for (size_t a = 0; a < line.size();) {
            size_t b = a;
            while (b < line.size() && c[b] == c[a]) ++b;
            E.StartColor(palette[uint8_t(c[a]) % std::size(palette)]);
            E.TranslateString(MemoToUtf8(line.substr(a, b - a)), text);
            E.WriteString(text);
            E.FinishColor();
            a = b;
        }
    }
    E.FinishFontSize();
    E.FinishFont();
    E.FinishDocument();
}

// Counts what an importer hands on.
class ImportSink : public TObject {
public:
    void OnText(TObject*, const std::string& S, const TImportFont&, TColor)
    {
        ++Pieces;
        Bytes += S.size();
    }
    size_t Pieces = 0, Bytes = 0;
};
}  // namespace

int main(int argc, char** argv)
{
    AnchorApplication app(argc, argv);
    const std::string page = bigPage();
    const TMemoLines lines = SplitMemoLines(Utf8ToMemo(page));
    std::printf("fixture: %zu bytes, %zu lines\n", page.size(), lines.size());

    // The anchor: QScintilla's HTML lexer colours the whole page from its bytes. Taking them in
    // (SCI_SETTEXT, which splits the lines) is inside the span, as our decoding and splitting is.
    auto anchorRun = []([[maybe_unused]] const std::string& Page) {
#ifdef QOR_HAVE_QSCINTILLA
        QsciScintilla sci;
        QsciLexerHTML lexer;
        sci.setLexer(&lexer);
        sci.setUtf8(true);
        const double t = threadCpuMs();
        sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, Page.c_str());
        sci.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        const double spent = threadCpuMs() - t;
        sci.setLexer(nullptr);
        return spent;
#else
        return -1.0;
#endif
    };

    // Ours: the buffer takes the page in, then every line is coloured from the previous line's
    // end state and keeps its colours. Both sides run in each round, one right after the other
    // (which one first alternates); the goal judges the rounds' ratios.
    THTMLParser parser(nullptr);
    double best = 1e30;
    SideBySide rounds;
    std::unique_ptr<TMemoSource> buffer;
    for (int run = 0; run < 5; ++run) {
        if (run % 2 == 1) rounds.anchor.push_back(anchorRun(page));
        if (buffer) buffer->SetSyntaxParser(nullptr);
        buffer = std::make_unique<TMemoSource>(nullptr);
        buffer->SetSyntaxParser(&parser);
        const double t = threadCpuMs();
        buffer->LoadFromBytes(page);
        buffer->ParseStrings(0, buffer->GetStrCount() - 1, false);
        rounds.ours.push_back(threadCpuMs() - t);
        best = std::min(best, rounds.ours.back());
        if (run % 2 == 0) rounds.anchor.push_back(anchorRun(page));
    }
    size_t coloured = 0;
    for (int32_t i = 0; i < buffer->GetStrCount(); ++i) coloured += buffer->ColorDataView(i).size();
    std::printf("ours: %.1f ms for the whole page from its bytes (best of 5), %zu characters coloured\n",
                best, coloured);

    // Export and import: the colours of the whole page first, then each step timed once.
    std::vector<std::string> colours(lines.size());
    {
        int32_t state = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            parser.PrepareColorData(int32_t(i), lines[i], colours[i]);
            parser.UpdateLinePos(int32_t(i));
            state = parser.ColorString(lines[i], state, colours[i]);
        }
    }
    // The buffer kept the colours the parser gives line by line.
    bool same = buffer->GetStrCount() == int32_t(lines.size());
    for (int32_t i = 0; same && i < buffer->GetStrCount(); ++i) same = buffer->ColorDataView(i) == colours[size_t(i)];
    std::printf("the buffer's colours are the parser's: %s\n", same ? "yes" : "NO");
    buffer->SetSyntaxParser(nullptr);
    buffer.reset();

    TStringStream html, rtf;
    double t = threadCpuMs();
    {
        TZcHTMLExporter e(&html);
        exportPage(e, lines, colours);
    }
    std::printf("export to HTML: %.1f ms, %lld bytes\n", threadCpuMs() - t, (long long)html.Size());
    t = threadCpuMs();
    {
        TZcRTFExporter e(&rtf);
        exportPage(e, lines, colours);
    }
    std::printf("export to RTF: %.1f ms, %lld bytes\n", threadCpuMs() - t, (long long)rtf.Size());
    ImportSink sink;
    TZcRtfImporter importer;
    importer.OnParseText.Bind(&sink, &ImportSink::OnText);
    const std::string rtfText = rtf.DataString();
    t = threadCpuMs();
    importer.ParseText(rtfText);
    std::printf("import the RTF: %.1f ms, %zu pieces, %zu bytes of text\n", threadCpuMs() - t, sink.Pieces,
                sink.Bytes);

    const double anchor = rounds.anchor.empty() || rounds.anchor[0] < 0 ? -1 : percentile(rounds.anchor, 0);
    if (anchor >= 0) {
        std::printf(
            "anchor: %.1f ms for the whole page from its bytes (SCI_SETTEXT and SCI_COLOURISE, best of "
            "5)\n",
            anchor);
        std::printf(
            "goal colour the 10 MB page: %.1f ms vs %.1f ms (at least as fast in three rounds in four: the "
            "anchor's processor time over ours %s) %s\n",
            best, anchor, rounds.spread().c_str(), rounds.lowerQuartile() >= 1 ? "met" : "not met");
    } else {
        std::printf("goal colour the 10 MB page: %.1f ms vs - (at least as fast) not measured\n", best);
    }
    return 0;
}
