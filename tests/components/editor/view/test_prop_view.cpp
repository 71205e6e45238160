// The editor view in proportional mode: characters of their own widths, lines of their own
// heights, and word wrap at a pixel width. What the geometry computes must be where the
// painting puts the text, and where the mouse and the arrow keys put the caret.
#include "view_fixture.h"

#include "components/base/visual/zccontrols_background.h"
#include "components/base/zcsystem_parser.h"
#include "platform/classes/lists.h"

#include <QImage>

namespace {

// Capital letters get style 1 (a tall font), digits style 2 (a coloured background).
class CapsParser : public TSimpleParser {
public:
    CapsParser() : TSimpleParser(nullptr) {}
    int32_t ColorString(const std::u32string& S, int32_t StartState, std::string& ColorData) override
    {
        for (size_t i = 0; i < S.size(); ++i)
            ColorData[i] = S[i] >= U'A' && S[i] <= U'Z' ? 1 : S[i] >= U'0' && S[i] <= U'9' ? 2 : 0;
        return StartState;
    }
};

constexpr TColor DigitBack = 0x00C000;

}  // namespace

struct PropView : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        view->GetFont()->SetName("DejaVu Sans");
        view->GetFont()->SetHeight(-13);
        // Every style draws in its own font: the same proportional face here, one of them tall.
        TTextStyles* styles = view->GetTextStyles();
        for (int i = 0; i < styles->Count(); ++i) styles->GetItem(i)->GetFont()->SetName("DejaVu Sans");
        TTextStyle* big = view->GetTextStyles()->GetItem(1);
        big->SetUseMemoFont(false);
        big->GetFont()->SetName("DejaVu Sans");
        big->GetFont()->SetHeight(-30);
        TTextStyle* digits = view->GetTextStyles()->GetItem(2);
        digits->SetUseMemoColor(false);
        digits->SetColor(DigitBack);
        digits->GetFont()->SetColor(0);
        src()->SetSyntaxParser(&parser);
        view->SetUseMonoFont(false);
    }
    void TearDown() override
    {
        src()->SetSyntaxParser(nullptr);
        ViewTest::TearDown();
    }
    QImage grab() { return view->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    CapsParser parser;
};

TEST_F(PropView, CharactersHaveTheirOwnWidthsAndPixelsMapBack)
{
    setText("iiii WWWW mixed\nlllll");
    const int x0 = view->PaintX();
    auto px = [&](int32_t c, int32_t l = 0) { return view->TextToPixelChar({c, l}); };
    EXPECT_EQ(px(0), x0);
    // A narrow i against a wide (and tall: style 1) W.
    EXPECT_LT(px(1) - px(0), px(6) - px(5));
    // Every character boundary maps back to its column, from either side of the middle of the
    // characters around it; a point a little right of a boundary still belongs to it.
    for (int32_t c = 0; c <= 15; ++c) {
        EXPECT_EQ(view->PixelToTextChar(0, 1, false, px(c)), c) << c;
        if (c < 15) {
            const int mid = (px(c) + px(c + 1)) / 2;
            EXPECT_EQ(view->PixelToTextChar(0, 1, false, px(c) + 1), px(c + 1) - px(c) > 2 ? c : c + 1) << c;
            EXPECT_EQ(view->PixelToTextChar(0, 1, false, mid + 1), c + 1) << c;
        }
    }
    // Past the end of the text columns go on in blanks of the view's font; left of the text
    // edge they are negative.
    const int blank = view->CalcSpacesSize(1, {0, 0});
    EXPECT_GT(blank, 0);
    EXPECT_EQ(px(17), px(15) + 2 * blank);
    EXPECT_EQ(view->PixelToTextChar(0, 1, false, px(15) + 2 * blank), 17);
    EXPECT_EQ(px(-2), x0 - 2 * blank);
    EXPECT_EQ(view->PixelToTextChar(0, 1, false, x0 - 2 * blank), -2);
}

