// The editor view's gutter: background and edge lines, line images and bookmark images, line
// numbers on the gutter, and the fold buttons with their clicks.
#include "view_fixture.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <string>

namespace {

TColor rgb(TColor c) { return ColorToRGB(c); }

// A solid square glyph of one colour.
void solidGlyph(TGutterImage* Image, int Size, QColor Color)
{
    QImage img(Size, Size, QImage::Format_ARGB32);
    img.fill(Color);
    Image->GetGlyph()->SetImage(img);
}

// The view's events, recorded.
struct Handlers : TObject {
    bool allow = false;
    int changed = 0;
    int32_t changedLine = -1;
    bool changedCollapsed = false;
    int32_t clickLine = -1, clickImage = -2;
    void drawGutter(TObject*, TCanvas* C, const TRect& R, TGutterDrawState S, bool& Own)
    {
        if (S != gdsBeforePaint) return;
        C->GetBrush()->SetColor(0x808000);
        C->FillRect(R);
        Own = true;
    }
    void click(TObject*, int32_t L, int32_t I, TShiftState)
    {
        clickLine = L;
        clickImage = I;
    }
    void changing(TObject*, int32_t, bool, bool& Handled) { Handled = allow; }
    void lineNumber(TObject*, std::string& S, int32_t& MaxLen)
    {
        if (S.empty())
            MaxLen = 5;
        else
            S = "#" + S.substr(1);
    }
    void changedTo(TObject*, int32_t L, bool Collapsed)
    {
        ++changed;
        changedLine = L;
        changedCollapsed = Collapsed;
    }
};

struct Gutter : ViewTest {
    void SetUp() override
    {
        ViewTest::SetUp();
        view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
        std::string t;
        for (int i = 0; i < 12; ++i) t += "line " + std::to_string(i) + "\n";
        setText(t);
        lh = view->LineHeight();
    }
    TColor at(int X, int Y)
    {
        view->Repaint();
        return PixelOf(view->Widget(), X, Y);
    }
    // Dark pixels in the fold-button cell of row Row (the box's sign).
    int darkInFoldCell(int Row)
    {
        view->Repaint();
        const QImage img = view->Widget()->grab().toImage();
        const int x0 = view->PaintX() - lh;
        int n = 0;
        for (int y = Row * lh; y < (Row + 1) * lh; ++y)
            for (int x = x0; x < x0 + lh; ++x)
                if (qGray(img.pixel(x, y)) < 64) ++n;
        return n;
    }
    int lh = 0;
};

}  // namespace

TEST_F(Gutter, BrushFillsItAndTwoEdgeLinesCloseIt)
{
    view->GetGutterBrush()->SetColor(0x00C0FF);
    view->SetGutterBackColor(0x0000FF);
    view->GutterLineColor = 0x00FF00;
    const int gw = view->RealGutterWidth();
    EXPECT_EQ(at(5, 3 * lh + 1), rgb(0x00C0FF));
    EXPECT_EQ(at(gw - 2, 3 * lh + 1), rgb(0x0000FF));
    EXPECT_EQ(at(gw - 1, 3 * lh + 1), rgb(0x00FF00));
    EXPECT_EQ(at(gw + 1, 3 * lh + 1), rgb(clWindow));
    // An owner-drawn gutter keeps its own background; the images still come on top.
    Handlers h;
    view->OnDrawGutter = TDrawGutterEvent(&h, &Handlers::drawGutter);
    EXPECT_EQ(at(5, 3 * lh + 1), rgb(0x808000));
    view->OnDrawGutter = nullptr;
}

