// Painting after edits and scrolls: what is on screen after a partial paint or a pixel shift
// must be what a full paint of the same state draws, and an edit of one line repaints only
// that line.
#include "view_fixture.h"

#include "components/base/zcsystem_parser.h"
#include "components/editor/syntax/zcparser.h"
#include "components/editor/syntax/zcsyntax.h"

#include <QBackingStore>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>

namespace {

// Collects the regions the widget is asked to paint.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* W) { W->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion painted;
};

// What the window system shows of the widget now (its window's backing store). Read back only
// on the offscreen platform, whose backing store is a plain image updated as the widget paints.

// The first pixel where the screen differs from a fresh full paint ("" when none).
std::string differenceFromFullPaint(QWidget* W, const std::string& Step)
{
    const QImage shown = ShownOnScreen(W);
    if (shown.isNull()) return {};  // no image behind this platform's windows
    const QImage fresh = W->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size()) return Step + ": sizes differ";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                if (const char* dir = std::getenv("QOR_SCREENSHOT_DIR")) {
                    shown.save(QString::fromUtf8(dir) + "/TZOVedu_paint_shown.png");
                    fresh.save(QString::fromUtf8(dir) + "/TZOVedu_paint_fresh.png");
                }
                return Step + ": first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
    return {};
}

struct PaintTest : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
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
        src()->SetSyntaxParser(nullptr);
        delete parser;
        QApplication::setCursorFlashTime(flashTime);
        ViewTest::TearDown();
    }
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
    // Another buffer, shown where its caret is and then left for the first: the view places
    // each without moving the pixels of the one before.
    TCustomMemoSource* first = src();
    TMemoSource other(nullptr);
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "other " + std::to_string(i) + "\n";
    other.SetTextUtf8(lines);
    other.JumpTo(2, 150);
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
             for (int i = 0; i < view->VisibleLineCount() + 2; ++i) key(Qt::Key_Down);
         }},
        {"undo", [&] { key(Qt::Key_Z, kCtrl); }},
        {"another buffer", [&] { view->SetSource(&other); }},
        {"the first buffer again where it was left", [&] { view->SetSource(first); }},
        {"typing at the right edge scrolls one column",
         [&] {
             const int32_t line = (view->GetWinLine() / 7 + 1) * 7;  // a line that runs past the edge
             src()->JumpTo(view->VisibleCharCount() - 1, line);
             const int32_t before = view->GetWinChar();
             // The view moves once the caret leaves the window: within two characters.
             for (int i = 0; i < 2 && view->GetWinChar() == before; ++i)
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
        if (!diff.empty()) break;
    }
    SaveScreenshot(view, "TZOVedu_paint_after_edits");
}

// The text area on screen after each sideways scroll (by typing past the right edge, by
// extending a selection past it, by the bar's arrows and page steps) is what a full paint of
// the same state draws: the moved pixels, the uncovered strip and the caret's row agree, with
// a selection on screen and the long lines cut at both edges.
TEST_F(PaintTest, SidewaysScrollsShowWhatAFullPaintShowsInTheTextArea)
{
    QWidget* w = view->Widget();
    view->SetScrollBars(ssBoth);
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : w->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal) bar = b;
    ASSERT_NE(bar, nullptr);
    const QRect area(0, 0, view->ClientWidth(), view->ClientHeight());
    // The first pixel of the text area where the screen differs from a fresh paint.
    auto compare = [&](const std::string& Step) -> std::string {
        const QImage shown = ShownOnScreen(w);
        if (shown.isNull()) return {};
        const QImage fresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                    if (const char* dir = std::getenv("QOR_SCREENSHOT_DIR")) {
                        shown.copy(area).save(QString::fromUtf8(dir) + "/TZOVedu_sideways_shown.png");
                        fresh.copy(area).save(QString::fromUtf8(dir) + "/TZOVedu_sideways_fresh.png");
                    }
                    return Step + ": first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
                           ")";
                }
        return {};
    };
    const int32_t line = 7;  // runs past the right edge
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"typing past the right edge",
         [&] {
             src()->JumpTo(view->VisibleCharCount() - 1, line);
             QApplication::processEvents();
             const int32_t before = view->GetWinChar();
             for (int i = 0; i < 3 && view->GetWinChar() == before; ++i) QTest::keyClicks(w, "y");
             EXPECT_GT(view->GetWinChar(), before);
         }},
        {"a selection extended past the right edge",
         [&] {
             src()->JumpTo(view->GetWinChar() + view->VisibleCharCount() - 4, line - 1);
             QApplication::processEvents();
             const int32_t before = view->GetWinChar();
             for (int i = 0; i < 8; ++i) key(Qt::Key_Right, kShift);
             key(Qt::Key_Down, kShift);
             EXPECT_GT(view->GetWinChar(), before);
             EXPECT_NE(src()->GetSelectionType(), stNotSelected);
         }},
        {"the bar's right arrow", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"the bar's page step right", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"the bar's left arrow", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"the bar dragged to the left end", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }},
    };
    for (const auto& [name, step] : steps) {
        const int32_t before = view->GetWinChar();
        step();
        QApplication::processEvents();
        EXPECT_NE(view->GetWinChar(), before) << name << ": the view moved sideways";
        const std::string diff = compare(name);
        EXPECT_EQ(diff, "") << name;
        if (!diff.empty()) break;
    }
    SaveScreenshot(view, "TZOVedu_sideways_scrolls");
}