TEST_F(PropView, LinesHaveTheirOwnHeights)
{
    setText("low\nTALL\nlow\nlow");
    const int low = view->GetRealLineHeight(0), tall = view->GetRealLineHeight(1);
    EXPECT_GT(tall, low + 10);
    EXPECT_GT(view->GetBaseLine(1), view->GetBaseLine(0));
    EXPECT_EQ(view->TextToPixelLine({0, 1}), low);
    EXPECT_EQ(view->TextToPixelLine({0, 2}), low + tall);
    EXPECT_EQ(view->LineToPixel(0, 3, 0), 2 * low + tall);
    // Every row of a tall line finds that line.
    for (const int y : {low, low + tall / 2, low + tall - 1}) {
        int yy = y;
        int32_t pos = 0;
        EXPECT_EQ(view->PixelToTextLine(yy, pos, true), 1) << y;
    }
    int yy = low + tall;
    int32_t pos = 0;
    EXPECT_EQ(view->PixelToTextLine(yy, pos, true), 2);
    // The buffer got the measures through its hook.
    EXPECT_EQ(src()->GetStringItem(1)->PixelHeight(), tall);
    EXPECT_EQ(src()->GetStringItem(1)->PixelWidth(), view->GetRealLineWidth(1));
    // The caret is as high as its line.
    src()->JumpTo(1, 1);
    EXPECT_EQ(view->CaretRect().Top, low);
    EXPECT_EQ(view->CaretRect().Height(), tall);
    // Back in fixed-pitch mode every line is one line high again.
    view->SetUseMonoFont(true);
    EXPECT_EQ(view->TextToPixelLine({0, 2}), 2 * view->LineHeight());
    EXPECT_EQ(src()->GetStringItem(1)->PixelWidth(), 0);
}

TEST_F(PropView, TheMouseAndTheArrowKeysPlaceTheCaret)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soRetainColumn));
    setText("WWWWWWWW\niiiiiiiiiiiiiiiiiiiiiiiiiiii\nWWWWWWWW");
    QWidget* w = view->Widget();
    const int y1 = view->TextToPixelLine({0, 1}) + 2;
    // A click a pixel right of a character boundary puts the caret on it.
    const int at = view->TextToPixelChar({9, 1});
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(at + 1, y1));
    EXPECT_EQ(caret(), (TMemoPoint{9, 1}));
    // Up from column 3 of the wide line lands on the narrow line's character under the same
    // pixel column, and down again comes back to column 3.
    src()->JumpTo(3, 0);
    const int x = view->TextToPixelChar({3, 0});
    key(Qt::Key_Down);
    EXPECT_EQ(caret().Y, 1);
    EXPECT_GT(caret().X, 3);
    EXPECT_LE(std::abs(view->TextToPixelChar(caret()) - x), view->TextToPixelChar({1, 1}) - view->PaintX());
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{3, 2}));
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(caret(), (TMemoPoint{3, 0}));
    // The caret is drawn where the geometry puts it.
    EXPECT_EQ(view->CaretRect().Left, x);
}

TEST_F(PropView, WrapsAtThePixelWidthAfterADelimiter)
{
    view->SetBounds(0, 0, 300, 280);
    std::string t;
    for (int i = 0; i < 12; ++i) t += "word Wide ";
    setText(t + "\nshort");
    view->SetWordWrap(true);
    const int room = view->GetWrapMargin() - view->PaintX();
    const int32_t len = int32_t(src()->GetLine(0).size());
    int32_t start = 0, pieces = 0;
    int y = 0;
    while (start < len) {
        const int32_t end = std::min(len, view->SegmentEnd(0, start));
        ++pieces;
        // Each piece ends after a blank (the blank may reach past the margin) and, but for that
        // blank, fits.
        if (end < len) {
            EXPECT_EQ(src()->GetLine(0)[size_t(end - 1)], U' ') << end;
            EXPECT_LE(view->GetStringSize(0, start, end - start - 1), room) << start;
            // The next word and its blank would not have fitted.
            int32_t p = start + 1;
            const int width = view->GetWrappedLineWidth(0, p, true);
            EXPECT_EQ(p, end + 1);
            EXPECT_GT(width + view->GetStringSize(0, end, 5), room) << start;
        }
        // Both directions agree on every piece: its first column and its row.
        EXPECT_EQ(view->TextToPixelChar({start, 0}), view->PaintX());
        EXPECT_EQ(view->TextToPixelLine({start, 0}), y);
        int yy = y;
        int32_t pos = 0;
        EXPECT_EQ(view->PixelToTextLine(yy, pos, true), 0);
        EXPECT_EQ(pos, start + 1);
        y += view->VisualLineHeight(view->BufferToVisual(0, start));
        start = end;
    }
    EXPECT_GT(pieces, 3);
    EXPECT_EQ(view->GetWrappedLineHeight(0), y);
    EXPECT_EQ(view->TextToPixelLine({0, 1}), y);
    // A click right of a piece's end stays on that piece.
    const int32_t first = view->SegmentEnd(0, 0);
    TMemoPoint p;
    view->ConvertMousePosEx(view->ClientWidth() - 1, 2, p, true);
    EXPECT_EQ(p, (TMemoPoint{first - 1, 0}));
    SaveScreenshot(view, "TZOVedu_prop_wrapped");
}