TEST_F(Gutter, LineImagesAndBookmarkImagesFromTheImageList)
{
    TZcGutterImages* imgs = view->GetGutterImgs();
    ASSERT_EQ(imgs->Count(), 11);
    solidGlyph(imgs->GetItem(0), 8, Qt::red);        // breakpoint, bit 0
    solidGlyph(imgs->GetItem(4), 8, Qt::blue);       // bookmark 3
    solidGlyph(imgs->GetItem(1), 8, Qt::darkGreen);  // bookmark 0
    src()->SetImageBit(1, 0, true);
    src()->FSetBookMark(2, 3);
    src()->FSetBookMark(4, 10);  // the key 0
    src()->SetImageBit(5, 0, true);
    src()->FSetBookMark(5, 3);
    const int y = lh / 2;
    EXPECT_EQ(at(3, lh + y), rgb(0x0000FF)) << "breakpoint (red) on line 1";
    EXPECT_EQ(at(3, 2 * lh + y), rgb(0xFF0000)) << "bookmark 3 (blue) on line 2";
    EXPECT_EQ(at(3, 4 * lh + y), rgb(0x008000)) << "bookmark 0 drawn with the image for 0";
    // Two on one line: the bit's image first, the bookmark's next to it.
    EXPECT_EQ(at(3, 5 * lh + y), rgb(0x0000FF));
    EXPECT_EQ(at(3 + 9, 5 * lh + y), rgb(0xFF0000));
    EXPECT_EQ(at(3, 3 * lh + y), rgb(clBtnFace)) << "nothing on line 3";
    // Right-aligned, bit 0's image is the one nearest the text.
    view->GutterImgsAlign = iaRight;
    const int gw = view->RealGutterWidth();
    EXPECT_EQ(at(gw - 6, 5 * lh + y), rgb(0x0000FF));
    EXPECT_EQ(view->PointToImageIndex(5, gw - 6), 0);
    EXPECT_EQ(view->PointToImageIndex(5, 3), -1) << "bookmarks are no image bits";
    view->GutterImgsAlign = iaLeft;
    EXPECT_EQ(view->PointToImageIndex(1, 3), 0);
    // Without the image registered for bookmark 3 none is drawn for it.
    imgs->Delete(4);
    EXPECT_EQ(view->BookmarkImageIndex(3), -1);
    EXPECT_EQ(at(3, 2 * lh + y), rgb(clBtnFace));
    // A glyph taller than the line shrinks to line height - 1, keeping its aspect.
    solidGlyph(imgs->GetItem(0), 4 * lh, Qt::red);
    int w, h;
    view->CalcGutterImgSize(0, w, h);
    EXPECT_EQ(h, lh - 1);
    EXPECT_EQ(w, lh - 1);
    // Clicks on the gutter report the line and the image under the mouse.
    Handlers ev;
    view->OnClickGutter = TClickGutterEvent(&ev, &Handlers::click);
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, lh + y));
    EXPECT_EQ(ev.clickLine, 1);
    EXPECT_EQ(ev.clickImage, 0);
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3 * lh + y));
    EXPECT_EQ(ev.clickLine, 3);
    EXPECT_EQ(ev.clickImage, -1);
    view->OnClickGutter = nullptr;
}

// Marks set by a program (numbers past 10, as the validator's messages use) look unlike the
// person's bookmarks: no digit image of 1 to 10, whatever the number's last digit.
TEST_F(Gutter, ProgramMarksAreNotTakenForBookmarks)
{
    TZcGutterImages* imgs = view->GetGutterImgs();
    for (int i = 1; i <= 10; ++i) solidGlyph(imgs->GetItem(i), 8, Qt::blue);  // bookmarks 0 to 9
    src()->FSetBookMark(1, 3);
    src()->FSetBookMark(2, 103);
    src()->FSetBookMark(3, 250);
    const int y = lh / 2;
    EXPECT_EQ(at(3, lh + y), rgb(0xFF0000)) << "the person's bookmark 3";
    for (const int line : {2, 3}) {
        SCOPED_TRACE(line);
        const TColor mark = at(4, line * lh + y);
        EXPECT_NE(mark, rgb(0xFF0000)) << "no bookmark image";
        EXPECT_NE(mark, rgb(clBtnFace)) << "but a mark of its own";
    }
    EXPECT_EQ(view->BookmarkImageIndex(103), -1);
    EXPECT_EQ(at(4, 4 * lh + y), rgb(clBtnFace)) << "nothing on a line without a mark";
}