// A sideways scroll while typing moves the drawn pixels: what is painted is the caret's row and
// the uncovered column strip, not the text area.
TEST_F(PaintTest, TypingPastTheRightEdgePaintsOnlyItsRowAndTheUncoveredStrip)
{
    QWidget* w = view->Widget();
    const int lh = view->LineHeight(), cw = view->CharWidth();
    src()->JumpTo(view->VisibleCharCount() - 1, 7);
    QApplication::processEvents();
    const int32_t before = view->GetWinChar();
    PaintRegions regions(w);
    for (int i = 0; i < 3 && view->GetWinChar() == before; ++i) {
        regions.painted = QRegion();
        QTest::keyClicks(w, "y");
        QApplication::processEvents();
    }
    ASSERT_EQ(view->GetWinChar(), before + 1);
    const int row = view->GetCaretLine();
    QRegion allowed(0, row * lh, w->width(), lh);
    allowed += QRect(view->ClientWidth() - 2 * cw, 0, 2 * cw, view->ClientHeight());
    const QRegion outside =
        regions.painted.intersected(QRect(0, 0, view->ClientWidth(), view->ClientHeight())) - allowed;
    EXPECT_TRUE(outside.isEmpty()) << "painted beyond the row and the strip: " << outside.boundingRect().x()
                                   << "," << outside.boundingRect().y() << " "
                                   << outside.boundingRect().width() << "x"
                                   << outside.boundingRect().height();
}

TEST_F(PaintTest, OneLineEditRepaintsOnlyItsRowAndAScrollOnlyTheUncoveredStrip)
{
    QWidget* w = view->Widget();
    const int lh = view->LineHeight();
    src()->JumpTo(4, 2);
    QApplication::processEvents();
    PaintRegions regions(w);
    QTest::keyClicks(w, "x");
    QApplication::processEvents();
    EXPECT_EQ(regions.painted.boundingRect(), QRect(0, 2 * lh, w->width(), lh));

    regions.painted = QRegion();
    view->SetWinLine(view->GetWinLine() + 1);
    QApplication::processEvents();
    const QRect strip = regions.painted.boundingRect();
    EXPECT_LE(strip.height(), lh + 1) << "one line's strip, not the screen";
    EXPECT_EQ(strip.bottom(), w->height() - 1);
}