TEST_F(PropView, ACaretFarRightOfTheLastPieceGoesToTheNextVisualLine)
{
    src()->SetOptions(src()->GetOptions() & ~OptionBit(soLimitEOL));
    view->SetBounds(0, 0, 300, 280);
    setText("short\nnext");
    view->SetWordWrap(true);
    const int room = view->GetWrapMargin() - view->PaintX();
    const int blank = view->CalcSpacesSize(1, {0, 0});
    const int32_t fits = 5 + (room - view->GetRealLineWidth(0)) / blank;
    int32_t seg = 0;
    EXPECT_EQ(view->GetWBPositionEx({fits, 0}, seg), (TMemoPoint{fits, 0}));
    EXPECT_EQ(view->GetWBPositionEx({fits + 1, 0}, seg), (TMemoPoint{0, 1}));
    src()->JumpTo(fits + 1, 0);
    EXPECT_EQ(view->CaretRect().Left, view->PaintX());
    EXPECT_EQ(view->CaretRect().Top, view->GetRealLineHeight(0));
}

TEST_F(PropView, PaintsRunsOnOneBaseLineAndTheSelectionWhereTheGeometrySays)
{
    setText("ab12cdEFgh\nplain 77 line");
    src()->SetSelection(stStreamSel, 1, 1, 3, 1);
    view->Repaint();
    const QImage img = grab();
    SaveScreenshot(view, "TZOVedu_prop_paint");
    const int h0 = view->GetRealLineHeight(0);
    const int y1 = view->TextToPixelLine({0, 1});
    EXPECT_EQ(y1, h0);
    auto at = [&](int x, int y) { return TColor(img.pixel(x, y) & 0xFFFFFF); };
    auto bgr = [](TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // The digits' background fills the tall first line from top to bottom.
    const int d = (view->TextToPixelChar({2, 0}) + view->TextToPixelChar({3, 0})) / 2;
    EXPECT_EQ(at(d, 1), bgr(DigitBack));
    EXPECT_EQ(at(d, h0 - 2), bgr(DigitBack));
    // The selection on line 1 spans exactly its columns, on that line's own rows.
    const int s0 = view->TextToPixelChar({1, 1}), s1 = view->TextToPixelChar({3, 1});
    const TColor sel = bgr(ColorToRGB(view->SelBackColor));
    EXPECT_EQ(at(s0, y1 + 1), sel);
    EXPECT_EQ(at(s1 - 1, y1 + 1), sel);
    EXPECT_NE(at(s1 + 1, y1 + 1), sel);
    EXPECT_NE(at(s0 - 2, y1 + 1), sel);
    EXPECT_NE(at(s0, y1 - 2), sel);
    // A small letter on the tall line stands on its base line: nothing drawn in its top part.
    const int a0 = view->TextToPixelChar({4, 0}), a1 = view->TextToPixelChar({5, 0});
    bool inkTop = false, inkBottom = false;
    for (int x = a0; x < a1; ++x) {
        for (int y = 0; y < h0 / 3; ++y) inkTop |= at(x, y) != bgr(ColorToRGB(view->GetColor()));
        for (int y = h0 / 2; y < h0; ++y) inkBottom |= at(x, y) != bgr(ColorToRGB(view->GetColor()));
    }
    EXPECT_FALSE(inkTop);
    EXPECT_TRUE(inkBottom);
}

using WrapCaret = ViewTest;

TEST_F(WrapCaret, ACaretFarRightOfAShortLineMovesOnFromWhereItIsShown)
{
    src()->SetOptions(src()->GetOptions() & ~OptionBit(soLimitEOL));
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(20);
    setText("short\n" + std::string(60, 'w') + "\nend");
    view->SetWordWrap(true);
    src()->JumpTo(30, 0);
    // Past the wrap width the caret stands at the start of a following visual line...
    EXPECT_EQ(view->CaretRect().Left, view->PaintX());
    EXPECT_EQ(view->CaretRect().Top, view->LineHeight());
    // ...and a move down goes on from there: to the start of the visual line below it.
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{20, 1}));
    key(Qt::Key_Down);
    EXPECT_EQ(caret(), (TMemoPoint{40, 1}));
}