TEST_F(Gutter, LineNumbersOnTheGutterWidenItAndFollowTheLineCount)
{
    view->SetGutterWidth(12);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moLineNumbers) |
                     MemoOptionBit(moLineNumbersOnGutter) | MemoOptionBit(moLimitLineNumbers));
    const int cw = view->CharWidth();
    // The bookmark images get a column of their own left of the numbers, so that a bookmark
    // never hides a digit.
    int images = 0;
    for (int i = 0; i < view->GetGutterImgs()->Count(); ++i) {
        int w, h;
        view->CalcGutterImgSize(i, w, h);
        images = std::max(images, w + 2);
    }
    ASSERT_GT(images, 2);
    EXPECT_EQ(view->GetGutterWidth(), 12);
    EXPECT_EQ(view->GetLineNumbersLength(), 2);
    EXPECT_EQ(view->RealGutterWidth(), std::max(12, images + 3 * cw + 2));
    EXPECT_EQ(view->PaintX(), view->RealGutterWidth());
    std::string t;
    for (int i = 0; i < 120; ++i) t += "x\n";
    setText(t);
    EXPECT_EQ(view->GetLineNumbersLength(), 3);
    EXPECT_EQ(view->RealGutterWidth(), std::max(12, images + 4 * cw + 2));
    // Line 100 at the top: its digits stand right of the images' column, and its bookmark
    // stays inside that column.
    view->SetWinLine(99);
    auto gutterPixels = [&](const std::function<bool(QRgb)>& Wanted) {
        view->Repaint();
        const QImage img = view->Widget()->grab().toImage();
        int left = img.width(), right = -1;
        for (int x = 0; x < view->RealGutterWidth() - 2; ++x)
            for (int y = 0; y < lh; ++y)
                if (Wanted(img.pixel(x, y))) left = std::min(left, x), right = std::max(right, x);
        return std::pair{left, right};
    };
    const auto digits = gutterPixels([](QRgb p) { return qGray(p) < 100; });
    EXPECT_GE(digits.first, images);
    EXPECT_GE(digits.second, digits.first);
    view->GetSource()->ToggleBookMarkForLine(1, 99);
    const auto badge = gutterPixels([](QRgb p) { return QColor(p).saturation() > 80; });
    EXPECT_GE(badge.second, 0) << "the bookmark shows";
    EXPECT_LT(badge.second, images);
    // Off the gutter the numbers get a column of their own.
    view->SetOptions(view->GetOptions() & ~MemoOptionBit(moLineNumbersOnGutter));
    EXPECT_EQ(view->PaintX(), 12 + 4 * cw);
}

