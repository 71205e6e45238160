// The text area's background picture, and the handlers that see or replace the drawing of each
// run of text and each fill after a line's text, or change a character's style.
#include "view_fixture.h"

#include "components/base/visual/zccontrols_background.h"

#include <string>
#include <vector>

namespace {

struct PaintHooks : ViewTest {
    int lh = 0, cw = 0, x0 = 0;
    void SetUp() override
    {
        ViewTest::SetUp();
        view->HideCaret = true;  // the probes near the left edge see the text, not the caret
        lh = view->LineHeight();
        cw = view->CharWidth();
        x0 = view->PaintX();
    }
    TColor at(int X, int Y) { return PixelOf(view->Widget(), X, Y); }
    // The middle of the cell of column Col on row Row.
    TColor cell(int Col, int Row) { return at(x0 + Col * cw + cw / 2, Row * lh + lh / 2); }
    // Whether a dark glyph is drawn in the cell of column Col on row Row.
    bool inked(int Col, int Row)
    {
        const QImage img = view->Widget()->grab().toImage();
        for (int y = Row * lh; y < (Row + 1) * lh; ++y)
            for (int x = x0 + Col * cw; x < x0 + (Col + 1) * cw; ++x)
                if (qGray(img.pixel(x, y)) < 64) return true;
        return false;
    }
    // A gradient from top to bottom: every row of the picture has its own colour, so a copy
    // from the wrong place shows.
    TControlBackground* gradient()
    {
        TControlBackground* b = view->GetMemoBackground();
        b->SetGradientBeginColor(0x00FFFF);
        b->SetGradientEndColor(0xFF4000);
        b->SetBkgndOption(boVertGradient);
        view->Repaint();
        return b;
    }
    TColor pictureAt(int X, int Y)
    {
        return view->GetMemoBackground()->TempBackground()->GetCanvas()->GetPixel(X, Y);
    }
};

// One call of OnCustomDraw.
struct DrawCall {
    TDrawStates state;
    int32_t line, charPos;
    std::string text;
    TRect rect;
};

struct Recorder : TObject {
    std::vector<DrawCall> calls;
    int32_t onlyLine = 0;
    TDrawStates take = 0;  // states whose before-call the handler draws itself
    TColor fill = 0x808000;
    void draw(TObject*, TCanvas* C, const TRect& R, int32_t Line, int32_t Char, const std::string& S,
              TDrawStates State, bool& Handled)
    {
        if (Line != onlyLine) return;
        calls.push_back({State, Line, Char, S, R});
        if ((State & DrawStateBit(dsBeforePaint)) && take && (State & take) == take) {
            C->GetBrush()->SetColor(fill);
            C->FillRect(R);
            Handled = true;
        }
    }
    // Columns 2 and 3 take the style with the red background.
    void style(TObject*, TPoint P, int& Style)
    {
        if (P.X == 3 || P.X == 4) Style = 13;
    }
};

constexpr TDrawStates kBefore = DrawStateBit(dsBeforePaint), kAfter = DrawStateBit(dsAfterPaint),
                      kText = DrawStateBit(dsText), kAfterText = DrawStateBit(dsAfterText),
                      kSel = DrawStateBit(dsSelection);

}  // namespace

TEST_F(PaintHooks, BackgroundPictureShowsUnderTextAndAfterItButNotUnderTheSelection)
{
    setText("plain text here\nsecond");
    src()->SetSelection(stStreamSel, 1, 1, 4, 1);
    gradient();
    const int right = view->ClientWidth() - 1;
    // Inside a text cell (its top row carries no glyph), after the text, below the last line.
    const std::pair<int, int> points[] = {
        {x0 + 1, 1}, {x0 + 2 * cw, 0}, {x0 + 20 * cw, lh / 2}, {right - 2, lh + 2}, {x0 + 3, 5 * lh + 3}};
    for (auto [x, y] : points) EXPECT_EQ(at(x, y), pictureAt(x, y)) << x << "," << y;
    EXPECT_NE(pictureAt(x0, 1), pictureAt(x0, 5 * lh + 3)) << "the gradient changes down the view";
    EXPECT_EQ(at(x0 + 2 * cw, lh + 1), ColorToRGB(view->SelBackColor)) << "the selection is opaque";
    EXPECT_TRUE(inked(0, 0)) << "the text is drawn over the picture";
    SaveScreenshot(view, "TZOVedu_background_gradient");
}