TEST_F(WrapCaret, TheSelectionAsVisualLines)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(10);
    setText("one two three four five six\nx");
    src()->SetSelection(stStreamSel, 4, 0, 1, 1);
    TStringList list;
    view->GetBlockWrapLines(&list);
    EXPECT_EQ(list.GetTextStr(), "two three four five six\r\nx\r\n")
        << "without word wrap, the selection's lines";
    view->SetWordWrap(true);
    src()->SetSelection(stStreamSel, 4, 0, 1, 1);
    view->GetBlockWrapLines(&list);
    EXPECT_EQ(list.GetTextStr(), "two \r\nthree \r\nfour five \r\nsix\r\nx\r\n");
}

namespace {

struct PropHooks : TObject {
    std::vector<std::pair<TDrawStates, std::string>> calls;  // of line 0
    void draw(TObject*, TCanvas*, const TRect&, int32_t Line, int32_t, const std::string& S,
              TDrawStates State, bool&)
    {
        if (Line == 0) calls.emplace_back(State, S);
    }
    // Columns 1 and 2 take the style with the red background.
    void style(TObject*, TPoint P, int& Style)
    {
        if (P.Y == 0 && (P.X == 2 || P.X == 3)) Style = 13;
    }
    void custom(TObject*, std::string& S, std::string&)
    {
        if (S == "iiii") S = "WWWWWWWW";
    }
};

}  // namespace

TEST_F(PropView, ThePaintingHooksAndTheBackgroundPictureWorkAsInFixedPitch)
{
    setText("abcd\niiii\nend");
    view->HideCaret = true;
    PropHooks h;
    view->OnCustomDraw = TCustomDrawEvent(&h, &PropHooks::draw);
    view->OnGetColorStyle = TGetColorStyleEvent(&h, &PropHooks::style);
    view->OnCustomString = TCustomStringEvent(&h, &PropHooks::custom);
    TControlBackground* b = view->GetMemoBackground();
    b->SetGradientBeginColor(0x00FFFF);
    b->SetGradientEndColor(0xFF4000);
    b->SetBkgndOption(boVertGradient);
    view->Repaint();
    const auto calls = h.calls;  // a grab paints again
    const QImage img = grab();
    SaveScreenshot(view, "TZOVedu_prop_hooks");
    view->OnCustomDraw = nullptr;
    view->OnGetColorStyle = nullptr;
    view->OnCustomString = nullptr;
    auto at = [&](int x, int y) { return TColor(img.pixel(x, y) & 0xFFFFFF); };
    auto bgr = [](TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // Each run and the fill after the text, before and after.
    const TDrawStates text = DrawStateBit(dsText), after = DrawStateBit(dsAfterText),
                      pre = DrawStateBit(dsBeforePaint), post = DrawStateBit(dsAfterPaint);
    const std::vector<std::pair<TDrawStates, std::string>> want = {
        {pre | text, "a"}, {post | text, "a"}, {pre | text, "bc"}, {post | text, "bc"},
        {pre | text, "d"}, {post | text, "d"}, {pre | after, ""},  {post | after, ""}};
    EXPECT_EQ(calls, want);
    // Columns 1 and 2 on red; the picture after the text and below the last line.
    const TColor red = view->GetTextStyles()->GetItem(13)->GetColor();
    EXPECT_EQ(at(view->TextToPixelChar({1, 0}) + 1, 1), bgr(red));
    TBitmap* pic = b->TempBackground();
    const int right = view->ClientWidth() - 3, below = view->ClientHeight() - 3;
    EXPECT_EQ(at(right, 2), bgr(pic->GetCanvas()->GetPixel(right, 2)));
    EXPECT_EQ(at(right, below), bgr(pic->GetCanvas()->GetPixel(right, below)));
    // The handler's longer text is drawn: ink well past the four narrow letters.
    const int y1 = view->TextToPixelLine({0, 1});
    const int past = view->TextToPixelChar({4, 1}) + 20;
    bool ink = false;
    for (int y = y1; y < y1 + view->GetRealLineHeight(1); ++y) ink |= qGray(img.pixel(past, y)) < 100;
    EXPECT_TRUE(ink);
    b->SetBkgndOption(boNone);
}
