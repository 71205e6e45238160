// Painting after edits and scrolls: what is on screen after a partial paint or a pixel shift
// must be what a full paint of the same state draws, and an edit of one line repaints only
// that line.
#include "view_fixture.h"

#include "components/base/zcsystem_parser.h"
#include "components/editor/zcparser.h"
#include "components/editor/zcsyntax.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>

namespace {

// Collects the regions the widget is asked to paint.
class PaintRegions : public QObject {
public:
    // The filter sees the widget's events before the widget does, so regions are collected without
    // changing the view.
    explicit PaintRegions(QWidget* W) { W->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Regions are united until a test assigns an empty one, so several small paints add up to
        // one area.
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        // False passes the event on; true would keep the widget from painting at all.
        return false;
    }
    QRegion painted;
};

// What the window system shows of the widget now (its window's backing store). Read back only
// on the offscreen platform, whose backing store is a plain image updated as the widget paints.
QImage onScreen(QWidget* W)
{
    // The null image tells the caller that there is nothing to compare.
    if (QGuiApplication::platformName() != "offscreen") return {};
    // Some window systems hand out paint requests on a frame timer: give them a few frames.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    QBackingStore* bs = W->window()->backingStore();
    // The device type is checked first because the cast below is valid only for a QImage.
    if (!bs || bs->paintDevice()->devType() != QInternal::Image) return {};
    const auto* img = static_cast<const QImage*>(bs->paintDevice());
    // The backing store belongs to the top-level window, so the widget's place inside it has to be
    // worked out.
    const QPoint at = W->mapTo(W->window(), QPoint(0, 0));
    // copy() detaches the picture from the live store, so later paints cannot change it. Both
    // pictures use RGB32, so alpha plays no part in the comparison.
    return img->copy(QRect(at, W->size())).convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the screen differs from a fresh full paint ("" when none).
std::string differenceFromFullPaint(QWidget* W, const std::string& Step)
{
    // The screen is read before grab(), because grab() makes the widget paint itself in full.
    const QImage shown = onScreen(W);
    if (shown.isNull()) return {};  // no image behind this platform's windows
    const QImage fresh = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size()) return Step + ": sizes differ";
    // Rows are searched from the top, so the reported pixel is the leftmost one of the highest row
    // that differs.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                // With this variable set, both pictures are saved for comparing by eye.
                if (const char* dir = std::getenv("QOR_SCREENSHOT_DIR")) {
                    shown.save(QString::fromUtf8(dir) + "/TZOVedu_paint_shown.png");
                    fresh.save(QString::fromUtf8(dir) + "/TZOVedu_paint_fresh.png");
                }
                return Step + ": first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
    return {};
}

// Switches on gutter, line numbers, margin, symbols, line highlight and syntax colours together,
// so that a stale piece of any of them shows up as a difference.
struct PaintTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        // The flash time belongs to the whole application, so it is kept here and put back in
        // TearDown.
        flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);  // a steady caret: both pictures show it
        parser = new THTMLParser(nullptr);
        src()->SetSyntaxParser(parser);
        view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers) |
                         MemoOptionBit(moDrawMargin) | MemoOptionBit(moDrawSpecialSymbols));
        view->SetMarginPos(30);
        view->GetLineHighlight()->SetVisible(true);
        std::string t;
        for (int i = 0; i < 120; ++i)
            t += "<p class=\"c" + std::to_string(i) + "\">line " + std::to_string(i) +
                 (i % 7 == 0 ? " with a longer tail of words that runs past the right edge" : "") + "</p>\n";
        setText(t);
        view->SetFocus();
        view->Repaint();
    }
    void TearDown() override
    {
        // The source must let go of the parser before it is deleted, and the view is still needed
        // for that, so the base TearDown comes last.
        src()->SetSyntaxParser(nullptr);
        delete parser;
        QApplication::setCursorFlashTime(flashTime);
        ViewTest::TearDown();
    }
    // One notch of a common wheel is 120, and a positive value turns it up. sendEvent delivers at
    // once, so the view has handled the turn on return.
    void wheel(int Delta)
    {
        QWidget* w = view->Widget();
        QWheelEvent e(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, Delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    THTMLParser* parser = nullptr;
    int flashTime = 0;
};

}  // namespace