namespace {

// A parser that gives full blocks (U+2588) style 1, with a red font of its own, and full stops
// style 2, with a green background of its own.
class BlockParser : public TSimpleParser {
public:
    BlockParser() : TSimpleParser(nullptr) { red.SetColor(0x0000FF); }
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        for (size_t i = 0; i < S.size(); ++i) ColorData[i] = S[i] == U'\u2588' ? 1 : S[i] == U'.' ? 2 : 0;
        return StartState;
    }
    TFont* GetFont(int32_t Index) override { return Index == 1 ? &red : nullptr; }
    bool GetBackColor(int32_t Index, int32_t& Color) override
    {
        if (Index != 2) return false;
        Color = 0x00C000;
        return true;
    }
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
    auto cell = [&](int Col, int Row) { return PixelOf(w, x0 + Col * cw + cw / 2, Row * lh + lh / 2); };
    EXPECT_EQ(cell(1, 0), TColor(0x0000FF)) << "the parser's font colour";
    EXPECT_EQ(PixelOf(w, x0 + 2 * cw + cw / 2, 1), TColor(0x00C000)) << "the parser's background";
    EXPECT_EQ(PixelOf(w, x0 + 3 * cw + cw / 2, 1), ColorToRGB(clWindow)) << "plain text";
    // After a tab the colours sit on the expanded columns.
    const int col = src()->NextTabStop(0);
    EXPECT_EQ(cell(col, 1), TColor(0x0000FF));
    EXPECT_EQ(PixelOf(w, x0 + (col + 1) * cw + cw / 2, lh + 1), TColor(0x00C000));
    SaveScreenshot(view, "TZOVedu_parser_colours");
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
    EXPECT_EQ(PixelOf(view->Widget(), x0 + 21 * cw + cw / 2, lh / 2), ColorToRGB(f->GetColor()));
    SaveScreenshot(view, "TZOVedu_css_scheme");
    src()->SetSyntaxParser(nullptr);
}

TEST_F(ParserPaint, TabSymbolSitsInsideTheTab)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    view->GetSpecialSymbols()->SetTabChar(U'\u2588');
    setText("\tx");
    view->Repaint();
    QWidget* w = view->Widget();
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    const int width = src()->NextTabStop(0);
    const int at = std::max(width / 2 - 1, 0);
    for (int c = 0; c < width; ++c) {
        const TColor p = PixelOf(w, x0 + c * cw + cw / 2, lh / 2);
        if (c == at)
            EXPECT_NE(p, ColorToRGB(clWindow)) << "the symbol in column " << c;
        else
            EXPECT_EQ(p, ColorToRGB(clWindow)) << "blank column " << c;
    }
    SaveScreenshot(view, "TZOVedu_tab_symbol");
}