TEST_F(Gutter, FoldButtonsFoldAndUnfoldTheBlock)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moHideInvisibleLines) | MemoOptionBit(moLineNumbers));
    const int32_t n = src()->GetStrCount();
    for (int32_t i = 3; i <= 6; ++i) src()->SetLineVisible(i, false);
    src()->SetCollapseState(2, csExpanded);
    src()->SetLineVisible(8, false);
    src()->SetCollapseState(7, csCollapsed);
    src()->SetImageBit(9, 0, true);
    src()->FSetBookMark(10, 2);
    EXPECT_EQ(view->VisualLineCount(), n - 1);
    const int px = view->PaintX();
    EXPECT_EQ(px, view->RealGutterWidth() + view->LineNumberWidth() + lh) << "a column for the buttons";
    // A box on both header lines, none elsewhere; a plus has more ink than a minus.
    const int bx = px - lh / 2;
    const int minus = darkInFoldCell(2), plus = darkInFoldCell(7);
    EXPECT_GT(minus, 0);
    EXPECT_GT(plus, minus);
    EXPECT_EQ(darkInFoldCell(3), 0);
    view->Repaint();
    SaveScreenshot(view, "TZOVedu_gutter_folds");
    // A handler that does not allow the change keeps the fold.
    Handlers h;
    view->OnCollapseStateChanging = TCollapseStateChangingEvent(&h, &Handlers::changing);
    view->OnCollapseStateChanged = TCollapseStateChangedEvent(&h, &Handlers::changedTo);
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(bx, 2 * lh + lh / 2));
    EXPECT_EQ(src()->GetCollapseState(2), csExpanded);
    h.allow = true;
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(bx, 2 * lh + lh / 2));
    EXPECT_EQ(src()->GetCollapseState(2), csCollapsed);
    EXPECT_EQ(h.changed, 1);
    EXPECT_EQ(h.changedLine, 2);
    EXPECT_TRUE(h.changedCollapsed);
    EXPECT_EQ(view->VisualLineCount(), n - 5);
    int32_t l, s;
    view->VisualToBuffer(3, l, s);
    EXPECT_EQ(l, 7) << "the row after the header shows the next fold";
    EXPECT_EQ(darkInFoldCell(2), plus) << "plus of the closed fold";
    view->Repaint();
    SaveScreenshot(view, "TZOVedu_gutter_folded");
    // A click beside the button places the caret and folds nothing.
    view->OnCollapseStateChanging = nullptr;
    view->OnCollapseStateChanged = nullptr;
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(px + 2, 2 * lh + lh / 2));
    EXPECT_EQ(src()->GetCollapseState(2), csCollapsed);
    QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(bx, 2 * lh + lh / 2));
    EXPECT_EQ(src()->GetCollapseState(2), csExpanded);
    EXPECT_EQ(view->VisualLineCount(), n - 1);
}

TEST_F(Gutter, WrappedRowsShowTheBookmarkOfTheirOwnPiece)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin) | MemoOptionBit(moLineNumbers));
    view->SetMarginPos(10);
    setText("aaaa bbbb cccc dddd eeee\nx");
    view->SetWordWrap(true);
    ASSERT_EQ(view->VisualLineCount(), 3 + 1);
    solidGlyph(view->GetGutterImgs()->GetItem(3), 8, Qt::blue);  // bookmark 2
    src()->JumpTo(12, 0);
    src()->ToggleBookMarkKey(2);
    const int y = lh / 2;
    EXPECT_EQ(at(3, y), rgb(clBtnFace));
    EXPECT_EQ(at(3, lh + y), rgb(0xFF0000)) << "column 12 is on the second row";
    EXPECT_EQ(at(3, 2 * lh + y), rgb(clBtnFace));
    SaveScreenshot(view, "TZOVedu_gutter_wrap");
    // The owner may widen and rewrite the numbers.
    Handlers h;
    const int32_t before = view->LineNumberWidth();
    view->OnGetLineNumber = TGetLineNumberEvent(&h, &Handlers::lineNumber);
    EXPECT_EQ(view->GetLineNumbersLength(), 5);
    EXPECT_GT(view->LineNumberWidth(), before);
    view->OnGetLineNumber = nullptr;
}

TEST_F(Gutter, TheLeftIndentLiesBetweenTheGutterAndTheNumbers)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moLineNumbers) | MemoOptionBit(moLeftIndent));
    view->SetLeftIndent(20);
    view->LineNumBackColor = 0x00FFFF;
    view->SetColor(0xFFFFFF);
    const int gw = view->RealGutterWidth();
    ASSERT_EQ(view->PaintX(), gw + 20 + view->LineNumberWidth());
    EXPECT_EQ(rgb(at(gw + 10, lh / 2)), TColor(0xFFFFFF)) << "the indent strip, in the view's colour";
    EXPECT_EQ(rgb(at(gw + 22, lh / 2)), TColor(0x00FFFF)) << "the numbers' cell after it";
    EXPECT_EQ(rgb(at(view->PaintX() - 2, lh / 2)), TColor(0x00FFFF)) << "reaching the text";
    SaveScreenshot(view, "TZOVedu_leftindent");
}