TEST_F(PaintTest, ScrollsAndEditsShowWhatAFullPaintShows)
{
    // The steps share one view and build on each other: the wheel can only scroll up after the
    // page down, and the return to the left edge needs the sideways step. Moving one changes what
    // the later ones test.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"one line down", [&] { view->SetWinLine(view->GetWinLine() + 1); }},
        {"page down", [&] { key(Qt::Key_PageDown); }},
        {"typing", [&] { QTest::keyClicks(view->Widget(), "abc"); }},
        {"backspace", [&] { key(Qt::Key_Backspace); }},
        {"wheel up", [&] { wheel(120); }},
        {"caret down with the line marked", [&] { key(Qt::Key_Down); }},
        {"selection by keys",
         [&] {
             keys({{Qt::Key_Down, kShift}, {Qt::Key_Right, kShift}});
         }},
        {"a comment opened recolours the lines below", [&] { QTest::keyClicks(view->Widget(), "<!--"); }},
        {"a new line", [&] { key(Qt::Key_Return); }},
        {"sideways", [&] { view->SetWinChar(7); }},
        {"back to the left edge", [&] { view->SetWinChar(0); }},
        {"caret below the screen scrolls",
         [&] {
             // More Downs than there are visible lines, so the caret passes the bottom edge
             // wherever it starts.
             for (int i = 0; i < view->VisibleLineCount() + 2; ++i) key(Qt::Key_Down);
         }},
        {"undo", [&] { key(Qt::Key_Z, kCtrl); }},
        {"typing at the right edge scrolls one column",
         [&] {
             // Rounds up to the next multiple of 7 below the top line: a top line of 10 gives 14,
             // and 14 gives 21.
             const int32_t line = (view->GetWinLine() / 7 + 1) * 7;  // a line that runs past the edge
             // With the view at its left edge this is the last visible column, so one typed
             // character pushes the caret just out of sight.
             src()->JumpTo(view->VisibleCharCount() - 1, line);
             // Read after the jump, so a scroll made by the jump itself is not counted.
             const int32_t before = view->GetWinChar();
             QTest::keyClicks(view->Widget(), "y");
             EXPECT_EQ(view->GetWinChar(), before + 1);
         }},
        {"word wrap on", [&] { view->SetWordWrap(true); }},
        {"typing in a wrapped line",
         [&] {
             src()->JumpTo(3, 7 * (view->GetWinLine() / 7 + 1));
             QTest::keyClicks(view->Widget(), "more words to wrap ");
         }},
        {"wrapped scroll", [&] { view->SetWinLine(view->GetWinLine() + 2); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        const std::string diff = differenceFromFullPaint(view->Widget(), name);
        EXPECT_EQ(diff, "") << name;
        // Later steps start from the same screen and would mostly repeat the difference, so the
        // first one ends the run.
        if (!diff.empty()) break;
    }
    SaveScreenshot(view, "TZOVedu_paint_after_edits");
}

TEST_F(PaintTest, OneLineEditRepaintsOnlyItsRowAndAScrollOnlyTheUncoveredStrip)
{
    QWidget* w = view->Widget();
    const int lh = view->LineHeight();
    src()->JumpTo(4, 2);
    // The paint caused by the jump is finished before the filter is installed, so it does not
    // count as part of the edit.
    QApplication::processEvents();
    PaintRegions regions(w);
    QTest::keyClicks(w, "x");
    QApplication::processEvents();
    EXPECT_EQ(regions.painted.boundingRect(), QRect(0, 2 * lh, w->width(), lh));

    regions.painted = QRegion();
    // The picture moves up by one line and only the strip uncovered at the bottom needs drawing.
    view->SetWinLine(view->GetWinLine() + 1);
    QApplication::processEvents();
    const QRect strip = regions.painted.boundingRect();
    EXPECT_LE(strip.height(), lh + 1) << "one line's strip, not the screen";
    // QRect::bottom() is the last row inside the rectangle, hence the 1 taken off the height.
    EXPECT_EQ(strip.bottom(), w->height() - 1);
}

namespace {

// A parser that gives full blocks (U+2588) style 1, with a red font of its own, and full stops
// style 2, with a green background of its own.
class BlockParser : public TSimpleParser {
public:
    // Colours are stored as blue, green, red from the high byte down, so 0x0000FF is red.
    BlockParser() : TSimpleParser(nullptr) { red.SetColor(0x0000FF); }
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        // Writes one style for each character in place, so ColorData must already be at least as
        // long as S.
        for (size_t i = 0; i < S.size(); ++i) ColorData[i] = S[i] == U'\u2588' ? 1 : S[i] == U'.' ? 2 : 0;
        // The state goes through unchanged, so no line affects the colours of the next.
        return StartState;
    }
    TFont* GetFont(int32_t Index) override { return Index == 1 ? &red : nullptr; }
    bool GetBackColor(int32_t Index, int32_t& Color) override
    {
        // False means the style has no background of its own, and Color is left untouched.
        if (Index != 2) return false;
        Color = 0x00C000;
        return true;
    }
    // GetFont hands out a pointer to this member, so the font lives exactly as long as the parser.
    TFont red;
};

}  // namespace