TEST_F(PaintHooks, PictureStaysInPlaceWhenTheTextScrolls)
{
    std::string t;
    for (int i = 0; i < 60; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    gradient();
    view->SetWinLine(1);
    view->SetWinLine(3);
    QApplication::processEvents();
    const int x = view->ClientWidth() - 3;
    for (int y : {1, lh + 1, 4 * lh + 2}) EXPECT_EQ(at(x, y), pictureAt(x, y)) << y;
    // Without a picture the view moves pixels; after the picture is gone everything is plain.
    view->GetMemoBackground()->SetBkgndOption(boNone);
    view->Repaint();
    EXPECT_EQ(at(x, 1), ColorToRGB(clWindow));
}

TEST_F(PaintHooks, CustomDrawSurroundsEachRunAndEachFill)
{
    setText("ab cd\nnext");
    src()->SetSelection(stStreamSel, 1, 0, 0, 1);  // "b cd" and the rest of line 0
    QApplication::processEvents();
    Recorder r;
    view->OnCustomDraw = TCustomDrawEvent(&r, &Recorder::draw);
    view->Repaint();
    ASSERT_EQ(r.calls.size(), 6u);
    const DrawCall want[] = {{kBefore | kText, 0, 0, "a", {}},
                             {kAfter | kText, 0, 0, "a", {}},
                             {kBefore | kText | kSel, 0, 1, "b cd", {}},
                             {kAfter | kText | kSel, 0, 1, "b cd", {}},
                             {kBefore | kAfterText | kSel, 0, 5, "", {}},
                             {kAfter | kAfterText | kSel, 0, 5, "", {}}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.calls[i].state, want[i].state) << i;
        EXPECT_EQ(r.calls[i].charPos, want[i].charPos) << i;
        EXPECT_EQ(r.calls[i].text, want[i].text) << i;
    }
    EXPECT_EQ(r.calls[2].rect.Left, x0 + cw);
    EXPECT_EQ(r.calls[2].rect.Right, x0 + 5 * cw);
    EXPECT_EQ(r.calls[4].rect.Left, x0 + 5 * cw);
    // Without a selection the fill after the text is plain.
    src()->SetSelection(stNotSelected, 0, 0, 0, 0);
    QApplication::processEvents();
    r.calls.clear();
    view->Repaint();
    ASSERT_EQ(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[2].state, kBefore | kAfterText);
    EXPECT_EQ(r.calls[0].text, "ab cd");
    view->OnCustomDraw = nullptr;
}

TEST_F(PaintHooks, AHandledCallLeavesThatPartToTheHandler)
{
    setText("abc\nxyz");
    Recorder r;
    view->OnCustomDraw = TCustomDrawEvent(&r, &Recorder::draw);
    r.take = kAfterText;
    view->Repaint();
    EXPECT_EQ(at(x0 + 10 * cw, lh / 2), r.fill) << "the fill after line 0 is the handler's";
    EXPECT_EQ(at(x0 + 10 * cw, lh + lh / 2), ColorToRGB(clWindow)) << "line 1 is the view's";
    EXPECT_TRUE(inked(1, 0)) << "the text is the view's";
    r.take = kText;
    view->Repaint();
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(inked(c, 0)) << c;
    EXPECT_EQ(cell(1, 0), r.fill);
    EXPECT_EQ(at(x0 + 10 * cw, lh / 2), ColorToRGB(clWindow));
    SaveScreenshot(view, "TZOVedu_custom_draw");
    view->OnCustomDraw = nullptr;
}