namespace {

// The caret's line, the bookmark marks and the 256-colour path, in fixed-pitch (false) and in
// proportional mode (true). Positions come from the view's geometry, so both modes are probed
// at the same characters.
struct LineMarks : ViewTest, ::testing::WithParamInterface<bool> {
    void SetUp() override
    {
        ViewTest::SetUp();
        view->HideCaret = true;
        if (GetParam()) {
            view->GetFont()->SetName("DejaVu Sans");
            TTextStyles* styles = view->GetTextStyles();
            for (int i = 0; i < styles->Count(); ++i) styles->GetItem(i)->GetFont()->SetName("DejaVu Sans");
            view->SetUseMonoFont(false);
        }
    }
    std::string mode() const { return GetParam() ? "_prop" : "_fixed"; }
    QImage grab() { return view->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static TColor px(const QImage& I, int X, int Y)
    {
        const QRgb c = I.pixel(X, Y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }
    // The top of the row of (Char, Line), its height and the left edge of the character.
    int rowTop(int32_t C, int32_t L) { return view->TextToPixelLine({C, L}); }
    int rowHeight(int32_t C, int32_t L) { return view->VisualLineHeight(view->BufferToVisual(L, C)); }
    int charX(int32_t C, int32_t L) { return view->TextToPixelChar({C, L}); }
};

constexpr TColor HighlightBrush = 0xC0FFC0, HighlightPen = 0xFF0000;

}  // namespace

TEST_P(LineMarks, TheCaretsLineIsFilledAndRuledWhileTheViewHasTheFocus)
{
    setText("one\ntwo three four\nfive");
    src()->JumpTo(1, 1);
    src()->SetSelection(stStreamSel, 4, 1, 9, 1);  // "three"
    TLineHighlight* hl = view->GetLineHighlight();
    hl->GetBrush()->SetColor(HighlightBrush);
    hl->GetPen()->SetColor(HighlightPen);
    hl->SetVisible(true);
    view->Repaint();
    QImage img = grab();
    SaveScreenshot(view, "TZOVedu_line_highlight" + mode());
    const int top = rowTop(0, 1), h = rowHeight(0, 1), right = view->ClientWidth() - 5;
    // After the text, and in the cells of its unselected text (a glyph-free pixel near the top).
    EXPECT_EQ(px(img, right, top + h / 2), HighlightBrush);
    EXPECT_EQ(px(img, charX(0, 1) + 1, top + 2), HighlightBrush) << "under the text";
    EXPECT_EQ(px(img, charX(4, 1) + 1, top + 2), ColorToRGB(view->SelBackColor)) << "the selection wins";
    // Ruled above and below (the double-line shape), but not over the selection.
    EXPECT_EQ(px(img, right, top), HighlightPen);
    EXPECT_EQ(px(img, right, top + h - 1), HighlightPen);
    EXPECT_EQ(px(img, charX(4, 1) + 1, top), ColorToRGB(view->SelBackColor));
    // The other lines are plain.
    for (const int32_t l : {0, 2})
        EXPECT_EQ(px(img, right, rowTop(0, l) + rowHeight(0, l) / 2), ColorToRGB(clWindow));

    // A clear brush leaves the background and draws only the rules.
    hl->GetBrush()->SetStyle(bsClear);
    view->Repaint();
    img = grab();
    EXPECT_EQ(px(img, right, top + h / 2), ColorToRGB(clWindow));
    EXPECT_EQ(px(img, charX(0, 1) + 1, top + 2), ColorToRGB(clWindow));
    EXPECT_EQ(px(img, right, top + h - 1), HighlightPen);
    EXPECT_EQ(px(img, charX(0, 1) + 1, top + h - 1), HighlightPen);

    // Without the focus nothing is highlighted; with it back the line is.
    hl->GetBrush()->SetStyle(bsSolid);
    auto* other = new QLineEdit(view->Widget());
    other->setGeometry(view->ClientWidth() - 2, view->ClientHeight() - 2, 1, 1);
    other->show();
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Focused(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(px(grab(), right, top + h / 2), ColorToRGB(clWindow));
    view->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Focused(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(px(grab(), right, top + h / 2), HighlightBrush);
    delete other;
}

TEST_P(LineMarks, ABookmarkedCharacterHasATriangleUnderIt)
{
    view->SetBounds(0, 0, 300, 280);
    std::string tail;
    for (int i = 0; i < 12; ++i) tail += "words ";
    setText("first line\nsecond line " + tail + "\nthird");
    view->SetWordWrap(true);
    const int32_t far = int32_t(src()->GetLine(1).size()) - 3;
    ASSERT_GT(view->BufferToVisual(1, far), view->BufferToVisual(1, 0))
        << "the second mark is on a later row";
    for (const auto& [c, n] : {std::pair{7, 1}, std::pair{far, 2}}) {
        src()->JumpTo(c, 1);
        src()->SetBookmark(n);
    }
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawLineBookmarks));
    view->Repaint();
    QImage img = grab();
    SaveScreenshot(view, "TZOVedu_line_bookmarks" + mode());
    const TColor red = ColorToRGB(view->GetLineBookmarkColor());
    for (const int32_t c : {7, far}) {
        const int x = charX(c, 1), top = rowTop(c, 1), h = rowHeight(c, 1), q = h / 4;
        EXPECT_EQ(px(img, x, top + h - 1), red) << c << ": the base, under the character's left edge";
        EXPECT_EQ(px(img, x - q + 1, top + h - 1), red) << c;
        EXPECT_EQ(px(img, x, top + h - q), red) << c << ": the apex";
        EXPECT_NE(px(img, x, top + h - q - 3), red) << c << ": no higher";
        EXPECT_NE(px(img, x - q - 2, top + h - 1), red) << c << ": no wider";
    }
    // Without the option no mark is drawn.
    view->SetOptions(view->GetOptions() & ~MemoOptionBit(moDrawLineBookmarks));
    view->Repaint();
    img = grab();
    EXPECT_NE(px(img, charX(7, 1), rowTop(7, 1) + rowHeight(7, 1) - 1), red);
}

TEST_P(LineMarks, AScreenOfFewColoursFillsEachRunAndDrawsTheTextOverIt)
{
    setText("plain text\nselected part");
    src()->SetSelection(stStreamSel, 0, 1, 8, 1);
    QWidget* w = view->Widget();
    QImage few(w->size(), QImage::Format_Grayscale8);
    few.fill(0);
    w->render(&few);
    few.save(QString::fromStdString(SaveScreenshot(view, "TZOVedu_256_colours" + mode())));
    // The grey the device makes of the selection's colour.
    QImage one(1, 1, QImage::Format_Grayscale8);
    {
        QPainter p(&one);
        p.fillRect(0, 0, 1, 1, ToQColor(view->SelBackColor));
    }
    const int top1 = rowTop(0, 1), h1 = rowHeight(0, 1), h0 = rowHeight(0, 0);
    EXPECT_EQ(few.pixelIndex(charX(0, 1) + 1, top1 + 1), one.pixelIndex(0, 0))
        << "the selected cells are filled";
    // Light glyphs on the dark selection, dark glyphs on the plain line.
    int light = 0, dark = 0;
    for (int x = charX(0, 1); x < charX(8, 1); ++x)
        for (int y = top1; y < top1 + h1; ++y) light += qGray(few.pixel(x, y)) > 200;
    for (int x = charX(0, 0); x < charX(10, 0); ++x)
        for (int y = 0; y < h0; ++y) dark += qGray(few.pixel(x, y)) < 64;
    EXPECT_GT(light, 20);
    EXPECT_GT(dark, 20);
}

INSTANTIATE_TEST_SUITE_P(BothModes, LineMarks, ::testing::Bool());

TEST_F(ParserPaint, ALongRunIsDrawnInPiecesWithoutASeam)
{
    const int cw = view->CharWidth();
    view->SetBounds(0, 0, view->PaintX() + 1200 * cw, 3 * view->LineHeight());
    setText(std::string(1100, 'a'));
    struct Runs : TObject {
        std::vector<std::pair<int32_t, size_t>> seen;  // first column, characters
        std::vector<TRect> rects;
        void draw(TObject*, TCanvas*, const TRect& R, int32_t Line, int32_t Char, const std::string& S,
                  TDrawStates State, bool&)
        {
            if (Line == 0 && (State & DrawStateBit(dsBeforePaint)) && (State & DrawStateBit(dsText))) {
                seen.emplace_back(Char, S.size());
                rects.push_back(R);
            }
        }
    } runs;
    view->OnCustomDraw = TCustomDrawEvent(&runs, &Runs::draw);
    view->Repaint();
    view->OnCustomDraw = nullptr;
    const std::vector<std::pair<int32_t, size_t>> want = {{0, 512}, {512, 512}, {1024, 76}};
    EXPECT_EQ(runs.seen, want);
    for (size_t i = 1; i < runs.rects.size(); ++i) EXPECT_EQ(runs.rects[i].Left, runs.rects[i - 1].Right);
}

// A resize prepares both background gradients again for the new size: after the view shrinks,
// each gradient still ends at the bottom of the window.
TEST_F(ViewTest, GradientsFollowTheSizeOfTheView)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    setText("text");
    for (TControlBackground* b :
         {static_cast<TControlBackground*>(view->GetGutterBackground()), view->GetMemoBackground()}) {
        b->SetGradientBeginColor(0x000000);
        b->SetGradientEndColor(0xFFFFFF);
        b->SetBkgndOption(boVertGradient);
    }
    view->Repaint();
    view->SetBounds(0, 0, 500, 140);
    QApplication::processEvents();
    const QImage img = view->Widget()->grab().toImage();
    const int y = view->ClientHeight() - 2;
    EXPECT_GT(qGray(img.pixel(view->RealGutterWidth() / 2, y)), 200) << "the gutter";
    EXPECT_GT(qGray(img.pixel(view->ClientWidth() - 4, y)), 200) << "the text area";
    SaveScreenshot(view, "TZOVedu_gradients_resized");
}