using ParserPaint = ViewTest;

TEST_F(ParserPaint, TheParsersFontAndBackgroundWinAndFollowTabs)
{
    BlockParser parser;
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    src()->SetSyntaxParser(&parser);
    setText("a\u2588.b\n\t\u2588.");
    ASSERT_EQ(src()->GetStoredLine(1)[0], U'\t');
    view->Repaint();
    QWidget* w = view->Widget();
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    // Samples the middle of a cell, which a full block fills, so the pixel there has the font's
    // colour.
    auto cell = [&](int Col, int Row) { return PixelOf(w, x0 + Col * cw + cw / 2, Row * lh + lh / 2); };
    EXPECT_EQ(cell(1, 0), TColor(0x0000FF)) << "the parser's font colour";
    // Taken near the top of the row, where a full stop leaves the background free.
    EXPECT_EQ(PixelOf(w, x0 + 2 * cw + cw / 2, 1), TColor(0x00C000)) << "the parser's background";
    EXPECT_EQ(PixelOf(w, x0 + 3 * cw + cw / 2, 1), ColorToRGB(clWindow)) << "plain text";
    // After a tab the colours sit on the expanded columns.
    const int col = src()->NextTabStop(0);
    EXPECT_EQ(cell(col, 1), TColor(0x0000FF));
    EXPECT_EQ(PixelOf(w, x0 + (col + 1) * cw + cw / 2, lh + 1), TColor(0x00C000));
    SaveScreenshot(view, "TZOVedu_parser_colours");
    // The parser is a local object, so the source must drop it before the test returns.
    src()->SetSyntaxParser(nullptr);
}

TEST_F(ParserPaint, StyleSheetSchemeColoursShow)
{
    TSyntaxParser parser(nullptr);
    parser.GetSyntaxScheme()->LoadFromResource("css2");
    src()->SetSyntaxParser(&parser);
    setText("h1 { color: red } /* \u2588 */");
    view->Repaint();
    const std::string colours = src()->GetColorData(0);
    const uint8_t comment = uint8_t(colours[21]);
    ASSERT_NE(comment, 0);
    TFont* f = parser.GetFont(comment);
    ASSERT_NE(f, nullptr);
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    // The expected colour comes from the parser's own font, so the test holds if the scheme's
    // colours change.
    EXPECT_EQ(PixelOf(view->Widget(), x0 + 21 * cw + cw / 2, lh / 2), ColorToRGB(f->GetColor()));
    SaveScreenshot(view, "TZOVedu_css_scheme");
    src()->SetSyntaxParser(nullptr);
}

TEST_F(ParserPaint, TabSymbolSitsInsideTheTab)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    // A full block as the symbol makes the middle pixel of its cell tell whether it is there.
    view->GetSpecialSymbols()->SetTabChar(U'\u2588');
    setText("\tx");
    view->Repaint();
    QWidget* w = view->Widget();
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    const int width = src()->NextTabStop(0);
    // The symbol sits just left of the tab's middle: column 3 for a width of 8. For a width of 1
    // the formula gives -1, so it is held at 0.
    const int at = std::max(width / 2 - 1, 0);
    // Every column of the tab is sampled, so a symbol drawn twice or in the wrong place fails too.
    for (int c = 0; c < width; ++c) {
        const TColor p = PixelOf(w, x0 + c * cw + cw / 2, lh / 2);
        if (c == at)
            EXPECT_NE(p, ColorToRGB(clWindow)) << "the symbol in column " << c;
        else
            EXPECT_EQ(p, ColorToRGB(clWindow)) << "blank column " << c;
    }
    SaveScreenshot(view, "TZOVedu_tab_symbol");
}