TEST_F(PaintHooks, GetColorStyleChangesTheStyleOfEachCharacter)
{
    setText("abcdef");
    Recorder r;
    view->OnGetColorStyle = TGetColorStyleEvent(&r, &Recorder::style);
    view->Repaint();
    const TColor red = ColorToRGB(view->GetTextStyles()->GetItem(13)->GetColor());
    for (int c = 0; c < 6; ++c) {
        const TColor corner = at(x0 + c * cw + 1, 1);
        if (c == 2 || c == 3)
            EXPECT_EQ(corner, red) << c;
        else
            EXPECT_EQ(corner, ColorToRGB(clWindow)) << c;
    }
    SaveScreenshot(view, "TZOVedu_get_color_style");
    view->OnGetColorStyle = nullptr;
}

namespace {

// Records the lines OnCustomString sees and gives line "cd" a new text: "CDEF" with column 1
// in the style with the red background.
struct Strings : TObject {
    std::vector<std::string> seen;
    void custom(TObject*, std::string& S, std::string& ColorS)
    {
        seen.push_back(S);
        if (S.rfind("cd", 0) == 0) {
            S = "CDEF";
            ColorS = std::string("\0\x0d\0\0", 4);
        }
    }
};

}  // namespace

TEST_F(PaintHooks, CustomStringSeesEachLineAsDrawnAndMayChangeIt)
{
    setText("a b\ncd");
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    view->GetSpecialSymbols()->SetSpaceChar(U'\u00B7');
    Strings r;
    view->OnCustomString = TCustomStringEvent(&r, &Strings::custom);
    view->Repaint();
    const std::vector<std::string> seen = r.seen;  // a grab paints again
    SaveScreenshot(view, "TZOVedu_custom_string");
    // Blanks as their symbol, the end-of-line symbol after each line, the end-of-file symbol on
    // the row after the last line; nothing for the empty rows below.
    const std::vector<std::string> want = {"a\u00B7b\u00B6", "cd\u00B6", "_"};
    EXPECT_EQ(seen, want);
    // Line 1 is drawn as the handler left it: column 1 on red, and four characters long.
    const TColor red = ColorToRGB(view->GetTextStyles()->GetItem(13)->GetColor());
    EXPECT_EQ(at(x0 + cw + 1, lh + 1), red);
    EXPECT_EQ(at(x0 + 1, lh + 1), ColorToRGB(clWindow));
    EXPECT_TRUE(inked(3, 1));
    EXPECT_FALSE(inked(4, 1)) << "the end-of-line symbol went with the handler's text";
    view->OnCustomString = nullptr;
    view->Repaint();
    EXPECT_TRUE(inked(2, 1)) << "the symbol is back";
    EXPECT_FALSE(inked(3, 1));
}

TEST_F(PaintHooks, ADisabledViewGreysAllItsTextOnThePlainBackground)
{
    setText("abcdef");
    Recorder r;
    view->OnGetColorStyle = TGetColorStyleEvent(&r, &Recorder::style);
    view->SetEnabled(false);
    view->Repaint();
    SaveScreenshot(view, "TZOVedu_disabled");
    EXPECT_EQ(at(x0 + 2 * cw + 1, 1), ColorToRGB(clWindow)) << "no style background";
    const QImage img = view->Widget()->grab().toImage();
    int grey = 0, dark = 0;
    for (int y = 0; y < lh; ++y)
        for (int x = x0; x < x0 + 6 * cw; ++x) {
            const int g = qGray(img.pixel(x, y));
            dark += g < 64;
            grey += g < 200;
        }
    EXPECT_EQ(dark, 0) << "no text in the normal colour";
    EXPECT_GT(grey, 20) << "the text is drawn";
    view->SetEnabled(true);
    view->OnGetColorStyle = nullptr;
}
